// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <Qt>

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

    /// The row's height (a horizontal dock) or the column's width (a vertical one) that
    /// the item asks for.
    int across() const;
};
