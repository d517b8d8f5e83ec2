// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "speedmeter.h"

#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr auto max = std::numeric_limits<unsigned long long>::max();

using Interface = TrafficCounter::Interface;

inline bool sameName(const Interface &a, const Interface &b)
{
    return std::memcmp(a.name, b.name, sizeof a.name) == 0;
}

// A counter's growth; 0 when it fell.
inline unsigned long long grown(unsigned long long current, unsigned long long before)
{
    return current < before ? 0 : current - before;
}

inline unsigned long long saturatingAdd(unsigned long long a, unsigned long long b)
{
    unsigned long long sum;
    return __builtin_add_overflow(a, b, &sum) ? max : sum;
}

} // namespace

void SpeedMeter::reset(TrafficCounter::Sample &sample)
{
    keep(sample);
}

SpeedMeter::Rates SpeedMeter::update(TrafficCounter::Sample &sample, qint64 elapsedMs)
{
    Rates rates = growth(previous, sample);
    rates.download = perSecond(rates.download, elapsedMs);
    rates.upload = perSecond(rates.upload, elapsedMs);
    keep(sample);
    return rates;
}

void SpeedMeter::keep(TrafficCounter::Sample &sample)
{
    // The file buffer stays with the caller: one buffer, warm in the cache, serves every read.
    std::swap(previous.interfaces, sample.interfaces);
    previous.valid = sample.valid;
}

SpeedMeter::Rates SpeedMeter::growth(const TrafficCounter::Sample &previous,
                                     const TrafficCounter::Sample &current)
{
    Rates sum;
    if (!previous.valid || !current.valid)
        return sum;
    const std::vector<Interface> &before = previous.interfaces;
    const std::size_t count = before.size();
    if (count == 0)
        return sum;
    // The kernel lists interfaces in a stable order, so the match for the next interface is
    // almost always the one after the last match; only a change of the list searches.
    std::size_t next = 0;
    for (const Interface &now : current.interfaces) {
        std::size_t at = next < count ? next : 0;
        std::size_t searched = 0;
        while (searched < count && !sameName(before[at], now)) {
            at = at + 1 < count ? at + 1 : 0;
            ++searched;
        }
        if (searched == count)
            continue; // new: counts from its next sample
        sum.download = saturatingAdd(sum.download, grown(now.download, before[at].download));
        sum.upload = saturatingAdd(sum.upload, grown(now.upload, before[at].upload));
        next = at + 1;
    }
    return sum;
}

unsigned long long SpeedMeter::perSecond(unsigned long long bytes, qint64 elapsedMs)
{
    // A monotonic clock never runs backwards; a zero interval counts as one millisecond.
    const unsigned long long ms = elapsedMs < 1 ? 1 : static_cast<unsigned long long>(elapsedMs);
    // 128 bits hold bytes * 1000 for every 64-bit byte count.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(bytes) * 1000 / ms;
    return scaled > max ? max : static_cast<unsigned long long>(scaled);
}
