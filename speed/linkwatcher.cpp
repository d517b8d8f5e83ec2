// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "linkwatcher.h"

#include "selvarlog.h"

#include <QSocketNotifier>

#include <arpa/inet.h>
#include <linux/filter.h>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Classic BPF over a notification as it comes (the nlmsghdr first); loads of halves and words
// are in network order. The kernel drops what a filter refuses before it takes room in the
// socket's buffer, so a flood of what is of no use here cannot overrun it.
constexpr std::uint32_t keep = 0xffffffff;
constexpr std::uint32_t typeAt = offsetof(nlmsghdr, nlmsg_type);
constexpr std::uint32_t changeAt = NLMSG_HDRLEN + offsetof(ifinfomsg, ifi_change);
constexpr std::uint32_t lengthAt = NLMSG_HDRLEN + offsetof(rtmsg, rtm_dst_len);

// Links: a change of flags only (up, down, promiscuous) moves no name and is passed over;
// what made it (ifi_change ~0), a rename or any other change (0) and a removal come.
const sock_filter linkProgram[] = {
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, typeAt),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, htons(RTM_NEWLINK), 1, 0),
        BPF_STMT(BPF_RET | BPF_K, keep),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, changeAt),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0xffffffff, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, keep),
        BPF_STMT(BPF_RET | BPF_K, 0),
};

// Routes: default routes only (a destination of length 0), as parse() keeps them.
const sock_filter routeProgram[] = {
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, typeAt),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, htons(RTM_NEWROUTE), 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, htons(RTM_DELROUTE), 1, 0),
        BPF_STMT(BPF_RET | BPF_K, keep),
        BPF_STMT(BPF_LD | BPF_B | BPF_ABS, lengthAt),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, keep),
        BPF_STMT(BPF_RET | BPF_K, 0),
};

// A netlink socket of these groups; -1 on failure, with errno. Without the filter it still
// works, only at the cost of reading what it would drop.
template<std::size_t N> int subscribe(unsigned groups, const sock_filter (&program)[N])
{
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return -1;
    const sock_fprog filter {static_cast<unsigned short>(N), const_cast<sock_filter *>(program)};
    ::setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof filter);
    sockaddr_nl address {};
    address.nl_family = AF_NETLINK;
    address.nl_groups = groups;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

LinkWatcher::LinkWatcher(QObject *parent) : QObject(parent) { }

LinkWatcher::~LinkWatcher()
{
    stop();
}

void LinkWatcher::start()
{
    if (isWatching())
        return;
    // Two sockets, so that links lost in an overrun do not make the routes be read again,
    // nor the other way round.
    links.fd = subscribe(RTMGRP_LINK, linkProgram);
    routes.fd = links.fd < 0 ? -1 : subscribe(RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE, routeProgram);
    if (routes.fd < 0) {
        if (!warned) {
            qCWarning(lcSelvar,
                      "no link notifications (%s): an interface that another device "
                      "takes the name of is noticed when the list changes",
                      std::strerror(errno));
        }
        warned = true;
        stop();
        return;
    }
    buffer.resize(32 * 1024);
    for (Socket *socket : {&links, &routes}) {
        socket->notifier = new QSocketNotifier(socket->fd, QSocketNotifier::Read, this);
        connect(socket->notifier, &QSocketNotifier::activated, this, [this] { receive(); });
    }
}

void LinkWatcher::stop()
{
    for (Socket *socket : {&links, &routes}) {
        delete socket->notifier;
        socket->notifier = nullptr;
        if (socket->fd >= 0)
            ::close(socket->fd);
        socket->fd = -1;
    }
    std::vector<char>().swap(buffer);
}

bool LinkWatcher::receive(int limit)
{
    bool routesChanged = false;
    const bool allLinks = receive(links, limit, routesChanged);
    const bool all = receive(routes, limit, routesChanged) && allLinks;
    // However many came, one signal: the routes are read again once.
    if (routesChanged)
        emit this->routesChanged();
    return all;
}

bool LinkWatcher::receive(const Socket &socket, int limit, bool &routesChanged)
{
    for (int datagrams = 0; socket.fd >= 0 && datagrams < limit; ++datagrams) {
        // MSG_TRUNC: the datagram's whole size, even when the buffer holds less of it.
        const ssize_t size
                = ::recv(socket.fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
        if (size == 0 || (size < 0 && errno != ENOBUFS))
            return true; // EAGAIN: all read
        // An overrun, or a message cut short: what is lost is not known.
        if (size < 0 || static_cast<std::size_t>(size) > buffer.size()) {
            if (&socket == &routes) {
                routesChanged = true;
            } else {
                qCDebug(lcSelvar, "link notifications lost: every interface is checked again");
                emit linksLost();
            }
            continue;
        }
        for (const Message &message : parse(buffer.data(), static_cast<std::size_t>(size))) {
            if (message.kind == Message::Route) {
                routesChanged = true;
                continue;
            }
            if (message.counted)
                emit linkCounted(message.ifindex, message.download, message.upload);
            emit linkChanged(message.ifindex, message.name, message.removed);
        }
    }
    return socket.fd < 0;
}

std::vector<LinkWatcher::Message> LinkWatcher::parse(const char *data, std::size_t size)
{
    std::vector<Message> messages;
    std::size_t offset = 0;
    while (size - offset >= sizeof(nlmsghdr)) {
        nlmsghdr header;
        std::memcpy(&header, data + offset, sizeof header);
        if (header.nlmsg_len < sizeof header || header.nlmsg_len > size - offset)
            break;
        const char *payload = data + offset + NLMSG_HDRLEN;
        const std::size_t payloadSize = header.nlmsg_len - NLMSG_HDRLEN;
        switch (header.nlmsg_type) {
        case RTM_NEWLINK:
        case RTM_DELLINK: {
            if (payloadSize < sizeof(ifinfomsg))
                break;
            ifinfomsg info;
            std::memcpy(&info, payload, sizeof info);
            Message message {Message::Link, info.ifi_index, {}};
            message.removed = header.nlmsg_type == RTM_DELLINK;
            // The attributes follow; the name is IFLA_IFNAME, a NUL-ended string, and the
            // counters IFLA_STATS64, whose third and fourth fields are the bytes.
            std::size_t at = NLMSG_ALIGN(sizeof info);
            while (payloadSize >= at + sizeof(rtattr)) {
                rtattr attribute;
                std::memcpy(&attribute, payload + at, sizeof attribute);
                if (attribute.rta_len < sizeof attribute || attribute.rta_len > payloadSize - at)
                    break;
                if (attribute.rta_type == IFLA_IFNAME) {
                    const char *text = payload + at + RTA_LENGTH(0);
                    const std::size_t length = attribute.rta_len - RTA_LENGTH(0);
                    message.name = QByteArray(text, static_cast<int>(strnlen(text, length)));
                } else if (attribute.rta_type == IFLA_STATS64 && !message.removed
                           && attribute.rta_len >= RTA_LENGTH(4 * sizeof(__u64))) {
                    __u64 counters[4];
                    std::memcpy(counters, payload + at + RTA_LENGTH(0), sizeof counters);
                    message.counted = true;
                    message.download = counters[2];
                    message.upload = counters[3];
                }
                at += RTA_ALIGN(attribute.rta_len);
            }
            messages.push_back(message);
            break;
        }
        case RTM_NEWROUTE:
        case RTM_DELROUTE: {
            // Only a default route (a destination of length 0) can change what the fallback
            // step chooses; an interface's own prefixes and addresses come and go with it.
            rtmsg route {};
            if (payloadSize >= sizeof route)
                std::memcpy(&route, payload, sizeof route);
            if (route.rtm_dst_len == 0)
                messages.push_back({Message::Route, 0, {}});
            break;
        }
        default:
            break;
        }
        const std::size_t step = NLMSG_ALIGN(header.nlmsg_len);
        if (step > size - offset)
            break;
        offset += step;
    }
    return messages;
}
