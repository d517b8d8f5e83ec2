// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "interfacerows.h"

#include "speedmeter.h"

#include <QStringBuilder>

#include <cstring>

namespace {

// Link types (ARPHRD_*) that only tunnels have.
bool isTunnelType(int type)
{
    switch (type) {
    case 768: // IPIP
    case 769: // IPv6 in IPv6
    case 776: // SIT
    case 778: // GRE
    case 823: // IPv6 GRE
    case 65534: // none: tun, WireGuard
        return true;
    default:
        return false;
    }
}

// Compares the whole array, so the bytes after the terminator must match too, not just the text.
bool sameName(const TrafficCounter::Interface &a, const TrafficCounter::Interface &b)
{
    return std::memcmp(a.name, b.name, sizeof a.name) == 0;
}

// A counter that went back, as when a device was replaced under the same name, yields 0 instead of
// wrapping: 100 before and 40 now is 0, not a number near 2^64.
unsigned long long grown(unsigned long long now, unsigned long long before)
{
    return now < before ? 0 : now - before;
}

} // namespace

// Rates come from matching this listing with the one kept from the call before.
// CountedInterfaces::select() removes uncounted interfaces from the sample it is given, so
// `listing` has to be a copy that still holds them, while `counting` must already have decided on
// that same reading.
void InterfaceRows::update(const TrafficCounter::Sample &listing, qint64 elapsedMs,
                           const CountedInterfaces &counting)
{
    if (!listing.valid) {
        clear();
        return;
    }
    const QStringList countedList = counting.counted();
    const QString countedNames = countedList.join(QStringLiteral(", "));
    QVector<Row> counted;
    QVector<Row> others;
    for (std::size_t i = 0; i < listing.interfaces.size(); ++i) {
        const TrafficCounter::Interface &interface = listing.interfaces[i];
        Row row;
        row.name = QString::fromLatin1(interface.name);
        // A name without an earlier reading keeps `rated` false and rates of 0, as its totals
        // since boot are no rate.
        if (const TrafficCounter::Interface *before = previousOf(interface, i)) {
            row.rated = true;
            row.upload = SpeedMeter::perSecond(grown(interface.upload, before->upload), elapsedMs);
            row.download
                    = SpeedMeter::perSecond(grown(interface.download, before->download), elapsedMs);
        }
        row.counted = countedList.contains(row.name);
        row.why = reason(counting.listedFacts().value(QByteArray(interface.name)), row.counted,
                         counting.step(), countedNames);
        (row.counted ? counted : others).append(row);
    }
    shown = counted + others;
    previous = listing.interfaces;
    hasPrevious = true;
}

void InterfaceRows::clear()
{
    hasPrevious = false;
    previous.clear();
    // The rows stay in place with their old numbers; only `rated` tells that these no longer hold.
    for (Row &row : shown)
        row.rated = false;
}

const TrafficCounter::Interface *
InterfaceRows::previousOf(const TrafficCounter::Interface &interface, std::size_t at) const
{
    if (!hasPrevious)
        return nullptr;
    // The kernel keeps its order: the same place almost always holds the same name.
    if (at < previous.size() && sameName(previous[at], interface))
        return &previous[at];
    // An interface added or removed ahead of this one shifts its place, so the whole earlier list
    // is searched.
    for (const TrafficCounter::Interface &before : previous) {
        if (sameName(before, interface))
            return &before;
    }
    return nullptr;
}

QString InterfaceRows::reason(const InterfaceFacts &facts, bool counted,
                              CountedInterfaces::Step step, const QString &countedNames)
{
    using Step = CountedInterfaces::Step;
    if (counted) {
        switch (step) {
        case Step::Edges:
            return facts.type == InterfaceClassifier::pppType
                    ? QStringLiteral("counts: a PPP link")
                    : QStringLiteral("counts: a device of its own");
        case Step::DefaultRoutes:
            return QStringLiteral("counts: it has the default route");
        case Step::AllButLo:
            break;
        }
        return QStringLiteral("counts: no device of its own, no default route");
    }
    // This step is reached only when nothing has a device of its own or is a PPP link, so the
    // missing route is the whole reason. AllButLo leaves nothing uncounted, so the lines below
    // explain Step::Edges.
    if (step == Step::DefaultRoutes)
        return QStringLiteral("no default route");
    const QString crosses = QStringLiteral(": its bytes cross ") % countedNames;
    if (facts.type >= InterfaceClassifier::firstMonitorType
        && facts.type <= InterfaceClassifier::lastMonitorType)
        return QStringLiteral("a Wi-Fi monitor: its card counts");
    // Must come before the bond test: readFacts() sets `aggregate` for a bridge as well.
    if (facts.bridge)
        return QStringLiteral("a bridge") % crosses;
    if (facts.aggregate)
        return QStringLiteral("a bond: its members count");
    if (facts.type == InterfaceClassifier::pppType)
        return QStringLiteral("a PPPoE link") % crosses;
    if (isTunnelType(facts.type))
        return QStringLiteral("a VPN tunnel");
    // A tun device of type 65534 has already returned as a tunnel; what is left is a tap, which
    // has an Ethernet type. Asked before `bridgePort`, since a tap is often a bridge's port too.
    if (facts.tun)
        return QStringLiteral("a virtual machine's link");
    if (facts.bridgePort)
        return QStringLiteral("a container's link");
    return QStringLiteral("a virtual link") % crosses;
}
