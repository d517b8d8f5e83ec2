// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tipspopup.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

// Turns pointer events of watched widgets into delayed tips: Enter records the item and restarts
// the single-shot timer, whose timeout calls show(), while Leave or a press calls hide(), which
// stops the timer and forgets the item.
TipsPopup::TipsPopup(int delayMs, TipsOf tipsOf, QObject *parent)
    : QObject(parent), tipsOf(std::move(tipsOf))
{
    delay.setSingleShot(true);
    delay.setInterval(delayMs);
    connect(&delay, &QTimer::timeout, this, &TipsPopup::show);
}

void TipsPopup::watch(QWidget *item)
{
    item->installEventFilter(this);
}

void TipsPopup::unwatch(QWidget *item)
{
    // Pending or visible tips belong to the hovered item, so unwatching another leaves them alone.
    if (item == hovered)
        hide();
    item->removeEventFilter(this);
}

bool TipsPopup::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
        hovered = qobject_cast<QWidget *>(watched);
        delay.start();
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
        hide();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TipsPopup::show()
{
    if (!hovered)
        return;
    shown = tipsOf(hovered);
    if (!shown)
        return;
    shown->setWindowFlags(Qt::ToolTip);
    shown->adjustSize();
    const QRect item(hovered->mapToGlobal(QPoint(0, 0)), hovered->size());
    QPoint at(item.center().x() - shown->width() / 2, item.top() - shown->height() - 4);
    // On a screen starting at 0, an item at its top with tips 30 high gives y = -34, so they go
    // below.
    if (at.y() < hovered->screen()->geometry().top())
        at.setY(item.bottom() + 4);
    shown->move(at);
    shown->show();
}

void TipsPopup::hide()
{
    delay.stop();
    hovered = nullptr;
    if (shown)
        shown->hide();
}
