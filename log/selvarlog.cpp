// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "selvarlog.h"

Q_LOGGING_CATEGORY(lcSelvar, "selvar", QtWarningMsg)
