// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLoggingCategory>

/// "selvar": why a reading is missing (a read that failed, the sensor chosen, a file that came
/// back, an interface list that changed). Only warnings show by default, so a dock's log stays
/// quiet; `QT_LOGGING_RULES="selvar=true"` shows the rest, `selvar.info=true` the changes
/// without the debug detail. A steady tick logs nothing.
Q_DECLARE_LOGGING_CATEGORY(lcSelvar)
