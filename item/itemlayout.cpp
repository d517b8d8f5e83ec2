// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "itemlayout.h"

#include <QtGlobal>

int ItemLayout::lowestFullRow() const
{
    if (sideRowHeight > 0)
        return qMin(int(lowestRow), sideRowHeight);
    // A dock's low row may box the item lower than it asked, as the 6.0 dock does while its
    // row is not laid out: two lines of rates beside their arrows still fit.
    return orientation == Qt::Horizontal && lowRow ? lowestBoxRow : lowestRow;
}

int ItemLayout::across() const
{
    if (orientation == Qt::Vertical && sideRowHeight > 0)
        return sideRowHeight;
    const int room = dockThickness > 0 ? dockThickness - 2 * dockMargin : 0;
    if (orientation == Qt::Horizontal) {
        // A dock that tells its size gets a row as high as it holds; the form's height is
        // for docks that do not.
        if (room > 0)
            return qMax(lowestRow, room);
        // A low row is as low as its docks make it; a dock's own row holds the form.
        return lowRow ? lowestRow : formHeight;
    }
    return room > 0 ? qBound(lowestRow, room, widestColumn) : narrowColumn;
}

QSize ItemLayout::iconSize(int height, int divisor)
{
    return QSize(height / (divisor + 1), height / divisor);
}

QSize ItemLayout::fittedIconSize(QSize wanted, int height)
{
    if (wanted.isEmpty() || 2 * wanted.height() <= height)
        return wanted;
    return wanted.scaled(wanted.width(), height / 2, Qt::KeepAspectRatio);
}

QSize ItemLayout::rowIconSize(int height, int divisor)
{
    // Below a full row the divisor's own arrows leave the rates their room.
    if (height >= formHeight || height < lowestRow)
        return iconSize(height, divisor);
    return fittedIconSize(iconSize(formHeight, divisor), height);
}

int ItemLayout::rowWidth(int height, const Parts &parts, int textWidth)
{
    const int gauge = parts.gauge && height >= lowestRow ? qMin(parts.gaugeSide, height) : 0;
    return gauge + rowIconSize(height, parts.divisor).width() + spacingInRow(height) + textWidth;
}

int ItemLayout::columnHeight(int width, const Parts &parts, int textHeight)
{
    const int gauge = parts.gauge ? qMin(parts.gaugeSide, width) : 0;
    return gauge + 2 * (columnIconSize(parts.divisor).height() + textHeight);
}

ItemLayout::Choice ItemLayout::choose(QSize box, const Parts &parts,
                                      const std::function<int(int)> &oneLineWidth,
                                      const std::function<int(int)> &columnTextHeight) const
{
    if (inRow()) {
        // A row's hint leaves room for the rates' trailing tab; the row needs none.
        const auto holds = [&](int height) {
            return box.width() >= rowWidth(height, parts, oneLineWidth(height));
        };
        // A cell higher than a row that its width holds shows the highest that it does: the
        // form's row, or else the row the item asked for.
        int height = box.height();
        for (const int lower : {int(formHeight), across()}) {
            if (lower < height && !holds(height))
                height = lower;
        }
        if (height >= lowestFullRow() && holds(height))
            return {Arrangement::Row, height};
        return {};
    }
    const auto holds = [&](int width) {
        return box.height() >= columnHeight(width, parts, columnTextHeight(width));
    };
    // A cell wider than the column the item asked for, and no higher than its hint, shows
    // that column.
    int width = box.width();
    if (across() < width && !holds(width))
        width = across();
    if (width >= lowestRow && holds(width))
        return {Arrangement::Column, 0, width};
    return {};
}
