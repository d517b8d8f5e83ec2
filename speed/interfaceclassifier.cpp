// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "interfaceclassifier.h"

#include <QList>

namespace {

// Decides which network interfaces count towards the traffic rates, working on facts and text
// handed in, with no file access of its own. The parsers turn the kernel's PPPoE and route tables
// into lists of interface names without repeats, through the shared field splitter below. Those
// lists feed edges() and routed(), whose answers run parallel to the interfaces passed in: entry i
// is for interface i. Both edges() and hasPpp() rest on kind(), so they agree on what a PPP link
// is.
constexpr unsigned routeUp = 0x1; // RTF_UP
constexpr unsigned routeReject = 0x200; // RTF_REJECT: unreachable, prohibit, blackhole

// The blank-separated fields of each line of `text` after `skipLines` headings.
QList<QByteArrayList> fieldsOf(const QByteArray &text, int skipLines)
{
    QList<QByteArrayList> lines;
    const QByteArrayList all = text.split('\n');
    // A blank line still counts as one of the skipped headings, and text with no more lines than
    // that gives an empty list.
    for (int i = skipLines; i < all.size(); ++i) {
        QByteArrayList fields;
        for (const QByteArray &field : all[i].simplified().split(' ')) {
            if (!field.isEmpty())
                fields.append(field);
        }
        if (!fields.isEmpty())
            lines.append(fields);
    }
    return lines;
}

bool isHex(const QByteArray &field, unsigned &value)
{
    bool ok = false;
    value = field.toUInt(&ok, 16);
    return ok;
}

bool isZeroHex(const QByteArray &field)
{
    unsigned value = 0;
    // Only the digit 0 may occur, at any length, so the 32 digits of an IPv6 address pass while
    // "0x0" does not.
    return !field.isEmpty() && field.count('0') == field.size() && isHex(field, value);
}

bool usable(const QByteArray &flags)
{
    unsigned value = 0;
    return isHex(flags, value) && (value & routeUp) && !(value & routeReject);
}

bool isName(const QByteArray &name)
{
    return !name.isEmpty() && name.size() <= 15 && name != "lo";
}

} // namespace

InterfaceClassifier::Kind InterfaceClassifier::kind(const InterfaceFacts &facts)
{
    // Tested before the device, because a PPP link without one would otherwise come out as inner.
    if (facts.type == pppType)
        return Kind::Ppp;
    if (!facts.device || facts.aggregate || facts.type == loopbackType
        || (facts.type >= firstMonitorType && facts.type <= lastMonitorType))
        return Kind::Inner;
    return Kind::Edge;
}

bool InterfaceClassifier::hasPpp(const std::vector<Listed> &listed)
{
    for (const Listed &interface : listed) {
        if (kind(interface.facts) == Kind::Ppp)
            return true;
    }
    return false;
}

std::vector<bool> InterfaceClassifier::edges(const std::vector<Listed> &listed,
                                             const QByteArrayList &pppoeCarriers)
{
    std::vector<bool> counted(listed.size(), false);
    // Must be settled before any PPP link is judged, since a link may be listed ahead of its
    // carrier: with ppp0, eth0 and the carrier eth0, the first loop counts eth0 and sets this, and
    // the second then leaves ppp0 out.
    bool pppoeOverEdge = false;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        counted[i] = kind(listed[i].facts) == Kind::Edge;
        if (counted[i] && pppoeCarriers.contains(listed[i].name))
            pppoeOverEdge = true;
    }
    // /proc/net/pppoe names the Ethernet a session runs over, not its PPP link: while one runs
    // over a counted interface, the PPP links' bytes are counted there.
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (kind(listed[i].facts) == Kind::Ppp)
            counted[i] = !pppoeOverEdge;
    }
    return counted;
}

std::vector<bool> InterfaceClassifier::routed(const std::vector<Listed> &listed,
                                              const QByteArrayList &routed)
{
    std::vector<bool> counted(listed.size(), false);
    for (std::size_t i = 0; i < listed.size(); ++i)
        counted[i] = routed.contains(listed[i].name);
    return counted;
}

bool InterfaceClassifier::parseNumber(const QByteArray &text, int &number)
{
    bool ok = false;
    const QByteArray trimmed = text.trimmed();
    const int value = trimmed.toInt(&ok, 10);
    // toInt() accepts a leading plus, so it is refused here; a minus passes. On failure `number`
    // keeps its old value.
    if (!ok || trimmed.isEmpty() || trimmed.startsWith('+'))
        return false;
    number = value;
    return true;
}

QByteArrayList InterfaceClassifier::parsePppoe(const QByteArray &text)
{
    // "Id       Address              Device", then "%08X %pM %8s" per session.
    QByteArrayList carriers;
    for (const QByteArrayList &fields : fieldsOf(text, 1)) {
        if (fields.size() == 3 && isName(fields[2]) && !carriers.contains(fields[2]))
            carriers.append(fields[2]);
    }
    return carriers;
}

QByteArrayList InterfaceClassifier::parseRoutes(const QByteArray &text)
{
    // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
    QByteArrayList names;
    for (const QByteArrayList &fields : fieldsOf(text, 1)) {
        if (fields.size() >= 8 && isName(fields[0]) && isZeroHex(fields[1]) && isZeroHex(fields[7])
            && usable(fields[3]) && !names.contains(fields[0]))
            names.append(fields[0]);
    }
    return names;
}

QByteArrayList InterfaceClassifier::parseIpv6Routes(const QByteArray &text)
{
    // Destination, prefix length, source, its length, next hop, metric, references, use,
    // flags, interface; no headings.
    QByteArrayList names;
    for (const QByteArrayList &fields : fieldsOf(text, 0)) {
        // The prefix length does the mask's work here: ::/1 has the same 32 zeros but a length of
        // 01, and is passed over.
        if (fields.size() == 10 && fields[0].size() == 32 && isZeroHex(fields[0])
            && isZeroHex(fields[1]) && usable(fields[8]) && isName(fields[9])
            && !names.contains(fields[9]))
            names.append(fields[9]);
    }
    return names;
}
