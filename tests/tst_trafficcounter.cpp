// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "testfile.h"
#include "trafficcounter.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray headings
        = "Inter-|   Receive                                                |  Transmit\n"
          " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets "
          "errs drop fifo colls carrier compressed\n";

// An interface line as the kernel writes it, with the other counters set to small values.
QByteArray line(const QByteArray &name, const QByteArray &received, const QByteArray &transmitted)
{
    return name.rightJustified(6) + ": " + received.rightJustified(7)
            + "      29    0    0    0"
              "     0          0         0 "
            + transmitted.rightJustified(8) + "      29    0    0    0     0       0          0\n";
}

} // namespace

class TestTrafficCounter : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void read();
    void readMissingFile();
};

void TestTrafficCounter::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<unsigned long long>("download");
    QTest::addColumn<unsigned long long>("upload");

    QTest::newRow("empty") << QByteArray() << 0ULL << 0ULL;
    QTest::newRow("headings-only") << headings << 0ULL << 0ULL;
    QTest::newRow("lo-excluded") << headings + line("lo", "5000", "5000") << 0ULL << 0ULL;
    QTest::newRow("lo0-and-LO-counted")
            << headings + line("lo0", "10", "20") + line("LO", "1", "2") << 11ULL << 22ULL;
    QTest::newRow("lo-eth0-wlan0") << headings + line("lo", "5000", "5000")
                    + line("eth0", "98765432", "4321000") + line("wlan0", "1000", "2000")
                                   << 98766432ULL << 4323000ULL;
    QTest::newRow("long-name-without-padding")
            << headings + line("enp0s31f6", "7", "8") << 7ULL << 8ULL;
    QTest::newRow("counter-fills-column-after-blank")
            << headings + line("eth0", "1234567890", "1") << 1234567890ULL << 1ULL;
    // The kernel pads the first counter to eight places right after the colon: a longer one
    // leaves no blank between them.
    QTest::newRow("counter-right-after-colon") << headings
                    + "  eth0:123456789012    1000    0    0    0     0          0         0 "
                      "55   10    0    0    0     0       0          0\n"
                                               << 123456789012ULL << 55ULL;
    QTest::newRow("counters-beyond-32-bits")
            << headings + line("eth0", "18446744073709551615", "4294967296")
            << 18446744073709551615ULL << 4294967296ULL;
    QTest::newRow("very-long-line") << headings + line("eth0", "11", "22") + "  eth1: "
                    + QByteArray(300, '1').prepend("9 ") + "\n" + line("eth2", "100", "200")
                                    << 111ULL << 222ULL;
    QTest::newRow("last-line-without-newline")
            << headings + line("eth0", "3", "4").chopped(1) << 3ULL << 4ULL;
    QTest::newRow("tab-separated") << headings + "eth0:\t5\t0\t0\t0\t0\t0\t0\t0\t6\t0\n"
                                   << 5ULL << 6ULL;

    // Lines the kernel never writes are skipped and leave the others alone.
    const QByteArray good = line("eth0", "100", "200");
    QTest::newRow("line-without-colon")
            << headings + "  eth1 1 2 3 4 5 6 7 8 9\n" + good << 100ULL << 200ULL;
    QTest::newRow("nothing-before-colon")
            << headings + line("", "5", "5") + good << 100ULL << 200ULL;
    QTest::newRow("counter-not-a-number")
            << headings + "  eth1: 12x 0 0 0 0 0 0 0 9 0\n" + good << 100ULL << 200ULL;
    QTest::newRow("negative-counter")
            << headings + "  eth1: -5 0 0 0 0 0 0 0 9 0\n" + good << 100ULL << 200ULL;
    QTest::newRow("too-few-counters")
            << headings + "  eth1: 1 2 3 4 5 6 7 8\n" + good << 100ULL << 200ULL;
    QTest::newRow("counter-beyond-64-bits")
            << headings + line("eth1", "18446744073709551616", "1") + good << 100ULL << 200ULL;
    QTest::newRow("headings-not-counted")
            << QByteArray("eth9: 1 0 0 0 0 0 0 0 1 0\neth9: 1 0 0 0 0 0 0 0 1 0\n") + good << 100ULL
            << 200ULL;
}

void TestTrafficCounter::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(unsigned long long, download);
    QFETCH(unsigned long long, upload);

    const TrafficCounter::Totals totals = TrafficCounter::parse(text);
    QCOMPARE(totals.download, download);
    QCOMPARE(totals.upload, upload);
}

void TestTrafficCounter::read()
{
    QTemporaryDir dir;
    const QString path = writeTestFile(dir.filePath(QStringLiteral("dev")),
                                       headings + line("lo", "5000", "5000")
                                               + line("eth0", "98765432", "4321000"));
    const auto totals = TrafficCounter::read(path);
    QVERIFY(totals);
    QCOMPARE(totals->download, 98765432ULL);
    QCOMPARE(totals->upload, 4321000ULL);
}

void TestTrafficCounter::readMissingFile()
{
    QTemporaryDir dir;
    QVERIFY(!TrafficCounter::read(dir.filePath(QStringLiteral("missing"))));
    QVERIFY(!TrafficCounter::read(dir.path())); // a directory yields no text
}

QTEST_GUILESS_MAIN(TestTrafficCounter)
#include "tst_trafficcounter.moc"
