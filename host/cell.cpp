// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cell.h"

#include <QEvent>
#include <QHBoxLayout>

Cell::Cell(QWidget *item, Qt::Orientation orientation, int dockThickness, bool systemSized,
           QWidget *parent)
    : QWidget(parent),
      held(item),
      orientation(orientation),
      dockThickness(dockThickness),
      systemSized(systemSized)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    item->setParent(this);
    layout->addWidget(item);
    fit();
}

int Cell::systemThickness(int dockThickness)
{
    return qBound(20, dockThickness - 20, 40);
}

void Cell::fit()
{
    if (!held)
        return;
    // A widget of a fixed size without a layout has no hint of its own.
    const QSize hint = held->sizeHint().expandedTo(held->minimumSize());
    const int across = systemSized
            ? systemThickness(dockThickness)
            : qMin(orientation == Qt::Horizontal ? hint.height() : hint.width(), dockThickness);
    if (orientation == Qt::Horizontal)
        setFixedSize(hint.width(), across);
    else
        setFixedSize(across, hint.height());
}

bool Cell::event(QEvent *event)
{
    // The item's size hint changed: the dock lays its cell out again.
    if (event->type() == QEvent::LayoutRequest)
        fit();
    return QWidget::event(event);
}
