// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "pluginproxyinterface.h"

#include <functional>

class Panel;
class SettingsStore;

/// The host's side of a plugin: its items go into the panel, its settings into the store.
///
/// It asks what the docks of api 1.2.x and later ask, and sizes as they do: an item of a
/// plugin whose metadata names api 1.2.2 or lower gets a cell of the dock's choosing, one of
/// a later plugin that answers Custom gets its size hint.
class DockProxy final : public PluginProxyInterface
{
public:
    using Log = std::function<void(const QString &event)>;

    /// `api` is the one the plugin's metadata names.
    DockProxy(Panel &panel, SettingsStore &settings, Log log = {}, const QString &api = {});

    void announceItem(PluginsItemInterface *plugin, const QString &itemKey) override;
    void refreshItem(PluginsItemInterface *plugin, const QString &itemKey) override;
    void withdrawItem(PluginsItemInterface *plugin, const QString &itemKey) override;
    void holdDock(PluginsItemInterface *plugin, const QString &itemKey, bool held) override;
    void refreshDockVisibility(PluginsItemInterface *plugin, const QString &itemKey) override;
    void setAppletVisible(PluginsItemInterface *plugin, const QString &itemKey,
                          bool visible) override;
    void storeValue(PluginsItemInterface *plugin, const QString &key,
                    const QVariant &value) override;
    QVariant readValue(PluginsItemInterface *plugin, const QString &key,
                       const QVariant &fallback) override;

private:
    Panel &panel;
    SettingsStore &settings;
    Log log;
    const bool sizesOwnItems; // whether the plugin's api is later than 1.2.2
};
