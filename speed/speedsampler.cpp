// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "speedsampler.h"

#include "linkwatcher.h"
#include "selvarlog.h"

#include <QFile>
#include <QTimer>

#include <chrono>
#include <utility>

// Drives the periodic measurement: reads the counters, keeps the interfaces that count, and emits
// their rates. start() gives the meter a baseline; from then on each timer tick goes through
// take(), which reads into `next` and trades it with the meter's previous sample. Between ticks,
// link and route notifications reach `counted`, so that the next reading can act on them. Only the
// default path is classified by the real system roots here.
SpeedSampler::SpeedSampler(const QString &netDevPath, Clock clock, QObject *parent)
    : SpeedSampler(netDevPath,
                   netDevPath == TrafficCounter::defaultPath() ? CountedInterfaces::Roots::real()
                                                               : CountedInterfaces::Roots::none(),
                   std::move(clock), parent)
{ }

SpeedSampler::SpeedSampler(const QString &netDevPath, const CountedInterfaces::Roots &roots,
                           Clock clock, QObject *parent)
    : QObject(parent),
      timer(new QTimer(this)),
      clock(std::move(clock)),
      counter(QFile::encodeName(netDevPath).constData()),
      counted(roots)
{
    timer->setInterval(intervalMs);
    connect(timer, &QTimer::timeout, this, &SpeedSampler::tick);
    if (!roots.isNone()) {
        watcher = new LinkWatcher(this);
        connect(watcher, &LinkWatcher::linkCounted, this,
                [this](int ifindex, unsigned long long download, unsigned long long upload) {
                    // New to the list: it was made, or moved in, with these counters.
                    if (!counted.knows(ifindex))
                        meter.arrived(ifindex, download, upload);
                });
        connect(watcher, &LinkWatcher::linkChanged, this,
                [this](int ifindex, const QByteArray &name, bool removed) {
                    if (removed)
                        meter.departed(ifindex);
                    counted.linkChanged(ifindex, name, removed);
                });
        connect(watcher, &LinkWatcher::linksLost, this, [this] { counted.linksLost(); });
        connect(watcher, &LinkWatcher::routesChanged, this, [this] { counted.routesChanged(); });
    }
}

qint64 SpeedSampler::monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SpeedSampler::start()
{
    if (watcher && !watcher->isWatching()) {
        watcher->start();
        counted.setNotified(watcher->isWatching());
        counted.linksLost(); // what changed while nobody listened
    }
    passedOver = 0;
    if (!read())
        forgetIndexes();
    meter.reset(next);
    sampledAt = clock();
    elapsed = 0;
    timer->start();
    emit started();
}

void SpeedSampler::stop()
{
    timer->stop();
    if (watcher) {
        watcher->stop();
        counted.setNotified(false);
    }
}

bool SpeedSampler::isActive() const
{
    return timer->isActive();
}

void SpeedSampler::sample(qint64 elapsedMs)
{
    // The caller's interval sets the rates, but the clock is still noted, so a following tick
    // measures from this sample.
    take(clock(), elapsedMs);
}

void SpeedSampler::tick()
{
    // A tick comes late when the event loop was busy: the rates are of the time that passed.
    const qint64 now = clock();
    // With the last sample at 10000 and the clock now at 11700, the rates are taken over 1700 ms,
    // not 1500.
    take(now, now - sampledAt);
}

void SpeedSampler::take(qint64 now, qint64 elapsedMs)
{
    if (!read()) {
        // Passed over: the next sample's rates are of the time since the last one taken, so
        // no byte is lost. The third in a row is taken, each interface in it as a new one.
        if (++passedOver < settleTries)
            return;
        forgetIndexes();
    }
    passedOver = 0;
    sampledAt = now;
    elapsed = elapsedMs;
    const SpeedMeter::Rates rates = meter.update(next, elapsedMs);
    emit sampled(rates.upload, rates.download);
}

bool SpeedSampler::read()
{
    readCounters();
    bool changed = counted.select(next);
    const bool settled
            = !watcher || !watcher->isWatching() || !counted.tookNames() || settle(changed);
    if (changed)
        emit countedInterfacesChanged(counted.counted());
    return settled;
}

bool SpeedSampler::settle(bool &changed)
{
    // The names were paired with indexes read after the counters: a rename in between would
    // give one device's counters to another. The kernel commits renames one at a time and
    // sends each one's notification before the next can begin, so at most one can be
    // committed and not yet told. Hence: what was told so far, the counters, the indexes,
    // and what was told meanwhile. When nothing moved a name meanwhile, no name changed
    // hands between the counters and the indexes.
    constexpr int drainLimit = 4096;
    for (int attempt = 1; attempt <= settleTries; ++attempt) {
        watcher->receive(drainLimit);
        readCounters();
        counted.watchMoves();
        changed |= counted.select(next);
        if (watcher->receive(drainLimit) && !counted.namesMoved())
            return true;
    }
    qCDebug(lcSelvar,
            "names moved while the interfaces' indexes were read, %d times: the "
            "sample is doubtful",
            settleTries);
    counted.linksLost(); // the indexes it kept may be wrong: the next sample reads them all
    return false;
}

void SpeedSampler::readCounters()
{
    counter.read(next);
    if (listing) {
        // Every interface, before the counted ones are picked. Assigned, not swapped: its
        // storage is kept from one reading to the next.
        listing->interfaces = next.interfaces;
        listing->valid = next.valid;
    }
}

void SpeedSampler::forgetIndexes()
{
    for (TrafficCounter::Interface &interface : next.interfaces)
        interface.ifindex = -1; // pairs with no device of another sample
}
