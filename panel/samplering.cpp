// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "samplering.h"

#include <algorithm>

// Keeps the newest samples by overwriting the oldest, with `next` and `count` alone telling which
// slots are in use.
void SampleRing::add(unsigned long long upload, unsigned long long download, int temperature)
{
    samples[next] = {upload, download, temperature};
    next = (next + 1) % capacity;
    count = std::min(count + 1, capacity);
}

void SampleRing::clear()
{
    next = 0;
    count = 0;
}

const SampleRing::Sample &SampleRing::at(int i) const
{
    // Adding capacity keeps the dividend from going negative: full with next 5, sample 0 is slot 5
    // and sample 79 is slot 4.
    return samples[(next - count + i + capacity) % capacity];
}

unsigned long long SampleRing::peakRate() const
{
    unsigned long long peak = 0;
    for (int i = 0; i < count; ++i)
        peak = std::max({peak, at(i).upload, at(i).download});
    return peak;
}

int SampleRing::peakTemperature() const
{
    int peak = noTemperature;
    for (int i = 0; i < count; ++i)
        peak = std::max(peak, at(i).temperature);
    return peak;
}
