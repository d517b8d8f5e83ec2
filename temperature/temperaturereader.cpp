// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "temperaturereader.h"

#include <QFile>

#include <algorithm>
#include <cstring>

TemperatureReader::TemperatureReader(const QString &path)
    : file(QFile::encodeName(path).toStdString())
{ }

unsigned int TemperatureReader::read()
{
    // sysfs hands over an attribute whole: a few digits and a newline. A text that fills the
    // buffer is no reading.
    char text[64];
    const long size = file.read(text, sizeof text);
    return size >= 0 && static_cast<std::size_t>(size) < sizeof text ? parse(text, size) : 0;
}

unsigned int TemperatureReader::parse(const char *text, std::size_t size)
{
    if (const void *nul = std::memchr(text, '\0', size))
        size = static_cast<const char *>(nul) - text;
    // Beyond ASCII the blanks around the number may be Unicode ones (a no-break space), which
    // QString's conversion passes over; the kernel never writes such a text, so it takes
    // that conversion itself.
    if (std::any_of(text, text + size,
                    [](char c) { return static_cast<unsigned char>(c) > 127; })) {
        bool ok = false;
        const int millidegrees = QString::fromUtf8(text, int(size)).toInt(&ok, 10);
        return ok && millidegrees >= 0 ? static_cast<unsigned int>(millidegrees) / 1000 : 0;
    }
    const char *pos = text;
    const char *end = text + size;
    while (pos < end && KernelFile::isBlank(*pos))
        ++pos;
    while (end > pos && KernelFile::isBlank(end[-1]))
        --end;
    // The kernel's value is signed; a reading below zero shows as 0.
    if (pos < end && (*pos == '+' || *pos == '-')) {
        if (*pos == '-')
            return 0;
        ++pos;
    }
    if (pos == end)
        return 0;
    unsigned long long millidegrees = 0;
    for (; pos < end; ++pos) {
        const unsigned digit = static_cast<unsigned char>(*pos - '0');
        if (digit > 9)
            return 0;
        millidegrees = millidegrees * 10 + digit;
        if (millidegrees > 2147483647) // beyond a signed 32-bit integer
            return 0;
    }
    return static_cast<unsigned int>(millidegrees / 1000);
}
