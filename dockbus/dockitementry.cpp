// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "dockitementry.h"

#include <QDBusMetaType>

// Lets Qt's D-Bus layer carry the entry and its list: the types are registered once, and the two
// operators write and read the six fields in one order, that of the (sssssb) signature.
void DockItemEntry::registerType()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<DockItemEntry>();
        qDBusRegisterMetaType<DockItemEntries>();
        return true;
    }();
    static_cast<void>(registered);
}

QDBusArgument &operator<<(QDBusArgument &argument, const DockItemEntry &entry)
{
    argument.beginStructure();
    argument << entry.name << entry.displayName << entry.itemKey << entry.settingKey << entry.icon
             << entry.visible;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, DockItemEntry &entry)
{
    argument.beginStructure();
    // Must keep the order used for writing: two strings swapped here would still fit the signature
    // and silently trade their values.
    argument >> entry.name >> entry.displayName >> entry.itemKey >> entry.settingKey >> entry.icon
            >> entry.visible;
    argument.endStructure();
    return argument;
}
