// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "speedmeter.h"

#include <limits>

void SpeedMeter::reset(const std::optional<TrafficCounter::Totals> &sample)
{
    previous = sample;
}

SpeedMeter::Rates SpeedMeter::update(const std::optional<TrafficCounter::Totals> &sample,
                                     qint64 elapsedMs)
{
    Rates rates;
    if (sample && previous) {
        auto rate = [elapsedMs](unsigned long long current, unsigned long long before) {
            return current < before ? 0 : perSecond(current - before, elapsedMs);
        };
        rates.download = rate(sample->download, previous->download);
        rates.upload = rate(sample->upload, previous->upload);
    }
    previous = sample;
    return rates;
}

unsigned long long SpeedMeter::perSecond(unsigned long long bytes, qint64 elapsedMs)
{
    constexpr auto max = std::numeric_limits<unsigned long long>::max();
    // A monotonic clock never runs backwards; a zero interval counts as one millisecond.
    const unsigned long long ms = elapsedMs < 1 ? 1 : static_cast<unsigned long long>(elapsedMs);
    // 128 bits hold bytes * 1000 for every 64-bit byte count.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(bytes) * 1000 / ms;
    return scaled > max ? max : static_cast<unsigned long long>(scaled);
}
