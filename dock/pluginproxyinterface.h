// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QVariant>

class PluginsItemInterface;

/// What the dock offers a plugin: showing and hiding its items, and keeping its settings.
///
/// A dock calls these through their places in the virtual table, so the order of the eight
/// operations below is a binary contract: it must match the dock's own declaration, and
/// nothing virtual may come before them. For the same reason the destructor is not virtual;
/// plugins never delete the proxy.
class PluginProxyInterface
{
public:
    /// 1: shows the item `itemKey` of `plugin` in the dock.
    virtual void announceItem(PluginsItemInterface *plugin, const QString &itemKey) = 0;
    /// 2: asks the dock to lay out and repaint the item again.
    virtual void refreshItem(PluginsItemInterface *plugin, const QString &itemKey) = 0;
    /// 3: takes the item out of the dock.
    virtual void withdrawItem(PluginsItemInterface *plugin, const QString &itemKey) = 0;
    /// 4: keeps an auto-hiding dock shown (`held`) or lets it hide again.
    virtual void holdDock(PluginsItemInterface *plugin, const QString &itemKey, bool held) = 0;
    /// 5: asks the dock to decide again whether it is visible.
    virtual void refreshDockVisibility(PluginsItemInterface *plugin, const QString &itemKey) = 0;
    /// 6: opens or closes the item's popup applet.
    virtual void setAppletVisible(PluginsItemInterface *plugin, const QString &itemKey,
                                  bool visible)
            = 0;
    /// 7: stores `value` under `key` in the plugin's settings.
    virtual void storeValue(PluginsItemInterface *plugin, const QString &key, const QVariant &value)
            = 0;
    /// 8: the value stored under `key` in the plugin's settings, or `fallback`.
    virtual QVariant readValue(PluginsItemInterface *plugin, const QString &key,
                               const QVariant &fallback = QVariant())
            = 0;

protected:
    ~PluginProxyInterface() = default;
};
