// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariant>

/// The plugins' settings, one JSON object per plugin name, kept in one file.
///
/// Every change is written at once and atomically: a save that fails leaves the old file as it
/// was, and the value stays in memory. A file that cannot be read or parsed is reported,
/// renamed aside so that nothing of it is lost, and the defaults are used. A "disabled" that is
/// not a boolean counts as not stored.
class SettingsStore
{
public:
    explicit SettingsStore(const QString &fileName);

    /// Where the host keeps its settings by default, in the user's config folder.
    static QString defaultFileName();

    QVariant value(const QString &plugin, const QString &key, const QVariant &fallback) const;
    void setValue(const QString &plugin, const QString &key, const QVariant &value);

    /// Problems met while loading or saving, one line each, also written to stderr.
    QStringList warnings() const { return problems; }

private:
    void removeLeftovers();
    void load();
    void setAside(const QString &reason);
    void save();
    void report(const QString &problem);

    const QString fileName;
    QJsonObject settings;
    bool writable = true; // false once the file could neither be read nor set aside
    QStringList problems;
};
