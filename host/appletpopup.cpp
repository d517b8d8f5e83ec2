// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "appletpopup.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Turns a left click on a watched item into a popup beside the dock. The event filter remembers
// the pressed item until a drag or a release; a release that completes a click hands it to show(),
// which fetches the applet, puts it into one reused window and moves that window to the point
// placed() computes. The window is only a temporary parent: an applet is detached before another
// replaces it or the window is deleted.
constexpr int gapToDock = 8;
constexpr int popupMargin = 10;

QPoint globalPoint(const QMouseEvent *mouse)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return mouse->globalPosition().toPoint();
#else
    return mouse->globalPos();
#endif
}

} // namespace

AppletPopup::AppletPopup(AppletOf appletOf, QObject *parent)
    : QObject(parent), appletOf(std::move(appletOf))
{ }

AppletPopup::~AppletPopup()
{
    // The applet is the plugin's: it leaves the window before the window goes.
    close();
    // Deleting a widget deletes its children, so an applet still inside would go too. `shown` is
    // null if the applet was destroyed earlier.
    if (shown)
        shown->setParent(nullptr);
    delete popup;
}

void AppletPopup::watch(QWidget *item)
{
    item->installEventFilter(this);
}

void AppletPopup::unwatch(QWidget *item)
{
    item->removeEventFilter(this);
    if (pressed == item)
        pressed = nullptr;
    close();
}

bool AppletPopup::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Pressing another button clears `pressed`, so it also cancels a left click in progress.
        pressed = mouse->button() == Qt::LeftButton ? qobject_cast<QWidget *>(watched) : nullptr;
        pressedAt = globalPoint(mouse);
        break;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The distance is the sum of both axes: with a drag distance of 10, 6 across and 4 down
        // make a drag. Moving back does not restore the click.
        if (pressed
            && (globalPoint(mouse) - pressedAt).manhattanLength()
                    >= QApplication::startDragDistance())
            pressed = nullptr; // a drag
        break;
    }
    case QEvent::MouseButtonRelease:
        if (pressed == watched && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            show(pressed);
        pressed = nullptr;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

QPoint AppletPopup::placed(const QRect &item, const QRect &dock, const QRect &screen, QSize size)
{
    const bool horizontal = dock.width() >= dock.height();
    QPoint at;
    if (horizontal) {
        // For a 1920x1080 screen, a dock 40 high at y 1040, an item 100 wide at x 1800 and a popup
        // of 300x200, this gives x 1849 - 150 = 1699 and y 1040 - 8 - 200 = 832. The bounds below
        // then pull x back to 1620.
        at.setX(item.center().x() - size.width() / 2);
        at.setY(dock.center().y() > screen.center().y() ? dock.top() - gapToDock - size.height()
                                                        : dock.bottom() + 1 + gapToDock);
    } else {
        at.setY(item.center().y() - size.height() / 2);
        at.setX(dock.center().x() > screen.center().x() ? dock.left() - gapToDock - size.width()
                                                        : dock.right() + 1 + gapToDock);
    }
    // QRect's right() and bottom() are the last pixels inside, hence the + 1.
    at.setX(qBound(screen.left(), at.x(), screen.right() + 1 - size.width()));
    at.setY(qBound(screen.top(), at.y(), screen.bottom() + 1 - size.height()));
    return at;
}

void AppletPopup::show(QWidget *item)
{
    QWidget *applet = appletOf(item);
    if (!applet)
        return;
    if (!popup) {
        popup = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
        popup->setWindowTitle(QStringLiteral("Applet"));
        auto *layout = new QVBoxLayout(popup);
        layout->setContentsMargins(popupMargin, popupMargin, popupMargin, popupMargin);
        // Ties the window to the layout's size hint, so it follows an applet that changes size.
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }
    if (shown != applet) {
        if (shown) {
            popup->layout()->removeWidget(shown);
            shown->hide();
            shown->setParent(nullptr);
        }
        shown = applet;
        popup->layout()->addWidget(applet);
        // Needed because a widget hidden explicitly, as a replaced applet is, does not reappear
        // with its parent.
        applet->show();
    }
    // Must come before placed(), which reads the popup's size.
    popup->adjustSize();
    const QWidget *dock = item->window();
    const QRect dockRect(dock->mapToGlobal(QPoint(0, 0)), dock->size());
    const QRect itemRect(item->mapToGlobal(QPoint(0, 0)), item->size());
    popup->move(placed(itemRect, dockRect, item->screen()->geometry(), popup->size()));
    popup->show();
}

void AppletPopup::close()
{
    if (popup)
        popup->hide();
}
