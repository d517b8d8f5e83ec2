// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "trafficcounter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// Enough for a machine with about a hundred interfaces; a larger file moves to the heap.
constexpr std::size_t stackBufferSize = 16 * 1024;
// A file this large is no /proc/net/dev (a device in its place); reading stops there.
constexpr std::size_t maxFileSize = 64 * 1024 * 1024;

// The parser below runs over text whose last byte is a newline. Every loop stops at a
// newline, which is neither a blank nor a digit, so none of them needs to check for the end.

// Blanks within a line besides the space (tab, carriage return, vertical tab, form feed); a
// newline ends the line and is not one of them.
inline bool isOtherBlank(char c)
{
    return static_cast<unsigned char>(c - '\t') < 5 && c != '\n';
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
    const char *const digits = pos;
    unsigned long long v = 0;
    do {
        v = v * 10 + static_cast<unsigned char>(*pos++ - '0');
    } while (isDigit(*pos));
    // Nineteen digits always fit 64 bits; a longer number is read again with checks.
    if (pos - digits > 19) {
        v = 0;
        for (const char *digit = digits; digit < pos; ++digit) {
            if (__builtin_mul_overflow(v, 10ULL, &v)
                || __builtin_add_overflow(v, static_cast<unsigned char>(*digit - '0'), &v))
                return false;
        }
    }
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

// Copies the name into the interface's zero-padded 16 bytes.
inline void copyName(TrafficCounter::Interface &interface, const char *name, std::size_t size,
                     const char *end)
{
    static_assert(sizeof interface.name == 16, "two 64-bit words");
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // One 16-byte load masked to the name's bytes, where the text reaches that far.
    if (end - name >= 16) {
        unsigned __int128 bytes;
        std::memcpy(&bytes, name, 16);
        bytes &= (static_cast<unsigned __int128>(1) << (8 * size)) - 1; // size < 16
        std::memcpy(interface.name, &bytes, 16);
        return;
    }
#endif
    std::memset(interface.name, 0, sizeof interface.name);
    std::memcpy(interface.name, name, size);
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
                copyName(interface, name, nameSize, end);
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

constexpr std::size_t cacheLine = 64;

char *aligned(std::vector<char> &storage)
{
    const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
    return storage.data() + ((cacheLine - address % cacheLine) % cacheLine);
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

    // The kernel copies a file fastest into a buffer aligned to a cache line.
    alignas(cacheLine) char stackBuffer[stackBufferSize];
    std::vector<char> &large = sample.largeFile;
    // Once a file outgrew the stack buffer, read straight into the larger one kept for it.
    char *buffer = large.empty() ? stackBuffer : aligned(large);
    std::size_t capacity = large.empty() ? stackBufferSize : large.size() - cacheLine;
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
        std::vector<char> larger(capacity + cacheLine);
        std::memcpy(aligned(larger), buffer, size);
        large.swap(larger);
        buffer = aligned(large);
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
