// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "settingsfile.h"

#include <QJsonObject>
#include <QString>
#include <QVariant>

/// The plugins' settings, one JSON object per plugin name, kept in one file (SettingsFile).
///
/// Every change is written at once and atomically: a save that fails leaves the old file as it
/// was, says so, and the value stays in memory. Each save takes a lock beside the file, reads
/// it again and writes this store's changes into what it holds, so that two hosts on one file
/// both keep their values. A file that cannot be read or parsed, or is no regular file, is
/// reported and the defaults are used; when it is this host's own damaged JSON it is set
/// aside so that nothing of it is lost, any other file is left alone and not saved over. A
/// file that fails to parse is read again a little later first: another program may be
/// rewriting it in place. A "disabled" that is not a boolean counts as not stored.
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
    struct Parsed
    {
        QJsonObject settings;
        QString problem; // why the file's content cannot be used; empty when it can
        bool mayBeSetAside = false; // a damaged file this host wrote, beside the settings path
    };
    Parsed parse() const;
    static Parsed parse(const SettingsFile::Content &content);
    static Parsed parseText(const QByteArray &bytes);
    void load();
    void save();
    void report(const QString &problem);

    const QString fileName;
    const SettingsFile file;
    QJsonObject settings; // as last read, with this store's changes in it
    QJsonObject changes; // the values set here that the file may not hold yet, by plugin
    QStringList problems;
};
