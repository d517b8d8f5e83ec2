// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "speedsampler.h"

#include "linkwatcher.h"

#include <QFile>
#include <QTimer>

#include <chrono>
#include <utility>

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
        connect(watcher, &LinkWatcher::linkChanged, this,
                [this](int ifindex, const QByteArray &name) {
                    counted.linkChanged(ifindex, name);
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
    read();
    meter.reset(next);
    sampledAt = clock();
    elapsed = 0;
    timer->start();
    emit started();
}

void SpeedSampler::stop()
{
    timer->stop();
}

bool SpeedSampler::isActive() const
{
    return timer->isActive();
}

void SpeedSampler::sample(qint64 elapsedMs)
{
    take(clock(), elapsedMs);
}

void SpeedSampler::tick()
{
    // A tick comes late when the event loop was busy: the rates are of the time that passed.
    const qint64 now = clock();
    take(now, now - sampledAt);
}

void SpeedSampler::take(qint64 now, qint64 elapsedMs)
{
    sampledAt = now;
    elapsed = elapsedMs;
    read();
    for (const CountedInterfaces::Name &name : counted.moved())
        meter.forget(name.data());
    const SpeedMeter::Rates rates = meter.update(next, elapsedMs);
    emit sampled(rates.upload, rates.download);
}

void SpeedSampler::read()
{
    counter.read(next);
    if (listing) {
        // Assigned, not swapped: its storage is kept from one reading to the next.
        listing->interfaces = next.interfaces;
        listing->valid = next.valid;
    }
    if (counted.select(next))
        emit countedInterfacesChanged(counted.counted());
}
