// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// libFuzzer target: TemperatureReader::parse against the documented conversion itself, done
// the slow way: the bytes up to the first NUL, decoded as UTF-8, Unicode blanks around it cut
// off by QString::trimmed, converted by QString::toInt in base 10 (no number, or one beyond a
// signed 32-bit integer, gives no reading), divided by 1000; below zero reads as 0, above
// TemperatureReader::hottest is no reading.

#include "temperaturereader.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::optional<unsigned int> referenceParse(const char *text, std::size_t size)
{
    const void *nul = std::memchr(text, '\0', size);
    const int used = int(nul ? static_cast<const char *>(nul) - text : size);
    bool ok = false;
    const int millidegrees = QString::fromUtf8(text, used).trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    if (millidegrees < 0)
        return 0u;
    if (unsigned(millidegrees) / 1000 > TemperatureReader::hottest)
        return std::nullopt;
    return unsigned(millidegrees) / 1000;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    const std::optional<unsigned int> expected = referenceParse(text, size);
    const std::optional<unsigned int> actual = TemperatureReader::parse(text, size);
    if (expected != actual) {
        std::fprintf(stderr, "mismatch: reference %d, parser %d\n", expected ? int(*expected) : -1,
                     actual ? int(*actual) : -1);
        std::abort();
    }
    return 0;
}
