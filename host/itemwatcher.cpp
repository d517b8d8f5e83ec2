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

// A rate's reading is "12 K/s on wlp2s0, enp3s0": the rate, then the interfaces counted.
const QString countedOn = QStringLiteral(" on ");

QString rate(QObject *part)
{
    return reading(part).section(countedOn, 0, 0);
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
    QString text = QStringLiteral("up %1  down %2").arg(rate(upload), rate(download));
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

QString ItemWatcher::counted() const
{
    return reading(download).section(countedOn, 1);
}

QString ItemWatcher::rule()
{
    return QStringLiteral(
            "the interfaces with a device of their own (Ethernet, Wi-Fi, tethering, modems) and "
            "PPP links not over one of them count, each byte once; bridges, bonds, veths, taps, "
            "tunnels and Wi-Fi monitors do not, as their bytes cross one of those too; without "
            "such an interface, those with a default route count, and without one, every "
            "interface but lo");
}

bool ItemWatcher::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTipChange: // the interfaces counted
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
    const QString interfaces = counted();
    if (interfaces != lastCounted && !interfaces.isEmpty())
        emit countingChanged(QStringLiteral("counting ") + interfaces + QStringLiteral(": ")
                             + rule());
    lastCounted = interfaces;
    const QString current = line();
    if (current == lastLine)
        return;
    lastLine = current;
    emit changed(current, reading(upload) != firstUpload);
}
