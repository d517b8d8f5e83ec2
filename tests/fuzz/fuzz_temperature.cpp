// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// libFuzzer target: TemperatureReader::parse against the documented conversion itself, done
// the slow way: the bytes up to the first NUL, decoded as UTF-8, Unicode blanks around it cut
// off by QString::trimmed, converted by QString::toInt in base 10 (no number, or one beyond a
// signed 32-bit integer, gives 0), divided by 1000; below zero reads as 0.

#include "temperaturereader.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

unsigned int referenceParse(const char *text, std::size_t size)
{
    const void *nul = std::memchr(text, '\0', size);
    const int used = int(nul ? static_cast<const char *>(nul) - text : size);
    bool ok = false;
    const int millidegrees = QString::fromUtf8(text, used).trimmed().toInt(&ok, 10);
    return ok && millidegrees >= 0 ? unsigned(millidegrees) / 1000 : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    const unsigned int expected = referenceParse(text, size);
    const unsigned int actual = TemperatureReader::parse(text, size);
    if (expected != actual) {
        std::fprintf(stderr, "mismatch: reference %u, parser %u\n", expected, actual);
        std::abort();
    }
    return 0;
}
