// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPluginLoader>
#include <QString>

class PluginsItemInterface;

/// Loads a dock plugin as the dock does: checks its metadata (interface identifier and an
/// "api" of major version 1) before it loads any code, then casts its instance by the
/// interface. Before any of that it checks the file's ELF headers, since the system's loader
/// trusts them and crashes on damaged ones.
class PluginLoader
{
public:
    /// The plugin, or null with errorString() telling why.
    PluginsItemInterface *load(const QString &fileName);

    /// One line naming the file and the reason the last load() failed.
    QString errorString() const { return error; }

    /// The "api" the plugin's metadata names: the version of the interface it was built for.
    QString api() const;

    /// Why the system's loader cannot safely map a shared library of this content: not ELF,
    /// not a shared library for this machine, or headers, segments or the dynamic section
    /// pointing outside the file or the loaded image. Empty when the headers are sound.
    static QString elfProblem(const QByteArray &content);

private:
    PluginsItemInterface *fail(const QString &reason);

    QPluginLoader loader;
    QString file;
    QString error;
};
