// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "docksizewatcher.h"

#include "selvarlog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace {

// Two routes bring the dock's size: one asynchronous Get sent at construction, and the change
// signal. Both end in setSize(), which drops sizes outside the limits and repeats, stores the rest
// and emits sizeChanged. The signal is connected before the Get is sent, so that a change between
// the two is not missed.
bool isDockSize(qint64 size)
{
    return size >= DockSizeWatcher::smallestSize && size <= DockSizeWatcher::largestSize;
}

} // namespace

DockSizeWatcher::DockSizeWatcher(const QDBusConnection &bus, QObject *parent) : QObject(parent)
{
    // connect() is not const, hence a copy; copies share the same underlying connection.
    QDBusConnection connection = bus;
    // From any sender: naming the service would make Qt look up its owner, and wait.
    connection.connect(QString(), QLatin1String(path), QLatin1String(interface),
                       QStringLiteral("WindowSizeEfficientChanged"), this,
                       SLOT(windowSizeChanged(uint)));
    QDBusMessage get = QDBusMessage::createMethodCall(
            QLatin1String(service), QLatin1String(path),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QLatin1String(interface) << QStringLiteral("WindowSizeEfficient");
    auto *answer = new QDBusPendingCallWatcher(connection.asyncCall(get), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        // The watcher is still emitting its signal here, so it is deleted later, from the event
        // loop.
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (const std::optional<int> told = sizeIn(reply)) {
            // A change announced meanwhile is newer than this answer.
            if (dockSize == 0)
                setSize(*told);
        } else {
            qCDebug(lcSelvar) << "the dock's size is not told:"
                              << (reply.type() == QDBusMessage::ErrorMessage
                                          ? reply.errorMessage()
                                          : QStringLiteral("no size in the answer"));
        }
    });
}

std::optional<int> DockSizeWatcher::sizeIn(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return std::nullopt;
    // Get wraps the value in a D-Bus variant. An argument of another type gives an invalid
    // QVariant, which the conversion below refuses.
    const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    bool ok = false;
    const qint64 size = value.toLongLong(&ok);
    // The type is checked as well because toLongLong() also converts strings and doubles: a text
    // "48" would otherwise pass as a size.
    if (!ok || (value.userType() != QMetaType::UInt && value.userType() != QMetaType::Int)
        || !isDockSize(size))
        return std::nullopt;
    return int(size);
}

void DockSizeWatcher::windowSizeChanged(uint size)
{
    setSize(size);
}

void DockSizeWatcher::setSize(qint64 size)
{
    // The 64-bit parameter holds any uint unchanged, so 4294967295 is refused and logged as that
    // number, not as -1.
    if (!isDockSize(size)) {
        qCWarning(lcSelvar) << "the dock told a size no dock has, ignored:" << size;
        return;
    }
    if (size == dockSize)
        return;
    dockSize = int(size);
    emit sizeChanged(dockSize);
}
