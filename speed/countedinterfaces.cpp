// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "countedinterfaces.h"

#include "kernelfile.h"
#include "selvarlog.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

using Listed = InterfaceClassifier::Listed;

// A kernel file's text, up to `limit` bytes; empty when it cannot be read. Opened, read and
// closed: these files are read only when the list or a default route changes. A full buffer
// grows and the read goes on where it was: a route table of 100,000 lines takes the kernel
// far longer to write out than to read, so it is not written out twice.
QByteArray readText(const QString &path, std::size_t limit)
{
    const int fd = KernelFile::open(QFile::encodeName(path).constData());
    if (fd < 0)
        return {};
    QByteArray text(static_cast<int>(std::min<std::size_t>(limit, 4096)), Qt::Uninitialized);
    std::size_t size = 0;
    for (;;) {
        const ssize_t got
                = ::pread(fd, text.data() + size, text.size() - size, static_cast<off_t>(size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // A failed read drops what came before it, so a caller never parses half a file as if
            // it were whole.
            size = 0;
            break;
        }
        size += static_cast<std::size_t>(got);
        if (got == 0 || size == limit)
            break;
        // Without room to grow into, the next pread would ask for 0 bytes, get 0 and pass for the
        // end of the file. The size doubles from 4096 to 8192 and so on, capped at `limit`.
        if (size == static_cast<std::size_t>(text.size()))
            text.resize(static_cast<int>(std::min<std::size_t>(limit, 2 * size)));
    }
    ::close(fd);
    text.resize(static_cast<int>(size));
    return text;
}

// stat follows symbolic links, so a link counts as existing only while its target does.
bool exists(const QString &path, bool directory = false)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0
            && (!directory || S_ISDIR(status.st_mode));
}

// A name the kernel could have given: no path of its own under sysfs.
bool isInterfaceName(const QByteArray &name)
{
    return !name.isEmpty() && name.size() <= TrafficCounter::Interface::maxNameSize
            && !name.contains('/') && name != "." && name != "..";
}

QString interfaceFolder(const QString &sysRoot, const QByteArray &name)
{
    return sysRoot + QStringLiteral("/class/net/") + QFile::decodeName(name);
}

// The interfaces right beneath `name`: its lower_* links (a VLAN's or a macvlan's NIC).
QByteArrayList lowersOf(const QString &sysRoot, const QByteArray &name)
{
    QByteArrayList lowers;
    DIR *dir = ::opendir(QFile::encodeName(interfaceFolder(sysRoot, name)).constData());
    if (!dir)
        return lowers;
    while (const dirent *entry = ::readdir(dir)) {
        // The link's own name carries the interface: "lower_eth0" gives "eth0".
        if (std::strncmp(entry->d_name, "lower_", 6) == 0)
            lowers.append(QByteArray(entry->d_name + 6));
    }
    ::closedir(dir);
    return lowers;
}

CountedInterfaces::Name nameOf(const QByteArray &name)
{
    // Zero-filled, because sameList() compares all the bytes; a longer name is cut so that a
    // terminator remains.
    CountedInterfaces::Name result {};
    std::memcpy(result.data(), name.constData(),
                std::min<std::size_t>(name.size(), result.size() - 1));
    return result;
}

const char *stepText(CountedInterfaces::Step step)
{
    switch (step) {
    case CountedInterfaces::Step::Edges:
        return "the interfaces with a device of their own and PPP links";
    case CountedInterfaces::Step::DefaultRoutes:
        return "no interface has a device of its own: those with a default route";
    case CountedInterfaces::Step::AllButLo:
        break;
    }
    return "no interface has a device of its own or a default route: every one but lo";
}

} // namespace

CountedInterfaces::CountedInterfaces(Roots roots) : roots(std::move(roots)) { }

// Reduces the sample to the interfaces that count and returns whether the choice changed. The
// usual tick finds the same list with nothing pending and reads no file here: the change handlers
// only mark what is stale, and the reading waits for this call.
bool CountedInterfaces::select(TrafficCounter::Sample &sample)
{
    took = false;
    if (!sample.valid)
        return false;
    bool changed = false;
    if (!sameList(sample)) {
        took = true;
        // Without notifications nothing names the device that changed, so the index behind each
        // known name is read again.
        allSuspect |= !notified;
        changed = classify(sample);
    } else if (pending) {
        // After a route change alone no interface is suspect, and classify() reuses all the stored
        // facts.
        took = allSuspect || !suspects.isEmpty();
        changed = classify(sample);
    }
    if (allCounted) // a computer with physical interfaces only, or none at all
        return changed;
    std::vector<TrafficCounter::Interface> &interfaces = sample.interfaces;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < interfaces.size(); ++i) {
        // `entries` runs parallel to the sample, by sameList() or by classify() just above, so one
        // index serves both. Kept items move forward in place; `kept` never passes `i`.
        if (entries[i].counted)
            interfaces[kept++] = interfaces[i];
    }
    interfaces.erase(interfaces.begin() + kept, interfaces.end());
    return changed;
}

// Order matters: the same names in another order are another list, since select() pairs entries by
// position. Also copies the known indexes into the sample; after a mismatch some may be set, and
// classify() then sets them all.
bool CountedInterfaces::sameList(TrafficCounter::Sample &sample) const
{
    if (sample.interfaces.size() != entries.size())
        return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (std::memcmp(entries[i].name.data(), sample.interfaces[i].name, sizeof(Name)) != 0)
            return false;
        sample.interfaces[i].ifindex = entries[i].ifindex;
    }
    return true;
}

// Reads as little as it can: a new name gets all its facts read, a known one that is not suspect
// none, and a suspect one just its index, unless that differs. If eth0 had index 3 and now has 7,
// everything about it is read again.
InterfaceFacts CountedInterfaces::checked(const QByteArray &name)
{
    const auto before = facts.constFind(name);
    if (before == facts.constEnd())
        return factsOf(name);
    if (!allSuspect && !suspects.contains(name))
        return *before;
    // A device keeps its type and what it is for life: only another index makes it another.
    if ((roots.sys.isEmpty() ? 0 : readIndex(roots.sys, name)) == before->ifindex)
        return *before;
    const InterfaceFacts now = factsOf(name);
    qCInfo(lcSelvar, "interface %s is another device now (index %d, was %d)", name.constData(),
           now.ifindex, before->ifindex);
    return now;
}

// Rebuilds the stored facts and decides who counts in three steps, each tried only if the one
// before chose nothing: edges, default routes, then all. An empty list falls through to the last.
bool CountedInterfaces::classify(TrafficCounter::Sample &sample)
{
    pending = false;
    std::vector<Listed> listed;
    listed.reserve(sample.interfaces.size());
    QHash<QByteArray, InterfaceFacts> known;
    known.reserve(static_cast<int>(sample.interfaces.size()));
    QHash<int, QByteArray> indexes;
    indexes.reserve(static_cast<int>(sample.interfaces.size()));
    for (TrafficCounter::Interface &interface : sample.interfaces) {
        const QByteArray name(interface.name);
        const InterfaceFacts now = checked(name);
        interface.ifindex = now.ifindex;
        known.insert(name, now);
        // 0 stands for an index that could not be read; several such interfaces would overwrite
        // each other under that key.
        if (now.ifindex != 0)
            indexes.insert(now.ifindex, name);
        listed.push_back({name, now});
    }
    // Swapped only after the loop, as checked() still needs the old facts. Names not in this
    // listing are dropped, so one that returns later is read in full.
    facts.swap(known);
    byIndex.swap(indexes);
    suspects.clear();
    allSuspect = false;

    std::vector<bool> counted = InterfaceClassifier::edges(
            listed, InterfaceClassifier::hasPpp(listed) ? pppoeCarriers() : QByteArrayList());
    Step step = Step::Edges;
    const auto none = [](const std::vector<bool> &chosen) {
        return std::find(chosen.begin(), chosen.end(), true) == chosen.end();
    };
    if (none(counted)) {
        step = Step::DefaultRoutes;
        // The route tables, which can be long, are read only at this step; routesChanged() relies
        // on that.
        counted = InterfaceClassifier::routed(
                listed,
                InterfaceClassifier::parseRoutes(procFile("/net/route"))
                        + InterfaceClassifier::parseIpv6Routes(procFile("/net/ipv6_route")));
    }
    if (none(counted)) {
        step = Step::AllButLo;
        counted.assign(listed.size(), true);
    }

    entries.clear();
    // Also true for an empty list; lets select() skip the filtering.
    allCounted = std::find(counted.begin(), counted.end(), false) == counted.end();
    QStringList names;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        entries.push_back({nameOf(listed[i].name), listed[i].facts.ifindex, counted[i]});
        if (counted[i])
            names.append(QString::fromLatin1(listed[i].name));
    }
    if (lcSelvar().isDebugEnabled()) {
        QByteArrayList all;
        for (const Listed &interface : listed)
            all.append(interface.name);
        qCDebug(lcSelvar, "interfaces: %s", all.join(", ").constData());
    }
    // The step can change while the names do not: a lone eth0 counted for its default route still
    // counts after losing it, but as AllButLo, and the reason shown for it differs.
    const bool changed = names != countedNames || step != chosenBy;
    if (changed) {
        qCInfo(lcSelvar, "counting %s (%s)", qPrintable(names.join(QStringLiteral(", "))),
               stepText(step));
    }
    countedNames = names;
    chosenBy = step;
    return changed;
}

InterfaceFacts CountedInterfaces::factsOf(const QByteArray &name) const
{
    return roots.sys.isEmpty() ? InterfaceFacts() : readFacts(roots.sys, name);
}

// Returns 0 for a name that is no interface name or a file that is missing or does not parse.
int CountedInterfaces::readIndex(const QString &sysRoot, const QByteArray &name)
{
    int ifindex = 0;
    if (!isInterfaceName(name)
        || !InterfaceClassifier::parseNumber(
                readText(interfaceFolder(sysRoot, name) + QStringLiteral("/ifindex"), 64), ifindex))
        return 0;
    return ifindex;
}

InterfaceFacts CountedInterfaces::readFacts(const QString &sysRoot, const QByteArray &name)
{
    InterfaceFacts facts;
    if (!isInterfaceName(name))
        return facts;
    const QString folder = interfaceFolder(sysRoot, name) + QLatin1Char('/');
    facts.ifindex = readIndex(sysRoot, name);
    // -1 rather than 0 for an unknown type, because 0 is itself a valid ARPHRD_* value.
    if (!InterfaceClassifier::parseNumber(readText(folder + QStringLiteral("type"), 64),
                                          facts.type))
        facts.type = -1;
    facts.device = exists(folder + QStringLiteral("device"));
    facts.bridge = exists(folder + QStringLiteral("bridge"), true);
    // Covers bridges and bonds alike, so telling a bond apart takes a look at `bridge` first.
    facts.aggregate = facts.bridge || exists(folder + QStringLiteral("bonding"), true);
    facts.bridgePort = exists(folder + QStringLiteral("brport"), true);
    facts.tun = exists(folder + QStringLiteral("tun_flags"));
    return facts;
}

QByteArray CountedInterfaces::procFile(const char *path) const
{
    if (roots.proc.isEmpty())
        return {};
    return readText(roots.proc + QLatin1String(path), 16 * 1024 * 1024);
}

// The list serves as its own queue: names appended while walking are visited in turn. For a
// session over eth0.7 it starts as eth0.7, finds lower_eth0 and ends as eth0.7, eth0.
QByteArrayList CountedInterfaces::pppoeCarriers() const
{
    QByteArrayList carriers = InterfaceClassifier::parsePppoe(procFile("/net/pppoe"));
    if (roots.sys.isEmpty())
        return carriers;
    // A session over a VLAN runs over the VLAN's NIC too, and so on down; bounded, whatever
    // sysfs holds.
    for (int i = 0; i < carriers.size() && i < 256; ++i) {
        for (const QByteArray &lower : lowersOf(roots.sys, carriers[i])) {
            // Keeps an interface reached by two ways from being listed and walked twice.
            if (!carriers.contains(lower))
                carriers.append(lower);
        }
    }
    return carriers;
}

// Returns whether the next select() must classify again. If index 3 is known as eth0 and the
// message calls it lan0, both names become suspect: lan0 may have belonged to another device, and
// eth0 may be taken by one.
bool CountedInterfaces::linkChanged(int ifindex, const QByteArray &name, bool removed)
{
    // Whatever it says: the indexes just read may be wrong, and so what it is compared with.
    moved = true;
    const auto known = byIndex.constFind(ifindex);
    const bool same = known != byIndex.constEnd() && *known == name;
    if (same && !removed)
        return false; // up, down, an address: the name stays the device's
    suspects.insert(name);
    if (known != byIndex.constEnd() && !same)
        suspects.insert(*known); // the name it had before a rename
    pending = true;
    return true;
}

// With messages missed, no single name can be singled out, so all of them are checked at the next
// select().
void CountedInterfaces::linksLost()
{
    allSuspect = true;
    pending = true;
    moved = true;
}

void CountedInterfaces::routesChanged()
{
    // While edges decide, no route was consulted, so a route change cannot alter the choice.
    if (chosenBy != Step::Edges)
        pending = true;
}
