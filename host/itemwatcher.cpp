// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "itemwatcher.h"

#include <QAccessible>
#include <QEvent>
#include <QWidget>

namespace {

// The object of the accessible named `name` under `parent`, searched depth first.
QObject *findNamed(QAccessibleInterface *parent, const QString &name)
{
    if (!parent)
        return nullptr;
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface *child = parent->child(i);
        if (!child)
            continue;
        if (child->text(QAccessible::Name) == name)
            return child->object();
        if (QObject *found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

QAccessibleInterface *accessible(QObject *object)
{
    return object ? QAccessible::queryAccessibleInterface(object) : nullptr;
}

// A part's reading, as a screen reader would say it.
QString reading(QObject *part)
{
    QAccessibleInterface *iface = accessible(part);
    return iface ? iface->text(QAccessible::Description) : QString();
}

} // namespace

ItemWatcher::ItemWatcher(QWidget *item, QObject *parent) : QObject(parent), item(item)
{
    QAccessibleInterface *root = accessible(item);
    upload = findNamed(root, QStringLiteral("upload rate"));
    download = findNamed(root, QStringLiteral("download rate"));
    temperature = findNamed(root, QStringLiteral("temperature"));
    firstUpload = reading(upload);
    // A part repaints after each change of its reading; the gauge shows and hides as a
    // whole, and its circle repaints when the reading changes.
    for (QObject *part : {upload.data(), download.data(), temperature.data()}) {
        if (part)
            part->installEventFilter(this);
    }
    if (temperature) {
        for (QWidget *child : temperature->findChildren<QWidget *>())
            child->installEventFilter(this);
    }
}

QString ItemWatcher::line() const
{
    QString text = QStringLiteral("up %1  down %2").arg(reading(upload), reading(download));
    QAccessibleInterface *gauge = accessible(temperature);
    if (gauge && !gauge->state().invisible) {
        // "46 °C" as the gauge says it, or "no reading"; the line shows it as the circle does.
        const QString degrees = reading(temperature).section(QLatin1Char(' '), 0, 0);
        bool number = false;
        degrees.toUInt(&number);
        text += number ? QStringLiteral("  ") + degrees + QStringLiteral("℃")
                       : QStringLiteral("  --");
    }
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
    emit changed(current, reading(upload) != firstUpload);
}
