// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "constants.h"

#include <QPointer>
#include <QWidget>

/// The cell the 6.0 dock gives an older plugin's item in its quick-plugin area. The cell
/// holds a box, the box holds the item. The dock works out one size for the item from its
/// size hint (suitableSize()), each time anew: the cell is that long along the dock and as
/// thick as the area, set when it is made and when the dock changes; the box is that thick
/// across the dock, set each time the cell is resized; the item is fixed at that size, but
/// only when the cell first shows it and when the dock's position changes. A change of the
/// display mode resizes the cell and the box from the item's new hint and leaves the item as
/// it was.
class QuickCell : public QWidget
{
    Q_OBJECT

public:
    /// Across a vertical dock, the box of every older plugin is this high.
    static constexpr int iconHeight = 16;

    /// `customSized`: the plugin's size policy is Custom. `dockThickness`: the dock window's
    /// height, or its width on the left or right.
    QuickCell(QWidget *item, bool customSized, Dock::Position position, Dock::DisplayMode mode,
              int dockThickness, QWidget *parent = nullptr);

    QWidget *item() const { return held; }
    QWidget *box() const { return inner; }

    /// The size the dock gives the item now, from its size hint.
    QSize suitableSize() const;
    /// How thick the area is across the dock: the dock's own thickness in efficient mode.
    int areaThickness() const { return areaThickness(edge, mode, dockThickness); }
    static int areaThickness(Dock::Position position, Dock::DisplayMode mode, int dockThickness);

    /// The dock moved to another edge: cell and box follow, the item is fixed again.
    void setPosition(Dock::Position position);
    /// The display mode changed: cell and box follow the item's hint, the item keeps its size.
    void setDisplayMode(Dock::DisplayMode mode);
    /// The plugin asked the dock to measure its item again (itemUpdate): the cell follows the
    /// item's hint, and the box with it where the cell's size changed; the item keeps its size.
    void measure();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool vertical() const { return edge == Dock::Left || edge == Dock::Right; }
    void fit();
    void fitBox();
    void fixItem();

    QPointer<QWidget> held;
    QWidget *inner;
    const bool customSized;
    Dock::Position edge;
    Dock::DisplayMode mode;
    const int dockThickness;
};
