// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "appletpopup.h"
#include "tipspopup.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>

class Cell;
class QBoxLayout;

/// A frameless panel window with a row (or, on a left or right edge, a column) of dock
/// items, each in a cell of its own. An item's tips widget appears when the pointer rests on
/// the item.
class Panel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int tipsDelayMs = 500;

    /// A panel `thickness` pixels high, or wide for a vertical one.
    explicit Panel(int thickness, Qt::Orientation orientation = Qt::Horizontal,
                   QWidget *parent = nullptr);

    Qt::Orientation orientation() const { return along; }
    int thickness() const { return across; }

    /// Puts `item` into a cell of its own: behind the other fixed items if `fixed`, else at
    /// the end of the row. The dock sizes a `systemSized` cell across itself; any other takes
    /// the item's size hint. Returns the cell's size.
    QSize addItem(const QString &key, QWidget *item, QWidget *tips, bool fixed = false,
                  bool systemSized = true);
    /// As addItem(), with a cell the caller made, which holds `item` somewhere inside it.
    /// The panel owns the cell from here on.
    QSize addCell(const QString &key, QWidget *item, QWidget *cell, QWidget *tips,
                  bool fixed = false);
    /// A left click on the item `key` without a move shows what `appletOf` gives, if anything.
    void setPopupApplet(const QString &key, std::function<QWidget *()> appletOf);
    /// Takes the item out of the row; the widgets stay alive.
    void removeItem(const QString &key);
    /// The keys of the items shown, from left to right.
    QStringList itemKeys() const;

signals:
    void contextMenuRequested(const QPoint &globalPos);

protected:
    bool event(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct Item
    {
        QPointer<QWidget> widget;
        QPointer<QWidget> tips;
        std::function<QWidget *()> applet;
        QWidget *cell = nullptr; // owned by the panel; clips an item larger than it
        bool fixed = false;
    };

    const Qt::Orientation along;
    const int across;
    QBoxLayout *row;
    QMap<QString, Item> items;
    TipsPopup tipsPopup;
    AppletPopup applets;
};
