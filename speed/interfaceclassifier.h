// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>

#include <vector>

/// What sysfs says of one network interface: enough to tell whether the bytes it carries
/// cross the computer's edge there, or are already counted on another interface.
struct InterfaceFacts
{
    int ifindex = 0; ///< 0 when sysfs has no such interface
    int type = -1; ///< the link type (ARPHRD_*), -1 when unknown
    bool device = false; ///< a device of its own underneath: PCI, USB, SDIO, virtio, VMBus...
    bool aggregate = false; ///< a bridge or a bond, whose members carry its bytes
    bool bridge = false; ///< of the aggregates, a bridge
    bool bridgePort = false; ///< a member of a bridge
    bool tun = false; ///< a tun or tap device, whose bytes a program reads and writes
};

/// The rule that picks, among the interfaces of /proc/net/dev, those whose bytes cross the
/// computer's edge, so that each byte counts once. A forwarded frame passes a veth, a bridge
/// and a NIC; a VPN's bytes pass the tunnel and, encrypted, the NIC. Hence, in this order:
///
/// 1. every interface with a device of its own, but not a loopback (772) nor a Wi-Fi monitor
///    (801-803), which sees the frames of its card again, nor a bridge or bond itself; and the
///    PPP links (512: a serial or USB modem has no device underneath), unless a PPPoE session
///    runs over a counted interface, which carries their bytes already;
/// 2. where there is none (a container, a guest with a veth only), the interfaces that carry
///    a default route;
/// 3. where there is none either, every interface but lo.
///
/// Only sysfs and /proc decide, never a name: names are free to choose. Parsing is apart from
/// reading; each parser takes a file's text.
class InterfaceClassifier
{
public:
    /// What the rule makes of an interface on its own facts.
    enum class Kind {
        Edge, ///< a device of its own, counted
        Ppp, ///< a PPP link, counted unless it runs over a counted interface
        Inner, ///< virtual: its bytes pass another interface too
    };
    static Kind kind(const InterfaceFacts &facts);

    static constexpr int loopbackType = 772;
    static constexpr int pppType = 512;
    static constexpr int firstMonitorType = 801;
    static constexpr int lastMonitorType = 803;

    /// One interface of the list, with its facts.
    struct Listed
    {
        QByteArray name;
        InterfaceFacts facts;
    };

    /// Which of `listed` step 1 counts; `pppoeCarriers` are the interfaces PPPoE sessions run
    /// over, each with the interfaces beneath it (a VLAN's NIC).
    static std::vector<bool> edges(const std::vector<Listed> &listed,
                                   const QByteArrayList &pppoeCarriers);
    /// Whether `listed` holds a PPP link, for which the PPPoE sessions matter.
    static bool hasPpp(const std::vector<Listed> &listed);
    /// Which of `listed` carry one of the `routed` names' default routes (step 2).
    static std::vector<bool> routed(const std::vector<Listed> &listed,
                                    const QByteArrayList &routed);

    /// A sysfs attribute holding one decimal number, such as "1\n"; false for anything else.
    static bool parseNumber(const QByteArray &text, int &number);
    /// The interfaces the sessions of /proc/net/pppoe run over ("Id Address Device" lines).
    static QByteArrayList parsePppoe(const QByteArray &text);
    /// The interfaces of /proc/net/route's usable default routes: destination and mask 0,
    /// up, not a reject route.
    static QByteArrayList parseRoutes(const QByteArray &text);
    /// The same of /proc/net/ipv6_route: destination ::/0, up, not a reject route.
    static QByteArrayList parseIpv6Routes(const QByteArray &text);
};
