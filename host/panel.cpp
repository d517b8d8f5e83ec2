// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "panel.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QScreen>

Panel::Panel(int height, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      row(new QHBoxLayout(this))
{
    setWindowTitle(QStringLiteral("Dock"));
    setFixedHeight(height);
    setMinimumWidth(height);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xe4, 0xe6, 0xea));
    setPalette(colours);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(6);

    tipsTimer.setSingleShot(true);
    tipsTimer.setInterval(tipsDelayMs);
    connect(&tipsTimer, &QTimer::timeout, this, &Panel::showTips);
}

void Panel::addItem(const QString &key, QWidget *item, QWidget *tips)
{
    if (!item)
        return;
    Item &entry = items[key];
    entry.widget = item;
    entry.tips = tips;
    item->setParent(this);
    item->installEventFilter(this);
    row->addWidget(item);
    item->show();
    adjustSize();
}

void Panel::removeItem(const QString &key)
{
    const Item entry = items.take(key);
    if (!entry.widget)
        return;
    if (entry.widget == hovered)
        hideTips();
    entry.widget->removeEventFilter(this);
    row->removeWidget(entry.widget);
    entry.widget->hide();
    adjustSize();
}

QStringList Panel::itemKeys() const
{
    return items.keys();
}

bool Panel::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::Enter:
        hovered = widget;
        tipsTimer.start();
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
        hideTips();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void Panel::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextMenuRequested(event->globalPos());
}

void Panel::showTips()
{
    for (const Item &entry : qAsConst(items)) {
        if (entry.widget != hovered || !entry.tips)
            continue;
        shownTips = entry.tips;
        shownTips->setWindowFlags(Qt::ToolTip);
        shownTips->adjustSize();
        // Above the item, or below it where the screen ends.
        const QRect item(entry.widget->mapToGlobal(QPoint(0, 0)), entry.widget->size());
        QPoint at(item.center().x() - shownTips->width() / 2, item.top() - shownTips->height() - 4);
        if (at.y() < screen()->geometry().top())
            at.setY(item.bottom() + 4);
        shownTips->move(at);
        shownTips->show();
    }
}

void Panel::hideTips()
{
    tipsTimer.stop();
    hovered = nullptr;
    if (shownTips)
        shownTips->hide();
}
