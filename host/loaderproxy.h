// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "constants.h"
#include "panelproxy.h"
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
/// the fallback, and asks for the tips 200 ms after the pointer enters.
///
/// It fixes the item widget once, when it takes the item: at its size hint (16 × 16 for a
/// System one), before the plugin has heard where the dock is, in a surface of that size.
/// Only then, for each item, the plugin hears the dock's position as the loader passes it
/// on (the application property "Position", a number, then positionChanged()); the surface
/// gets the tray's margins and is fitted to the item's size of the moment, and again
/// whenever the item changes its size itself, as the loader's layout of a fixed size
/// constraint does; the dock shows it no thicker than itself, squeezed if it is thicker; the
/// dock's size reaches the plugin only through the newer interface's message
/// "dockPanelSizeChanged" (and on the dock's bus, LoaderBus).
class LoaderProxy final : public QObject, public PanelProxy
{
    Q_OBJECT

public:
    /// The loader's flags: an item in the tray, one beside the clock (a tool, shown until the
    /// user removes it), one the user must enable first unless it is a tool, and one shown all
    /// the same.
    static constexpr int toolFlag = 0x04;
    static constexpr int trayFlag = 0x10;
    static constexpr int canSettingFlag = 0x800;
    static constexpr int forceDockFlag = 0x1000;
    static constexpr int tipsDelayMs = 200;
    /// What the dock's tray sets round each item's surface, on every side.
    static constexpr int surfaceMargin = 4;

    /// Hands the plugin a message through the newer interface's message(); false when the
    /// plugin has not that interface, so that the message is not sent.
    using Message = std::function<bool(const QString &json)>;

    /// `pluginObject` carries the flags: the object QPluginLoader made.
    LoaderProxy(Panel &panel, QObject *pluginObject, Log log = {}, Message message = {});

    /// The edge the dock sits on, told to the plugin once it has an item.
    void setPosition(Dock::Position position) { edge = position; }

    /// The dock took the item off or put it back (LoaderBus): the tray hides or shows its
    /// surface, and the loader tells the plugin nothing.
    void setItemOnDock(const QString &itemKey, bool visible);

    void announceItem(PluginsItemInterface *plugin, const QString &itemKey) override;
    void withdrawItem(PluginsItemInterface *plugin, const QString &itemKey) override;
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
        QWidget *frame = nullptr; // the surface: the item's size and the margins
        int margin = 0; // set round the item once the dock has answered
    };

    // What the dock tells an item's plugin once the item's surface exists.
    void tellDock(PluginsItemInterface *plugin);
    void reportSqueezed(const QString &itemKey, const QWidget *surface) const;
    // Fits the item to its hint within its limits and its surface round it with the margins,
    // as the loader's layout does; true when the surface changed.
    static bool fitSurface(QWidget *item, const Item &entry);
    void reportResize(QWidget *item);

    QPointer<QObject> pluginObject;
    Message message;
    Dock::Position edge = Dock::Bottom;
    QMap<QWidget *, Item> items;
    TipsPopup tips;
};
