// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "constants.h"
#include "pluginproxyinterface.h"

#include <QObject>
#include <QString>
#include <QWidget>

/// What a dock plugin offers the dock. The dock loads the plugin through QPluginLoader,
/// casts its instance by the identifier below and calls init() before anything else.
///
/// The dock calls these through their places in the virtual table, so their order (the
/// virtual destructor first) is a binary contract: a plugin built against this header works
/// in a dock that declares the same order. Docks of api 1.2.1 and later declare type() and
/// pluginSizePolicy() after pluginSettingsChanged() and call them on every plugin, 1.1.1
/// ones included, so a plugin must have those slots even though its api is 1.1.1.
class PluginsItemInterface
{
public:
    /// Where the dock lays out an item: a Fixed one in its fixed area, a Normal one with the
    /// other plugins.
    enum PluginType {
        Normal = 0,
        Fixed = 1,
    };

    /// Who sizes an item: the dock gives a System item a cell of its own choosing, a Custom
    /// item its size hint.
    enum PluginSizePolicy {
        System = 1 << 0,
        Custom = 1 << 1,
    };

    virtual ~PluginsItemInterface() = default;

    /// The plugin's name; also the key of its single item.
    virtual QString pluginName() const = 0;
    virtual QString pluginDisplayName() const { return QString(); }
    /// Called once by the dock, before anything that needs the proxy.
    virtual void init(PluginProxyInterface *proxyInter) = 0;

    virtual QWidget *itemWidget(const QString &itemKey) = 0;
    virtual QWidget *itemTipsWidget(const QString &) { return nullptr; }
    virtual QWidget *itemPopupApplet(const QString &) { return nullptr; }
    virtual QString itemCommand(const QString &) { return QString(); }
    virtual QString itemContextMenu(const QString &) { return QString(); }
    virtual void invokedMenuItem(const QString &, const QString &, bool) { }
    virtual int itemSortKey(const QString &) { return 1; }
    virtual void setSortKey(const QString &, int) { }
    virtual bool itemAllowContainer(const QString &) { return false; }
    virtual bool itemIsInContainer(const QString &) { return false; }
    virtual void setItemIsInContainer(const QString &, bool) { }

    virtual bool pluginIsAllowDisable() { return false; }
    virtual bool pluginIsDisable() { return false; }
    virtual void pluginStateSwitched() { }

    virtual void displayModeChanged(Dock::DisplayMode) { }
    virtual void positionChanged(Dock::Position) { }
    virtual void refreshIcon(const QString &) { }
    virtual void pluginSettingsChanged() { }

    // Declared since api 1.2.1.
    virtual PluginType type() { return Normal; }
    // Declared since api 1.2.3.
    virtual PluginSizePolicy pluginSizePolicy() const { return System; }

protected:
    PluginProxyInterface *hostProxy = nullptr;
};

Q_DECLARE_INTERFACE(PluginsItemInterface, "com.deepin.dock.PluginsItemInterface")
