// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QHBoxLayout;

/// A frameless panel window with a row of dock items, each in a cell of its own. An item's
/// tips widget appears when the pointer rests on the item.
class Panel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int tipsDelayMs = 500;

    explicit Panel(int height, QWidget *parent = nullptr);

    /// The height of the cell the dock gives an item it sizes itself: the dock's height less
    /// its margins, between 20 and 40 pixels.
    static int systemCellHeight(int dockHeight);

    /// Puts `item` into a cell of its own: behind the other fixed items if `fixed`, else at
    /// the end of the row. A `cellHeight` of 0 makes the cell the item's size hint; any other
    /// is forced on the item, with the width of its size hint. Returns the cell's size.
    QSize addItem(const QString &key, QWidget *item, QWidget *tips, bool fixed = false,
                  int cellHeight = 0);
    /// Takes the item out of the row; the widgets stay alive.
    void removeItem(const QString &key);
    /// The keys of the items shown, from left to right.
    QStringList itemKeys() const;

signals:
    void contextMenuRequested(const QPoint &globalPos);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct Item
    {
        QPointer<QWidget> widget;
        QPointer<QWidget> tips;
        QWidget *cell = nullptr; // owned by the panel; clips an item taller than it
        bool fixed = false;
    };

    void showTips();
    void hideTips();

    QHBoxLayout *row;
    QMap<QString, Item> items;
    QTimer tipsTimer;
    QPointer<QWidget> hovered;
    QPointer<QWidget> shownTips;
};
