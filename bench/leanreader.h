// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>

/// The least a reader of /proc/net/dev can do: the yardstick the benchmarks hold the
/// plugin's sampler against. It sums the two byte counters of every interface but lo and
/// trusts the kernel's layout: no checks, no names kept, nothing allocated.
class LeanReader
{
public:
    /// Room for about 2000 interfaces; a larger file fails.
    static constexpr std::size_t bufferSize = 256 * 1024;

    struct Totals
    {
        unsigned long long download = 0;
        unsigned long long upload = 0;
    };

    /// open, read to the end of the file into a stack buffer, close, parse.
    static bool read(const char *path, Totals &totals);

    /// The same on a descriptor kept open: the floor of any reader that keeps one.
    static bool readKept(int fd, Totals &totals);

    /// Parses `text`, which must end with a NUL byte at text[size].
    static Totals parse(const char *text, std::size_t size);
};
