// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "kernelfile.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>

/// Reads the CPU temperature from a kernel file of millidegrees Celsius, through a
/// descriptor kept open: the CPU's own sensor, chosen in a sysfs tree, or one given file.
class TemperatureReader
{
public:
    /// A temperature file and the name a user knows it by.
    struct Sensor
    {
        QString path;
        QString name; ///< such as "CPU package", "k10temp Tctl" or "thermal zone 0"
    };

    static QString defaultPath() { return QStringLiteral("/sys"); }

    /// Reads `path`: a sysfs tree (a folder, the real /sys by default), in which the CPU's
    /// own sensor is chosen at the first read, and chosen again whenever its file stops
    /// reading after a sensor read; or else one temperature file. Nothing is read before
    /// read().
    explicit TemperatureReader(const QString &path = defaultPath());

    /// Whole degrees Celsius; 0 when the file cannot be read, would block or holds no number.
    unsigned int read();

    /// The sensor read; none before the first read of a sysfs tree.
    const Sensor &sensor() const { return current; }
    /// How many times a sensor was chosen: a change means that another may be read.
    int choices() const { return chosen; }

    /// The CPU's own temperature file in the sysfs tree at `root`, the first that reads of:
    /// a thermal zone of the type x86_pkg_temp or another that names the CPU (cpu-thermal,
    /// cpu_thermal, soc_thermal, …), in the zones' order; a hwmon device by its name, never
    /// its number: coretemp's "Package id 0", k10temp's Tdie else Tctl, zenpower's Tdie else
    /// Tctl, cpu_thermal's input; and else thermal zone 0, whatever it is.
    static Sensor chooseSensor(const QString &root);

    /// Whole degrees Celsius from the file's text of millidegrees, up to its first NUL byte;
    /// 0 for anything but a non-negative whole number that fits a signed 32-bit integer,
    /// with blanks around it.
    static unsigned int parse(const char *text, std::size_t size);
    static unsigned int parse(const QByteArray &text)
    {
        return parse(text.constData(), text.size());
    }

private:
    void choose();

    const QString root; // empty when one file is read
    Sensor current;
    std::optional<KernelFile> file;
    int chosen = 0;
    bool hasRead = false; // whether any sensor gave a reading
};
