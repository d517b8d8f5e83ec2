// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// libFuzzer target: LinkWatcher::parse against a reference parser built on the kernel's own
// walking macros (NLMSG_OK, NLMSG_NEXT, RTA_OK, RTA_NEXT) over an aligned copy of the
// datagram. Both must find the same link and route notifications, in the same order, with
// the same index, name, removal and counters; route notifications of default routes only.

#include "linkwatcher.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<LinkWatcher::Message> referenceParse(const char *data, std::size_t size)
{
    // nlmsghdr's alignment, which the kernel's buffers have.
    std::vector<nlmsghdr> copy(size / sizeof(nlmsghdr) + 1);
    std::memcpy(copy.data(), data, size);
    std::vector<LinkWatcher::Message> messages;
    int left = static_cast<int>(size);
    for (const nlmsghdr *header = copy.data(); NLMSG_OK(header, left);
         header = NLMSG_NEXT(header, left)) {
        if (header->nlmsg_type == RTM_NEWROUTE || header->nlmsg_type == RTM_DELROUTE) {
            // Default routes only; one too short to say counts as one.
            const auto *route = static_cast<const rtmsg *>(NLMSG_DATA(header));
            if (header->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg)) || route->rtm_dst_len == 0)
                messages.push_back({LinkWatcher::Message::Route, 0, {}});
            continue;
        }
        if (header->nlmsg_type != RTM_NEWLINK && header->nlmsg_type != RTM_DELLINK)
            continue;
        if (header->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg)))
            continue;
        const auto *info = static_cast<const ifinfomsg *>(NLMSG_DATA(header));
        LinkWatcher::Message message {LinkWatcher::Message::Link, info->ifi_index, {}};
        message.removed = header->nlmsg_type == RTM_DELLINK;
        int attributesLeft = static_cast<int>(IFLA_PAYLOAD(header));
        for (const rtattr *attribute = IFLA_RTA(info); RTA_OK(attribute, attributesLeft);
             attribute = RTA_NEXT(attribute, attributesLeft)) {
            const auto *payload = static_cast<const char *>(RTA_DATA(attribute));
            const std::size_t length = RTA_PAYLOAD(attribute);
            if (attribute->rta_type == IFLA_IFNAME) {
                message.name = QByteArray(payload, static_cast<int>(strnlen(payload, length)));
            } else if (attribute->rta_type == IFLA_STATS64 && !message.removed
                       && length >= 4 * sizeof(__u64)) {
                __u64 counters[4];
                std::memcpy(counters, payload, sizeof counters);
                message.counted = true;
                message.download = counters[2];
                message.upload = counters[3];
            }
        }
        messages.push_back(message);
    }
    return messages;
}

std::string text(const LinkWatcher::Message &m)
{
    if (m.kind == LinkWatcher::Message::Route)
        return "route";
    char line[128];
    std::snprintf(line, sizeof line, "link %d%s%s %llu %llu name:", m.ifindex,
                  m.removed ? " removed" : "", m.counted ? " counted" : "", m.download, m.upload);
    return line + std::string(m.name.constData(), m.name.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    const std::vector<LinkWatcher::Message> expected = referenceParse(bytes, size);
    const std::vector<LinkWatcher::Message> actual = LinkWatcher::parse(bytes, size);
    bool same = expected.size() == actual.size();
    for (std::size_t i = 0; same && i < expected.size(); ++i)
        same = text(expected[i]) == text(actual[i]);
    if (!same) {
        std::fprintf(stderr, "mismatch\nreference:\n");
        for (const LinkWatcher::Message &m : expected)
            std::fprintf(stderr, "  %s\n", text(m).c_str());
        std::fprintf(stderr, "parser:\n");
        for (const LinkWatcher::Message &m : actual)
            std::fprintf(stderr, "  %s\n", text(m).c_str());
        std::abort();
    }
    return 0;
}
