// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdio>
#include <string>

// The text of /proc/net/dev as the kernel writes it for lo and `interfaces` more, with
// counters of every width.
inline std::string netDevText(int interfaces)
{
    std::string text
            = "Inter-|   Receive                                                |  Transmit\n"
              " face |bytes    packets errs drop fifo frame compressed multicast|bytes    "
              "packets errs drop fifo colls carrier compressed\n"
              "    lo:  987654    1234    0    0    0     0          0         0   987654 "
              "   1234    0    0    0     0       0          0\n";
    char line[256];
    for (int i = 0; i < interfaces; ++i) {
        const unsigned long long bytes = 1000ULL + 7919ULL * i * i * i;
        std::snprintf(line, sizeof line,
                      "%6s%d: %8llu %7llu    0    0    0     0          0         0 %8llu "
                      "%7llu    0    0    0     0       0          0\n",
                      "veth", i, bytes, bytes / 900, bytes * 3, bytes / 700);
        text += line;
    }
    return text;
}
