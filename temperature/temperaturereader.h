// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "kernelfile.h"

#include <QByteArray>
#include <QString>

#include <chrono>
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
        bool fallback = false; ///< zone 0, taken where no sensor names the CPU
    };

    /// Readings above this are no reading: no CPU runs that hot, a sensor that says so is broken.
    static constexpr unsigned int hottest = 200;
    /// While a fallback is read, the tree is searched again this often for the CPU's own sensor.
    static constexpr int searchIntervalMs = 60000;

    static QString defaultPath() { return QStringLiteral("/sys"); }

    /// Reads `path`: a sysfs tree (a folder, the real /sys by default), in which the CPU's
    /// own sensor is chosen at the first read, chosen again whenever its file stops reading
    /// after a sensor read, and searched for again every `searchEveryMs` while the fallback
    /// is read (a driver that loads late); or else one temperature file. Nothing is read,
    /// not even `path`'s kind, before read(): a reader may be made on a thread that must
    /// not wait for the file system.
    explicit TemperatureReader(const QString &path = defaultPath(),
                               int searchEveryMs = searchIntervalMs);

    /// Whole degrees Celsius; none when the file cannot be read, would block, holds no number
    /// or a temperature above `hottest`.
    std::optional<unsigned int> read();

    /// Why the last read() gave no reading, in a few words; empty after a reading.
    const char *problem() const { return why; }

    /// How long nothing can be read: after a read of zone 0 where the tree has no such file
    /// (a machine without sensors), the time until the tree is searched again; else none.
    std::chrono::milliseconds restFor() const;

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

    /// Whole degrees Celsius from the file's text of millidegrees, up to its first NUL byte,
    /// with blanks around it; below zero reads as 0. None for anything but a whole number that
    /// fits a signed 32-bit integer, and for a temperature above `hottest`.
    static std::optional<unsigned int> parse(const char *text, std::size_t size);
    static std::optional<unsigned int> parse(const QByteArray &text)
    {
        return parse(text.constData(), text.size());
    }

private:
    bool choose(); // whether another file is read
    std::optional<unsigned int> readOnce();

    const QString path;
    QString root; // empty when one file is read
    Sensor current;
    std::optional<KernelFile> file;
    int chosen = 0;
    bool hasRead = false; // whether any sensor gave a reading
    const char *why = ""; // after the last read()
    const char *problemText = ""; // after the last readOnce()
    int readError = 0; // the errno of the last readOnce(), for the log
    const std::chrono::milliseconds searchEvery;
    std::chrono::steady_clock::time_point searched; // when the tree was last searched
};
