// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "pluginsiteminterface.h"

#include <QObject>
#include <QPointer>

class DetailPanel;
class QLabel;
class Widget;

/// The plugin object the dock talks to: one item, "selvar", showing the network rates and
/// the CPU temperature, which the user can switch off and on.
// The interface base is public: moc answers qt_metacast("PluginsItemInterface") only for a
// public base, and the dock may cast by either the class name or the interface identifier.
class Selvar : public QObject, public PluginsItemInterface
{
    Q_OBJECT
    Q_INTERFACES(PluginsItemInterface)
    Q_PLUGIN_METADATA(IID "com.deepin.dock.PluginsItemInterface" FILE "selvar.json")
    // The newest dock's loader reads this and makes no item without it; the older docks
    // never look.
    Q_PROPERTY(int pluginFlags READ pluginFlags CONSTANT)

public:
    /// The newest dock's flags for the item: a tool (0x04), shown beside the clock from the
    /// start, that the user may remove from the dock (its menu's "Remove from dock") and
    /// bring back in the control center (0x800, Attribute_CanSetting). A tray item (0x10)
    /// with that attribute would stay hidden until enabled; without it, it could not be
    /// removed at all.
    static constexpr int newestDockFlags = 0x04 | 0x800;

    /// The newest dock's smallest size, and the margin its loader keeps on each side of an
    /// item.
    static constexpr int smallestNewestDock = 37;
    static constexpr int newestLoaderMargin = 4;

    explicit Selvar(QObject *parent = nullptr);

    void init(PluginProxyInterface *proxyInter) override;
    QString pluginName() const override;
    QString pluginDisplayName() const override;
    bool pluginIsDisable() override;
    bool pluginIsAllowDisable() override;
    QString itemContextMenu(const QString &itemKey) override;
    QWidget *itemTipsWidget(const QString &itemKey) override;
    QWidget *itemWidget(const QString &itemKey) override;
    QWidget *itemPopupApplet(const QString &itemKey) override;
    void pluginStateSwitched() override;
    void displayModeChanged(Dock::DisplayMode displayMode) override;
    void positionChanged(Dock::Position position) override;
    int itemSortKey(const QString &itemKey) override;
    void setSortKey(const QString &itemKey, int order) override;
    PluginSizePolicy pluginSizePolicy() const override;

    int pluginFlags() const { return newestDockFlags; }

private:
    // Off when the newest dock removes the item, and as large as that dock.
    void followNewestDock();
    void applyDisplayMode(Dock::DisplayMode displayMode);
    // Asks the dock to measure the item's place again, where the dock does not on its own.
    void remeasure();
    // Asks the dock to close the detail panel where it is open.
    void closePanel();

    // The dock's latest display mode, also while switched off, to apply on switching on.
    Dock::DisplayMode displayMode = Dock::DisplayMode(0);

    // As last stored; asked on every hover, when the dock's settings are not read.
    bool switchedOff = false;

    // Handed to the dock, which shows them; never deleted here.
    Widget *speedWidget = nullptr;
    QPointer<QLabel> tipsLabel;
    DetailPanel *detailPanel = nullptr;
};
