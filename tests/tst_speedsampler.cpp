// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "linkwatcher.h"
#include "netdevtext.h"
#include "selvarmessages.h"
#include "speedsampler.h"
#include "sysfstree.h"
#include "testfile.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>

namespace {

qint64 fakeNow = 0; // the fake clock's milliseconds

qint64 fakeClock()
{
    return fakeNow;
}

// A sampler reading its counters from a file the test writes, on the fake clock.
struct Fixture
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dev"));
    SpeedSampler sampler {path, fakeClock};
    QSignalSpy spy {&sampler, &SpeedSampler::sampled};

    void write(unsigned long long download, unsigned long long upload) const
    {
        writeTestFile(path, netDevText({{"lo", 5000, 5000}, {"eth0", download, upload}}));
    }
    QTimer *timer() const { return sampler.findChild<QTimer *>(); }
    // What the timer's tick emitted: upload, download.
    QList<unsigned long long> tick()
    {
        QMetaObject::invokeMethod(timer(), "timeout");
        if (spy.isEmpty())
            return {};
        const QList<QVariant> rates = spy.takeLast();
        return {rates[0].toULongLong(), rates[1].toULongLong()};
    }
};

// A sampler of a machine's trees: its counters, its sysfs and its /proc, which the test
// writes; it listens to the link notifications of the machine it runs on.
struct Machine
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dev"));
    SpeedSampler sampler {path, {dir.path(), dir.filePath(QStringLiteral("proc"))}, fakeClock};
    QSignalSpy spy {&sampler, &SpeedSampler::sampled};

    // Indexes no test machine has, so that its own notifications move no name here.
    static constexpr int index = 9002;
    static constexpr int otherIndex = 9009;

    explicit Machine(int ifindex, unsigned long long bytes) { become(ifindex, bytes); }
    void become(int ifindex, unsigned long long bytes) const
    {
        writeTree(dir, netInterface("selvar0", ifindex, 1, {"device"}));
        writeTestFile(path, netDevText({{"lo", 5, 5}, {"selvar0", bytes, bytes}}));
    }
    LinkWatcher *watcher() const { return sampler.findChild<LinkWatcher *>(); }
    // The download rate of the timer's tick.
    unsigned long long tick()
    {
        QMetaObject::invokeMethod(sampler.findChild<QTimer *>(), "timeout");
        return spy.isEmpty() ? ~0ULL : spy.takeLast()[1].toULongLong();
    }
};

} // namespace

class TestSpeedSampler : public QObject
{
    Q_OBJECT

private slots:
    void timerPath_data();
    void timerPath();
    void everyTickShowsItsOwnRate();
    void startAndStop();
    void freshBaselineOnStart();
    void wholeReadingOnlyWhereAsked();
    void logsWhyTheRateIsZero();
    void lostNotificationsCheckEveryIndex();
    void listensOnlyWhileSampling();
};

void TestSpeedSampler::timerPath_data()
{
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<unsigned long long>("upload");
    QTest::addColumn<unsigned long long>("download");

    // 150 000 bytes up and 300 000 down, over the time the clock says has passed.
    QTest::newRow("on-time") << qint64(1500) << 100000ULL << 200000ULL;
    QTest::newRow("late-tick") << qint64(3000) << 50000ULL << 100000ULL;
    QTest::newRow("early-tick") << qint64(750) << 200000ULL << 400000ULL;
    QTest::newRow("clock-still-counts-one-ms") << qint64(0) << 150000000ULL << 300000000ULL;
}

void TestSpeedSampler::timerPath()
{
    QFETCH(qint64, elapsedMs);
    QFETCH(unsigned long long, upload);
    QFETCH(unsigned long long, download);

    Fixture f;
    f.write(1000000, 2000000);
    fakeNow = 5000;
    f.sampler.start();
    QVERIFY(f.spy.isEmpty()); // the baseline only

    f.write(1300000, 2150000);
    fakeNow += elapsedMs;
    QCOMPARE(f.tick(), (QList<unsigned long long> {upload, download}));
}

// Each tick's rate is of the time since the tick before, not since the start.
void TestSpeedSampler::everyTickShowsItsOwnRate()
{
    Fixture f;
    unsigned long long download = 2000000, upload = 1000000;
    f.write(download, upload);
    fakeNow = 5000;
    f.sampler.start();
    for (int tick = 1; tick <= 5; ++tick) {
        download += 300000;
        upload += 150000;
        f.write(download, upload);
        fakeNow += 1500;
        QCOMPARE(f.tick(), (QList<unsigned long long> {100000, 200000}));
    }
    // and a late one, of its own time only
    download += 300000;
    upload += 150000;
    f.write(download, upload);
    fakeNow += 3000;
    QCOMPARE(f.tick(), (QList<unsigned long long> {50000, 100000}));
}

void TestSpeedSampler::startAndStop()
{
    Fixture f;
    f.write(1, 1);
    QVERIFY(!f.sampler.isActive()); // nothing before start()
    QVERIFY(!f.timer()->isActive());
    f.sampler.start();
    QVERIFY(f.sampler.isActive());
    QCOMPARE(f.timer()->interval(), SpeedSampler::intervalMs);
    QVERIFY(!f.timer()->isSingleShot());
    f.sampler.stop();
    QVERIFY(!f.sampler.isActive());
    QVERIFY(!f.timer()->isActive());
}

void TestSpeedSampler::wholeReadingOnlyWhereAsked()
{
    Fixture f;
    QSignalSpy started(&f.sampler, &SpeedSampler::started);
    f.write(1000, 1000);
    fakeNow = 0;
    f.sampler.start();
    QCOMPARE(started.size(), 1);
    TrafficCounter::Sample listing;
    f.write(4000, 2500);
    fakeNow += 3000;
    f.tick();
    QVERIFY(!listing.valid); // not asked for
    QCOMPARE(f.sampler.lastElapsedMs(), 3000);
    f.sampler.setListing(&listing);
    f.write(7000, 4000);
    fakeNow += 1500;
    f.tick();
    QVERIFY(listing.valid);
    QCOMPARE(listing.interfaces.size(), std::size_t(1)); // eth0; lo never
    QCOMPARE(listing.interfaces[0].nameText(), QLatin1String("eth0"));
    QCOMPARE(listing.interfaces[0].download, 7000ULL);
    QCOMPARE(f.sampler.totals().download, 6000ULL);
    QCOMPARE(f.sampler.totals().upload, 3000ULL);
    QCOMPARE(f.sampler.counters().download, 7000ULL);
    f.sampler.setListing(nullptr);
    f.write(9000, 4000);
    fakeNow += 1500;
    f.tick();
    QCOMPARE(listing.interfaces[0].download, 7000ULL);
    f.sampler.stop();
    f.sampler.start();
    QCOMPARE(started.size(), 2);
    QCOMPARE(f.sampler.totals().download, 0ULL);
}

void TestSpeedSampler::freshBaselineOnStart()
{
    Fixture f;
    f.write(1000000, 2000000);
    fakeNow = 0;
    f.sampler.start();
    f.sampler.stop();

    // While stopped the counters grow and time passes; neither counts after the start.
    f.write(9000000, 9000000);
    fakeNow = 60000;
    f.sampler.start();
    f.write(9300000, 9150000);
    fakeNow += 1500;
    QCOMPARE(f.tick(), (QList<unsigned long long> {100000, 200000}));
}

// A rate of 0 from a failed read says why, once; a steady tick logs nothing.
void TestSpeedSampler::logsWhyTheRateIsZero()
{
    SelvarMessages log;
    Fixture f; // its file not written yet
    fakeNow = 5000;
    f.sampler.start();
    for (int tick = 0; tick < 3; ++tick) {
        fakeNow += 1500;
        QCOMPARE(f.tick(), (QList<unsigned long long> {0, 0}));
    }
    QCOMPARE(log.take(),
             QStringList {QStringLiteral("warning: network: %1 cannot be read: %2")
                                  .arg(f.path, QString::fromLocal8Bit(std::strerror(ENOENT)))});

    unsigned long long download = 2000000, upload = 1000000;
    f.write(download, upload);
    fakeNow += 1500;
    f.tick();
    const QStringList back = log.take();
    QCOMPARE(back.value(0), QStringLiteral("info: network: %1 reads again").arg(f.path));
    QVERIFY2(back.contains(QStringLiteral("debug: interfaces: eth0")), qPrintable(back.join('\n')));
    QVERIFY2(back.last().startsWith(QStringLiteral("info: counting eth0 (")),
             qPrintable(back.join('\n')));
    for (int tick = 0; tick < 3; ++tick) {
        download += 300000;
        upload += 150000;
        f.write(download, upload);
        fakeNow += 1500;
        QCOMPARE(f.tick(), (QList<unsigned long long> {100000, 200000}));
    }
    QCOMPARE(log.take(), QStringList());

    writeTestFile(f.path, ""); // emptied in place
    for (int tick = 0; tick < 3; ++tick) {
        fakeNow += 1500;
        QCOMPARE(f.tick(), (QList<unsigned long long> {0, 0}));
    }
    QCOMPARE(log.take(),
             QStringList {QStringLiteral("warning: network: %1 holds no interface's counters")
                                  .arg(f.path)});
}

// Through the sampler's own watcher: lost notifications make the next sample read every
// index, so that a device made anew under a known name is not paired with the old one.
void TestSpeedSampler::lostNotificationsCheckEveryIndex()
{
    Machine m(Machine::index, 1000);
    fakeNow = 5000;
    m.sampler.start();
    QVERIFY(m.watcher() && m.watcher()->isWatching());
    m.become(Machine::index, 151000);
    fakeNow += 1500;
    QCOMPARE(m.tick(), 100000ULL);

    // Another device under the same name, with 20 GB it carried elsewhere; the socket
    // overran, so no notification says so.
    m.become(Machine::otherIndex, 20000000000ULL);
    emit m.watcher()->linksLost();
    fakeNow += 1500;
    QCOMPARE(m.tick(), 0ULL); // new: counts from its next sample
    m.become(Machine::otherIndex, 20000150000ULL);
    fakeNow += 1500;
    QCOMPARE(m.tick(), 100000ULL);
}

// Switched off, nothing is queued or kept for notifications nobody reads.
void TestSpeedSampler::listensOnlyWhileSampling()
{
    Machine m(Machine::index, 1000);
    QVERIFY(m.watcher());
    QVERIFY(!m.watcher()->isWatching());
    m.sampler.start();
    QVERIFY(m.watcher()->isWatching());
    m.sampler.stop();
    QVERIFY(!m.watcher()->isWatching());

    // What changed meanwhile is read when it starts again: every index.
    m.become(Machine::otherIndex, 20000000000ULL);
    m.sampler.start();
    QVERIFY(m.watcher()->isWatching());
    m.become(Machine::otherIndex, 20000150000ULL);
    fakeNow += 1500;
    QCOMPARE(m.tick(), 100000ULL);
}

QTEST_GUILESS_MAIN(TestSpeedSampler)
#include "tst_speedsampler.moc"
