// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "graphscale.h"

#include <QTest>

// Checks that a graph's top is its peak rounded up to a readable step, and that the label of a
// rate's top agrees with it. Two tables feed the two checks row by row, and no state passes
// between rows.
class TestGraphScale : public QObject
{
    Q_OBJECT

private slots:
    void rateTop_data();
    void rateTop();
    void temperatureTop_data();
    void temperatureTop();
};

void TestGraphScale::rateTop_data()
{
    QTest::addColumn<unsigned long long>("peak"); // bytes per second
    QTest::addColumn<unsigned long long>("top");
    QTest::addColumn<QString>("label");

    // Units are powers of 1024, so 1000 K is 1,024,000 bytes, still short of M at 1,048,576.
    constexpr unsigned long long K = 1024, M = K * K, G = M * K, T = G * K;
    QTest::newRow("idle") << 0ULL << K << "1 K/s";
    QTest::newRow("a kilobyte") << K << K << "1 K/s";
    QTest::newRow("a byte more") << K + 1 << 2 * K << "2 K/s";
    // 3 K is past the 2 K step and 4 K is no step, so the top is 5 K.
    QTest::newRow("3 K/s") << 3 * K << 5 * K << "5 K/s";
    QTest::newRow("ten") << 9 * K + 1 << 10 * K << "10 K/s";
    QTest::newRow("past 500 K/s: 1 M/s") << 600 * K << M << "1 M/s";
    QTest::newRow("1000 K/s is under 1 M/s") << 1000 * K << M << "1 M/s";
    QTest::newRow("12 M/s") << 12 * M << 20 * M << "20 M/s";
    QTest::newRow("gigabit Ethernet") << 119 * M << 200 * M << "200 M/s";
    QTest::newRow("past 500 M/s: 1 G/s") << 501 * M << G << "1 G/s";
    QTest::newRow("100 Gbit") << 12 * G << 20 * G << "20 G/s";
    QTest::newRow("a terabyte") << T << T << "1 T/s";
    // 500 T is the ceiling: the largest 64-bit peak lies far above it and still gets this top.
    QTest::newRow("beyond any link") << ~0ULL << 500 * T << "500 T/s";
}

void TestGraphScale::rateTop()
{
    QFETCH(unsigned long long, peak);
    QFETCH(unsigned long long, top);
    QFETCH(QString, label);
    QCOMPARE(GraphScale::rateTop(peak), top);
    QCOMPARE(GraphScale::rateLabel(top), label);
}

void TestGraphScale::temperatureTop_data()
{
    QTest::addColumn<int>("peak");
    QTest::addColumn<int>("top");
    QTest::newRow("no reading") << -1 << 100;
    QTest::newRow("cool") << 40 << 100;
    QTest::newRow("hot") << 99 << 100;
    QTest::newRow("at the top") << 100 << 100;
    QTest::newRow("over it") << 101 << 110;
    // Past 100 the top is the next multiple of ten, so 117 gives 120, while 100 itself stays.
    QTest::newRow("overheating") << 117 << 120;
}

void TestGraphScale::temperatureTop()
{
    QFETCH(int, peak);
    QFETCH(int, top);
    QCOMPARE(GraphScale::temperatureTop(peak), top);
}

QTEST_APPLESS_MAIN(TestGraphScale)
#include "tst_graphscale.moc"
