// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QWidget>

// The temperature gauge inside a plugin's item, found by its class name: tests that load the
// plugin from its file reach its widgets only as QWidgets. Null when the item has none.
inline QWidget *gaugeOf(QWidget *item)
{
    for (QWidget *child : item->findChildren<QWidget *>()) {
        if (QByteArray(child->metaObject()->className()) == "Temperature")
            return child;
    }
    return nullptr;
}
