// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "selvarmessages.h"
#include "sysfstree.h"
#include "temperaturereader.h"

#include <QTest>

#include <cerrno>
#include <cstring>

// Checks how a TemperatureReader turns the text of a sensor file into whole degrees, and which
// file it picks from a sysfs-like tree. Qt Test feeds the rows of a slot ending in _data one by
// one to the slot of the same name without that ending, so column names and types must match the
// QFETCH lines there. The tests build their trees in temporary directories and drive the reader
// through read(); sensor(), choices(), problem() and restFor() then tell what that read did.
// Searching depends on the constructor's arguments: a directory is searched, a file is taken as it
// is, and the second argument sets the milliseconds between searches.
class TestTemperatureReader : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void chooses_data();
    void chooses();
    void oneFile();
    void choosesAgainWhenTheFileVanishes();
    void findsASensorThatComesLater_data();
    void findsASensorThatComesLater();
    void searchesOnlyNowAndThen();
    void restsWhereNothingCanBeRead_data();
    void restsWhereNothingCanBeRead();
    void logsOnlyWhatChanged();
};

namespace {

// Lets the tables hold a plain int column: -1 becomes "no reading", while 0 stays a reading of its
// own. No row needs a negative temperature, since those are expected to read as 0.
std::optional<unsigned int> degreesOf(int degrees)
{
    return degrees < 0 ? std::nullopt : std::make_optional(unsigned(degrees));
}

} // namespace

// The content is in thousandths of a degree and the expected value in whole degrees, so 45000
// gives 45.
void TestTemperatureReader::parse_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("degrees"); // -1: no reading

    QTest::newRow("45000") << QByteArray("45000\n") << 45;
    // Cut off, not rounded: 45999 / 1000 gives 45, never 46.
    QTest::newRow("45999-truncates") << QByteArray("45999\n") << 45;
    QTest::newRow("74999") << QByteArray("74999\n") << 74;
    QTest::newRow("75000") << QByteArray("75000\n") << 75;
    QTest::newRow("100000") << QByteArray("100000\n") << 100;
    // Below one degree is still a reading, 0, and must not be mistaken for none.
    QTest::newRow("999") << QByteArray("999\n") << 0;
    QTest::newRow("0") << QByteArray("0\n") << 0;
    QTest::newRow("blanks-around") << QByteArray("  \t45000  \n\n") << 45;
    // The length is given because a constructor without it would stop at the NUL: 5 digits, the
    // NUL and 2 more digits make 8 bytes. The digits after the NUL must not count.
    QTest::newRow("nul-ends-text") << QByteArray("52000\0"
                                                 "99",
                                                 8)
                                   << 52;
    QTest::newRow("decimal-point") << QByteArray("45.5\n") << -1;
    QTest::newRow("letters") << QByteArray("hot\n") << -1;
    QTest::newRow("empty") << QByteArray() << -1;
    // One more than a signed 32-bit integer holds. It must give no reading rather than wrap round
    // to a negative number, which would read as 0.
    QTest::newRow("beyond-32-bits") << QByteArray("2147483648\n") << -1;
    // This one fits into 32 bits, but would be 2147483 degrees, far over the limit of the rows
    // below.
    QTest::newRow("largest-32-bit") << QByteArray("2147483647\n") << -1;
    // No CPU runs above 200 °C: a sensor that says so is broken.
    QTest::newRow("hottest") << QByteArray("200999\n") << 200;
    // The limit applies to the whole degrees after the cut: 200999 gives 200 and passes, 201000
    // gives 201 and does not.
    QTest::newRow("above-hottest") << QByteArray("201000\n") << -1;
    QTest::newRow("999999999") << QByteArray("999999999\n") << -1;
    // The result is unsigned, so a temperature below zero is held at 0 instead of wrapping to a
    // huge number.
    QTest::newRow("negative-reads-0") << QByteArray("-5000\n") << 0;
    QTest::newRow("smallest-32-bit-reads-0") << QByteArray("-2147483648\n") << 0;
    // One below the smallest 32-bit integer: out of range comes before the hold at 0, so this is
    // no reading, unlike the row above.
    QTest::newRow("below-32-bits") << QByteArray("-2147483649\n") << -1;
    QTest::newRow("negative-small") << QByteArray("-1\n") << 0;
    QTest::newRow("plus-sign") << QByteArray("+45000\n") << 45;
    QTest::newRow("sign-alone") << QByteArray("-\n") << -1;
    QTest::newRow("blank-inside") << QByteArray("45 000\n") << -1;
    // Unicode blanks around the number are passed over too, with Qt 5 and Qt 6 alike.
    QTest::newRow("no-break-space-after") << QByteArray("45000\xc2\xa0\n") << 45;
    // The literal is split because a \x escape takes in all hex digits that follow: unsplit, the 6
    // of 61000 would become part of the last byte. The same goes for the split literals below.
    QTest::newRow("ideographic-space-before") << QByteArray("\xe3\x80\x80"
                                                            "61000")
                                              << 61;
    QTest::newRow("unicode-and-ascii-blanks") << QByteArray("\xe2\x80\x83 \t45000\n\xc2\xa0") << 45;
    QTest::newRow("byte-order-mark-first") << QByteArray("\xef\xbb\xbf"
                                                         "45000\n")
                                           << 45;
    // Blanks are passed over at the ends only; one between digits spoils the number, as the ASCII
    // blank does above.
    QTest::newRow("no-break-space-inside") << QByteArray("45\xc2\xa0"
                                                         "000\n")
                                           << -1;
    // Latin-1 beyond ASCII, a superscript two: no digit.
    QTest::newRow("superscript-after") << QByteArray("45000\xc2\xb2\n") << -1;
    QTest::newRow("arabic-indic-digits")
            << QByteArray("\xd9\xa4\xd9\xa5\xd9\xa0\xd9\xa0\xd9\xa0") << -1;
    // With an ASCII minus this would read as 0, so "no reading" proves that the character is not
    // taken for a sign.
    QTest::newRow("unicode-minus") << QByteArray("\xe2\x88\x92"
                                                 "45000\n")
                                   << -1;
    QTest::newRow("invalid-utf-8") << QByteArray("45000\xff\n") << -1;
}

// The text parses alike on its own and read from a file.
void TestTemperatureReader::parse()
{
    QFETCH(QByteArray, content);
    QFETCH(int, degrees);

    // The static function needs no reader; the same content then goes through a file, so that both
    // ways are held to one table.
    QCOMPARE(TemperatureReader::parse(content), degreesOf(degrees));
    QTemporaryDir dir;
    // The reader is declared after the directory and so is destroyed before it, which lets the
    // directory be removed last.
    TemperatureReader reader(writeTestFile(dir.filePath(QStringLiteral("temp")), content));
    QCOMPARE(reader.read(), degreesOf(degrees));
    // One wording covers all content that gives no reading, be it empty, malformed or too hot.
    // After a good read the problem must be empty.
    QCOMPARE(QByteArray(reader.problem()),
             QByteArray(degrees < 0 ? "the file holds no temperature" : ""));
}

// The values differ between most sensors of a row, so that a wrong pick shows in the degrees as
// well as in the path.
void TestTemperatureReader::chooses_data()
{
    QTest::addColumn<SysfsFiles>("files");
    QTest::addColumn<QString>("chosen"); // under the root
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("degrees"); // -1: no reading

    // A disk's sensor to be passed over: picked by mistake, it would read 38.
    const SysfsFiles nvme = hwmon(0, "nvme", {{"Composite", "38850"}});
    // The package zone wins over coretemp's own package sensor: 63 is expected, not 64, and the
    // zone's number plays no part.
    QTest::newRow("intel-laptop-package-zone-6")
            << zone(0, "acpitz", "27800") + zone(1, "INT3400 Thermal", "20000")
                    + zone(2, "pch_cannonlake", "47000") + zone(3, "iwlwifi_1", "41000")
                    + zone(4, "B0D4", "52000") + zone(5, "SEN1", "30000")
                    + zone(6, "x86_pkg_temp", "63000") + hwmon(1, "acpitz", {{"", "27800"}})
                    + hwmon(2, "coretemp", {{"Package id 0", "64000"}, {"Core 0", "61000"}})
                    + hwmon(3, "nvme", {{"Composite", "38850"}})
            << "class/thermal/thermal_zone6/temp"
            << "CPU package" << 63;
    // The label decides, not the position: "Package id 0" comes second, so temp2_input with 55 is
    // right and the core's 51 is not.
    QTest::newRow("intel-desktop-coretemp-only") << zone(0, "acpitz", "16800") + nvme
                    + hwmon(1, "coretemp", {{"Core 0", "51000"}, {"Package id 0", "55000"}})
                                                 << "class/hwmon/hwmon1/temp2_input"
                                                 << "coretemp Package id 0" << 55;
    QTest::newRow("amd-desktop-no-zone-tctl")
            << nvme + hwmon(3, "k10temp", {{"Tctl", "54250"}, {"Tccd1", "49000"}})
            << "class/hwmon/hwmon3/temp1_input"
            << "k10temp Tctl" << 54;
    // Tdie goes before Tctl where both exist, though Tctl is listed first: 47, not 74. The row
    // above shows Tctl taken when it stands without Tdie.
    QTest::newRow("amd-desktop-no-zone-tdie") << nvme
                    + hwmon(1, "k10temp",
                            {{"Tctl", "74000"}, {"Tdie", "47000"}, {"Tccd1", "45000"}})
                                              << "class/hwmon/hwmon1/temp2_input"
                                              << "k10temp Tdie" << 47;
    QTest::newRow("zenpower") << zone(0, "acpitz", "27800") + nvme
                    + hwmon(2, "zenpower", {{"Tctl", "62000"}, {"Tdie", "52000"}})
                              << "class/hwmon/hwmon2/temp2_input"
                              << "zenpower Tdie" << 52;
    // Zone and hwmon hold the same value here, so the path and the name alone show that the zone
    // was taken.
    QTest::newRow("arm-board-cpu-thermal-zone-0") << zone(0, "cpu-thermal", "48312")
                    + zone(1, "gpu-thermal", "44000") + hwmon(0, "cpu_thermal", {{"", "48312"}})
                                                  << "class/thermal/thermal_zone0/temp"
                                                  << "cpu-thermal" << 48;
    QTest::newRow("arm-board-hwmon-only")
            << hwmon(0, "rpi_volt", {}) + hwmon(1, "cpu_thermal", {{"", "51540"}})
            << "class/hwmon/hwmon1/temp1_input"
            << "cpu_thermal" << 51;
    // acpitz does not count as the CPU's sensor. Zone 0 is read for want of a better one, and is
    // named by its number rather than its type.
    QTest::newRow("only-acpitz-falls-back-to-zone-0")
            << zone(0, "acpitz", "27800") << "class/thermal/thermal_zone0/temp"
            << "thermal zone 0" << 27;
    // Even an empty tree yields a sensor, the path of zone 0, though that file does not exist and
    // gives no reading.
    QTest::newRow("nothing-no-reading") << SysfsFiles() << "class/thermal/thermal_zone0/temp"
                                        << "thermal zone 0" << -1;
    // A sensor that names the CPU but does not read is passed over.
    QTest::newRow("package-zone-unreadable")
            << zone(0, "acpitz", "27800") + zone(1, "x86_pkg_temp", "")
                    + hwmon(4, "coretemp", {{"Package id 0", "58000"}})
            << "class/hwmon/hwmon4/temp1_input"
            << "coretemp Package id 0" << 58;
    // A sensor past any CPU's heat is broken: passed over too.
    QTest::newRow("package-zone-beyond-hottest")
            << zone(0, "acpitz", "27800") + zone(1, "x86_pkg_temp", "999999999")
                    + hwmon(4, "coretemp", {{"Package id 0", "58000"}})
            << "class/hwmon/hwmon4/temp1_input"
            << "coretemp Package id 0" << 58;
}

void TestTemperatureReader::chooses()
{
    QFETCH(SysfsFiles, files);
    QFETCH(QString, chosen);
    QFETCH(QString, name);
    QFETCH(int, degrees);

    QTemporaryDir root;
    writeTree(root, files);
    TemperatureReader reader(root.path());
    // Building the reader must not search yet; the first read() does.
    QCOMPARE(reader.choices(), 0); // nothing read before the first reading
    QCOMPARE(reader.read(), degreesOf(degrees));
    QCOMPARE(reader.sensor().path, root.filePath(chosen));
    QCOMPARE(reader.sensor().name, name);
    QCOMPARE(reader.choices(), 1);
    // A second read must give the same without another choice, also in the row where nothing can
    // be read.
    QCOMPARE(reader.read(), degreesOf(degrees));
    QCOMPARE(reader.choices(), 1); // where none reads, not searched again
}

// Tells a tree with nothing to read, where the reader may rest until its next search, from one
// whose file can be opened and so has to be read on.
void TestTemperatureReader::restsWhereNothingCanBeRead_data()
{
    QTest::addColumn<SysfsFiles>("files");
    QTest::addColumn<bool>("rests"); // until the next search

    QTest::newRow("no-sensor-at-all") << SysfsFiles() << true;
    QTest::newRow("zone0-reads") << zone(0, "acpitz", "27800") << false;
    // The file is there but unparsable. It may hold a number at the next read, so there is no
    // rest.
    QTest::newRow("zone0-holds-no-temperature") << zone(0, "acpitz", "hot") << false;
    QTest::newRow("the-cpus-own") << zone(0, "x86_pkg_temp", "63000") << false;
}

void TestTemperatureReader::restsWhereNothingCanBeRead()
{
    QFETCH(SysfsFiles, files);
    QFETCH(bool, rests);

    QTemporaryDir root;
    writeTree(root, files);
    TemperatureReader reader(root.path(), 60000);
    QCOMPARE(reader.restFor().count(), 0); // nothing read yet
    reader.read();
    // The margin of 10 s below the interval allows for the time that passes between the read and
    // this check on a slow machine.
    QCOMPARE(reader.restFor().count() > 50000, rests);
    QVERIFY(reader.restFor().count() <= 60000);
}

void TestTemperatureReader::oneFile()
{
    // A file, not a folder, is read as it is, whatever the tree around it holds.
    QTemporaryDir root;
    // A search of this tree would pick the package zone with 63, so the 27 below proves that none
    // took place.
    writeTree(root, zone(0, "acpitz", "27800") + zone(1, "x86_pkg_temp", "63000"));
    const QString path = root.filePath(QStringLiteral("class/thermal/thermal_zone0/temp"));
    TemperatureReader reader(path);
    QCOMPARE(reader.read(), std::make_optional(27u));
    QCOMPARE(reader.sensor().path, path);
    // A file named by the caller is no fallback, so no better sensor is looked for.
    QVERIFY(!reader.sensor().fallback);
    QVERIFY(QFile::remove(path));
    // A new reader, because the one above may still hold the removed file open.
    QVERIFY(!TemperatureReader(path).read()); // and never another
    // With an interval of 0 a fallback would be searched for at every read; a single file still
    // must not be.
    QCOMPARE(TemperatureReader(path, 0).read(), std::nullopt);
}

void TestTemperatureReader::choosesAgainWhenTheFileVanishes()
{
    QTemporaryDir root;
    writeTree(root,
              zone(0, "acpitz", "27800") + hwmon(0, "nvme", {{"Composite", "38850"}})
                      + hwmon(1, "k10temp", {{"Tctl", "54000"}}));
    TemperatureReader reader(root.path());
    QCOMPARE(reader.read(), std::make_optional(54u));
    QCOMPARE(reader.sensor().name, QStringLiteral("k10temp Tctl"));

    // The driver reloaded: hwmon1 goes and the device comes back as hwmon2. sysfs fails a
    // read of a removed attribute; on the fixture's file system the kept descriptor would
    // read on, so the file is emptied before it goes.
    writeTestFile(root.filePath(QStringLiteral("class/hwmon/hwmon1/temp1_input")), "");
    QVERIFY(QDir(root.filePath(QStringLiteral("class/hwmon/hwmon1"))).removeRecursively());
    writeTree(root, hwmon(2, "k10temp", {{"Tctl", "61000"}}));
    // The lost sensor is replaced within this very read, without waiting for the search interval
    // to pass.
    QCOMPARE(reader.read(), std::make_optional(61u));
    QCOMPARE(reader.sensor().path, root.filePath(QStringLiteral("class/hwmon/hwmon2/temp1_input")));
    QCOMPARE(reader.choices(), 2);
}

// Each row starts with a fallback or with nothing, then adds the CPU's sensor to the same tree.
void TestTemperatureReader::findsASensorThatComesLater_data()
{
    QTest::addColumn<SysfsFiles>("first");
    QTest::addColumn<int>("before"); // -1: no reading
    QTest::addColumn<SysfsFiles>("later");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("after");

    QTest::newRow("coretemp-after-acpitz")
            << zone(0, "acpitz", "27800") << 27 << hwmon(1, "coretemp", {{"Package id 0", "64000"}})
            << "coretemp Package id 0" << 64;
    QTest::newRow("k10temp-after-nothing")
            << SysfsFiles() << -1 << hwmon(0, "k10temp", {{"Tctl", "54000"}}) << "k10temp Tctl"
            << 54;
    QTest::newRow("package-zone-after-acpitz")
            << zone(0, "acpitz", "27800") << 27 << zone(1, "x86_pkg_temp", "63000") << "CPU package"
            << 63;
}

void TestTemperatureReader::findsASensorThatComesLater()
{
    QFETCH(SysfsFiles, first);
    QFETCH(int, before);
    QFETCH(SysfsFiles, later);
    QFETCH(QString, name);
    QFETCH(int, after);

    QTemporaryDir root;
    writeTree(root, first);
    TemperatureReader reader(root.path(), 0); // searched again at every read of a fallback
    QCOMPARE(reader.read(), degreesOf(before));
    // Holds for the row without any sensor too: zone 0 is then the fallback, though it does not
    // read.
    QVERIFY(reader.sensor().fallback);
    QCOMPARE(reader.read(), degreesOf(before));
    // The second read searched again, as the interval is 0, yet the count stays: it grows when the
    // choice changes, not with each search.
    QCOMPARE(reader.choices(), 1); // the same fallback: nothing changed

    // Adds to the tree; the fallback's files stay, so the new sensor has to win over one that
    // still reads.
    writeTree(root, later); // the CPU's driver loads
    QCOMPARE(reader.read(), degreesOf(after));
    QCOMPARE(reader.sensor().name, name);
    QVERIFY(!reader.sensor().fallback);
    QCOMPARE(reader.choices(), 2);
}

void TestTemperatureReader::searchesOnlyNowAndThen()
{
    QTemporaryDir root;
    writeTree(root, zone(0, "acpitz", "27800"));
    // The default interval, in contrast to the 0 of the test before, which finds such a sensor at
    // the next read.
    TemperatureReader reader(root.path());
    QCOMPARE(reader.read(), std::make_optional(27u));
    writeTree(root, hwmon(1, "coretemp", {{"Package id 0", "64000"}}));
    // Within the minute the fallback is read on, its tree not searched on every refresh.
    QCOMPARE(reader.read(), std::make_optional(27u));
    QCOMPARE(reader.choices(), 1);
}

// The sensor chosen, a reading lost and one back are each said once; steady reads are quiet.
void TestTemperatureReader::logsOnlyWhatChanged()
{
    QTemporaryDir root;
    writeTree(root, zone(0, "x86_pkg_temp", "63000"));
    const QString temp = root.filePath(QStringLiteral("class/thermal/thermal_zone0/temp"));
    // Set up before the reader, so that its first message is caught. Each take() must return only
    // what was said since the last one.
    SelvarMessages log;
    TemperatureReader reader(root.path());
    for (int tick = 0; tick < 3; ++tick)
        QCOMPARE(reader.read(), std::make_optional(63u));
    QCOMPARE(log.take(),
             QStringList {QStringLiteral("info: temperature: reading CPU package (%1)").arg(temp)});

    writeTestFile(temp, "broken\n"); // in place: the kept descriptor reads it
    for (int tick = 0; tick < 3; ++tick)
        QCOMPARE(reader.read(), std::nullopt);
    // The tree is searched again and gives the same file, zone 0: said once, as a fault.
    QCOMPARE(log.take(),
             QStringList {QStringLiteral("warning: temperature: no reading from CPU package (%1): "
                                         "the file holds no temperature")
                                  .arg(temp)});

    // The same sensor recovers, so one line says that it reads again and the choice is not
    // announced anew.
    writeTestFile(temp, "64000\n");
    for (int tick = 0; tick < 3; ++tick)
        QCOMPARE(reader.read(), std::make_optional(64u));
    QCOMPARE(log.take(),
             QStringList {QStringLiteral("info: temperature: CPU package reads again")});

    // A file that cannot be read says why; where it never read, it is no fault.
    const QString missing = root.filePath(QStringLiteral("missing"));
    // A lone file has no other name than its path, which is why the path shows up twice in the
    // second message.
    TemperatureReader lone(missing);
    for (int tick = 0; tick < 3; ++tick)
        QCOMPARE(lone.read(), std::nullopt);
    // The extra parentheses keep the comma between the two strings from splitting the macro's
    // arguments. The reason is taken from strerror, as its words depend on the system and its
    // locale.
    QCOMPARE(log.take(),
             (QStringList {QStringLiteral("info: temperature: reading %1").arg(missing),
                           QStringLiteral("info: temperature: no reading from %1 (%1): the file "
                                          "cannot be read: %2")
                                   .arg(missing, QString::fromLocal8Bit(std::strerror(ENOENT)))}));
}

// Runs without a GUI application, so no display is needed. The .moc file has to be included
// because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestTemperatureReader)
#include "tst_temperaturereader.moc"
