// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "trafficcounter.h"

#include <QHash>
#include <QtGlobal>

#include <cstdint>
#include <vector>

/// Turns successive samples of the interface counters into per-second rates.
///
/// A rate is the sum, over the interfaces present in both samples, of each one's growth. An
/// interface is the same device in both when its ifindex is (a renamed one keeps its
/// counters under its new name), or, where no index is known, its name. One that appears
/// counts the growth since it arrived where arrived() said with which counters, and from its
/// next sample otherwise; one that leaves counts nothing, and one whose counter fell (a reset)
/// counts 0 in that direction for that tick. The first valid sample, and the first after a
/// failed read, only sets the baseline. Sums saturate.
class SpeedMeter
{
public:
    struct Rates
    {
        unsigned long long download = 0; ///< bytes received per second
        unsigned long long upload = 0; ///< bytes transmitted per second
    };

    /// Starts over from `sample`, which may be a failed read. Takes over its interfaces and
    /// hands back the previous sample's storage, to be read into next.
    void reset(TrafficCounter::Sample &sample);

    /// Takes the next sample, `elapsedMs` after the previous one; trades storage as reset().
    Rates update(TrafficCounter::Sample &sample, qint64 elapsedMs);

    /// The interface `ifindex` came into the counters' namespace (made, or moved in) with
    /// these counters, as its first link notification there says. If the next sample is the
    /// first to list it, what it gained since counts. Kept until the next sample.
    void arrived(int ifindex, unsigned long long download, unsigned long long upload);
    /// The interface `ifindex` left: what arrived() kept of it is of no device now.
    void departed(int ifindex);

    /// The bytes the updates since the last reset() counted, as their rates did.
    Rates total() const { return counted; }
    /// The counters of the last sample's interfaces, summed: each one's bytes since it came
    /// up, or since its driver last reset them.
    Rates counters() const;

    /// `bytes` over `elapsedMs` scaled to one second, saturating at the largest value.
    static unsigned long long perSecond(unsigned long long bytes, qint64 elapsedMs);

private:
    // The bytes that `current` gained over the previous sample, summed over the interfaces in
    // both; linear in the number of interfaces, whatever their order.
    Rates growth(const TrafficCounter::Sample &current);
    void keep(TrafficCounter::Sample &sample);
    // Indexes the previous sample's interfaces by ifindex, or name where none is known;
    // find() looks one up there.
    void index();
    const TrafficCounter::Interface *find(const TrafficCounter::Interface &interface) const;
    // What an interface that the previous sample did not list gained since it arrived.
    Rates arrivedGrowth(const TrafficCounter::Interface &interface) const;

    TrafficCounter::Sample previous;
    Rates counted; // bytes, since the last reset()
    // The previous sample's interfaces by ifindex or name: a hash table of index + 1, 0 for a free
    // slot, kept from sample to sample to spare allocations.
    std::vector<std::uint32_t> byName;
    int tableBits = 0; // byName holds 2^tableBits slots
    QHash<int, Rates> arrivals; // the counters each interface arrived with, by ifindex
};
