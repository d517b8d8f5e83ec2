// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

/// The top of the graph's scales: a round rate in the item's own units (1, 2 or 5 times a
/// power of ten, in K/s, M/s, G/s or T/s) at or above the highest rate shown, and a round
/// temperature at or above the highest one and the red line.
struct GraphScale
{
    /// The rates' top in bytes per second: 1 K/s at least.
    static unsigned long long rateTop(unsigned long long peak);
    /// The rates' top as the item writes a rate: "1 M/s", "20 K/s".
    static QString rateLabel(unsigned long long top);
    /// The temperatures' top in degrees: 100 ℃, or the peak rounded up to a ten.
    static int temperatureTop(int peak);
};
