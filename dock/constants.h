// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMetaType>
#include <QString>

namespace Dock {

/// The one setting the dock itself gives a meaning: the plugin is switched off (a bool).
inline const QString disabledKey = QStringLiteral("disabled");

/// How the dock lays out its items. The host publishes it as the application property
/// "DisplayMode".
enum DisplayMode : int {
    Compact = 0,
    Full = 1,
};

/// The screen edge the dock sits on.
enum Position : int {
    Top = 0,
    Right = 1,
    Bottom = 2,
    Left = 3,
};

} // namespace Dock

static_assert(sizeof(Dock::DisplayMode) == 4, "a dock passes the display mode as 4 bytes");

// Lets both travel in a QVariant, under the names "Dock::DisplayMode" and "Dock::Position".
Q_DECLARE_METATYPE(Dock::DisplayMode)
Q_DECLARE_METATYPE(Dock::Position)
