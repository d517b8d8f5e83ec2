// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "panel.h"

#include "cell.h"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QScreen>

#include <utility>

// Keeps dock items in two structures at once: a map from key to widget, tips, applet and cell, and
// a box layout that alone holds their order. New items pass from addItem() to addCell(), which
// replaces an entry of the same key, puts the cell in the layout and resizes the window. Removal
// deletes the cell but leaves the item hidden as the panel's child. Both popups look an item up in
// the map through the lambdas given here, so they use the entry as it is at that moment.
Panel::Panel(int thickness, Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      along(orientation),
      across(thickness),
      row(new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight
                                                       : QBoxLayout::TopToBottom,
                         this)),
      tipsPopup(tipsDelayMs,
                [this](QWidget *item) -> QWidget * {
                    for (const Item &entry : std::as_const(items)) {
                        if (entry.widget == item)
                            return entry.tips;
                    }
                    return nullptr;
                }),
      applets([this](QWidget *item) -> QWidget * {
          for (const Item &entry : std::as_const(items)) {
              // Calling an empty std::function throws, so an item without an applet is passed
              // over.
              if (entry.widget == item && entry.applet)
                  return entry.applet();
          }
          return nullptr;
      })
{
    setWindowTitle(QStringLiteral("Dock"));
    if (orientation == Qt::Horizontal) {
        setFixedHeight(thickness);
        // Even with no items the panel stays at least as long as it is thick.
        setMinimumWidth(thickness);
        row->setContentsMargins(6, 0, 6, 0);
    } else {
        setFixedWidth(thickness);
        setMinimumHeight(thickness);
        row->setContentsMargins(0, 6, 0, 6);
    }
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xe4, 0xe6, 0xea));
    setPalette(colours);
    row->setSpacing(6);
}

bool Panel::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // A cell's size hint changed, say when an item hides a part of it: the panel follows.
    if (event->type() == QEvent::LayoutRequest)
        adjustSize();
    return handled;
}

QSize Panel::addItem(const QString &key, QWidget *item, QWidget *tips, bool fixed, bool systemSized)
{
    if (!item)
        return QSize();
    // Drops the key's old entry and cell before the new Cell is built, so addCell() then finds
    // nothing to replace.
    removeItem(key);
    return addCell(key, item, new Cell(item, along, across, systemSized, this), tips, fixed);
}

QSize Panel::addCell(const QString &key, QWidget *item, QWidget *cell, QWidget *tips, bool fixed)
{
    if (!item || !cell) {
        // The cell is taken over even when the call is refused; an entry already under the key
        // stays untouched.
        delete cell;
        return QSize();
    }
    // The cell of an item shown before goes; the item, already in its new cell, stays there.
    const Item old = items.take(key);
    if (old.widget) {
        tipsPopup.unwatch(old.widget);
        applets.unwatch(old.widget);
        // A different widget must leave the old cell first, since deleting a QWidget deletes its
        // children.
        if (old.widget != item) {
            old.widget->hide();
            old.widget->setParent(this);
        }
    }
    delete old.cell;
    cell->setParent(this);
    // Counted after the old entry is taken out, so a replaced item doesn't count itself. With two
    // fixed items and three others, a new fixed one goes in at index 2, any other at 5.
    int fixedCount = 0;
    for (const Item &other : std::as_const(items))
        fixedCount += other.fixed ? 1 : 0;

    // The entry starts afresh, without an applet: setPopupApplet() has to be called again after an
    // item is replaced.
    Item &entry = items[key];
    entry.widget = item;
    entry.tips = tips;
    entry.fixed = fixed;
    entry.cell = cell;
    tipsPopup.watch(item);
    applets.watch(item);
    row->insertWidget(fixed ? fixedCount : row->count(), entry.cell, 0, Qt::AlignCenter);
    // A cell that takes its item in only as it shows shows it itself.
    if (cell->isAncestorOf(item))
        item->show();
    entry.cell->show();
    adjustSize();
    return entry.cell->size();
}

void Panel::removeItem(const QString &key)
{
    const Item entry = items.take(key);
    // Null for an unknown key, whose null cell is harmless to delete, and also when the widget was
    // destroyed elsewhere, which leaves just its cell to delete.
    if (!entry.widget) {
        delete entry.cell;
        return;
    }
    tipsPopup.unwatch(entry.widget);
    applets.unwatch(entry.widget);
    entry.widget->hide();
    entry.widget->setParent(this); // the cell goes, the item stays
    delete entry.cell;
    adjustSize();
}

void Panel::setPopupApplet(const QString &key, std::function<QWidget *()> appletOf)
{
    const auto entry = items.find(key);
    // An applet given before its item is added is dropped.
    if (entry != items.end())
        entry->applet = std::move(appletOf);
}

QStringList Panel::itemKeys() const
{
    QStringList keys;
    // Walks the layout because the map is sorted by key, not by place.
    for (int i = 0; i < row->count(); ++i) {
        for (auto entry = items.cbegin(); entry != items.cend(); ++entry) {
            if (entry->cell && entry->cell == row->itemAt(i)->widget())
                keys << entry.key();
        }
    }
    return keys;
}

void Panel::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextMenuRequested(event->globalPos());
}
