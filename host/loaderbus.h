// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QMap>
#include <QObject>
#include <QString>

/// What the newest dock says on the session bus about the items its plugin loader shows, as
/// the stand-in plays it: org.deepin.dde.Dock1 lists the items (plugins()) and takes them off
/// the dock and back (setItemOnDock(), what the item's menu entry "Remove from dock" and the
/// control center's switch call), saying so to every plugin as pluginVisibleChanged; and
/// org.deepin.dde.daemon.Dock1 publishes the dock's size (WindowSizeEfficient). The loader
/// calls no state function of the plugin for either: a plugin learns both only here.
class LoaderBus : public QObject
{
    Q_OBJECT

public:
    /// On `bus`, a connection of its own: the plugin's calls on the session bus must reach it
    /// through the bus, as they reach the dock.
    explicit LoaderBus(const QDBusConnection &bus, QObject *parent = nullptr);
    ~LoaderBus() override;

    /// Takes the dock's service names and puts its objects on the bus; false, saying why in
    /// errorText(), where either is taken already (a real dock on this bus).
    bool publish();
    QString errorText() const { return error; }

    /// A new item of `plugin`, shown on the dock, with the display name the control center
    /// lists.
    void addItem(const QString &plugin, const QString &itemKey, const QString &displayName);
    /// Takes the item off the dock or puts it back, as the dock's setItemOnDock() does.
    void setItemOnDock(const QString &itemKey, bool visible);
    bool isOnDock(const QString &itemKey) const;
    /// The dock's size across it, told to the plugins when it changes.
    void setDockSize(int size);

signals:
    void itemOnDockChanged(const QString &itemKey, bool visible);

private:
    struct Object : QDBusVirtualObject
    {
        explicit Object(LoaderBus &bus) : bus(bus) { }
        QString introspect(const QString &) const override { return {}; }
        bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
        {
            return bus.handle(message, connection);
        }
        LoaderBus &bus;
    };
    struct Item
    {
        QString plugin;
        QString displayName;
        bool visible = true;
    };

    bool handle(const QDBusMessage &message, const QDBusConnection &connection);
    void sendSignal(const QString &path, const QString &interface, const QString &name,
                    const QList<QVariant> &arguments);

    QDBusConnection bus;
    Object dock {*this};
    Object daemon {*this};
    QMap<QString, Item> items;
    int dockSize = 0;
    bool published = false;
    QString error;
};
