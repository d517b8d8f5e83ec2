// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "trafficcounter.h"

#include <QFile>

#include <cctype>
#include <cstring>
#include <limits>

namespace {

bool isBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c));
}

// Reads one unsigned decimal counter after optional blanks; moves `pos` past it.
bool readCounter(const char *&pos, const char *end, unsigned long long &value)
{
    while (pos < end && isBlank(*pos))
        ++pos;
    if (pos == end || !std::isdigit(static_cast<unsigned char>(*pos)))
        return false;
    constexpr auto max = std::numeric_limits<unsigned long long>::max();
    value = 0;
    for (; pos < end && std::isdigit(static_cast<unsigned char>(*pos)); ++pos) {
        const unsigned digit = *pos - '0';
        if (value > (max - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return pos == end || isBlank(*pos);
}

// Adds one interface line (without its newline) to `totals`, unless it is the loopback line
// or not an interface line at all.
void addLine(const char *begin, const char *end, TrafficCounter::Totals &totals)
{
    const char *colon = static_cast<const char *>(std::memchr(begin, ':', end - begin));
    if (!colon)
        return;
    const char *name = begin;
    const char *nameEnd = colon;
    while (name < nameEnd && isBlank(*name))
        ++name;
    while (nameEnd > name && isBlank(nameEnd[-1]))
        --nameEnd;
    if (name == nameEnd || (nameEnd - name == 2 && std::memcmp(name, "lo", 2) == 0))
        return;

    // The kernel pads the first counter to a column after the colon, but a large one fills
    // it and follows the colon directly, so reading starts right after the colon.
    const char *pos = colon + 1;
    unsigned long long received = 0;
    unsigned long long transmitted = 0;
    unsigned long long skipped = 0;
    if (!readCounter(pos, end, received))
        return;
    for (int i = 0; i < 7; ++i) {
        if (!readCounter(pos, end, skipped))
            return;
    }
    if (!readCounter(pos, end, transmitted))
        return;
    totals.download += received;
    totals.upload += transmitted;
}

} // namespace

std::optional<TrafficCounter::Totals> TrafficCounter::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return parse(text);
}

TrafficCounter::Totals TrafficCounter::parse(const QByteArray &text)
{
    Totals totals;
    const char *pos = text.constData();
    const char *const end = pos + text.size();
    for (int line = 0; pos < end; ++line) {
        const char *lineEnd = static_cast<const char *>(std::memchr(pos, '\n', end - pos));
        if (!lineEnd)
            lineEnd = end;
        if (line >= 2)
            addLine(pos, lineEnd, totals);
        pos = lineEnd + 1;
    }
    return totals;
}
