// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The stand-in dock program, run as a user runs it.

#include "badoptionrows.h"
#include "testfile.h"

#include <elf.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>

namespace {

struct Run
{
    int exitCode = -1;
    QStringList out;
    QString err;
};

Run runDock(const QStringList &arguments)
{
    QProcess dock;
    dock.setProgram(QStringLiteral(SELVAR_DOCK_PATH));
    dock.setArguments(arguments);
    dock.start();
    Run run;
    if (!dock.waitForFinished(20000)) {
        dock.kill();
        dock.waitForFinished();
        run.err = QStringLiteral("did not finish");
        return run;
    }
    run.exitCode = dock.exitStatus() == QProcess::NormalExit ? dock.exitCode() : -1;
    run.out = QString::fromUtf8(dock.readAllStandardOutput())
                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.err = QString::fromUtf8(dock.readAllStandardError());
    return run;
}

// The section `name` of a 64-bit ELF file: where it starts in the file and how long it is.
struct Section
{
    qsizetype offset = 0;
    qsizetype size = 0;
};
Section section(const QByteArray &elf, const char *name)
{
    Elf64_Ehdr header;
    std::memcpy(&header, elf.constData(), sizeof(header));
    const auto at = [&](int index) {
        Elf64_Shdr shdr;
        std::memcpy(&shdr, elf.constData() + header.e_shoff + index * sizeof(shdr), sizeof(shdr));
        return shdr;
    };
    const Elf64_Shdr names = at(header.e_shstrndx);
    for (int i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr shdr = at(i);
        if (std::strcmp(elf.constData() + names.sh_offset + shdr.sh_name, name) == 0)
            return {qsizetype(shdr.sh_offset), qsizetype(shdr.sh_size)};
    }
    qFatal("no section %s in the fixture", name);
}

template<typename T> void overwrite(QByteArray &elf, qsizetype offset, const T &value)
{
    std::memcpy(elf.data() + offset, &value, sizeof(value));
}

// The dock plugin with the header's machine field changed.
QByteArray forMachine(quint16 machine)
{
    QByteArray plugin = readTestFile(SELVAR_PLUGIN_PATH);
    overwrite(plugin, offsetof(Elf64_Ehdr, e_machine), machine);
    return plugin;
}

// The dock plugin with its first dynamic relocation aimed a gigabyte past its image.
QByteArray relocationOffsetDamaged()
{
    QByteArray plugin = readTestFile(SELVAR_PLUGIN_PATH);
    overwrite(plugin, section(plugin, ".rela.dyn").offset + offsetof(Elf64_Rela, r_offset),
              Elf64_Addr(1) << 30);
    return plugin;
}

// The dock plugin with the bloom filter, buckets and chains of its symbol hash table filled
// with ones: each lookup passes the filter and follows a bucket far out of the table.
QByteArray hashTableDamaged()
{
    QByteArray plugin = readTestFile(SELVAR_PLUGIN_PATH);
    const Section hash = section(plugin, ".gnu.hash");
    const int header = 4 * sizeof(quint32);
    plugin.replace(hash.offset + header, hash.size - header,
                   QByteArray(hash.size - header, '\xff'));
    return plugin;
}

// The dock plugin with the name of each dynamic symbol far outside its string table.
QByteArray symbolNamesDamaged()
{
    QByteArray plugin = readTestFile(SELVAR_PLUGIN_PATH);
    const Section symbols = section(plugin, ".dynsym");
    for (qsizetype at = symbols.offset + sizeof(Elf64_Sym); at < symbols.offset + symbols.size;
         at += sizeof(Elf64_Sym))
        overwrite(plugin, at + offsetof(Elf64_Sym, st_name), Elf64_Word(0x7fffff00));
    return plugin;
}

// The lines stderr holds apart from Qt's own notes about the environment.
QStringList errorLines(const Run &run)
{
    QStringList lines;
    for (const QString &line : run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1String("QStandardPaths:")))
            lines << line;
    }
    return lines;
}

} // namespace

class TestSelvarDock : public QObject
{
    Q_OBJECT

private slots:
    void badPlugin_data();
    void badPlugin();
    void loadsValidPlugin_data();
    void loadsValidPlugin();
    void badOption_data();
    void badOption();
    void endsOnSignal_data();
    void endsOnSignal();
    void tallestPanel();
    void printsLiveRates();
    void positions_data();
    void positions();
    void loaderMode();
    void dock60_data();
    void dock60();
    void disabledStaysOut();
    void corruptSettingsKeptAside();
    void screenshot();

private:
    QTemporaryDir dir;
};

void TestSelvarDock::badPlugin_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << dir.filePath("missing.so") << "no such file";
    QTest::newRow("plain-shared-library") << NOT_A_PLUGIN_PATH << "not a Qt plugin";
    QTest::newRow("other-iid") << OTHER_PLUGIN_PATH << "plugin of another interface";
    QTest::newRow("api-2") << API2_PLUGIN_PATH << "api \"2.0.0\"";
    QTest::newRow("failed-cast") << NO_CAST_PLUGIN_PATH << "not a PluginsItemInterface";
    // The system's loader crashes on these: the trial load in a child process reports it.
    QTest::newRow("damaged-program-header-table")
            << writeTestFile(dir.filePath("phdr.so"),
                             readTestFile(SELVAR_PLUGIN_PATH).replace(64, 4, "\xff\xff\xff\xff"))
            << "refused: loading it crashed (SIGSEGV)";
    QTest::newRow("relocation-offset")
            << writeTestFile(dir.filePath("rela.so"), relocationOffsetDamaged())
            << "refused: loading it crashed (SIGSEGV)";
    QTest::newRow("hash-table") << writeTestFile(dir.filePath("hash.so"), hashTableDamaged())
                                << "refused: loading it crashed (SIGSEGV)";
    QTest::newRow("symbol-names") << writeTestFile(dir.filePath("names.so"), symbolNamesDamaged())
                                  << "refused: loading it crashed (SIGSEGV)";
    // Plugins whose own code kills, ends or blocks the process while it loads.
    QTest::newRow("library-constructor-aborts")
            << ABORT_PLUGIN_PATH << "refused: loading it crashed (SIGABRT)";
    QTest::newRow("library-constructor-throws")
            << THROW_PLUGIN_PATH << "refused: loading it crashed (SIGABRT)";
    QTest::newRow("library-constructor-exits")
            << EXIT_PLUGIN_PATH << "refused: loading it ended the process with status 0";
    QTest::newRow("instance-constructor-segfaults")
            << SEGFAULT_PLUGIN_PATH << "refused: loading it crashed (SIGSEGV)";
    QTest::newRow("instance-constructor-hangs")
            << HANG_PLUGIN_PATH << "refused: loading it did not finish within 5 s";
    QTest::newRow("init-segfaults")
            << INITSEGFAULT_PLUGIN_PATH << "refused: starting it crashed (SIGSEGV)";
    QTest::newRow("destructor-segfaults")
            << DELETESEGFAULT_PLUGIN_PATH << "refused: deleting it crashed (SIGSEGV)";
    QTest::newRow("library-destructor-segfaults")
            << UNLOADSEGFAULT_PLUGIN_PATH << "refused: unloading it crashed (SIGSEGV)";
    // Where chance decides, the host's own run may crash where the trial did not.
    QTest::newRow("init-segfaults-in-the-host-only")
            << HOSTINITSEGFAULT_PLUGIN_PATH << "refused: starting it crashed (SIGSEGV)";
    QTest::newRow("library-destructor-segfaults-in-the-host-only")
            << HOSTUNLOADSEGFAULT_PLUGIN_PATH << "unloading it crashed (SIGSEGV)";
    // Built for another machine: the system's loader would say "No such file or directory".
    QTest::newRow("machine-aarch64")
            << writeTestFile(dir.filePath("aarch64.so"), forMachine(EM_AARCH64))
            << "an ELF file for another machine (aarch64)";
    QTest::newRow("machine-riscv") << writeTestFile(dir.filePath("riscv.so"), forMachine(EM_RISCV))
                                   << "an ELF file for another machine (riscv)";
    QTest::newRow("machine-ppc64") << writeTestFile(dir.filePath("ppc64.so"), forMachine(EM_PPC64))
                                   << "an ELF file for another machine (ppc64)";
    QTest::newRow("machine-none") << writeTestFile(dir.filePath("none.so"), forMachine(EM_NONE))
                                  << "an ELF file for another machine (none)";
}

void TestSelvarDock::badPlugin()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);

    const Run run = runDock({"--plugin", file, "--settings", dir.filePath("s.json"), "--print",
                             "--quit-after", "5000"});
    QCOMPARE(run.exitCode, 2);
    const QStringList lines = errorLines(run);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith("selvar-dock: " + file + ": "), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(reason), qPrintable(lines.first()));
    QCOMPARE(run.out, QStringList()); // nothing was loaded, nothing announced
}

void TestSelvarDock::loadsValidPlugin_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("linked-by-gnu-ld") << SELVAR_PLUGIN_PATH;
#ifdef LLD_PLUGIN_PATH
    QTest::newRow("linked-by-lld") << LLD_PLUGIN_PATH;
#else
    QTest::newRow("linked-by-lld") << QString();
#endif
}

void TestSelvarDock::loadsValidPlugin()
{
    QFETCH(QString, file);
    if (file.isEmpty())
        QSKIP("ld.lld is not installed, so there is no plugin linked by LLD to try");
    const Run run = runDock({"--plugin", file, "--settings", dir.filePath("valid.json"), "--print",
                             "--quit-after", "300"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(errorLines(run), QStringList());
    QVERIFY2(!run.out.filter("item added: selvar").isEmpty(), qPrintable(run.out.join('\n')));
}

void TestSelvarDock::badOption_data()
{
    addBadOptionRows(QStringLiteral(SELVAR_DOCK_PATH));
    // The first rate tick comes 1500 ms after the start, long after the host quit.
    const QString never = dir.filePath("never.png");
    QTest::newRow("screenshot-never-taken")
            << QStringList {"--settings", dir.filePath("never.json"), "--screenshot", never}
            << QStringList {"selvar-dock: no screenshot saved to " + never
                            + ": the host quit before the item's first rate tick"};
}

void TestSelvarDock::badOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, lines);

    const Run run = runDock(QStringList {"--quit-after", "300"} + arguments);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(errorLines(run), lines);
    QCOMPARE(run.out, QStringList());
}

void TestSelvarDock::endsOnSignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("status");
    QTest::newRow("SIGTERM") << int(SIGTERM) << 0;
    QTest::newRow("SIGINT") << int(SIGINT) << 0;
    QTest::newRow("SIGHUP") << int(SIGHUP) << 128 + SIGHUP;
}

void TestSelvarDock::endsOnSignal()
{
    QFETCH(int, signalNumber);
    QFETCH(int, status);

    QProcess dock;
    dock.start(QStringLiteral(SELVAR_DOCK_PATH),
               {"--settings", dir.filePath("signal.json"), "--print", "--quit-after", "60000"});
    // Once the item is announced, the plugin is loaded and the event loop about to run.
    while (!dock.canReadLine())
        QVERIFY2(dock.waitForReadyRead(20000), "the dock announced no item");
    QVERIFY(dock.readLine().startsWith("item added: selvar"));
    QCOMPARE(::kill(pid_t(dock.processId()), signalNumber), 0);
    QVERIFY(dock.waitForFinished(20000));
    QCOMPARE(dock.exitStatus(), QProcess::NormalExit);
    QCOMPARE(dock.exitCode(), status);
    const QString err = QString::fromUtf8(dock.readAllStandardError());
    QVERIFY2(!err.contains("selvar-dock:"), qPrintable(err));
}

void TestSelvarDock::tallestPanel()
{
    const Run run = runDock(
            {"--settings", dir.filePath("tall.json"), "--height", "512", "--quit-after", "300"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(errorLines(run), QStringList());
}

void TestSelvarDock::printsLiveRates()
{
    const Run run = runDock({"--settings", dir.filePath("live.json"), "--print", "--quit-after",
                             "2200", "--display-mode", "0"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.size() >= 3, qPrintable(run.out.join('\n') + run.err));
    // The default dock of 40 pixels gives an item of an api 1.1.1 plugin a 20-pixel cell.
    QVERIFY2(QRegularExpression("^item added: selvar \\(normal, custom size, cell \\d+x20\\)$")
                     .match(run.out.at(0))
                     .hasMatch(),
             qPrintable(run.out.at(0)));
    // Then which interfaces the rates count, and why.
    QVERIFY2(QRegularExpression("^counting \\S.*: the interfaces with a device of their own")
                     .match(run.out.at(1))
                     .hasMatch(),
             qPrintable(run.out.at(1)));
    const QStringList rates = run.out.filter(QRegularExpression("^up "));
    QVERIFY2(rates.size() >= 2, qPrintable(run.out.join('\n')));
    QCOMPARE(rates.at(0), "up 0 KB/s  down 0 KB/s"); // mode 0: no gauge
    QVERIFY2(QRegularExpression("^up \\d+ [KMG]/s  down \\d+ [KMG]/s$")
                     .match(rates.at(1))
                     .hasMatch(),
             qPrintable(rates.at(1)));
}

void TestSelvarDock::positions_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("cell"); // as a pattern
    QTest::newRow("bottom-40") << "bottom"
                               << "40"
                               << "\\d+x20";
    QTest::newRow("top-60") << "top"
                            << "60"
                            << "\\d+x40";
    QTest::newRow("left-40") << "left"
                             << "40"
                             << "20x\\d+";
    QTest::newRow("right-60") << "right"
                              << "60"
                              << "40x\\d+";
}

// On the left or right the panel is a column and the cells are as wide as the dock's tray
// size, as long as the item's hint; the item comes out whole either way.
void TestSelvarDock::positions()
{
    QFETCH(QString, position);
    QFETCH(QString, height);
    QFETCH(QString, cell);
    const Run run = runDock({"--settings", dir.filePath("position.json"), "--print", "--position",
                             position, "--height", height, "--quit-after", "1700"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(!run.out.isEmpty(), qPrintable(run.err));
    QVERIFY2(QRegularExpression(
                     QStringLiteral("^item added: selvar \\(normal, custom size, cell %1\\)$")
                             .arg(cell))
                     .match(run.out.at(0))
                     .hasMatch(),
             qPrintable(run.out.at(0)));
    QVERIFY2(QRegularExpression("^up \\d+ [KMG]/s  down \\d+ [KMG]/s  (\\d+℃|--)$")
                     .match(run.out.last())
                     .hasMatch(),
             qPrintable(run.out.join('\n')));
}

void TestSelvarDock::loaderMode()
{
    // As the newest dock's loader: the settings are not read, so "disabled" keeps nothing
    // out, and no display mode is set, so the gauge shows; nothing is stored.
    const QString settings = dir.filePath("loader.json");
    const QByteArray stored = R"({"selvar": {"disabled": true}})";
    writeTestFile(settings, stored);
    // 56 px, the newest dock's own default size, where the item's surface fits.
    const Run run = runDock({"--loader", "--settings", settings, "--print", "--quit-after", "2200",
                             "--display-mode", "0", "--height", "56"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.size() >= 3, qPrintable(run.out.join('\n') + run.err));
    QVERIFY2(QRegularExpression("^item added: selvar \\(flags 0x804, custom size, fixed at "
                                "\\d+x\\d+\\)$")
                     .match(run.out.at(0))
                     .hasMatch(),
             qPrintable(run.out.at(0)));
    // Told after the item was taken: the position, then the surface gets its margins, and
    // not the size, which only a plugin of the newer interface hears.
    const QStringList told = run.out.filter(
            QRegularExpression(QStringLiteral("^(position told|surface resized|dock size)")));
    QVERIFY2(told.size() >= 3, qPrintable(run.out.join('\n')));
    QCOMPARE(told.at(0), "position told: 2");
    QVERIFY2(told.at(1).startsWith("surface resized: selvar to "), qPrintable(told.at(1)));
    QCOMPARE(told.at(2), "dock size not told: the plugin has no message()");
    QCOMPARE(run.out.filter("squeezed"), QStringList());
    const QStringList rates = run.out.filter(QRegularExpression("^up "));
    QVERIFY2(!rates.isEmpty(), qPrintable(run.out.join('\n')));
    QVERIFY2(QRegularExpression("^up 0 KB/s  down 0 KB/s  (\\d+℃|--)$")
                     .match(rates.at(0))
                     .hasMatch(),
             qPrintable(rates.at(0)));
    QVERIFY(!run.out.filter(QRegularExpression("^up \\d+ [KMG]/s  down \\d+ [KMG]/s  (\\d+℃|--)$"))
                     .isEmpty());
    // The item's width holds the widest rate: the size fixed when it was added stays.
    QCOMPARE(run.out.filter(QStringLiteral("item resized")), QStringList());
    QCOMPARE(readTestFile(settings), stored);
}

void TestSelvarDock::dock60_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("cell"); // as patterns
    QTest::addColumn<QString>("box");
    // The quick-plugin area is the dock's thickness in efficient mode (1); in fashion mode (0)
    // a 24 px row, or a column 12 px narrower than the dock. On the left or right every box
    // is 16 px high.
    QTest::newRow("bottom-efficient-40") << "bottom"
                                         << "1"
                                         << "40"
                                         << "\\d+x40"
                                         << "\\d+x\\d+";
    QTest::newRow("top-fashion-48") << "top"
                                    << "0"
                                    << "48"
                                    << "\\d+x24"
                                    << "\\d+x\\d+";
    QTest::newRow("left-efficient-40") << "left"
                                       << "1"
                                       << "40"
                                       << "40x16"
                                       << "\\d+x16";
    QTest::newRow("right-fashion-48") << "right"
                                      << "0"
                                      << "48"
                                      << "36x16"
                                      << "\\d+x16";
    // As the 6.0.37 dock gave them: a fashion-mode column 8 px narrower than a 40 px dock,
    // the item a row 16 px high, narrower than the cell; 14 px narrower at 100 px.
    QTest::newRow("right-fashion-40") << "right"
                                      << "0"
                                      << "40"
                                      << "32x16"
                                      << "(2\\d|3[0-2])x16";
    // Its quick-plugin area is there before the plugin starts, as wide as its side cells: a
    // cell that holds two lines of 7 px text gets a row wider than the 32 px of 6 px text.
    QTest::newRow("right-fashion-100") << "right"
                                       << "0"
                                       << "100"
                                       << "86x16"
                                       << "(3[3-9]|[4-8]\\d)x16";
    QTest::newRow("left-efficient-100") << "left"
                                        << "1"
                                        << "100"
                                        << "100x16"
                                        << "\\d\\dx16";
    QTest::newRow("top-fashion-100") << "top"
                                     << "0"
                                     << "100"
                                     << "\\d+x50"
                                     << "\\d+x\\d+";
}

// As the 6.0 dock: a picture for the quick panel first, then the item in a cell of the
// quick-plugin area, fixed at the size that dock works out from its hint.
void TestSelvarDock::dock60()
{
    QFETCH(QString, position);
    QFETCH(QString, mode);
    QFETCH(QString, height);
    QFETCH(QString, cell);
    QFETCH(QString, box);
    const Run run = runDock({"--dock", "6.0", "--settings", dir.filePath("dock60.json"), "--print",
                             "--position", position, "--display-mode", mode, "--height", height,
                             "--quit-after", "2200"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.size() >= 3, qPrintable(run.out.join('\n') + run.err));
    QCOMPARE(run.out.at(0), QStringLiteral("quick panel picture: selvar 24x24"));
    const QRegularExpressionMatch added
            = QRegularExpression(QStringLiteral("^item added: selvar \\(quick area, custom size, "
                                                "cell %1, box %2, item (\\d+x\\d+)\\)$")
                                         .arg(cell, box))
                      .match(run.out.at(1));
    QVERIFY2(added.hasMatch(), qPrintable(run.out.at(1)));
    // The rates, hidden or not, are read from the item.
    QVERIFY2(!run.out.filter(QRegularExpression(QStringLiteral("^up "))).isEmpty(),
             qPrintable(run.out.join('\n')));
}

void TestSelvarDock::disabledStaysOut()
{
    const QString settings = dir.filePath("off.json");
    QFile file(settings);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"selvar": {"disabled": true}})");
    file.close();
    const Run run = runDock({"--settings", settings, "--print", "--quit-after", "300"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.filter("item added:").isEmpty());
}

void TestSelvarDock::corruptSettingsKeptAside()
{
    QTemporaryDir own;
    const QString settings = own.filePath("settings.json");
    QFile file(settings);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    const Run run = runDock({"--settings", settings, "--print", "--quit-after", "300"});
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = errorLines(run);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(settings + ": not JSON"), qPrintable(lines.first()));
    QVERIFY(!run.out.filter("item added: selvar").isEmpty()); // the defaults
    QCOMPARE(QDir(own.path()).entryList({"settings.json.corrupt-*"}).size(), 1);
}

void TestSelvarDock::screenshot()
{
    const QString png = dir.filePath("panel.png");
    const Run run = runDock({"--settings", dir.filePath("shot.json"), "--screenshot", png,
                             "--quit-after", "2200", "--height", "54"});
    QCOMPARE(run.exitCode, 0);
    const QImage image(png);
    QVERIFY2(!image.isNull(), qPrintable(run.err));
    QCOMPARE(image.height(), 54);
}

QTEST_GUILESS_MAIN(TestSelvarDock)
#include "tst_selvardock.moc"
