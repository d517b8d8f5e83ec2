// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

class QDBusMessage;

/// Whether the newest dock shows an item. Its loader never switches a plugin off: when the
/// user removes the item through its menu or adds it back in the control center, the dock
/// only says so on the bus (org.deepin.dde.Dock1's pluginVisibleChanged). At the start, and
/// whenever the dock's list of items changes, the watcher asks that list (plugins()), which
/// holds a removed item as hidden. Every call is asynchronous: nothing waits for the dock.
class VisibilityWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *service = "org.deepin.dde.Dock1";
    static constexpr const char *path = "/org/deepin/dde/Dock1";
    static constexpr const char *interface = "org.deepin.dde.Dock1";

    /// Watches the item `itemKey` on `bus` and asks the dock's list once.
    VisibilityWatcher(const QString &itemKey, const QDBusConnection &bus,
                      QObject *parent = nullptr);

    /// Until the dock says otherwise the item counts as shown, as a new item is.
    bool isVisible() const { return visible; }

    /// The item's entry in an answer to plugins(), a list of (name, display name, item key,
    /// setting key, icon, visible); nothing where the item is not listed or the answer is not
    /// such a list.
    static std::optional<bool> visibleIn(const QDBusMessage &reply, const QString &itemKey);

signals:
    void visibleChanged(bool visible);

private slots:
    void itemVisibilityChanged(const QString &itemKey, bool visible);
    void askList();

private:
    void setVisible(bool visible);

    QString itemKey;
    QDBusConnection bus;
    bool visible = true;
};
