// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "trafficcounter.h"

#include <optional>

/// Turns successive traffic totals into per-second rates.
///
/// The first good sample, and the first after a sample that could not be read, only sets the
/// baseline. A total that falls (a counter reset, an interface that went away) gives a rate
/// of 0 in that direction and becomes the new baseline.
class SpeedMeter
{
public:
    struct Rates
    {
        unsigned long long download = 0; ///< bytes received per second
        unsigned long long upload = 0; ///< bytes transmitted per second
    };

    /// Starts over from `sample`, which may be missing.
    void reset(const std::optional<TrafficCounter::Totals> &sample);

    /// Takes the next sample, `elapsedMs` after the previous one.
    Rates update(const std::optional<TrafficCounter::Totals> &sample, qint64 elapsedMs);

    /// `bytes` over `elapsedMs` scaled to one second, saturating at the largest value.
    static unsigned long long perSecond(unsigned long long bytes, qint64 elapsedMs);

private:
    std::optional<TrafficCounter::Totals> previous;
};
