// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QObject>

#include <cstddef>
#include <vector>

class QSocketNotifier;

/// Listens to the kernel's link and route notifications (rtnetlink) in the dock's event loop,
/// so that an interface renamed, removed or made anew is noticed before the next tick, at no
/// cost while nothing changes.
class LinkWatcher : public QObject
{
    Q_OBJECT

public:
    explicit LinkWatcher(QObject *parent = nullptr);
    ~LinkWatcher() override;

    /// Whether the notifications could be subscribed to.
    bool isWatching() const { return fd >= 0; }

    /// One notification of a datagram.
    struct Message
    {
        enum Kind { Link, Route } kind;
        int ifindex = 0; ///< links only
        QByteArray name; ///< links only, when the message names it
    };
    /// The link and route notifications in a datagram of netlink messages; anything else,
    /// and whatever follows a message that does not fit, is passed over.
    static std::vector<Message> parse(const char *data, std::size_t size);

signals:
    /// The interface `ifindex` was added, changed, renamed or removed.
    void linkChanged(int ifindex, const QByteArray &name);
    /// Notifications were lost (the socket's buffer overran): anything may have changed.
    void linksLost();
    void routesChanged();

private:
    void receive();

    int fd = -1;
    QSocketNotifier *notifier = nullptr;
    std::vector<char> buffer;
};
