// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "interfaceclassifier.h"
#include "trafficcounter.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

/// Keeps, of each sample of /proc/net/dev, the interfaces that InterfaceClassifier's rule
/// counts. An interface is classified when its name first shows up and again when a link
/// notification says that the name may belong to another device now; a steady tick only
/// compares the names with the last list's and allocates nothing.
class CountedInterfaces
{
public:
    /// Where sysfs and /proc are; empty roots read nothing, so that every interface is
    /// unknown and every one but lo counts, as for a counter file that is not the kernel's.
    struct Roots
    {
        QString sys;
        QString proc;
        static Roots real() { return {QStringLiteral("/sys"), QStringLiteral("/proc")}; }
        static Roots none() { return {}; }
        bool isNone() const { return sys.isEmpty() && proc.isEmpty(); }
    };

    using Name = std::array<char, TrafficCounter::Interface::maxNameSize + 1>;

    explicit CountedInterfaces(Roots roots = Roots::real());

    /// Removes from a valid `sample` the interfaces that are not counted, keeping the order.
    /// Returns whether the counted set changed.
    bool select(TrafficCounter::Sample &sample);

    /// The counted interfaces that the last select() found to be another device than the
    /// same name was before (its ifindex changed): their previous counters do not apply.
    const std::vector<Name> &moved() const { return movedNames; }

    /// The interfaces counted, in the list's order.
    QStringList counted() const { return countedNames; }
    /// Which step of the rule chose them.
    enum class Step { Edges, DefaultRoutes, AllButLo };
    Step step() const { return chosenBy; }
    /// The facts of each interface of the last list, by name.
    const QHash<QByteArray, InterfaceFacts> &listedFacts() const { return facts; }

    /// The interface `ifindex`, called `name`, was added, changed, renamed or removed: the
    /// next select() reads the facts of that name, and of the name the index had, again.
    void linkChanged(int ifindex, const QByteArray &name);
    /// Link notifications were lost: the next select() checks every interface's index.
    void linksLost();
    /// A route changed: where the default routes chose the set, the next select() chooses
    /// it again.
    void routesChanged();

    /// The facts of `name` under the sysfs root.
    static InterfaceFacts readFacts(const QString &sysRoot, const QByteArray &name);

private:
    struct Entry
    {
        Name name;
        bool counted;
    };

    bool sameList(const TrafficCounter::Sample &sample) const;
    bool classify(const TrafficCounter::Sample &sample);
    InterfaceFacts factsOf(const QByteArray &name) const;
    QByteArray procFile(const char *path) const;
    // The PPPoE sessions' interfaces, each with the interfaces beneath it.
    QByteArrayList pppoeCarriers() const;

    const Roots roots;
    std::vector<Entry> entries; // the last list, in its order
    QHash<QByteArray, InterfaceFacts> facts;
    QSet<QByteArray> suspects; // names whose device may have changed
    bool allSuspect = false;
    bool pending = false; // the next select() classifies whatever the list
    bool allCounted = true; // so that select() leaves the sample as it is
    Step chosenBy = Step::AllButLo;
    QStringList countedNames;
    std::vector<Name> movedNames;
};
