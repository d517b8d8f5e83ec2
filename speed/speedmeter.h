// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "trafficcounter.h"

#include <QtGlobal>

#include <cstdint>
#include <vector>

/// Turns successive samples of the interface counters into per-second rates.
///
/// A rate is the sum, over the interfaces present in both samples, of each one's growth: an
/// interface that appears counts from its next sample, one that leaves counts nothing, and
/// one whose counter fell (a reset) counts 0 in that direction for that tick. The first
/// valid sample, and the first after a failed read, only sets the baseline. Sums saturate.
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

    /// The bytes the updates since the last reset() counted, as their rates did.
    Rates total() const { return counted; }
    /// The counters of the last sample's interfaces, summed: each one's bytes since it came
    /// up, or since its driver last reset them.
    Rates counters() const;

    /// Makes the interface called `name` count from the next sample, as a new one does: the
    /// name belongs to another device now, whose counters the previous sample does not hold.
    void forget(const char *name);

    /// `bytes` over `elapsedMs` scaled to one second, saturating at the largest value.
    static unsigned long long perSecond(unsigned long long bytes, qint64 elapsedMs);

private:
    // The bytes that `current` gained over the previous sample, summed over the interfaces in
    // both; linear in the number of interfaces, whatever their order.
    Rates growth(const TrafficCounter::Sample &current);
    void keep(TrafficCounter::Sample &sample);
    // Indexes the previous sample's interfaces by name; find() looks one up there.
    void index();
    const TrafficCounter::Interface *find(const TrafficCounter::Interface &interface) const;

    TrafficCounter::Sample previous;
    Rates counted; // bytes, since the last reset()
    // The previous sample's interfaces by name: a hash table of index + 1, 0 for a free slot,
    // kept from sample to sample to spare allocations.
    std::vector<std::uint32_t> byName;
    int tableBits = 0; // byName holds 2^tableBits slots
};
