// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPixmap>

class QWidget;

/// The picture the 6.0 dock's adapter makes of an older plugin's item, for its quick panel
/// and the control center's list: the item fixed at 24 × 24, grabbed, then fixed at the size
/// it had before, which it keeps until the dock fixes it again.
class QuickPicture
{
public:
    static constexpr int side = 24;

    static QPixmap take(QWidget *item);
};
