// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Fixture sysfs trees of thermal zones and hwmon devices, for the temperature's tests, and of
// network interfaces, for the counted interfaces' tests.

#include "testfile.h"

#include <QByteArrayList>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

using SysfsFiles = QMap<QString, QByteArray>; // path under the root, content

// A sysfs tree of these files under `dir`.
inline void writeTree(const QTemporaryDir &dir, const SysfsFiles &files)
{
    for (auto file = files.constBegin(); file != files.constEnd(); ++file) {
        const QString path = dir.filePath(file.key());
        QDir().mkpath(QFileInfo(path).path());
        writeTestFile(path, file.value());
    }
}

// A thermal zone: its type and temperature.
inline SysfsFiles zone(int number, const QByteArray &type, const QByteArray &millidegrees)
{
    const QString folder = QStringLiteral("class/thermal/thermal_zone%1/").arg(number);
    return {{folder + QStringLiteral("type"), type + '\n'},
            {folder + QStringLiteral("temp"), millidegrees + '\n'}};
}

// A hwmon device: its driver's name and its inputs, each a label (none for "") and a value.
inline SysfsFiles hwmon(int number, const QByteArray &name, const QList<QByteArrayList> &inputs)
{
    const QString folder = QStringLiteral("class/hwmon/hwmon%1/").arg(number);
    SysfsFiles files = {{folder + QStringLiteral("name"), name + '\n'}};
    for (int i = 0; i < inputs.size(); ++i) {
        const QString input = folder + QStringLiteral("temp%1_").arg(i + 1);
        if (!inputs[i][0].isEmpty())
            files.insert(input + QStringLiteral("label"), inputs[i][0] + '\n');
        files.insert(input + QStringLiteral("input"), inputs[i][1] + '\n');
    }
    return files;
}

// A network interface under class/net: its index, its link type and what else its folder
// holds: "device" (a device of its own), "bridge", "bonding", "brport", "tun_flags",
// "lower_NAME" (an interface beneath it), each as a folder or file of that name.
inline SysfsFiles netInterface(const QByteArray &name, int ifindex, int type,
                               const QByteArrayList &parts = {})
{
    const QString folder = QStringLiteral("class/net/%1/").arg(QString::fromLatin1(name));
    SysfsFiles files = {{folder + QStringLiteral("ifindex"), QByteArray::number(ifindex) + '\n'},
                        {folder + QStringLiteral("type"), QByteArray::number(type) + '\n'}};
    for (const QByteArray &part : parts) {
        const QString path = folder + QString::fromLatin1(part);
        if (part == "tun_flags")
            files.insert(path, "0x1002\n");
        else // a folder, as sysfs has it (or a link to one)
            files.insert(path + QStringLiteral("/uevent"), QByteArray());
    }
    return files;
}

inline SysfsFiles operator+(SysfsFiles a, const SysfsFiles &b)
{
    a.insert(b);
    return a;
}
