// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "itemlayout.h"

#include <QtGlobal>

int ItemLayout::across() const
{
    const int room = dockThickness > 0 ? dockThickness - 2 * dockMargin : 0;
    if (orientation == Qt::Horizontal) {
        if (room > 0)
            return qBound(lowestRow, room, formHeight);
        // A low row is as low as its docks make it; a dock's own row holds the form.
        return lowRow ? lowestRow : formHeight;
    }
    return room > 0 ? qBound(lowestRow, room, widestColumn) : narrowColumn;
}
