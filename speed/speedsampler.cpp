// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "speedsampler.h"

#include <QFile>
#include <QTimer>

#include <chrono>
#include <utility>

SpeedSampler::SpeedSampler(const QString &netDevPath, Clock clock, QObject *parent)
    : QObject(parent),
      timer(new QTimer(this)),
      clock(std::move(clock)),
      counter(QFile::encodeName(netDevPath).constData())
{
    timer->setInterval(intervalMs);
    connect(timer, &QTimer::timeout, this, &SpeedSampler::tick);
}

qint64 SpeedSampler::monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SpeedSampler::start()
{
    counter.read(next);
    meter.reset(next);
    sampledAt = clock();
    timer->start();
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
    counter.read(next);
    const SpeedMeter::Rates rates = meter.update(next, elapsedMs);
    emit sampled(rates.upload, rates.download);
}
