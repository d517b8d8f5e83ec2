// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "pluginproxyinterface.h"
#include "tipspopup.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>

class Panel;
class QWidget;

/// The host's side of a plugin as the newest dock's plugin loader plays it, which runs the
/// older docks' plugins out of process: it shows an item only when the plugin object has the
/// property "pluginFlags", sets no display mode, drops what the plugin stores and reads it
/// the fallback, fixes an item's size once when it adds it (its size hint; 16 × 16 for a
/// System one; no higher than the dock) in a frame of that size, which clips an item that
/// grows later, and asks for the tips 200 ms after the pointer enters.
class LoaderProxy final : public QObject, public PluginProxyInterface
{
    Q_OBJECT

public:
    using Log = std::function<void(const QString &event)>;

    /// The loader's flags: an item in the tray, one beside the clock (a tool, shown until the
    /// user removes it), one the user must enable first unless it is a tool, and one shown all
    /// the same.
    static constexpr int toolFlag = 0x04;
    static constexpr int trayFlag = 0x10;
    static constexpr int canSettingFlag = 0x800;
    static constexpr int forceDockFlag = 0x1000;
    static constexpr int tipsDelayMs = 200;

    /// `pluginObject` carries the flags: the object QPluginLoader made.
    LoaderProxy(Panel &panel, QObject *pluginObject, Log log = {});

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Item
    {
        PluginsItemInterface *plugin = nullptr;
        QString key;
        QWidget *frame = nullptr; // fixed at the item's first size; clips the item beyond it
    };

    Panel &panel;
    QPointer<QObject> pluginObject;
    Log log;
    QMap<QWidget *, Item> items;
    TipsPopup tips;
};
