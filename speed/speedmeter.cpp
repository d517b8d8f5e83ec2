// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "speedmeter.h"

#include <cstdint>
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

// The same device: the same index, or the same name where neither has an index. A doubtful
// one (a negative index) is no device of another sample.
inline bool sameDevice(const Interface &a, const Interface &b)
{
    return a.ifindex == b.ifindex && a.ifindex >= 0 && (a.ifindex != 0 || sameName(a, b));
}

// The interface's slot in a table of 2^bits: a multiplicative hash of its index, or of its
// zero-padded 16-byte name without one, whose top bits depend on every byte (names like
// veth1234 differ in their last ones).
inline std::size_t slotOf(const Interface &interface, int bits)
{
    std::uint64_t low, high;
    if (interface.ifindex != 0) {
        low = static_cast<std::uint64_t>(static_cast<unsigned>(interface.ifindex));
        high = 0x100000000ULL; // no name's bytes
    } else {
        std::memcpy(&low, interface.name, 8);
        std::memcpy(&high, interface.name + 8, 8);
    }
    const std::uint64_t hash = (low ^ (high * 0x9e3779b97f4a7c15ULL)) * 0xff51afd7ed558ccdULL;
    return static_cast<std::size_t>(hash >> (64 - bits));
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
    counted = Rates();
    keep(sample);
}

void SpeedMeter::arrived(int ifindex, unsigned long long download, unsigned long long upload)
{
    // The first notification tells when it came; later ones only that it changed since.
    if (ifindex != 0 && !arrivals.contains(ifindex))
        arrivals.insert(ifindex, {download, upload});
}

void SpeedMeter::departed(int ifindex)
{
    arrivals.remove(ifindex);
}

SpeedMeter::Rates SpeedMeter::update(TrafficCounter::Sample &sample, qint64 elapsedMs)
{
    Rates rates = growth(sample);
    counted.download = saturatingAdd(counted.download, rates.download);
    counted.upload = saturatingAdd(counted.upload, rates.upload);
    rates.download = perSecond(rates.download, elapsedMs);
    rates.upload = perSecond(rates.upload, elapsedMs);
    keep(sample);
    return rates;
}

SpeedMeter::Rates SpeedMeter::counters() const
{
    Rates sum;
    if (!previous.valid)
        return sum;
    for (const Interface &interface : previous.interfaces) {
        sum.download = saturatingAdd(sum.download, interface.download);
        sum.upload = saturatingAdd(sum.upload, interface.upload);
    }
    return sum;
}

void SpeedMeter::keep(TrafficCounter::Sample &sample)
{
    std::swap(previous.interfaces, sample.interfaces);
    previous.valid = sample.valid;
    if (!arrivals.isEmpty())
        arrivals.clear();
}

SpeedMeter::Rates SpeedMeter::growth(const TrafficCounter::Sample &current)
{
    Rates sum;
    if (!previous.valid || !current.valid)
        return sum;
    const std::vector<Interface> &before = previous.interfaces;
    bool indexed = false;
    std::size_t next = 0;
    for (const Interface &now : current.interfaces) {
        // The kernel lists interfaces in a stable order, so the match is almost always the
        // one after the last match; only a change of the list looks it up.
        const Interface *match = nullptr;
        if (next < before.size() && sameDevice(before[next], now)) {
            match = &before[next];
        } else {
            if (!indexed) {
                index();
                indexed = true;
            }
            match = find(now);
        }
        if (!match) {
            if (!arrivals.isEmpty()) {
                const Rates gained = arrivedGrowth(now);
                sum.download = saturatingAdd(sum.download, gained.download);
                sum.upload = saturatingAdd(sum.upload, gained.upload);
            }
            continue; // otherwise new: counts from its next sample
        }
        sum.download = saturatingAdd(sum.download, grown(now.download, match->download));
        sum.upload = saturatingAdd(sum.upload, grown(now.upload, match->upload));
        next = static_cast<std::size_t>(match - before.data()) + 1;
    }
    return sum;
}

void SpeedMeter::index()
{
    // Open addressing, at most half full.
    const std::vector<Interface> &before = previous.interfaces;
    tableBits = 4;
    while ((std::size_t(1) << tableBits) < 2 * before.size())
        ++tableBits;
    const std::size_t size = std::size_t(1) << tableBits;
    if (byName.capacity() > 8 * size) // room grown for far more interfaces goes back
        std::vector<std::uint32_t>().swap(byName);
    byName.assign(size, 0);
    for (std::size_t i = 0; i < before.size(); ++i) {
        std::size_t slot = slotOf(before[i], tableBits);
        while (byName[slot] != 0)
            slot = (slot + 1) & (size - 1);
        byName[slot] = static_cast<std::uint32_t>(i + 1);
    }
}

const Interface *SpeedMeter::find(const Interface &interface) const
{
    const std::size_t mask = byName.size() - 1;
    for (std::size_t slot = slotOf(interface, tableBits); byName[slot] != 0;
         slot = (slot + 1) & mask) {
        const Interface &candidate = previous.interfaces[byName[slot] - 1];
        if (sameDevice(candidate, interface))
            return &candidate;
    }
    return nullptr;
}

SpeedMeter::Rates SpeedMeter::arrivedGrowth(const Interface &interface) const
{
    const auto arrival = arrivals.constFind(interface.ifindex);
    if (interface.ifindex == 0 || arrival == arrivals.constEnd())
        return {};
    return {grown(interface.download, arrival->download), grown(interface.upload, arrival->upload)};
}

unsigned long long SpeedMeter::perSecond(unsigned long long bytes, qint64 elapsedMs)
{
    // A monotonic clock never runs backwards; a zero interval counts as one millisecond.
    const unsigned long long ms = elapsedMs < 1 ? 1 : static_cast<unsigned long long>(elapsedMs);
    // 128 bits hold bytes * 1000 for every 64-bit byte count.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(bytes) * 1000 / ms;
    return scaled > max ? max : static_cast<unsigned long long>(scaled);
}
