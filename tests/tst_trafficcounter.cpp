// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "netdevsample.h"
#include "netdevtext.h"
#include "selvarmessages.h"
#include "testfile.h"
#include "trafficcounter.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Opens nearly every text in these tests. parse passes over the first two lines by their place,
// whatever they hold, so a text without headings would lose its first two interfaces.
const QByteArray headings = netDevHeadings();

// The sums over the sample's interfaces.
QPair<unsigned long long, unsigned long long> sums(const TrafficCounter::Sample &sample)
{
    // QPair starts both numbers at 0, so a sample without interfaces sums to 0 and 0.
    QPair<unsigned long long, unsigned long long> sum;
    for (const TrafficCounter::Interface &interface : sample.interfaces) {
        sum.first += interface.download;
        sum.second += interface.upload;
    }
    return sum;
}

// Keeps the order in which the sample holds the interfaces, so comparing the list checks the order
// as well as the names.
QStringList names(const TrafficCounter::Sample &sample)
{
    QStringList list;
    for (const TrafficCounter::Interface &interface : sample.interfaces)
        list << interface.nameText();
    return list;
}

} // namespace

// Checks TrafficCounter in two layers. The parse tests hand text straight to the static parse(),
// with rows from the slots ending in _data; the read tests put the same kind of text in a
// temporary file, or put something unreadable there, and go through a counter. A failed call must
// return false and leave the sample invalid and without interfaces, so that old counters are not
// taken for new ones.
class TestTrafficCounter : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void failedParse_data();
    void failedParse();
    void interfaces_data();
    void interfaces();
    void reusesStorage();
    void read();
    void readSizes_data();
    void readSizes();
    void readMissingFile();
    void readFifoDoesNotBlock();
    void logsOnlyWhatChanged();
};

// The expected numbers are sums over the interfaces other than lo. Download is the first counter
// after the colon and upload the ninth, with the eight receive counters ahead of it.
void TestTrafficCounter::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<unsigned long long>("download");
    QTest::addColumn<unsigned long long>("upload");

    QTest::newRow("lo-excluded") << headings + netDevLine("lo", "5000", "5000") << 0ULL << 0ULL;
    // Only the exact name lo is left out. Both of these count: 10 + 1 = 11 down and 20 + 2 = 22
    // up.
    QTest::newRow("lo0-and-LO-counted")
            << headings + netDevLine("lo0", "10", "20") + netDevLine("LO", "1", "2") << 11ULL
            << 22ULL;
    // 98765432 + 1000 = 98766432 down and 4321000 + 2000 = 4323000 up; the 5000 of lo are in
    // neither.
    QTest::newRow("lo-eth0-wlan0") << headings + netDevLine("lo", "5000", "5000")
                    + netDevLine("eth0", "98765432", "4321000")
                    + netDevLine("wlan0", "1000", "2000")
                                   << 98766432ULL << 4323000ULL;
    QTest::newRow("long-name-without-padding")
            << headings + netDevLine("enp0s31f6", "7", "8") << 7ULL << 8ULL;
    QTest::newRow("counter-fills-column-after-blank")
            << headings + netDevLine("eth0", "1234567890", "1") << 1234567890ULL << 1ULL;
    // The kernel pads the first counter to eight places right after the colon: a longer one
    // leaves no blank between them.
    QTest::newRow("counter-right-after-colon") << headings
                    + "  eth0:123456789012    1000    0    0    0     0          0         0 "
                      "55   10    0    0    0     0       0          0\n"
                                               << 123456789012ULL << 55ULL;
    // The first number is the largest that 64 bits hold, the second is one more than 32 bits hold.
    // Both must come through whole.
    QTest::newRow("counters-beyond-32-bits")
            << headings + netDevLine("eth0", "18446744073709551615", "4294967296")
            << 18446744073709551615ULL << 4294967296ULL;
    // The overlong line is dropped as a whole and reading goes on at the line after it, so eth0
    // and eth2 remain: 11 + 100 = 111 and 22 + 200 = 222.
    QTest::newRow("very-long-line") << headings + netDevLine("eth0", "11", "22") + "  eth1: "
                    + QByteArray(300, '1').prepend("9 ") + "\n" + netDevLine("eth2", "100", "200")
                                    << 111ULL << 222ULL;
    // chopped(1) takes off the newline. The end of the text closes the line just as well, so it
    // still counts.
    QTest::newRow("last-line-without-newline")
            << headings + netDevLine("eth0", "3", "4").chopped(1) << 3ULL << 4ULL;
    QTest::newRow("tab-separated") << headings + "eth0:\t5\t0\t0\t0\t0\t0\t0\t0\t6\t0\n"
                                   << 5ULL << 6ULL;

    // Lines the kernel never writes are skipped and leave the others alone.
    const QByteArray good = netDevLine("eth0", "100", "200");
    QTest::newRow("line-without-colon")
            << headings + "  eth1 1 2 3 4 5 6 7 8 9\n" + good << 100ULL << 200ULL;
    QTest::newRow("nothing-before-colon")
            << headings + netDevLine("", "5", "5") + good << 100ULL << 200ULL;
    QTest::newRow("counter-not-a-number")
            << headings + "  eth1: 12x 0 0 0 0 0 0 0 9 0\n" + good << 100ULL << 200ULL;
    QTest::newRow("negative-counter")
            << headings + "  eth1: -5 0 0 0 0 0 0 0 9 0\n" + good << 100ULL << 200ULL;
    // Eight counters end just before the upload, which is the ninth, so the line cannot be used
    // even though its download is there.
    QTest::newRow("too-few-counters")
            << headings + "  eth1: 1 2 3 4 5 6 7 8\n" + good << 100ULL << 200ULL;
    // The download is one more than 64 bits hold. The whole line goes, including its good upload
    // of 1: the sum stays 200, not 201.
    QTest::newRow("counter-beyond-64-bits")
            << headings + netDevLine("eth1", "18446744073709551616", "1") + good << 100ULL
            << 200ULL;
    // An unfinished last line is read up to 255 bytes; a longer one is no interface line.
    for (int size : {255, 256, 257}) {
        // The newline is cut off and blanks fill the line up to the wanted size, so only the
        // length differs between the rows. At 255 bytes eth9 adds 7 and 8 to give 107 and 208;
        // from 256 on only eth0 is left. As eth0 stands before it, the text is a valid reading
        // either way.
        const QByteArray line = netDevLine("eth9", "7", "8").chopped(1);
        QTest::addRow("unfinished-last-line-%d-bytes", size)
                << headings + good + line.leftJustified(size, ' ') << (size < 256 ? 107ULL : 100ULL)
                << (size < 256 ? 208ULL : 200ULL);
    }
    // Both heading lines are written like interface lines here. Were they counted, the sums would
    // be 102 and 202.
    QTest::newRow("headings-not-counted")
            << QByteArray("eth9: 1 0 0 0 0 0 0 0 1 0\neth9: 1 0 0 0 0 0 0 0 1 0\n") + good << 100ULL
            << 200ULL;
}

void TestTrafficCounter::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(unsigned long long, download);
    QFETCH(unsigned long long, upload);

    TrafficCounter::Sample sample;
    // The length is passed along with the pointer, so the text needs no terminating NUL and may
    // hold NUL bytes.
    QVERIFY(TrafficCounter::parse(text.constData(), text.size(), sample));
    QVERIFY(sample.valid);
    QCOMPARE(sums(sample), qMakePair(download, upload));
}

void TestTrafficCounter::failedParse_data()
{
    QTest::addColumn<QByteArray>("text");

    // Without a single interface line the text is no reading at all, not a machine at 0.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("headings-only") << headings;
    QTest::newRow("headings-without-newline") << headings.chopped(1);
    // Three ways to be broken in one text: no colon, too few counters and no name. Skipping them
    // all leaves nothing, which turns the skipping into a failure.
    QTest::newRow("only-broken-lines")
            << headings + "  eth1 1 2 3 4 5 6 7 8 9\n  eth2: 1 2 3\n" + netDevLine("", "5", "5");
    const char binary[] = "\0\xff:\n\0:\n\0\0:\0 1 2 3 4 5 6 7 8 9\n";
    // sizeof counts the NUL that ends the literal, so one is taken off. The length has to be given
    // because the text has NUL bytes inside, where the constructor would otherwise stop.
    QTest::newRow("binary") << QByteArray(binary, sizeof binary - 1);
}

void TestTrafficCounter::failedParse()
{
    QFETCH(QByteArray, text);
    // Filled from a good text first, so that the checks below show the failed parse clearing it
    // and not merely leaving an empty sample empty.
    TrafficCounter::Sample sample = parsedNetDev(headings + netDevLine("eth0", "1", "2"));
    QVERIFY(!TrafficCounter::parse(text.constData(), text.size(), sample));
    QVERIFY(!sample.valid);
    QVERIFY(sample.interfaces.empty()); // nothing left from the reading before
}

// The counters column is flat, two numbers to an interface in the order of the names: 1000 and
// 2000 belong to wlan0, the next two to eth0.
void TestTrafficCounter::interfaces_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<unsigned long long>>("counters"); // download, upload of each

    using Counters = QList<unsigned long long>;
    QTest::newRow("in-file-order-without-lo")
            << headings + netDevLine("wlan0", "1000", "2000") + netDevLine("lo", "5000", "5000")
                    + netDevLine("eth0", "98765432", "4321000")
            << QStringList {"wlan0", "eth0"} << Counters {1000, 2000, 98765432, 4321000};
    // The line for lo proves that the text is a real reading, though lo itself is not kept. So the
    // sample is valid and empty, where headings alone are a failure.
    QTest::newRow("only-lo-is-a-reading-without-interfaces")
            << headings + netDevLine("lo", "5000", "5000") << QStringList() << Counters();
    // Fifteen characters are the most a Linux interface name can have, as its 16 bytes include the
    // closing NUL. The next row has sixteen and is skipped, not cut short.
    QTest::newRow("longest-name") << headings + netDevLine("abcdefghijklmno", "1", "2")
                                  << QStringList {"abcdefghijklmno"} << Counters {1, 2};
    QTest::newRow("name-beyond-kernel-limit-skipped")
            << headings + netDevLine("abcdefghijklmnop", "1", "2") + netDevLine("eth0", "3", "4")
            << QStringList {"eth0"} << Counters {3, 4};
    // Blanks and tabs on both sides of the name are trimmed. The line also ends at the ninth
    // counter, which is as many as parse needs.
    QTest::newRow("blanks-around-name") << headings + " \t eth0 \t: 7 0 0 0 0 0 0 0 8\n"
                                        << QStringList {"eth0"} << Counters {7, 8};
}

void TestTrafficCounter::interfaces()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, names);
    QFETCH(QList<unsigned long long>, counters);

    const TrafficCounter::Sample sample = parsedNetDev(text);
    QVERIFY(sample.valid);
    // The fetched column hides the helper of the same name, so the helper is called with its
    // scope.
    QCOMPARE(::names(sample), names);
    QList<unsigned long long> read;
    for (const TrafficCounter::Interface &interface : sample.interfaces)
        read << interface.download << interface.upload;
    QCOMPARE(read, counters);
}

// Parsing again into the same sample must not allocate a new array. The pointer is taken before
// the second parse and compared after it; with the same 50 interfaces the room is sure to suffice.
void TestTrafficCounter::reusesStorage()
{
    const QByteArray text = netDevText(50);
    TrafficCounter::Sample sample = parsedNetDev(text);
    const TrafficCounter::Interface *storage = sample.interfaces.data();
    QVERIFY(TrafficCounter::parse(text.constData(), text.size(), sample));
    QCOMPARE(sample.interfaces.data(), storage);
    QCOMPARE(sample.interfaces.size(), std::size_t(50));
}

void TestTrafficCounter::read()
{
    QTemporaryDir dir;
    const QString path = writeTestFile(dir.filePath(QStringLiteral("dev")),
                                       headings + netDevLine("lo", "5000", "5000")
                                               + netDevLine("eth0", "98765432", "4321000"));
    TrafficCounter::Sample sample;
    // The encoded path is a temporary that lives to the end of this statement, and so does the
    // counter that is given its pointer.
    QVERIFY(TrafficCounter(QFile::encodeName(path).constData()).read(sample));
    QCOMPARE(names(sample), QStringList {"eth0"});
    QCOMPARE(sums(sample), qMakePair(98765432ULL, 4321000ULL));
}

void TestTrafficCounter::readSizes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("interfaces");

    // Around the size of the counter's usual buffer, where it grows, and far beyond it.
    const int usual = int(TrafficCounter::usualBufferSize);
    // One byte to either side of the usual size and of its double is where a buffer that grows
    // would lose or cut the end of the text. The usual size comes from the class, so the rows
    // follow if it changes.
    for (int size : {usual - 1, usual, usual + 1, 2 * usual, 2 * usual + 1}) {
        const QByteArray text = netDevPadded(netDevText(100), size);
        // Makes sure that the padded text has exactly the wanted size, as the row would otherwise
        // miss the edge it is for.
        QCOMPARE(text.size(), size);
        QTest::addRow("%d-bytes", size) << text << 100;
    }
    QTest::newRow("container-host-5000") << netDevText(5000) << 5000;
}

void TestTrafficCounter::readSizes()
{
    QFETCH(QByteArray, text);
    QFETCH(int, interfaces);

    QTemporaryDir dir;
    const QByteArray path
            = QFile::encodeName(writeTestFile(dir.filePath(QStringLiteral("dev")), text));
    TrafficCounter counter(path.constData());
    TrafficCounter::Sample sample;
    // Parsed straight from memory, this is the measure for what comes through the file, whatever
    // the buffer did on the way.
    const TrafficCounter::Sample whole = parsedNetDev(text);
    for (int round = 0; round < 2; ++round) { // the second reads into the grown buffer
        QVERIFY(counter.read(sample));
        QCOMPARE(sample.interfaces.size(), std::size_t(interfaces));
        // The last interface is the first to go if the text is cut short. They are numbered from
        // 0, so 100 of them end at veth99.
        QCOMPARE(names(sample).last(), QStringLiteral("veth%1").arg(interfaces - 1));
        QCOMPARE(sample.interfaces.back().download, whole.interfaces.back().download);
        QCOMPARE(sums(sample), sums(whole));
    }
    // A smaller file after a large one.
    writeTestFile(QFile::decodeName(path), headings + netDevLine("eth0", "1", "2"));
    // Just eth0 may come out: neither the sample nor the buffer may bring back anything of the
    // large text.
    QVERIFY(counter.read(sample));
    QCOMPARE(names(sample), QStringList {"eth0"});
    // and the room grown for the large one is given back
    QCOMPARE(counter.bufferSize(), TrafficCounter::usualBufferSize);
}

void TestTrafficCounter::readMissingFile()
{
    QTemporaryDir dir;
    // Starts out filled, so that the failed read has something to clear.
    TrafficCounter::Sample sample = parsedNetDev(headings + netDevLine("eth0", "1", "2"));
    // Qt Test fails the test if no message matches, so this also demands the warning. The pattern
    // stops before the reason, whose wording depends on the locale.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("missing cannot be read: "));
    QVERIFY(!TrafficCounter(QFile::encodeName(dir.filePath("missing")).constData()).read(sample));
    QVERIFY(!sample.valid);
    QVERIFY(sample.interfaces.empty());
    // A directory yields no text.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(" cannot be read: "));
    QVERIFY(!TrafficCounter(QFile::encodeName(dir.path()).constData()).read(sample));
    QVERIFY(!sample.valid);
}

void TestTrafficCounter::readFifoDoesNotBlock()
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("dev")));
    // With a plain open for reading, a FIFO waits until a writer comes. The counter has to open it
    // without blocking, or this test would hang.
    QCOMPARE(mkfifo(path.constData(), 0600), 0);
    TrafficCounter::Sample sample;
    // No writer: the read ends at once with nothing.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("dev cannot be read: "));
    QVERIFY(!TrafficCounter(path.constData()).read(sample));

    // A writer that sends nothing: the read would block, so it fails instead.
    const int fd = open(path.constData(), O_RDWR | O_NONBLOCK); // keeps a writer open
    QVERIFY(fd >= 0);
    // A new counter reads below, so it gives a warning of its own; one and the same counter would
    // not repeat it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("dev cannot be read: "));
    QVERIFY(!TrafficCounter(path.constData()).read(sample));
    QVERIFY(!sample.valid);
    close(fd);
}

// A failed read says why once, a file that reads again says so, and a steady read is quiet.
void TestTrafficCounter::logsOnlyWhatChanged()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dev"));
    const QString good = QStringLiteral("info: network: %1 reads again").arg(path);
    // Stands before the counter so that the first warning is caught. take() empties it, so each
    // comparison covers one group of three reads.
    SelvarMessages log;
    TrafficCounter counter(QFile::encodeName(path).constData());
    TrafficCounter::Sample sample;
    for (int tick = 0; tick < 3; ++tick)
        QVERIFY(!counter.read(sample));
    QCOMPARE(log.take(),
             QStringList {QStringLiteral("warning: network: %1 cannot be read: %2")
                                  .arg(path, QString::fromLocal8Bit(std::strerror(ENOENT)))});

    // The file appears only now, and the same counter has to find it. After the failures the
    // message says that it reads again, although this is its first good read.
    writeTestFile(path, headings + netDevLine("eth0", "1", "2"));
    for (int tick = 0; tick < 3; ++tick)
        QVERIFY(counter.read(sample));
    QCOMPARE(log.take(), QStringList {good});

    writeTestFile(path, headings); // in place: the kept descriptor reads it
    for (int tick = 0; tick < 3; ++tick)
        QVERIFY(!counter.read(sample));
    // The file opens and reads well but has no interface line, so the warning names that cause and
    // carries no system error.
    QCOMPARE(log.take(),
             QStringList {QStringLiteral("warning: network: %1 holds no interface's counters")
                                  .arg(path)});

    writeTestFile(path, headings + netDevLine("eth0", "3", "4"));
    for (int tick = 0; tick < 3; ++tick)
        QVERIFY(counter.read(sample));
    // The same line as before is logged once more, since a new fault lay in between.
    QCOMPARE(log.take(), QStringList {good});
}

// Makes a main() without a GUI application; the tests need just files and the message log.
QTEST_GUILESS_MAIN(TestTrafficCounter)
#include "tst_trafficcounter.moc"
