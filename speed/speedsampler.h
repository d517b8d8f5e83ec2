// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "speedmeter.h"
#include "trafficcounter.h"

#include <QObject>

#include <functional>

class QTimer;

/// Samples the interface counters every 1500 ms and emits the rates of the time that really
/// passed, as a monotonic clock measures it.
class SpeedSampler : public QObject
{
    Q_OBJECT

public:
    static constexpr int intervalMs = 1500;

    /// Milliseconds of a clock that never runs backwards, from any origin.
    using Clock = std::function<qint64()>;
    static qint64 monotonicMs();

    /// Reads `netDevPath`; nothing before start().
    explicit SpeedSampler(const QString &netDevPath = TrafficCounter::defaultPath(),
                          Clock clock = monotonicMs, QObject *parent = nullptr);

    /// Takes a fresh baseline and samples every intervalMs from now on.
    void start();
    /// Stops sampling: no timer runs and the file is not read until start().
    void stop();
    bool isActive() const;

    /// Samples the counters and emits the rates of the `elapsedMs` since the previous sample.
    void sample(qint64 elapsedMs);

signals:
    /// Bytes per second transmitted and received.
    void sampled(unsigned long long upload, unsigned long long download);

private:
    void tick();
    void take(qint64 now, qint64 elapsedMs);

    QTimer *timer;
    const Clock clock;
    qint64 sampledAt = 0; // the clock at the last sample
    TrafficCounter counter;
    SpeedMeter meter;
    TrafficCounter::Sample next; // storage the next reading reuses
};
