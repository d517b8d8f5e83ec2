// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

/// One entry of the newest dock's list of the items the user may remove and add back
/// (org.deepin.dde.Dock1's plugins(): D-Bus type (sssssb)).
struct DockItemEntry
{
    QString name; ///< the plugin's name
    QString displayName;
    QString itemKey;
    QString settingKey;
    QString icon; ///< the control center's icon for it
    bool visible = true; ///< whether the dock shows it

    /// The D-Bus signature of a whole list.
    static constexpr const char *listSignature = "a(sssssb)";
    /// Makes the entry and its list known to Qt's D-Bus type system; more calls do nothing.
    static void registerType();
};
using DockItemEntries = QList<DockItemEntry>;

QDBusArgument &operator<<(QDBusArgument &argument, const DockItemEntry &entry);
const QDBusArgument &operator>>(const QDBusArgument &argument, DockItemEntry &entry);

Q_DECLARE_METATYPE(DockItemEntry)
Q_DECLARE_METATYPE(DockItemEntries)
