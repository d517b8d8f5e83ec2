// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "quickpicture.h"

#include <QWidget>

// Resizes a widget, renders it into a pixmap, then pins it at its former size; null gives a null
// pixmap.
QPixmap QuickPicture::take(QWidget *item)
{
    if (!item)
        return QPixmap();
    const QSize before = item->size();
    item->setFixedSize(side, side);
    const QPixmap picture = item->grab();
    item->setFixedSize(before);
    return picture;
}
