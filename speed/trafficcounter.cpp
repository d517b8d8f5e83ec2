// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "trafficcounter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Enough for a machine with about a hundred interfaces; a larger file moves to the heap.
constexpr std::size_t stackBufferSize = 16 * 1024;
// A file this large is no /proc/net/dev (a device in its place); reading stops there.
constexpr std::size_t maxFileSize = 64 * 1024 * 1024;

// Blanks within a line; a newline ends the line and is not one of them.
inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

inline bool isDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

// Reads one unsigned decimal counter after optional blanks and moves `pos` past it. Fails
// on anything else, on a value beyond 64 bits and on a counter not followed by a blank or
// the end of the line.
inline bool readCounter(const char *&pos, const char *end, unsigned long long &value)
{
    while (pos < end && isBlank(*pos))
        ++pos;
    if (pos == end || !isDigit(*pos))
        return false;
    unsigned long long v = static_cast<unsigned char>(*pos++ - '0');
    while (pos < end && isDigit(*pos)) {
        if (__builtin_mul_overflow(v, 10ULL, &v)
            || __builtin_add_overflow(v, static_cast<unsigned char>(*pos - '0'), &v))
            return false;
        ++pos;
    }
    value = v;
    return pos == end || isBlank(*pos) || *pos == '\n';
}

// Passes over one counter that is not used, with the same checks as readCounter.
inline bool skipCounter(const char *&pos, const char *end)
{
    while (pos < end && isBlank(*pos))
        ++pos;
    if (pos == end || !isDigit(*pos))
        return false;
    const char *const digits = pos;
    while (pos < end && isDigit(*pos))
        ++pos;
    // Twenty digits may still fit 64 bits; the kernel never writes more.
    return pos - digits <= 20 && (pos == end || isBlank(*pos) || *pos == '\n');
}

// Parses the interface line that starts at `line` and has its colon at `colon`, before the
// line's end. Fills `out` and returns true for a well-formed line, lo's included; sets
// `isLoopback` for lo. `pos` ends where parsing stopped, never past the line's end.
inline bool parseLine(const char *line, const char *colon, const char *end, const char *&pos,
                      TrafficCounter::Interface &out, bool &isLoopback)
{
    pos = colon + 1;
    const char *name = line;
    const char *nameEnd = colon;
    while (name < nameEnd && isBlank(*name))
        ++name;
    while (nameEnd > name && isBlank(nameEnd[-1]))
        --nameEnd;
    const std::size_t nameSize = nameEnd - name;
    if (nameSize == 0 || nameSize > TrafficCounter::Interface::maxNameSize)
        return false;

    // The kernel pads the first counter to a column after the colon, but a large one fills
    // it and follows the colon directly, so reading starts right after the colon.
    if (!readCounter(pos, end, out.download))
        return false;
    for (int i = 0; i < 7; ++i) {
        if (!skipCounter(pos, end))
            return false;
    }
    if (!readCounter(pos, end, out.upload))
        return false;
    std::memset(out.name, 0, sizeof out.name);
    std::memcpy(out.name, name, nameSize);
    isLoopback = nameSize == 2 && name[0] == 'l' && name[1] == 'o';
    return true;
}

// Reads what is left of the open file into `buffer` from `size` on; false on an error or a
// read that would block.
bool readRest(int fd, char *buffer, std::size_t capacity, std::size_t &size, bool &full)
{
    full = false;
    while (size < capacity) {
        const ssize_t got = ::read(fd, buffer + size, capacity - size);
        if (got > 0) {
            size += static_cast<std::size_t>(got);
        } else if (got == 0) {
            return true;
        } else if (errno != EINTR) {
            return false;
        }
    }
    full = true;
    return true;
}

} // namespace

bool TrafficCounter::read(const char *path, Sample &sample)
{
    sample.interfaces.clear();
    sample.valid = false;
    // Non-blocking: a FIFO in the kernel file's place must never stop the dock.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;

    char stackBuffer[stackBufferSize];
    std::vector<char> &large = sample.largeFile;
    // Once a file outgrew the stack buffer, read straight into the larger one kept for it.
    const bool startLarge = !large.empty();
    char *buffer = startLarge ? large.data() : stackBuffer;
    std::size_t capacity = startLarge ? large.size() : stackBufferSize;
    std::size_t size = 0;
    bool full = false;
    bool ok = readRest(fd, buffer, capacity, size, full);
    while (ok && full && capacity < maxFileSize) {
        // Probe for one more byte before growing: the file may end exactly here.
        char probe;
        ssize_t got;
        do {
            got = ::read(fd, &probe, 1);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            ok = got == 0;
            full = false; // it ended exactly at the buffer's end
            break;
        }
        capacity *= 2;
        large.resize(capacity);
        if (buffer == stackBuffer)
            std::memcpy(large.data(), stackBuffer, size);
        buffer = large.data();
        buffer[size++] = probe;
        ok = readRest(fd, buffer, capacity, size, full);
    }
    ::close(fd);
    if (!ok || full)
        return false;
    return parse(buffer, size, sample);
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

    // The next colon, searched for again only once a line has passed it, so that a text
    // without colons is still read in one pass.
    const char *colon = nullptr;
    Interface parsed;
    while (pos < end) {
        if (colon < pos) {
            colon = static_cast<const char *>(std::memchr(pos, ':', end - pos));
            if (!colon)
                colon = end;
        }
        const char *lineEnd = end;
        const char *parseEnd = end;
        // A newline before the colon ends a line without one.
        if (const void *newline = std::memchr(pos, '\n', colon - pos)) {
            lineEnd = static_cast<const char *>(newline);
        } else if (colon < end) {
            bool isLoopback = false;
            if (parseLine(pos, colon, end, parseEnd, parsed, isLoopback)) {
                sample.valid = true;
                if (!isLoopback)
                    sample.interfaces.push_back(parsed);
            }
        }
        if (lineEnd == end) {
            const void *newline = std::memchr(parseEnd, '\n', end - parseEnd);
            lineEnd = newline ? static_cast<const char *>(newline) : end;
        }
        pos = lineEnd + 1;
    }
    return sample.valid;
}
