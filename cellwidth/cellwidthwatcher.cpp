// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cellwidthwatcher.h"

#include "selvarlog.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

// Keeps `known` equal to the width of one chosen area and emits widthChanged only when that number
// changes. Areas are gathered by class name, from the application's windows at construction and
// from the item's ancestors when it gets a new parent. The event filter set on each of them leads
// a resize, show or hide to update(), which chooses the area anew.
CellWidthWatcher::CellWidthWatcher(QWidget *item, const QByteArray &areaClass, QObject *parent)
    : QObject(parent), item(item), areaClass(areaClass)
{
    if (item)
        item->installEventFilter(this);
    rescan();
}

void CellWidthWatcher::rescan()
{
    areas.removeAll(nullptr);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->inherits(areaClass.constData()))
            watch(window);
        for (QWidget *child : window->findChildren<QWidget *>()) {
            if (child->inherits(areaClass.constData()))
                watch(child);
        }
    }
    update();
}

void CellWidthWatcher::watch(QWidget *area)
{
    // An area can be met again later as the item's ancestor; it must not be listed twice.
    if (areas.contains(area))
        return;
    areas << area;
    area->installEventFilter(this);
}

QWidget *CellWidthWatcher::chosenArea() const
{
    // The nearest matching ancestor wins even while hidden; visibility counts only in the fallback
    // below.
    for (QWidget *w = item ? item->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (w->inherits(areaClass.constData()))
            return w;
    }
    for (const QPointer<QWidget> &area : areas) {
        if (area && area->isVisible())
            return area;
    }
    return nullptr;
}

void CellWidthWatcher::update()
{
    const QWidget *area = chosenArea();
    const int width = area ? area->width() : 0;
    // `known` starts at 0, so finding no area at construction emits nothing, and neither does a
    // move between two areas of equal width.
    if (width == known)
        return;
    known = width;
    if (!area)
        qCDebug(lcSelvar) << "no" << areaClass << "shown: the item's side cell's width is unknown";
    Q_EMIT widthChanged(width);
}

bool CellWidthWatcher::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        // Taken into a cell, the item may be in an area made after the last look.
        if (watched == item) {
            for (QWidget *w = item->parentWidget(); w; w = w->parentWidget()) {
                if (w->inherits(areaClass.constData()))
                    watch(w);
            }
            update();
        }
        break;
    case QEvent::Resize: // seen before the area lays its cells out at the new width
    case QEvent::Show:
    case QEvent::Hide:
        // The item's own size has no part in the choice of area.
        if (watched != item)
            update();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
