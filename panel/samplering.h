// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>

/// The last capacity ticks' rates and temperatures, oldest first, in storage of a fixed size:
/// adding one allocates nothing, and the oldest goes once it is full.
class SampleRing
{
public:
    /// Two minutes of 1500 ms ticks.
    static constexpr int capacity = 80;
    static constexpr int noTemperature = -1;

    struct Sample
    {
        unsigned long long upload = 0; ///< bytes per second
        unsigned long long download = 0;
        int temperature = noTemperature; ///< degrees, or noTemperature
    };

    void add(unsigned long long upload, unsigned long long download, int temperature);
    void clear();

    int size() const { return count; }
    /// The sample `i` ticks after the oldest kept; `i` below size().
    const Sample &at(int i) const;
    /// The highest rate kept, up or down; 0 while empty.
    unsigned long long peakRate() const;
    /// The highest temperature kept; noTemperature while none is.
    int peakTemperature() const;

private:
    std::array<Sample, capacity> samples {};
    int next = 0; // where the next sample goes
    int count = 0;
};
