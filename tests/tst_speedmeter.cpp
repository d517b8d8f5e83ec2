// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "speedmeter.h"

#include <QTest>

#include <limits>

using Totals = TrafficCounter::Totals;
using Sample = std::optional<Totals>;
Q_DECLARE_METATYPE(Sample)

namespace {
constexpr auto max = std::numeric_limits<unsigned long long>::max();
}

class TestSpeedMeter : public QObject
{
    Q_OBJECT

private slots:
    void perSecond_data();
    void perSecond();
    void update_data();
    void update();
};

void TestSpeedMeter::perSecond_data()
{
    QTest::addColumn<unsigned long long>("bytes");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<unsigned long long>("expected");

    QTest::newRow("nothing") << 0ULL << qint64(1500) << 0ULL;
    QTest::newRow("one-tick") << 150000ULL << qint64(1500) << 100000ULL;
    QTest::newRow("late-tick") << 150000ULL << qint64(3000) << 50000ULL;
    QTest::newRow("early-tick") << 1000ULL << qint64(999) << 1001ULL;
    QTest::newRow("truncates") << 2ULL << qint64(1500) << 1ULL;
    QTest::newRow("zero-interval-counts-one-ms") << 5ULL << qint64(0) << 5000ULL;
    QTest::newRow("negative-interval-counts-one-ms") << 5ULL << qint64(-7) << 5000ULL;
    QTest::newRow("largest-count-one-second") << max << qint64(1000) << max;
    QTest::newRow("largest-count-slower") << max << qint64(2000) << max / 2;
    QTest::newRow("saturates") << max / 10 << qint64(1) << max;
}

void TestSpeedMeter::perSecond()
{
    QFETCH(unsigned long long, bytes);
    QFETCH(qint64, elapsedMs);
    QFETCH(unsigned long long, expected);
    QCOMPARE(SpeedMeter::perSecond(bytes, elapsedMs), expected);
}

void TestSpeedMeter::update_data()
{
    QTest::addColumn<Sample>("baseline");
    QTest::addColumn<Sample>("first");
    QTest::addColumn<Sample>("second");
    QTest::addColumn<QList<unsigned long long>>("rates"); // first download, upload; second's

    const Sample none;
    const Sample start = Totals {1000000, 2000000};
    using Rates = QList<unsigned long long>;
    QTest::newRow("equal-totals") << start << start << start << Rates {0, 0, 0, 0};
    QTest::newRow("steady") << start << Sample(Totals {1300000, 2150000})
                            << Sample(Totals {1600000, 2300000})
                            << Rates {200000, 100000, 200000, 100000};
    // A fall shows 0 once and becomes the baseline: the next tick counts from the low total.
    QTest::newRow("fall-then-grow")
            << start << Sample(Totals {10, 2150000}) << Sample(Totals {1510, 2300000})
            << Rates {0, 100000, 1000, 100000};
    // An unreadable file shows 0; the next good sample is only a baseline, so no spike.
    QTest::newRow("unreadable-then-readable")
            << start << none << Sample(Totals {900000000, 900000000}) << Rates {0, 0, 0, 0};
    QTest::newRow("unreadable-at-start")
            << none << Sample(Totals {900000000, 900000000})
            << Sample(Totals {900150000, 900000000}) << Rates {0, 0, 100000, 0};
}

void TestSpeedMeter::update()
{
    QFETCH(Sample, baseline);
    QFETCH(Sample, first);
    QFETCH(Sample, second);
    QFETCH(QList<unsigned long long>, rates);

    SpeedMeter meter;
    meter.reset(baseline);
    const SpeedMeter::Rates firstRates = meter.update(first, 1500);
    const SpeedMeter::Rates secondRates = meter.update(second, 1500);
    QCOMPARE((QList<unsigned long long> {firstRates.download, firstRates.upload,
                                         secondRates.download, secondRates.upload}),
             rates);
}

QTEST_GUILESS_MAIN(TestSpeedMeter)
#include "tst_speedmeter.moc"
