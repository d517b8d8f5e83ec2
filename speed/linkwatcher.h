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

    /// Subscribes to the notifications; stop() closes the sockets, so that nothing is queued
    /// for a watcher that is not listening.
    void start();
    void stop();
    /// Whether the notifications are subscribed to.
    bool isWatching() const { return links.fd >= 0; }

    /// The datagrams one wake-up of the event loop reads at most, so that a flood of
    /// notifications never holds the loop; the rest wake it again.
    static constexpr int datagramsPerWakeUp = 64;
    /// Reads and emits the notifications queued now, up to `limit` datagrams. Returns whether
    /// it read them all.
    bool receive(int limit = datagramsPerWakeUp);

    /// One notification of a datagram.
    struct Message
    {
        enum Kind { Link, Route } kind;
        int ifindex = 0; ///< links only
        QByteArray name; ///< links only, when the message names it
        bool removed = false; ///< RTM_DELLINK
        bool counted = false; ///< the message holds the link's byte counters (IFLA_STATS64)
        unsigned long long download = 0; ///< bytes received, where counted
        unsigned long long upload = 0; ///< bytes transmitted, where counted
    };
    /// The link and default-route notifications in a datagram of netlink messages; anything
    /// else, and whatever follows a message that does not fit, is passed over. A route
    /// message too short to say its destination counts as a default route's.
    static std::vector<Message> parse(const char *data, std::size_t size);

signals:
    /// The interface `ifindex` was added, changed, renamed or (`removed`) removed.
    void linkChanged(int ifindex, const QByteArray &name, bool removed);
    /// The counters of the interface `ifindex` at an RTM_NEWLINK, emitted before its
    /// linkChanged().
    void linkCounted(int ifindex, unsigned long long download, unsigned long long upload);
    /// Link notifications were lost (the socket's buffer overran): any name may have moved.
    /// Route notifications lost are routesChanged().
    void linksLost();
    /// A default route was added or removed.
    void routesChanged();

private:
    struct Socket
    {
        int fd = -1;
        QSocketNotifier *notifier = nullptr;
    };
    bool receive(const Socket &socket, int limit, bool &routesChanged);

    Socket links;
    Socket routes;
    bool warned = false;
    std::vector<char> buffer;
};
