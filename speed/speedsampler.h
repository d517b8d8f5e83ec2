// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "countedinterfaces.h"
#include "speedmeter.h"
#include "trafficcounter.h"

#include <QObject>

#include <functional>

class LinkWatcher;
class QTimer;

/// Samples the interface counters every 1500 ms and emits the rates of the time that really
/// passed, as a monotonic clock measures it, over the interfaces that CountedInterfaces keeps.
class SpeedSampler : public QObject
{
    Q_OBJECT

public:
    static constexpr int intervalMs = 1500;
    /// How often a sample whose names moved while their indexes were read is taken again,
    /// and how many samples in a row are passed over for it.
    static constexpr int settleTries = 3;

    /// Milliseconds of a clock that never runs backwards, from any origin.
    using Clock = std::function<qint64()>;
    static qint64 monotonicMs();

    /// Reads `netDevPath`; nothing before start(). The kernel's file is classified by the
    /// machine's sysfs and /proc; any other file by none (every interface but lo counts).
    explicit SpeedSampler(const QString &netDevPath = TrafficCounter::defaultPath(),
                          Clock clock = monotonicMs, QObject *parent = nullptr);
    /// Reads `netDevPath` and classifies its interfaces by the sysfs and /proc of `roots`;
    /// unless they are none, it follows the kernel's link notifications.
    SpeedSampler(const QString &netDevPath, const CountedInterfaces::Roots &roots,
                 Clock clock = monotonicMs, QObject *parent = nullptr);

    /// Takes a fresh baseline and samples every intervalMs from now on.
    void start();
    /// Stops sampling: no timer runs, no notification is listened to and the file is not
    /// read until start().
    void stop();
    bool isActive() const;

    /// Samples the counters and emits the rates of the `elapsedMs` since the previous sample.
    void sample(qint64 elapsedMs);

    /// The interfaces whose bytes the rates count, in /proc/net/dev's order.
    QStringList countedInterfaces() const { return counted.counted(); }
    /// The rule's choice, with the facts it chose by.
    const CountedInterfaces &counting() const { return counted; }

    /// While `all` is set, each reading is copied there whole, every interface but lo, before
    /// the uncounted ones are dropped; nullptr stops the copies.
    void setListing(TrafficCounter::Sample *all) { listing = all; }
    /// The milliseconds the last rates were measured over.
    qint64 lastElapsedMs() const { return elapsed; }
    /// The bytes the rates counted since start().
    SpeedMeter::Rates totals() const { return meter.total(); }
    /// The counted interfaces' own counters at the last sample, summed.
    SpeedMeter::Rates counters() const { return meter.counters(); }

signals:
    /// start() took a fresh baseline: what came before belongs to another run.
    void started();
    /// Bytes per second transmitted and received.
    void sampled(unsigned long long upload, unsigned long long download);
    /// The set of interfaces counted changed; emitted before the sample's rates.
    void countedInterfacesChanged(const QStringList &names);

private:
    void tick();
    void take(qint64 now, qint64 elapsedMs);
    // Reads the counters into `next`, keeping the counted interfaces only, each with the
    // index of its device. Returns false for a sample whose indexes stayed doubtful.
    bool read();
    bool settle(bool &changed);
    void readCounters(); // into next, and into the listing while one is asked for
    void forgetIndexes();

    QTimer *timer;
    const Clock clock;
    qint64 sampledAt = 0; // the clock at the last sample
    qint64 elapsed = 0; // what the last rates were measured over
    TrafficCounter::Sample *listing = nullptr;
    TrafficCounter counter;
    CountedInterfaces counted;
    LinkWatcher *watcher = nullptr;
    SpeedMeter meter;
    TrafficCounter::Sample next; // storage the next reading reuses
    int passedOver = 0; // doubtful samples in a row, not taken
};
