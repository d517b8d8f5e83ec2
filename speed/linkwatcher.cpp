// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "linkwatcher.h"

#include "selvarlog.h"

#include <QSocketNotifier>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

LinkWatcher::LinkWatcher(QObject *parent) : QObject(parent) { }

LinkWatcher::~LinkWatcher()
{
    stop();
}

void LinkWatcher::start()
{
    if (fd >= 0)
        return;
    fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    sockaddr_nl address {};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        if (!warned) {
            qCWarning(lcSelvar,
                      "no link notifications (%s): an interface that another device "
                      "takes the name of is noticed when the list changes",
                      std::strerror(errno));
        }
        warned = true;
        return;
    }
    buffer.resize(32 * 1024);
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { receive(); });
}

void LinkWatcher::stop()
{
    if (fd < 0)
        return;
    delete notifier;
    notifier = nullptr;
    ::close(fd);
    fd = -1;
    std::vector<char>().swap(buffer);
}

bool LinkWatcher::receive(int limit)
{
    bool routes = false;
    bool all = false;
    for (int datagrams = 0; fd >= 0 && datagrams < limit; ++datagrams) {
        // MSG_TRUNC: the datagram's whole size, even when the buffer holds less of it.
        const ssize_t size = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
        if (size < 0) {
            if (errno == ENOBUFS) {
                qCDebug(lcSelvar, "link notifications lost: every interface is checked again");
                emit linksLost();
                continue;
            }
            all = true; // EAGAIN: all read
            break;
        }
        if (size == 0) {
            all = true;
            break;
        }
        if (static_cast<std::size_t>(size) > buffer.size()) {
            emit linksLost(); // a message cut short: its interface is not known
            continue;
        }
        for (const Message &message : parse(buffer.data(), static_cast<std::size_t>(size))) {
            if (message.kind == Message::Route) {
                routes = true;
                continue;
            }
            if (message.counted)
                emit linkCounted(message.ifindex, message.download, message.upload);
            emit linkChanged(message.ifindex, message.name, message.removed);
        }
    }
    // However many came, one signal: the routes are read again once.
    if (routes)
        emit routesChanged();
    return all || fd < 0;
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
        case RTM_DELROUTE:
            messages.push_back({Message::Route, 0, {}});
            break;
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
