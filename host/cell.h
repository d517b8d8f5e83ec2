// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPointer>
#include <QWidget>

/// The box a dock shows one item in. It holds the item widget in a horizontal layout without
/// margins or spacing and fixes its own size, never the item's: along the dock as long as the
/// item's size hint, across it as thick as the dock gives a system-sized item, or for a
/// custom-sized one its size hint, no thicker than the dock. The item fits itself into that.
class Cell : public QWidget
{
    Q_OBJECT

public:
    Cell(QWidget *item, Qt::Orientation orientation, int dockThickness, bool systemSized,
         QWidget *parent = nullptr);

    /// The thickness of a system-sized cell in a dock `dockThickness` pixels high (or wide):
    /// the dock's less its margins, between 20 and 40 pixels.
    static int systemThickness(int dockThickness);

    /// Fixes the cell's size for the item's current size hint.
    void fit();

protected:
    bool event(QEvent *event) override;

private:
    QPointer<QWidget> held;
    const Qt::Orientation orientation;
    const int dockThickness;
    const bool systemSized;
};
