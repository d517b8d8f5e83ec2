// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "leanreader.h"

#include "kernelfile.h"

#include <unistd.h>

#include <cstring>

// Leaves `totals` as it was when opening or reading fails.
bool LeanReader::read(const char *path, Totals &totals)
{
    const int fd = KernelFile::open(path);
    if (fd < 0)
        return false;
    // The result is held until the descriptor is closed, so a failed read does not leak it.
    const bool ok = readKept(fd, totals);
    ::close(fd);
    return ok;
}

// The descriptor stays open and remains the caller's, who can pass it again for the next sample.
bool LeanReader::readKept(int fd, Totals &totals)
{
    alignas(64) char buffer[bufferSize]; // the kernel copies fastest to a cache line
    const long size = KernelFile::readFromStart(fd, buffer, bufferSize - 1);
    if (size < 0)
        return false;
    // parse() needs this terminator: its loops over spaces and digits do not check for the end of
    // the text.
    buffer[size] = '\0';
    totals = parse(buffer, size);
    return true;
}

LeanReader::Totals LeanReader::parse(const char *text, std::size_t size)
{
    Totals totals;
    const char *const end = text + size;
    const char *pos = text;
    // Skips the two heading lines. If either lacks its newline, `pos` becomes null and the totals
    // stay zero.
    for (int heading = 0; heading < 2 && pos; ++heading) {
        pos = static_cast<const char *>(std::memchr(pos, '\n', end - pos));
        if (pos)
            ++pos;
    }
    while (pos && pos < end) {
        const char *colon = static_cast<const char *>(std::memchr(pos, ':', end - pos));
        if (!colon)
            break;
        while (*pos == ' ')
            ++pos;
        // Compared after the padding is skipped, so "    lo:" leaves exactly two characters before
        // the colon.
        const bool loopback = colon - pos == 2 && pos[0] == 'l' && pos[1] == 'o';
        const char *p = colon + 1;
        unsigned long long received = 0;
        unsigned long long transmitted = 0;
        while (*p == ' ')
            ++p;
        while (*p >= '0' && *p <= '9')
            received = received * 10 + (*p++ - '0');
        // Received bytes are the first of eight receive fields; passing the other seven leads to
        // the transmitted bytes, the ninth number.
        for (int field = 0; field < 7; ++field) {
            while (*p == ' ')
                ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        while (*p == ' ')
            ++p;
        while (*p >= '0' && *p <= '9')
            transmitted = transmitted * 10 + (*p++ - '0');
        if (!loopback) {
            totals.download += received;
            totals.upload += transmitted;
        }
        // A last line without a newline is still counted, then the null ends the loop.
        pos = static_cast<const char *>(std::memchr(p, '\n', end - p));
        if (pos)
            ++pos;
    }
    return totals;
}
