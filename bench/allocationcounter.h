// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

/// Counts the heap allocations (malloc, calloc, realloc, aligned allocations and so every
/// operator new) that the process makes while counting is switched on. Linking this file
/// replaces the C library's allocation functions in the program.
class AllocationCounter
{
public:
    static void start();
    /// Stops counting; returns the allocations since start().
    static unsigned long long stop();
};
