// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the item costs the dock's GUI thread on each tick. Run it with QtTest's benchmark
// options, e.g. build/bench/bench_tick -platform offscreen -iterations 1000, or count
// instructions with -callgrind under valgrind --tool=callgrind.

#include "temperature.h"
#include "testfile.h"
#include "trafficcounter.h"
#include "widget.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// /proc/net/dev of a machine with `interfaces` interfaces besides lo, large counters each.
QByteArray netDev(int interfaces)
{
    // Two heading lines and lo come first, as in the kernel's file. parse() relies on lo being
    // left out of the sample.
    QByteArray text
            = "Inter-|   Receive                                                |  Transmit\n"
              " face |bytes    packets errs drop fifo frame compressed multicast|bytes    "
              "packets errs drop fifo colls carrier compressed\n"
              "    lo: 9876543    1234    0    0    0     0          0         0  9876543 "
              "   1234    0    0    0     0       0          0\n";
    for (int i = 0; i < interfaces; ++i) {
        // Padding the number to four digits keeps the lines equally long up to 9999: 7 gives
        // "veth0007". The byte count follows the colon without a space, as it does for large
        // counters.
        text += QByteArray("veth") + QByteArray::number(i).rightJustified(4, '0')
                + ":123456789012 98765432    0    0    0     0          0         0 "
                  "987654321098 87654321    0    0    0     0       0          0\n";
    }
    return text;
}

} // namespace

// QtTest runs the private slots as tests, and parse_data() feeds parse() its rows.
class BenchTick : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void readFile();
    void speedTick();
    void temperatureRefresh();

private:
    // Shared by the slots: readFile() and speedTick() both write "dev" here, each before it
    // measures.
    QTemporaryDir dir;
};

void BenchTick::parse_data()
{
    QTest::addColumn<int>("interfaces");
    QTest::newRow("laptop-3") << 3;
    QTest::newRow("container-host-200") << 200;
}

void BenchTick::parse()
{
    QFETCH(int, interfaces);
    const QByteArray text = netDev(interfaces);
    // Declared outside the measured block, so its construction is not timed and the iterations
    // fill the same sample.
    TrafficCounter::Sample sample;
    QBENCHMARK
    {
        TrafficCounter::parse(text.constData(), text.size(), sample);
    }
    // With 3 interfaces the text has 4 lines, lo among them, and the sample must hold 3.
    QCOMPARE(sample.interfaces.size(), std::size_t(interfaces));
}

void BenchTick::readFile()
{
    const QByteArray path
            = QFile::encodeName(writeTestFile(dir.filePath(QStringLiteral("dev")), netDev(3)));
    TrafficCounter::Sample sample;
    QBENCHMARK
    {
        TrafficCounter::read(path.constData(), sample);
    }
    QVERIFY(sample.valid);
}

void BenchTick::speedTick()
{
    // The file stays the same between iterations, so the counters never grow from tick to tick.
    Widget item(nullptr, writeTestFile(dir.filePath(QStringLiteral("dev")), netDev(3)));
    QBENCHMARK
    {
        item.refreshSpeed(Widget::speedIntervalMs);
    }
}

void BenchTick::temperatureRefresh()
{
    QWidget parent;
    // Declared after its parent and so destroyed first; otherwise the parent would delete a child
    // that lives on the stack.
    Temperature gauge(&parent, writeTestFile(dir.filePath(QStringLiteral("temp")), "46000\n"));
    // Times the call alone: the gauge reads on its own thread, and this loop does not wait for the
    // result.
    QBENCHMARK
    {
        gauge.reflashTemperature();
    }
}

QTEST_MAIN(BenchTick)
#include "bench_tick.moc"
