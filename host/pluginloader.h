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

    /// The plugin's object, as QPluginLoader made it; only after a load() that succeeded.
    QObject *instance() { return loader.instance(); }

private:
    PluginsItemInterface *fail(const QString &reason);

    QPluginLoader loader;
    QString file;
    QString error;
};
