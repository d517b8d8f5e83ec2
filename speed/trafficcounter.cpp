// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "trafficcounter.h"

#include "selvarlog.h"

#include <algorithm>
#include <cstring>

namespace {

// The parser below runs over text whose last byte is a newline. Every loop stops at a
// newline, which is neither a blank nor a digit, so none of them needs to check for the end.

// Blanks within a line besides the space (tab, carriage return, vertical tab, form feed); a
// newline ends the line and is not one of them.
inline bool isOtherBlank(char c)
{
    return c != ' ' && c != '\n' && KernelFile::isBlank(c);
}

inline bool isBlank(char c)
{
    return c == ' ' || isOtherBlank(c);
}

inline bool isDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

inline const char *skipBlanks(const char *pos)
{
    while (isBlank(*pos))
        ++pos;
    return pos;
}

// Moves `pos` over blanks to a digit; false when something else comes first. The kernel
// pads with spaces only: they take the short way.
inline bool toDigit(const char *&pos)
{
    for (;;) {
        while (*pos == ' ')
            ++pos;
        if (isDigit(*pos))
            return true;
        if (!isOtherBlank(*pos))
            return false;
        ++pos;
    }
}

// Reads one unsigned decimal counter after optional blanks and moves `pos` past it. Fails,
// with `pos` left within the line, on anything else and on a value beyond 64 bits. What
// follows the digits is the caller's to check.
inline bool readCounter(const char *&pos, unsigned long long &value)
{
    if (!toDigit(pos))
        return false;
    unsigned long long v = 0;
    do {
        if (__builtin_mul_overflow(v, 10ULL, &v)
            || __builtin_add_overflow(v, static_cast<unsigned char>(*pos++ - '0'), &v))
            return false;
    } while (isDigit(*pos));
    value = v;
    return true;
}

// Passes over one counter that is not used; its value, however large, does not matter.
inline bool skipCounter(const char *&pos)
{
    if (!toDigit(pos))
        return false;
    do
        ++pos;
    while (isDigit(*pos));
    return true;
}

// The nine counters up to the transmitted bytes. Each must be followed by a blank or the
// line's end; for the first eight the next one's toDigit() sees to that.
inline bool readCounters(const char *&pos, TrafficCounter::Interface &interface)
{
    if (!readCounter(pos, interface.download))
        return false;
    for (int i = 0; i < 7; ++i) {
        if (!skipCounter(pos))
            return false;
    }
    return readCounter(pos, interface.upload)
            && (*pos == ' ' || *pos == '\n' || isOtherBlank(*pos));
}

// Parses the line at `pos`, adds it to `sample` unless it is lo's, and returns the start of
// the next line. Lines outside the kernel's layout are passed over.
inline const char *parseLine(const char *pos, const char *end, TrafficCounter::Sample &sample)
{
    using Interface = TrafficCounter::Interface;
    const char *const name = skipBlanks(pos);
    const char *colon = name;
    while (*colon != ':' && *colon != '\n')
        ++colon;
    const char *next = colon; // where to look for the line's end
    if (*colon == ':') {
        const char *nameEnd = colon;
        while (nameEnd > name && isBlank(nameEnd[-1]))
            --nameEnd;
        const std::size_t nameSize = nameEnd - name;
        Interface interface;
        // The kernel pads the first counter to a column after the colon, but a large one
        // fills it and follows the colon directly, so reading starts right after the colon.
        next = colon + 1;
        if (nameSize > 0 && nameSize <= Interface::maxNameSize && readCounters(next, interface)) {
            sample.valid = true;
            if (!(nameSize == 2 && name[0] == 'l' && name[1] == 'o')) {
                std::memset(interface.name, 0, sizeof interface.name);
                std::memcpy(interface.name, name, nameSize);
                interface.ifindex = 0;
                sample.interfaces.push_back(interface);
            }
        }
    }
    return static_cast<const char *>(std::memchr(next, '\n', end - next)) + 1;
}

// Parses lines from `pos` to `end`, which is one past a newline.
void parseLines(const char *pos, const char *end, TrafficCounter::Sample &sample)
{
    while (pos < end)
        pos = parseLine(pos, end, sample);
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
        report(size < 0 ? Problem::Unreadable : Problem::TooLarge, file.error());
        return false;
    }
    report(parse(buffer.data(), size, sample) ? Problem::None : Problem::NoCounters);
    // Room grown for a file far larger than the usual is given back once it is small again.
    if (buffer.size() > usualBufferSize && static_cast<std::size_t>(size) < buffer.size() / 4)
        std::vector<char>(std::max(usualBufferSize, 2 * static_cast<std::size_t>(size)))
                .swap(buffer);
    return sample.valid;
}

void TrafficCounter::logChange(Problem now, int error)
{
    const char *const path = file.path().c_str();
    switch (now) {
    case Problem::None:
        qCInfo(lcSelvar, "network: %s reads again", path);
        break;
    case Problem::Unreadable:
        qCWarning(lcSelvar, "network: %s cannot be read: %s", path, std::strerror(error));
        break;
    case Problem::TooLarge:
        qCWarning(lcSelvar, "network: %s goes on beyond %zu MiB: no interface's counters read",
                  path, maxFileSize / (1024 * 1024));
        break;
    case Problem::NoCounters:
        qCWarning(lcSelvar, "network: %s holds no interface's counters", path);
        break;
    }
    problem = now;
    problemError = error;
}

bool TrafficCounter::parse(const char *text, std::size_t size, Sample &sample)
{
    sample.interfaces.clear();
    sample.valid = false;
    const char *pos = text;
    const char *const end = text + size;
    // The two heading lines.
    for (int line = 0; line < 2 && pos < end; ++line) {
        const void *newline = std::memchr(pos, '\n', end - pos);
        pos = newline ? static_cast<const char *>(newline) + 1 : end;
    }
    if (pos == end)
        return false;

    // Everything up to the last newline, then a last line without one, given a newline in a
    // copy; the kernel ends every line, so a longer unfinished one is no interface line.
    const char *lastNewline = static_cast<const char *>(memrchr(pos, '\n', end - pos));
    const char *const tail = lastNewline ? lastNewline + 1 : pos;
    parseLines(pos, tail, sample);
    if (tail < end && end - tail < 256) {
        char line[256];
        const std::size_t lineSize = end - tail;
        std::memcpy(line, tail, lineSize);
        line[lineSize] = '\n';
        parseLines(line, line + lineSize + 1, sample);
    }
    return sample.valid;
}
