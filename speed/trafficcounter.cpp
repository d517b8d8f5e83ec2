// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "trafficcounter.h"

#include <algorithm>
#include <cstring>

namespace {

// Blanks within a line; a newline ends the line and is not one of them.
inline bool isBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r' && c != '\n');
}

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads one unsigned decimal counter after blanks, up to `end`, and moves `pos` past it. It
// must be followed by a blank or the end. With `value`, a number beyond 64 bits fails; one
// without, only passed over, may have any length.
bool readCounter(const char *&pos, const char *end, unsigned long long *value)
{
    while (pos < end && isBlank(*pos))
        ++pos;
    if (pos == end || !isDigit(*pos))
        return false;
    unsigned long long v = 0;
    bool overflow = false;
    for (; pos < end && isDigit(*pos); ++pos) {
        overflow |= __builtin_mul_overflow(v, 10ULL, &v);
        overflow |= __builtin_add_overflow(v, static_cast<unsigned>(*pos - '0'), &v);
    }
    if (pos < end && !isBlank(*pos))
        return false;
    if (value) {
        if (overflow)
            return false;
        *value = v;
    }
    return true;
}

// Parses the line from `pos` to `end` (its newline left out) and adds it to `sample` unless
// it is lo's. Lines outside the kernel's layout are passed over.
void parseLine(const char *pos, const char *end, TrafficCounter::Sample &sample)
{
    using Interface = TrafficCounter::Interface;
    const char *const colon = static_cast<const char *>(std::memchr(pos, ':', end - pos));
    if (!colon)
        return;
    const char *name = pos;
    while (name < colon && isBlank(*name))
        ++name;
    const char *nameEnd = colon;
    while (nameEnd > name && isBlank(nameEnd[-1]))
        --nameEnd;
    const std::size_t nameSize = nameEnd - name;
    if (nameSize == 0 || nameSize > Interface::maxNameSize)
        return;
    // The nine counters up to the transmitted bytes. The kernel pads the first to a column
    // after the colon, but a large one fills it and follows the colon directly.
    Interface interface;
    const char *counter = colon + 1;
    if (!readCounter(counter, end, &interface.download))
        return;
    for (int i = 0; i < 7; ++i) {
        if (!readCounter(counter, end, nullptr))
            return;
    }
    if (!readCounter(counter, end, &interface.upload))
        return;
    sample.valid = true;
    if (nameSize == 2 && name[0] == 'l' && name[1] == 'o')
        return;
    std::memset(interface.name, 0, sizeof interface.name);
    std::memcpy(interface.name, name, nameSize);
    sample.interfaces.push_back(interface);
}

} // namespace

TrafficCounter::TrafficCounter(const char *path) : file(path), buffer(usualBufferSize) { }

bool TrafficCounter::read(Sample &sample)
{
    long size = file.read(buffer.data(), buffer.size());
    // A full buffer: the file may go on, so it is read again, whole, into a larger one.
    while (size == static_cast<long>(buffer.size()) && buffer.size() < maxFileSize) {
        buffer.resize(2 * buffer.size());
        size = file.read(buffer.data(), buffer.size());
    }
    if (size < 0 || static_cast<std::size_t>(size) == maxFileSize) {
        sample.interfaces.clear();
        sample.valid = false;
        file.close();
        return false;
    }
    if (!parse(buffer.data(), size, sample))
        file.close(); // perhaps another file now stands at the path
    // Room grown for a file far larger than the usual is given back once it is small again.
    if (buffer.size() > usualBufferSize && static_cast<std::size_t>(size) < buffer.size() / 4)
        std::vector<char>(std::max(usualBufferSize, 2 * static_cast<std::size_t>(size)))
                .swap(buffer);
    return sample.valid;
}

bool TrafficCounter::parse(const char *text, std::size_t size, Sample &sample)
{
    sample.interfaces.clear();
    sample.valid = false;
    const char *pos = text;
    const char *const end = text + size;
    for (int line = 0; pos < end; ++line) {
        const char *newline = static_cast<const char *>(std::memchr(pos, '\n', end - pos));
        const char *const lineEnd = newline ? newline : end;
        // The first two lines are headings; the kernel ends every line and keeps it short.
        if (line >= 2 && (newline || lineEnd - pos < 256))
            parseLine(pos, lineEnd, sample);
        pos = newline ? newline + 1 : end;
    }
    return sample.valid;
}
