// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPluginLoader>
#include <QString>

class PluginsItemInterface;

/// Loads a dock plugin as the dock does: checks its metadata (interface identifier and an
/// "api" of major version 1), loads it with all its symbols resolved, then casts its instance
/// by the interface. Before that it tries the whole load in a child process (PluginProbe), so
/// that a plugin which crashes or hangs while loading is refused instead of taking the host.
class PluginLoader
{
public:
    /// `probeProgram` is the host program that tries each plugin first; with an empty one
    /// the plugin is loaded without that trial, as the trial itself does.
    explicit PluginLoader(const QString &probeProgram);

    /// The plugin, or null with errorString() telling why.
    PluginsItemInterface *load(const QString &fileName);

    /// One line naming the file and the reason the last load() failed.
    QString errorString() const { return error; }
    /// The same reason without the file's name.
    QString reason() const { return why; }

    /// The "api" the plugin's metadata names: the version of the interface it was built for.
    QString api() const;

    /// The plugin's object, as QPluginLoader made it; only after a load() that succeeded.
    QObject *instance() { return loader.instance(); }

private:
    PluginsItemInterface *fail(const QString &reason);

    const QString probeProgram;
    QPluginLoader loader;
    QString file;
    QString error;
    QString why;
};
