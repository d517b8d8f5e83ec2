// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "visibilitywatcher.h"

#include "dockitementry.h"
#include "selvarlog.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

// Keeps one flag, whether the dock shows the item, from two sources: pluginVisibleChanged carries
// the state itself, while pluginsChanged only prompts a new request for the whole list. Both meet
// in setVisible(), which emits only on a real change. An error, an answer of another shape or a
// list without the item leaves the flag as it was.
VisibilityWatcher::VisibilityWatcher(const QString &itemKey, const QDBusConnection &bus,
                                     QObject *parent)
    : QObject(parent), itemKey(itemKey), bus(bus)
{
    DockItemEntry::registerType();
    // From any sender: naming the dock's service would make Qt look up its owner, a call
    // that waits for the bus.
    const QString path = QLatin1String(VisibilityWatcher::path);
    const QString interface = QLatin1String(VisibilityWatcher::interface);
    // The parameter `bus` hides the member and is const, so the member is named through `this`.
    this->bus.connect(QString(), path, interface, QStringLiteral("pluginVisibleChanged"), this,
                      SLOT(itemVisibilityChanged(QString, bool)));
    this->bus.connect(QString(), path, interface, QStringLiteral("pluginsChanged"), this,
                      SLOT(askList()));
    // Asked only after both signals are connected, so that a change made while the answer is under
    // way is still heard.
    askList();
}

std::optional<bool> VisibilityWatcher::visibleIn(const QDBusMessage &reply, const QString &itemKey)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return std::nullopt;
    // Qt hands over an array of structures undecoded, as a QDBusArgument, whose signature can be
    // read before anything is extracted.
    const QVariant list = reply.arguments().constFirst();
    // Read only what has the dock's shape: anything else would be read as empty strings.
    if (list.userType() != qMetaTypeId<QDBusArgument>()
        || list.value<QDBusArgument>().currentSignature()
                != QLatin1String(DockItemEntry::listSignature))
        return std::nullopt;
    std::optional<bool> visible;
    // The loop runs to the end, so the last entry wins if a key is listed twice. With no entry the
    // result stays empty, which is not the same as false.
    for (const DockItemEntry &entry : qdbus_cast<DockItemEntries>(list)) {
        if (entry.itemKey == itemKey)
            visible = entry.visible;
    }
    return visible;
}

void VisibilityWatcher::itemVisibilityChanged(const QString &key, bool shown)
{
    // The connection filters by path and interface only, so the key has to be compared here.
    if (key == itemKey)
        setVisible(shown);
}

void VisibilityWatcher::askList()
{
    const QDBusMessage call
            = QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path),
                                             QLatin1String(interface), QStringLiteral("plugins"));
    auto *answer = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            qCDebug(lcSelvar) << "the dock's list of items is not there:" << reply.errorMessage();
            return;
        }
        if (const std::optional<bool> shown = visibleIn(reply, itemKey))
            setVisible(*shown);
    });
}

void VisibilityWatcher::setVisible(bool shown)
{
    // The flag starts as true: a first answer of "shown" neither logs nor emits, a first "hidden"
    // does both.
    if (shown == visible)
        return;
    visible = shown;
    qCInfo(lcSelvar) << (shown ? "the dock shows the item again: reading from a fresh start"
                               : "the dock no longer shows the item: nothing is read");
    emit visibleChanged(shown);
}
