// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QSize>
#include <Qt>

#include <functional>

/// What the dock has told the item about where it shows it, and the room across the dock
/// the item asks for there. Nothing here looks at the widget that holds the item: the docks
/// size that holder from the item's size hint, so the hint must not follow it.
class ItemLayout
{
public:
    /// A row's height from which the item keeps the sizes of its form.
    static constexpr int formHeight = 36;
    /// The lowest row or the narrowest column laid out in full; below it one reading shows.
    static constexpr int lowestRow = 20;
    /// The lowest box a dock's low row or a side edge's box holds a row in: two lines of text.
    static constexpr int lowestBoxRow = 16;
    /// A column is never asked wider.
    static constexpr int widestColumn = 60;
    /// A column's width where the dock's width is not told: the narrowest cell a vertical
    /// dock of 40 pixels gives an item (the 6.0 dock's, in fashion mode).
    static constexpr int narrowColumn = 32;

    Qt::Orientation orientation = Qt::Horizontal;
    /// The dock lays its plugins in a low row of their own (fashion mode), about 24 pixels
    /// high at the least; otherwise the row is the dock's height.
    bool lowRow = false;
    /// The dock's size across it (its height on top or bottom, its width on a side), where
    /// the dock tells it; 0 where not.
    int dockThickness = 0;
    /// What the dock keeps free on each side of the item, across the dock.
    int dockMargin = 0;
    /// Where the dock holds an item on its left or right edge in a box this many pixels
    /// high, whatever the item asks for (the 6.0 dock: 16), the item lies there in a row that
    /// low; 0 where the dock gives it a column.
    int sideRowHeight = 0;
    /// The width of the cell that holds the item on a side edge, where the dock lets the item
    /// find it; 0 where not. The dock sizes that cell from its own width, never from the
    /// item's hint.
    int sideCellWidth = 0;

    /// Whether the item lies in a row: on a horizontal dock, or in a side edge's low box.
    bool inRow() const { return orientation == Qt::Horizontal || sideRowHeight > 0; }
    /// The lowest row laid out in full: lowestRow, or a side edge's lower box, or in a dock's
    /// low row lowestBoxRow.
    int lowestFullRow() const;

    /// The row's height (inRow()) or the column's width that the item asks for.
    int across() const;

    /// How the item lays out its parts for the size it is given.
    enum class Arrangement {
        Row, ///< the gauge, the arrows and the rates side by side: a horizontal dock
        Column, ///< the gauge on top, each arrow above its rate: a vertical dock
        Single, ///< one reading alone, for a box too small for either
    };

    /// What the arithmetic needs of the item's parts besides the rate text.
    struct Parts
    {
        bool gauge = true; ///< the display mode shows the gauge
        int gaugeSide = 30; ///< the gauge's circle where it has the room
        int divisor = 3; ///< the arrows' divisor, at least 1
    };
    /// The space between the arrows and the rates in a row; none in a row lower than
    /// lowestRow.
    static constexpr int rowSpacing = 2;
    static int spacingInRow(int height) { return height >= lowestRow ? rowSpacing : 0; }

    /// An arrow's size for a row of `height` pixels: width h / (n + 1), height h / n.
    static QSize iconSize(int height, int divisor);
    /// `wanted` shrunk, keeping its proportions, so that two fit one above the other into
    /// `height` pixels.
    static QSize fittedIconSize(QSize wanted, int height);
    /// The arrows in a row of `height` pixels: below the form's height the form's, shrunk;
    /// below lowestRow the divisor's.
    static QSize rowIconSize(int height, int divisor);
    /// The arrows in a column: the form's.
    static QSize columnIconSize(int divisor) { return iconSize(formHeight, divisor); }
    /// A row of `height` pixels whose rate text is `textWidth` wide; a row lower than
    /// lowestRow has no room for the gauge.
    static int rowWidth(int height, const Parts &parts, int textWidth);
    /// A column `width` pixels wide whose rate text, fitted to it, is `textHeight` high.
    static int columnHeight(int width, const Parts &parts, int textHeight);

    struct Choice
    {
        Arrangement arrangement = Arrangement::Single;
        int rowHeight = 0; ///< the row's height, for a Row
        int columnWidth = 0; ///< the column's width, for a Column
    };
    /// The arrangement for a box of `box` in this dock: `oneLineWidth(h)` is the widest rate
    /// on one line in a row of h pixels, `columnTextHeight(w)` the fitted rate's height in a
    /// column w pixels wide.
    Choice choose(QSize box, const Parts &parts, const std::function<int(int)> &oneLineWidth,
                  const std::function<int(int)> &columnTextHeight) const;
};
