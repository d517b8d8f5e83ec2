// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "netdevsample.h"
#include "netdevtext.h"
#include "speedmeter.h"

#include <QTest>

#include <algorithm>
#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <thread>

namespace {

constexpr auto max = std::numeric_limits<unsigned long long>::max();

const QByteArray unreadable; // an empty text is a failed read

// An interface of a sample with the index of its device, as CountedInterfaces gives it.
struct Device
{
    QByteArray name;
    int ifindex;
    unsigned long long bytes; // received and transmitted alike
};

// The sample of lo and `devices`: valid even where they are none.
TrafficCounter::Sample sampleOf(const QList<Device> &devices)
{
    QList<NetDevInterface> interfaces = {{"lo", 5, 5}};
    for (const Device &device : devices)
        interfaces.append({device.name, device.bytes, device.bytes});
    TrafficCounter::Sample sample = parsedNetDev(netDevText(interfaces));
    for (int i = 0; i < devices.size(); ++i)
        sample.interfaces[i].ifindex = devices[i].ifindex;
    return sample;
}

// An arrival told between two samples: ifindex, bytes; bytes -1 for a departure.
using Arrivals = QList<QPair<int, long long>>;

} // namespace

Q_DECLARE_METATYPE(QList<Device>)

class TestSpeedMeter : public QObject
{
    Q_OBJECT

private slots:
    void perSecond_data();
    void perSecond();
    void update_data();
    void update();
    void keepsStorage();
    void totalsSinceReset();
    void listChanges_data();
    void listChanges();
    void pairsByDevice_data();
    void pairsByDevice();
    void arrivalsLastOneSample();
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
    QTest::addColumn<QByteArray>("baseline");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QList<unsigned long long>>("rates"); // first download, upload; second's

    using Rates = QList<unsigned long long>;
    const QByteArray start = netDevText({{"eth0", 1000000, 2000000}});
    QTest::newRow("equal-totals") << start << start << start << Rates {0, 0, 0, 0};
    QTest::newRow("steady") << start << netDevText({{"eth0", 1300000, 2150000}})
                            << netDevText({{"eth0", 1600000, 2300000}})
                            << Rates {200000, 100000, 200000, 100000};
    // A fall shows 0 once and becomes the baseline: the next tick counts from the low value.
    QTest::newRow("fall-then-grow")
            << start << netDevText({{"eth0", 10, 2150000}}) << netDevText({{"eth0", 1510, 2300000}})
            << Rates {0, 100000, 1000, 100000};
    // A failed read shows 0; the next good sample is only a baseline, so no spike.
    QTest::newRow("unreadable-then-readable")
            << start << unreadable << netDevText({{"eth0", 900000000, 900000000}})
            << Rates {0, 0, 0, 0};
    QTest::newRow("unreadable-at-start")
            << unreadable << netDevText({{"eth0", 900000000, 900000000}})
            << netDevText({{"eth0", 900150000, 900000000}}) << Rates {0, 0, 100000, 0};

    // Interfaces that come and go count only while they are in both samples.
    QTest::newRow("interface-appears-counts-from-next-sample")
            << start << netDevText({{"eth0", 1150000, 2000000}, {"wg0", 5000000000, 7000000000}})
            << netDevText({{"eth0", 1300000, 2000000}, {"wg0", 5000150000, 7000300000}})
            << Rates {100000, 0, 200000, 200000};
    QTest::newRow("interface-leaves-counts-nothing")
            << netDevText({{"eth0", 1000000, 2000000}, {"docker0", 3000000000, 3000000000}})
            << netDevText({{"eth0", 1150000, 2150000}}) << netDevText({{"eth0", 1300000, 2300000}})
            << Rates {100000, 100000, 100000, 100000};
    QTest::newRow("idle-interface-missing-then-back")
            << netDevText({{"docker0", 3000000000, 3000000000}, {"eth0", 1000000, 2000000}})
            << netDevText({{"eth0", 1150000, 2150000}})
            << netDevText({{"docker0", 3000000000, 3000000000}, {"eth0", 1300000, 2300000}})
            << Rates {100000, 100000, 100000, 100000};
    // A reset of one interface's counter leaves the others' growth in the rate.
    QTest::newRow("one-interface-reset")
            << netDevText({{"eth0", 1000000, 2000000}, {"wlan0", 9000000, 9000000}})
            << netDevText({{"eth0", 1150000, 2150000}, {"wlan0", 5, 9150000}})
            << netDevText({{"eth0", 1300000, 2300000}, {"wlan0", 150005, 9300000}})
            << Rates {100000, 200000, 200000, 200000};
    QTest::newRow("reordered") << netDevText({{"a", 0, 0}, {"b", 0, 0}, {"c", 0, 0}})
                               << netDevText({{"c", 150000, 0}, {"a", 0, 150000}, {"b", 1500, 0}})
                               << netDevText({{"b", 1500, 0}, {"c", 150000, 0}})
                               << Rates {101000, 100000, 0, 0};
    // Names alike but for their last byte must still match only themselves, whatever the
    // order they come back in.
    const QByteArray n0 = "abcdefghijklmn0", n1 = "abcdefghijklmn1", n2 = "abcdefghijklmn2";
    QTest::newRow("long-shared-prefix-leave-and-return-reordered")
            << netDevText({{n0, 1000000, 1000000}, {n1, 2000000, 2000000}, {n2, 3000000, 3000000}})
            << netDevText({{n2, 3150000, 3000000}, {n0, 1300000, 1001500}})
            << netDevText({{n1, 2000000, 2000000}, {n0, 1450000, 1001500}, {n2, 3300000, 3150000}})
            << Rates {300000, 1000, 200000, 100000};
    QTest::newRow("renamed-is-new")
            << start << netDevText({{"eth1", 1150000, 2150000}})
            << netDevText({{"eth1", 1300000, 2300000}}) << Rates {0, 0, 100000, 100000};
    const unsigned long long half = 1ULL << 63;
    QTest::newRow("near-2^63-one-leaves")
            << netDevText({{"eth0", half - 10, half - 10}, {"eth1", half - 20, half - 20}})
            << netDevText({{"eth0", half + 149990, half + 149990}})
            << netDevText({{"eth0", half + 299990, half + 299990}})
            << Rates {100000, 100000, 100000, 100000};
    // Two growths of 2^63 each overflow 64 bits: the sum stays at the largest value.
    QTest::newRow("sum-saturates") << netDevText({{"eth0", 0, 0}, {"eth1", 0, 0}})
                                   << netDevText({{"eth0", half, 1}, {"eth1", half, 1}})
                                   << netDevText({{"eth0", half, 1}, {"eth1", half, 1}})
                                   << Rates {12297829382473034410ULL, 1, 0, 0};
}

void TestSpeedMeter::update()
{
    QFETCH(QByteArray, baseline);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QList<unsigned long long>, rates);

    SpeedMeter meter;
    TrafficCounter::Sample next = parsedNetDev(baseline);
    meter.reset(next);
    next = parsedNetDev(first);
    const SpeedMeter::Rates firstRates = meter.update(next, 1500);
    next = parsedNetDev(second);
    const SpeedMeter::Rates secondRates = meter.update(next, 1500);
    QCOMPARE((QList<unsigned long long> {firstRates.download, firstRates.upload,
                                         secondRates.download, secondRates.upload}),
             rates);
}

void TestSpeedMeter::keepsStorage()
{
    // The reading storage goes back and forth between the caller and the meter.
    const QByteArray text = netDevText({{"eth0", 1, 1}, {"eth1", 2, 2}});
    SpeedMeter meter;
    TrafficCounter::Sample next = parsedNetDev(text);
    const TrafficCounter::Interface *first = next.interfaces.data();
    meter.reset(next);
    QVERIFY(TrafficCounter::parse(text.constData(), text.size(), next));
    const TrafficCounter::Interface *second = next.interfaces.data();
    meter.update(next, 1500);
    QCOMPARE(next.interfaces.data(), first);
    QVERIFY(TrafficCounter::parse(text.constData(), text.size(), next));
    meter.update(next, 1500);
    QCOMPARE(next.interfaces.data(), second);
}

void TestSpeedMeter::totalsSinceReset()
{
    SpeedMeter meter;
    TrafficCounter::Sample next = parsedNetDev(netDevText({{"eth0", 1000, 100}, {"eth1", 5, 5}}));
    meter.reset(next);
    QCOMPARE(meter.total().download, 0ULL);
    QCOMPARE(meter.counters().download, 1005ULL);
    QCOMPARE(meter.counters().upload, 105ULL);
    // Two ticks, the second late and with a fallen counter: the bytes, not the rates, add up.
    next = parsedNetDev(netDevText({{"eth0", 4000, 1600}, {"eth1", 5, 5}}));
    meter.update(next, 1500);
    next = parsedNetDev(netDevText({{"eth0", 10000, 1700}, {"eth1", 1, 1}}));
    meter.update(next, 3000);
    QCOMPARE(meter.total().download, 9000ULL);
    QCOMPARE(meter.total().upload, 1600ULL);
    QCOMPARE(meter.counters().download, 10001ULL);
    QCOMPARE(meter.counters().upload, 1701ULL);
    next = parsedNetDev(netDevText({{"eth0", 10000, 1700}}));
    meter.reset(next);
    QCOMPARE(meter.total().download, 0ULL);
    QCOMPARE(meter.total().upload, 0ULL);
    TrafficCounter::Sample failed;
    meter.reset(failed);
    QCOMPARE(meter.counters().download, 0ULL); // no reading, no counters
}

void TestSpeedMeter::listChanges_data()
{
    QTest::addColumn<int>("count");
    // The name table is sized by powers of two: a list that fills one exactly must still find
    // a name that is not in it.
    for (int count : {15, 16, 17, 32, 33, 64})
        QTest::addRow("%d", count) << count;
}

// A list of `count` interfaces comes back reversed, with one more in its middle: every one that
// was there counts, the new one does not, and the lookups end.
void TestSpeedMeter::listChanges()
{
    QFETCH(int, count);
    struct Run
    {
        SpeedMeter meter;
        TrafficCounter::Sample baseline, next;
        SpeedMeter::Rates rates;
    };
    auto run = std::make_shared<Run>();
    run->baseline = parsedNetDev(netDevText(
            netDevVeths(count, [](int) { return std::make_pair(1000000ULL, 1000000ULL); })));
    QList<NetDevInterface> changed
            = netDevVeths(count, [](int) { return std::make_pair(1001500ULL, 1003000ULL); });
    std::reverse(changed.begin(), changed.end());
    changed.insert(count / 2, NetDevInterface {"new0", 9000000, 9000000});
    run->next = parsedNetDev(netDevText(changed));

    // On a thread of its own, so that a lookup that never ends fails this test rather than
    // stalling the run; a thread left spinning keeps its state.
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread([run, done = std::move(done)]() mutable {
        run->meter.reset(run->baseline);
        run->rates = run->meter.update(run->next, 1500);
        done.set_value();
    }).detach();
    if (finished.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        QFAIL("the rates of a changed interface list never came: the name lookup hangs");
    QCOMPARE(run->rates.download, 1000ULL * count);
    QCOMPARE(run->rates.upload, 2000ULL * count);
}

void TestSpeedMeter::pairsByDevice_data()
{
    QTest::addColumn<QList<Device>>("before");
    QTest::addColumn<Arrivals>("arrivals");
    QTest::addColumn<QList<Device>>("after");
    QTest::addColumn<unsigned long long>("download"); // bytes over one second

    const unsigned long long gb20 = 20000000000ULL;
    QTest::newRow("renamed keeps its counters") << QList<Device> {{"eth0", 2, 1000}} << Arrivals {}
                                                << QList<Device> {{"lan0", 2, 1300}} << 300ULL;
    QTest::newRow("names traded, each device its own")
            << QList<Device> {{"a", 2, gb20}, {"b", 3, 0}} << Arrivals {}
            << QList<Device> {{"b", 2, gb20 + 500}, {"a", 3, 700}} << 1200ULL;
    QTest::newRow("a name another device took is not its")
            << QList<Device> {{"eth0", 2, 100}} << Arrivals {} << QList<Device> {{"eth0", 7, gb20}}
            << 0ULL;
    QTest::newRow("no index known: by name") << QList<Device> {{"eth0", 0, 100}} << Arrivals {}
                                             << QList<Device> {{"eth0", 0, 400}} << 300ULL;
    QTest::newRow("doubtful is no device, not even by name")
            << QList<Device> {{"eth0", -1, 100}} << Arrivals {}
            << QList<Device> {{"eth0", -1, gb20}} << 0ULL;
    QTest::newRow("an index and none are not the same device")
            << QList<Device> {{"eth0", 2, 100}} << Arrivals {} << QList<Device> {{"eth0", 0, 400}}
            << 0ULL;
    QTest::newRow("made since the last sample: all its bytes")
            << QList<Device> {{"eth0", 2, 1000}} << Arrivals {{5, 0}}
            << QList<Device> {{"eth0", 2, 1000}, {"veth9", 5, 5000}} << 5000ULL;
    QTest::newRow("moved in with 20 GB: what came since")
            << QList<Device> {{"eth0", 2, 1000}} << Arrivals {{5, gb20}}
            << QList<Device> {{"eth0", 2, 1000}, {"veth9", 5, gb20 + 300}} << 300ULL;
    QTest::newRow("the first notification tells when it came")
            << QList<Device> {} << Arrivals {{5, 0}, {5, 4000}}
            << QList<Device> {{"veth9", 5, 5000}} << 5000ULL;
    QTest::newRow("no arrival told: from its next sample")
            << QList<Device> {{"eth0", 2, 1000}} << Arrivals {}
            << QList<Device> {{"eth0", 2, 1000}, {"veth9", 5, 5000}} << 0ULL;
    QTest::newRow("gone again before the sample: another may take its index")
            << QList<Device> {} << Arrivals {{5, 0}, {5, -1}, {5, gb20}}
            << QList<Device> {{"veth9", 5, gb20 + 10}} << 10ULL;
    QTest::newRow("an arrival of a listed device changes nothing")
            << QList<Device> {{"eth0", 2, 1000}} << Arrivals {{2, 1200}}
            << QList<Device> {{"eth0", 2, 1500}} << 500ULL;
}

void TestSpeedMeter::pairsByDevice()
{
    QFETCH(QList<Device>, before);
    QFETCH(Arrivals, arrivals);
    QFETCH(QList<Device>, after);
    QFETCH(unsigned long long, download);
    SpeedMeter meter;
    TrafficCounter::Sample sample = sampleOf(before);
    meter.reset(sample);
    for (const auto &arrival : arrivals) {
        if (arrival.second < 0)
            meter.departed(arrival.first);
        else
            meter.arrived(arrival.first, arrival.second, arrival.second);
    }
    sample = sampleOf(after);
    const SpeedMeter::Rates rates = meter.update(sample, 1000);
    QCOMPARE(rates.download, download);
    QCOMPARE(rates.upload, download);
}

// What arrived() keeps is of the next sample only: one that does not list the interface
// yet leaves it to count from its next sample.
void TestSpeedMeter::arrivalsLastOneSample()
{
    SpeedMeter meter;
    TrafficCounter::Sample sample = sampleOf({{"eth0", 2, 1000}});
    meter.reset(sample);
    meter.arrived(5, 0, 0);
    sample = sampleOf({{"eth0", 2, 1000}});
    QCOMPARE(meter.update(sample, 1000).download, 0ULL);
    sample = sampleOf({{"eth0", 2, 1000}, {"veth9", 5, 5000}});
    QCOMPARE(meter.update(sample, 1000).download, 0ULL);
    sample = sampleOf({{"eth0", 2, 1000}, {"veth9", 5, 5600}});
    QCOMPARE(meter.update(sample, 1000).download, 600ULL);
}

QTEST_GUILESS_MAIN(TestSpeedMeter)
#include "tst_speedmeter.moc"
