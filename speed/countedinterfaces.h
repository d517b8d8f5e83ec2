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
/// counts, and gives each the index of its device. An interface is classified when its name
/// first shows up and again when a link notification says that the name may belong to
/// another device now; a steady tick only compares the names with the last list's and
/// allocates nothing.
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

    /// Gives each interface of a valid `sample` its ifindex and removes those that are not
    /// counted, keeping the order. Returns whether the counted set changed.
    bool select(TrafficCounter::Sample &sample);

    /// Whether the last select() paired names with devices anew: its list was another than
    /// the one before, or names were read. The indexes are read after the counters, so a
    /// notification that moved a name in between (namesMoved()) makes them doubtful.
    bool tookNames() const { return took; }
    /// From now on namesMoved() says whether a link notification came (or were lost), which
    /// may have moved a name between the counters and the indexes read after them.
    void watchMoves() { moved = false; }
    bool namesMoved() const { return moved; }
    /// Whether `ifindex` was listed at the last select().
    bool knows(int ifindex) const { return byIndex.contains(ifindex); }

    /// The interfaces counted, in the list's order.
    QStringList counted() const { return countedNames; }
    /// Which step of the rule chose them.
    enum class Step { Edges, DefaultRoutes, AllButLo };
    Step step() const { return chosenBy; }
    /// The facts of each interface of the last list, by name.
    const QHash<QByteArray, InterfaceFacts> &listedFacts() const { return facts; }

    /// The interface `ifindex`, called `name`, was added, changed, renamed or (`removed`)
    /// removed. Unless it is the same interface under the same name as at the last select()
    /// (its flags changed, not its name), the next select() reads the facts of that name, and
    /// of the name the index had, again; returns whether it does. A lookup by index.
    bool linkChanged(int ifindex, const QByteArray &name, bool removed = false);
    /// Link notifications were lost: the next select() checks every interface's index.
    void linksLost();
    /// Whether link notifications are listened to; where not, every interface's index is
    /// checked whenever the list changes, as a rename changes it.
    void setNotified(bool notified) { this->notified = notified; }
    /// A route changed: where the default routes chose the set, the next select() chooses
    /// it again.
    void routesChanged();

    /// The facts of `name` under the sysfs root.
    static InterfaceFacts readFacts(const QString &sysRoot, const QByteArray &name);
    /// The ifindex of `name` under the sysfs root; 0 where there is none.
    static int readIndex(const QString &sysRoot, const QByteArray &name);

private:
    struct Entry
    {
        Name name;
        int ifindex;
        bool counted;
    };

    // Whether `sample` lists the last list's names; gives its interfaces their indexes.
    bool sameList(TrafficCounter::Sample &sample) const;
    bool classify(TrafficCounter::Sample &sample);
    // The facts of a listed name, read only where it may be another device now.
    InterfaceFacts checked(const QByteArray &name);
    InterfaceFacts factsOf(const QByteArray &name) const;
    QByteArray procFile(const char *path) const;
    // The PPPoE sessions' interfaces, each with the interfaces beneath it.
    QByteArrayList pppoeCarriers() const;

    const Roots roots;
    std::vector<Entry> entries; // the last list, in its order
    QHash<QByteArray, InterfaceFacts> facts; // of the last list, by name
    QHash<int, QByteArray> byIndex; // the last list's names by ifindex
    QSet<QByteArray> suspects; // names whose device may have changed
    bool allSuspect = false;
    bool pending = false; // the next select() classifies whatever the list
    bool allCounted = true; // so that select() leaves the sample as it is
    bool took = false;
    bool moved = false;
    bool notified = false;
    Step chosenBy = Step::AllButLo;
    QStringList countedNames;
};
