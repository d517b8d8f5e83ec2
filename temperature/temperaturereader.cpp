// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "temperaturereader.h"

#include "selvarlog.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The reading in `text`, or none: see parse().
std::optional<unsigned int> reading(const char *text, std::size_t size)
{
    if (const void *nul = std::memchr(text, '\0', size))
        size = static_cast<const char *>(nul) - text;
    // Beyond ASCII the blanks around the number may be Unicode ones (a no-break space); they
    // are passed over, and anything else beyond ASCII is no number. Qt 5's QString::toInt
    // skipped such blanks, Qt 6's does not: the parser does it itself, so both builds read
    // alike. The kernel never writes such a text.
    if (std::any_of(text, text + size,
                    [](char c) { return static_cast<unsigned char>(c) > 127; })) {
        const QString trimmed = QString::fromUtf8(text, int(size)).trimmed();
        if (std::any_of(trimmed.cbegin(), trimmed.cend(),
                        [](QChar c) { return c.unicode() > 127; }))
            return std::nullopt;
        const QByteArray ascii = trimmed.toLatin1();
        return reading(ascii.constData(), std::size_t(ascii.size()));
    }
    const char *pos = text;
    const char *end = text + size;
    while (pos < end && KernelFile::isBlank(*pos))
        ++pos;
    while (end > pos && KernelFile::isBlank(end[-1]))
        --end;
    const bool negative = pos < end && *pos == '-';
    if (pos < end && (*pos == '+' || *pos == '-'))
        ++pos;
    if (pos == end)
        return std::nullopt;
    unsigned long long millidegrees = 0;
    for (; pos < end; ++pos) {
        const unsigned digit = static_cast<unsigned char>(*pos - '0');
        if (digit > 9)
            return std::nullopt;
        millidegrees = millidegrees * 10 + digit;
        if (millidegrees > (negative ? 2147483648 : 2147483647)) // beyond a signed 32-bit integer
            return std::nullopt;
    }
    // The kernel's value is signed; a reading below zero shows as 0.
    if (negative)
        return 0u;
    const auto degrees = static_cast<unsigned int>(millidegrees / 1000);
    if (degrees > TemperatureReader::hottest)
        return std::nullopt;
    return degrees;
}

// The text of a small sysfs attribute, its blanks trimmed; empty when it does not read.
QByteArray attribute(const QString &path)
{
    char text[256];
    const long size = KernelFile(QFile::encodeName(path).toStdString()).read(text, sizeof text);
    return size > 0 ? QByteArray(text, int(size)).trimmed() : QByteArray();
}

// Whether `path` holds a temperature now.
bool reads(const QString &path)
{
    char text[64];
    const long size = KernelFile(QFile::encodeName(path).toStdString()).read(text, sizeof text);
    return size >= 0 && static_cast<std::size_t>(size) < sizeof text && reading(text, size);
}

// The numbers N of the entries `prefix`N`suffix` in `folder`, in order.
QList<int> numbered(const QString &folder, const QString &prefix, const QString &suffix = {})
{
    QList<int> numbers;
    const QStringList names = QDir(folder).entryList({prefix + QLatin1Char('*') + suffix},
                                                     QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        bool ok = false;
        const int n = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size())
                              .toInt(&ok, 10);
        if (ok && n >= 0)
            numbers << n;
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Thermal zone types that name the CPU.
bool isCpuZone(const QByteArray &type)
{
    static const QByteArrayList cpuTypes
            = {"x86_pkg_temp", "cpu-thermal", "cpu_thermal", "cpu0-thermal",
               "cpu0_thermal", "soc_thermal", "soc-thermal", "cpu"};
    return cpuTypes.contains(type);
}

// The hwmon drivers of CPUs, each with its inputs' labels in the order they are preferred; a
// driver without labels has one input.
struct CpuDriver
{
    const char *name;
    QByteArrayList labels;
};

} // namespace

TemperatureReader::TemperatureReader(const QString &path, int searchEveryMs)
    : path(path), searchEvery(searchEveryMs)
{ }

std::optional<unsigned int> TemperatureReader::read()
{
    const bool fresh = !file;
    if (fresh) {
        // The first read tells a tree from a file: a stat that may wait on the file system.
        if (QFileInfo(path).isDir()) {
            root = path;
            choose();
        } else {
            current = {path, path};
            file.emplace(QFile::encodeName(path).toStdString());
            ++chosen;
            qCInfo(lcSelvar, "temperature: reading %s", qUtf8Printable(path));
        }
    } else if (current.fallback && !root.isEmpty()
               && std::chrono::steady_clock::now() - searched >= searchEvery) {
        // The CPU's driver may load after the dock started (coretemp after acpitz).
        choose();
    }
    std::optional<unsigned int> degrees = readOnce();
    // A sensor that stopped reading (a driver's reload renumbers hwmon): choose again, until
    // one reads. Where none ever read, the tree is searched only as often as on a fallback.
    if (!degrees && !fresh && hasRead && !root.isEmpty() && choose())
        degrees = readOnce();
    if (degrees && *why) {
        qCInfo(lcSelvar, "temperature: %s reads again", qUtf8Printable(current.name));
    } else if (!degrees && !*why) {
        // A machine without sensors (a virtual one) is no fault; a sensor that stops is.
        const char *const separator = readError ? ": " : "";
        const char *const error = readError ? std::strerror(readError) : "";
        if (hasRead)
            qCWarning(lcSelvar, "temperature: no reading from %s (%s): %s%s%s",
                      qUtf8Printable(current.name), qUtf8Printable(current.path), problemText,
                      separator, error);
        else
            qCInfo(lcSelvar, "temperature: no reading from %s (%s): %s%s%s",
                   qUtf8Printable(current.name), qUtf8Printable(current.path), problemText,
                   separator, error);
    }
    hasRead = hasRead || degrees;
    why = degrees ? "" : problemText;
    return degrees;
}

std::chrono::milliseconds TemperatureReader::restFor() const
{
    // No file to read appears without a new search: asking every period would only wake the
    // reading thread to fail again.
    if (!current.fallback || root.isEmpty() || *why == '\0'
        || (readError != ENOENT && readError != ENOTDIR))
        return std::chrono::milliseconds(0);
    const auto left = searchEvery - (std::chrono::steady_clock::now() - searched);
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(left),
                    std::chrono::milliseconds(0));
}

std::optional<unsigned int> TemperatureReader::readOnce()
{
    // sysfs hands over an attribute whole: a few digits and a newline. A text that fills the
    // buffer is no reading.
    char text[64];
    const long size = file->read(text, sizeof text);
    readError = file->error();
    if (size < 0) {
        problemText = "the file cannot be read";
        return std::nullopt;
    }
    const std::optional<unsigned int> degrees = static_cast<std::size_t>(size) < sizeof text
            ? reading(text, std::size_t(size))
            : std::nullopt;
    if (!degrees)
        problemText = "the file holds no temperature";
    return degrees;
}

bool TemperatureReader::choose()
{
    searched = std::chrono::steady_clock::now();
    Sensor sensor = chooseSensor(root);
    // The same file again keeps its descriptor: nothing changed for the gauge.
    if (file && sensor.path == current.path)
        return false;
    current = std::move(sensor);
    file.emplace(QFile::encodeName(current.path).toStdString());
    ++chosen;
    qCInfo(lcSelvar, "temperature: reading %s (%s)", qUtf8Printable(current.name),
           qUtf8Printable(current.path));
    return true;
}

TemperatureReader::Sensor TemperatureReader::chooseSensor(const QString &root)
{
    const QString thermal = root + QStringLiteral("/class/thermal/");
    for (int zone : numbered(thermal, QStringLiteral("thermal_zone"))) {
        const QString folder = thermal + QStringLiteral("thermal_zone%1/").arg(zone);
        const QByteArray type = attribute(folder + QStringLiteral("type"));
        const QString temp = folder + QStringLiteral("temp");
        if (isCpuZone(type) && reads(temp)) {
            return {temp,
                    type == "x86_pkg_temp" ? QStringLiteral("CPU package")
                                           : QString::fromLatin1(type)};
        }
    }

    const QString hwmon = root + QStringLiteral("/class/hwmon/");
    const QList<int> devices = numbered(hwmon, QStringLiteral("hwmon"));
    static const CpuDriver drivers[] = {{"coretemp", {"Package id 0"}},
                                        {"k10temp", {"Tdie", "Tctl"}},
                                        {"zenpower", {"Tdie", "Tctl"}},
                                        {"cpu_thermal", {}}};
    // Each device's name is read once, however many drivers are looked for.
    QByteArrayList names;
    names.reserve(devices.size());
    for (int device : devices)
        names << attribute(hwmon + QStringLiteral("hwmon%1/name").arg(device));
    for (const CpuDriver &driver : drivers) {
        for (int i = 0; i < devices.size(); ++i) {
            if (names[i] != driver.name)
                continue;
            const QString folder = hwmon + QStringLiteral("hwmon%1/").arg(devices[i]);
            const QString name = QString::fromLatin1(driver.name);
            if (driver.labels.isEmpty() && reads(folder + QStringLiteral("temp1_input")))
                return {folder + QStringLiteral("temp1_input"), name};
            const QList<int> inputs
                    = numbered(folder, QStringLiteral("temp"), QStringLiteral("_label"));
            for (const QByteArray &label : driver.labels) {
                for (int input : inputs) {
                    const QString temp = folder + QStringLiteral("temp%1_").arg(input);
                    if (attribute(temp + QStringLiteral("label")) == label
                        && reads(temp + QStringLiteral("input")))
                        return {temp + QStringLiteral("input"),
                                name + QLatin1Char(' ') + QString::fromLatin1(label)};
                }
            }
        }
    }

    // Zone 0, whatever it is: where it is the CPU's it is read, and where nothing is, there is
    // no reading; either way the tree is searched again now and then.
    return {thermal + QStringLiteral("thermal_zone0/temp"), QStringLiteral("thermal zone 0"), true};
}

std::optional<unsigned int> TemperatureReader::parse(const char *text, std::size_t size)
{
    return reading(text, size);
}
