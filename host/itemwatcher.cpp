// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "itemwatcher.h"

#include <QEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QWidget>

namespace {

QString plainText(const QLabel *label)
{
    return label ? label->text().remove(QRegularExpression(QStringLiteral("<[^>]*>"))).trimmed()
                 : QString();
}

} // namespace

ItemWatcher::ItemWatcher(QWidget *item, QObject *parent) : QObject(parent), item(item)
{
    if (item) {
        upload = item->findChild<QLabel *>(QStringLiteral("label_up"));
        download = item->findChild<QLabel *>(QStringLiteral("label_down"));
        // The circle shows its rich text in a label of its own, set before it is handed out.
        for (QWidget *child : item->findChildren<QWidget *>()) {
            if (!child->inherits("Dtk::Widget::DCircleProgress"))
                continue;
            circle = child;
            for (QLabel *label : child->findChildren<QLabel *>()) {
                if (!label->text().isEmpty())
                    circleLabel = label;
            }
        }
    }
    firstUpload = plainText(upload);
    // A label repaints after each change of its text; the circle shows and hides as a whole.
    for (QWidget *watched : {static_cast<QWidget *>(upload), static_cast<QWidget *>(download),
                             circle.data(), static_cast<QWidget *>(circleLabel)}) {
        if (watched)
            watched->installEventFilter(this);
    }
}

QString ItemWatcher::line() const
{
    QString text = QStringLiteral("up %1  down %2").arg(plainText(upload), plainText(download));
    if (circle && circle->isVisibleTo(item) && circleLabel)
        text += QStringLiteral("  ") + plainText(circleLabel);
    return text;
}

bool ItemWatcher::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Paint:
    case QEvent::Show:
    case QEvent::Hide:
        // Looked at once the event loop is back, not in the middle of painting: a listener
        // may grab the panel.
        if (!checkPending) {
            checkPending = true;
            QMetaObject::invokeMethod(this, &ItemWatcher::check, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return false;
}

void ItemWatcher::check()
{
    checkPending = false;
    const QString current = line();
    if (current == lastLine)
        return;
    lastLine = current;
    emit changed(current, plainText(upload) != firstUpload);
}
