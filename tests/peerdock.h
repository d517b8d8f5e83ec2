// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServer>
#include <QDBusVirtualObject>
#include <QList>
#include <QTest>

#include <functional>

// The newest dock's side of the bus without a bus daemon: a peer connection whose far end
// answers each call as `answer` says (an error where it says nothing) and counts the calls,
// and sends the dock's signals.
class PeerDock : public QDBusVirtualObject
{
public:
    // The path the dock's objects live under, and the call answered.
    explicit PeerDock(const QString &path) : path(path)
    {
        QObject::connect(&server, &QDBusServer::newConnection, &server,
                         [this](const QDBusConnection &connection) {
                             dockSide = std::make_unique<QDBusConnection>(connection);
                             dockSide->registerVirtualObject(this->path, this);
                         });
        pluginSide = std::make_unique<QDBusConnection>(
                QDBusConnection::connectToPeer(server.address(), QStringLiteral("plugin")));
    }
    ~PeerDock() override
    {
        if (dockSide)
            dockSide->unregisterObject(path);
        QDBusConnection::disconnectFromPeer(QStringLiteral("plugin"));
    }

    // Both ends connected, or a reason why not.
    bool connected() const
    {
        return pluginSide->isConnected() && QTest::qWaitFor([this] { return bool(dockSide); });
    }
    QDBusConnection plugin() const { return *pluginSide; }

    // Sends the dock's signal `name` on `interface` with `arguments`.
    void send(const QString &interface, const QString &name, const QList<QVariant> &arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
        signal.setArguments(arguments);
        dockSide->send(signal);
    }

    std::function<QDBusMessage(const QDBusMessage &call)> answer;
    QList<QDBusMessage> calls;

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        calls << message;
        QDBusMessage reply = answer ? answer(message) : QDBusMessage();
        if (reply.type() == QDBusMessage::InvalidMessage)
            reply = message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("none"));
        connection.send(reply);
        return true;
    }

private:
    QString path;
    QDBusServer server;
    std::unique_ptr<QDBusConnection> pluginSide;
    std::unique_ptr<QDBusConnection> dockSide;
};
