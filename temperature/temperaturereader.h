// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "kernelfile.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

/// Reads the CPU temperature from a kernel file of millidegrees Celsius, through a
/// descriptor kept open.
class TemperatureReader
{
public:
    static QString defaultPath() { return QStringLiteral("/sys/class/thermal/thermal_zone0/temp"); }

    explicit TemperatureReader(const QString &path = defaultPath());

    /// Whole degrees Celsius; 0 when the file cannot be read, would block or holds no number.
    unsigned int read();

    /// Whole degrees Celsius from the file's text of millidegrees, up to its first NUL byte;
    /// 0 for anything but a non-negative whole number that fits a signed 32-bit integer,
    /// with blanks around it.
    static unsigned int parse(const char *text, std::size_t size);
    static unsigned int parse(const QByteArray &text)
    {
        return parse(text.constData(), text.size());
    }

private:
    KernelFile file;
};
