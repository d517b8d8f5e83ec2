// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

/// Follows the width of the dock's area whose cells hold the item on a side edge. A dock that
/// makes every cell in such an area as wide as the area, and sizes the area from its own
/// width, tells the item its cell's width this way before it measures the item, and again on
/// every change of its size. The area is found by its class name: among the item's ancestors
/// once the item is in a cell, and among the application's windows before that.
///
/// On a top or bottom edge such an area is as long as its cells, which follow the item's
/// hint: the width is only meaningful on a side edge.
class CellWidthWatcher : public QObject
{
    Q_OBJECT

public:
    CellWidthWatcher(QWidget *item, const QByteArray &areaClass, QObject *parent = nullptr);

    /// The area's width: the one holding the item, else the first one shown; 0 while there
    /// is none.
    int width() const { return known; }

Q_SIGNALS:
    void widthChanged(int width);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Looks for the areas among the windows as they are now.
    void rescan();
    void watch(QWidget *area);
    QWidget *chosenArea() const;
    void update();

    QPointer<QWidget> item;
    const QByteArray areaClass;
    QList<QPointer<QWidget>> areas;
    int known = 0;
};
