// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "countedinterfaces.h"
#include "netdevsample.h"
#include "netdevtext.h"
#include "speedmeter.h"
#include "sysfstree.h"

#include <QTest>

namespace {

// Link types as the kernel numbers them, given to netInterface for the fake sysfs. Type 1 alone
// decides little: NICs, bridges, veths, taps and VLANs below all carry it, and the other entries
// of an interface must tell them apart.
constexpr int ether = 1;
constexpr int rawIp = 65534; // ARPHRD_NONE: raw-IP modems, tun, WireGuard
// Counts without a device of its own, unless the PPPoE table shows that its bytes already cross a
// counted interface.
constexpr int ppp = 512;
constexpr int radiotap = 803; // a Wi-Fi monitor

// A default route line of /proc/net/route through `name`, and one to its own subnet.
QByteArray route(const QByteArray &name)
{
    // The first line is the default route by its zero destination and zero mask, with flags 0003
    // for up and gateway. The second has the mask 00FFFFFF, a /24, and must not pass for a default
    // route although it names the same interface.
    return name + "\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n" + name
            + "\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
}

const QByteArray routeHeadings = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask"
                                 "\t\tMTU\tWindow\tIRTT\n";

// An IPv4 route table with a default route through each of `names`. An empty list gives the
// headings alone, which is a machine without a route, not one without the table.
SysfsFiles routes(const QByteArrayList &names)
{
    QByteArray text = routeHeadings;
    for (const QByteArray &name : names)
        text += route(name);
    return {{QStringLiteral("proc/net/route"), text}};
}

// A PPPoE session table with one session. Its last column names the interface beneath the session,
// not the ppp interface on top, so the rule has to work from the lower device.
SysfsFiles pppoe(const QByteArray &device)
{
    return {{QStringLiteral("proc/net/pppoe"),
             "Id       Address              Device\n00000A2B 00:11:22:33:44:55 " + device + "\n"}};
}

// A machine's trees, sysfs at the root and /proc beneath it.
struct Machine
{
    // Declared before `counted`, since members are initialised in this order and `counted` takes
    // its paths from this directory. It also removes the trees when the machine goes.
    QTemporaryDir dir;
    CountedInterfaces counted;

    explicit Machine(const SysfsFiles &files)
        : counted({dir.path(), dir.filePath(QStringLiteral("proc"))})
    {
        // The files are written after `counted` has been given the paths, but before the first
        // select() that needs them.
        writeTree(dir, files);
        counted.setNotified(true); // as the sampler's watcher listens
    }
    // One tick of the sampler: parses the text, lets select() cut the sample down to the
    // interfaces that count, and returns the names left, in the order of the listing.
    QStringList select(const QByteArray &text)
    {
        TrafficCounter::Sample sample = parsedNetDev(text);
        counted.select(sample);
        QStringList names;
        for (const TrafficCounter::Interface &interface : sample.interfaces)
            names.append(interface.nameText());
        return names;
    }
};

} // namespace

// Drives CountedInterfaces with made-up counter text and a temporary directory that stands for
// sysfs and /proc. A case writes the trees, calls select() for a tick, and checks what remains in
// the sample. Rewriting the trees is not enough to change a choice: the list of names must change
// too, or linkChanged(), linksLost() or routesChanged() must be called before the next select().
// The movedName row that does not listen is the exception, where select() has to notice by itself.
// The last cases add a SpeedMeter to show that bytes follow the device and not its name.
class TestCountedInterfaces : public QObject
{
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void noRoots();
    void steadyListKeepsTheChoice();
    void newInterfaceIsClassified();
    void movedName_data();
    void movedName();
    void lostNotificationsCheckEveryIndex();
    void routesChangeTheFallback();
    void defaultRouteAfterStart();
    void flagsChangeReadNothing();
    void renameBetweenCountersAndIndexes();
};

// The rows go by the step that decides. Edges wins whenever one interface qualifies; with none,
// the default routes choose; without those, everything but lo counts. The expected names keep the
// order of the listing.
void TestCountedInterfaces::rule_data()
{
    QTest::addColumn<SysfsFiles>("files");
    QTest::addColumn<QByteArrayList>("listed"); // in /proc/net/dev, after lo
    QTest::addColumn<QStringList>("counted");
    QTest::addColumn<int>("step");

    // The steps are passed as int, which a data column takes without a metatype declaration of its
    // own.
    const auto edges = static_cast<int>(CountedInterfaces::Step::Edges);
    const auto routed = static_cast<int>(CountedInterfaces::Step::DefaultRoutes);
    const auto all = static_cast<int>(CountedInterfaces::Step::AllButLo);
    const SysfsFiles nic = netInterface("enp3s0", 2, ether, {"device"});
    const SysfsFiles wifi = netInterface("wlp2s0", 3, ether, {"device"});
    const SysfsFiles lo = netInterface("lo", 1, 772);

    QTest::newRow("Ethernet") << lo + nic << QByteArrayList {"enp3s0"} << QStringList {"enp3s0"}
                              << edges;
    QTest::newRow("Wi-Fi and Ethernet") << lo + wifi + nic << QByteArrayList {"wlp2s0", "enp3s0"}
                                        << QStringList {"wlp2s0", "enp3s0"} << edges;
    // Both interfaces have a device, so the type has to keep the monitor out; otherwise the same
    // card would count twice.
    QTest::newRow("Wi-Fi with a monitor on the same card")
            << wifi + netInterface("mon0", 4, radiotap, {"device"})
            << QByteArrayList {"wlp2s0", "mon0"} << QStringList {"wlp2s0"} << edges;
    QTest::newRow("USB tethering") << wifi + netInterface("enx0a1b2c3d4e5f", 5, ether, {"device"})
                                   << QByteArrayList {"wlp2s0", "enx0a1b2c3d4e5f"}
                                   << QStringList {"wlp2s0", "enx0a1b2c3d4e5f"} << edges;
    // The same type as a tunnel, but with a device: the device makes it an edge, where tun0 and
    // wg0 further down are left out.
    QTest::newRow("raw-IP modem") << netInterface("wwan0", 6, rawIp, {"device"})
                                  << QByteArrayList {"wwan0"} << QStringList {"wwan0"} << edges;
    // No PPPoE table claims ppp0, so its bytes cross no other listed interface and it counts
    // beside the Wi-Fi.
    QTest::newRow("PPP over a modem")
            << wifi + netInterface("ppp0", 7, ppp) << QByteArrayList {"wlp2s0", "ppp0"}
            << QStringList {"wlp2s0", "ppp0"} << edges;
    QTest::newRow("PPP over a modem alone")
            << netInterface("ppp0", 7, ppp) << QByteArrayList {"ppp0"} << QStringList {"ppp0"}
            << edges;
    // Here the session runs over enp3s0, which counts already; adding ppp0 would show each byte
    // twice.
    QTest::newRow("PPPoE") << nic + netInterface("ppp0", 7, ppp) + pppoe("enp3s0")
                           << QByteArrayList {"enp3s0", "ppp0"} << QStringList {"enp3s0"} << edges;
    // Two hops: the session's device is the VLAN, and the VLAN's lower link leads to the NIC that
    // counts.
    QTest::newRow("PPPoE over a VLAN of the NIC")
            << nic + netInterface("enp3s0.7", 8, ether, {"lower_enp3s0"})
                    + netInterface("ppp0", 9, ppp) + pppoe("enp3s0.7")
            << QByteArrayList {"enp3s0", "enp3s0.7", "ppp0"} << QStringList {"enp3s0"} << edges;
    QTest::newRow("PPPoE over a NIC that is gone: the modem's PPP counts")
            << wifi + netInterface("ppp0", 7, ppp) + pppoe("enp3s0")
            << QByteArrayList {"wlp2s0", "ppp0"} << QStringList {"wlp2s0", "ppp0"} << edges;
    // The default route goes through br0, yet the members count: once an edge is found, the routes
    // have no say. The brport entry does not disqualify a member that has a device.
    QTest::newRow("bridge with members") << netInterface("br0", 10, ether, {"bridge"})
                    + netInterface("enp3s0", 2, ether, {"device", "brport"})
                    + netInterface("enp4s0", 11, ether, {"device", "brport"}) + routes({"br0"})
                                         << QByteArrayList {"br0", "enp3s0", "enp4s0"}
                                         << QStringList {"enp3s0", "enp4s0"} << edges;
    QTest::newRow("bond with members") << netInterface("bond0", 12, ether, {"bonding"})
                    + netInterface("enp3s0", 2, ether, {"device"})
                    + netInterface("enp4s0", 11, ether, {"device"}) + routes({"bond0"})
                                       << QByteArrayList {"bond0", "enp3s0", "enp4s0"}
                                       << QStringList {"enp3s0", "enp4s0"} << edges;
    // The bridge entry outweighs the device entry; otherwise traffic of enp3s0 passing through br0
    // could be counted on both.
    QTest::newRow("a bridge claiming a device is still a bridge")
            << netInterface("br0", 10, ether, {"bridge", "device"}) + nic
            << QByteArrayList {"br0", "enp3s0"} << QStringList {"enp3s0"} << edges;
    // Veths have neither a device nor a PPP type, so container traffic that leaves through enp3s0
    // is counted there and nowhere else.
    QTest::newRow("containers' veths on a bridge")
            << nic + netInterface("docker0", 13, ether, {"bridge"})
                    + netInterface("veth1a2b3c", 14, ether, {"brport"})
                    + netInterface("veth4d5e6f", 15, ether, {"brport"}) + routes({"enp3s0"})
            << QByteArrayList {"enp3s0", "docker0", "veth1a2b3c", "veth4d5e6f"}
            << QStringList {"enp3s0"} << edges;
    QTest::newRow("a VM's tap") << nic + netInterface("virbr0", 16, ether, {"bridge"})
                    + netInterface("vnet0", 17, ether, {"tun_flags", "brport"})
                                << QByteArrayList {"enp3s0", "virbr0", "vnet0"}
                                << QStringList {"enp3s0"} << edges;
    // The default route through wg0 does not make it count: the tunnel's packets leave wrapped
    // through wlp2s0 and are counted there.
    QTest::newRow("tun and WireGuard")
            << wifi + netInterface("tun0", 18, rawIp, {"tun_flags"})
                    + netInterface("wg0", 19, rawIp) + routes({"wg0"})
            << QByteArrayList {"wlp2s0", "tun0", "wg0"} << QStringList {"wlp2s0"} << edges;
    // This row and the next two are interfaces stacked on enp3s0, as the lower link says; their
    // bytes are in the NIC's counters already.
    QTest::newRow("macvlan") << nic + netInterface("macvlan0", 20, ether, {"lower_enp3s0"})
                             << QByteArrayList {"enp3s0", "macvlan0"} << QStringList {"enp3s0"}
                             << edges;
    QTest::newRow("VLAN") << nic + netInterface("enp3s0.5", 21, ether, {"lower_enp3s0"})
                          << QByteArrayList {"enp3s0", "enp3s0.5"} << QStringList {"enp3s0"}
                          << edges;
    QTest::newRow("VXLAN") << nic + netInterface("vxlan0", 22, ether, {"lower_enp3s0"})
                           << QByteArrayList {"enp3s0", "vxlan0"} << QStringList {"enp3s0"}
                           << edges;
    // The names are swapped against habit: veth0 has a device and counts, eth0 has none and does
    // not.
    QTest::newRow("names do not decide")
            << netInterface("veth0", 2, ether, {"device"}) + netInterface("eth0", 23, ether)
            << QByteArrayList {"veth0", "eth0"} << QStringList {"veth0"} << edges;
    // With no device anywhere there is no edge, and the default route picks the interface instead.
    QTest::newRow("a container's veth only")
            << netInterface("eth0", 24, ether) + routes({"eth0"}) << QByteArrayList {"eth0"}
            << QStringList {"eth0"} << routed;
    QTest::newRow("a container's veths, one with the default route")
            << netInterface("eth0", 24, ether) + netInterface("eth1", 25, ether) + routes({"eth1"})
            << QByteArrayList {"eth0", "eth1"} << QStringList {"eth1"} << routed;
    // The IPv4 table holds only its headings, so the choice must come from the IPv6 one: a zero
    // destination with prefix length 00, and the interface name in the last column.
    QTest::newRow("a container's VPN only, routed through IPv6")
            << netInterface("eth0", 24, ether) + netInterface("tun0", 26, rawIp) + routes({})
                    + SysfsFiles {{QStringLiteral("proc/net/ipv6_route"),
                                   "00000000000000000000000000000000 00 "
                                   "00000000000000000000000000000000 00 "
                                   "00000000000000000000000000000000 00000400 00000002 "
                                   "00000000 00000001     tun0\n"}}
            << QByteArrayList {"eth0", "tun0"} << QStringList {"tun0"} << routed;
    // Fifteen bytes is the longest name the kernel allows, so this checks that the name is
    // compared whole. ppp1 has the raw-IP type here and is therefore no edge, in spite of its
    // name.
    QTest::newRow("a USB NIC's 15-byte name, without a device, by its default route")
            << netInterface("enx0a1b2c3d4e5f", 29, ether) + netInterface("ppp1", 30, rawIp)
                    + routes({"enx0a1b2c3d4e5f"})
            << QByteArrayList {"enx0a1b2c3d4e5f", "ppp1"} << QStringList {"enx0a1b2c3d4e5f"}
            << routed;
    // The route table is there but empty, which leads to the last step just as a missing tree does
    // in the next row.
    QTest::newRow("veths without a route: every one but lo")
            << netInterface("veth0", 27, ether) + netInterface("veth1", 28, ether) + routes({})
            << QByteArrayList {"veth0", "veth1"} << QStringList {"veth0", "veth1"} << all;
    QTest::newRow("no sysfs entry at all: every one but lo")
            << SysfsFiles {} << QByteArrayList {"eth0", "wlan0"} << QStringList {"eth0", "wlan0"}
            << all;
}

void TestCountedInterfaces::rule()
{
    QFETCH(SysfsFiles, files);
    QFETCH(QByteArrayList, listed);
    QFETCH(QStringList, counted);
    QFETCH(int, step);
    Machine machine(files);
    QCOMPARE(machine.select(netDevListing(listed)), counted);
    // The kept list must agree with what was left in the sample, and the step shows that the names
    // were reached by the intended route, not by luck.
    QCOMPARE(machine.counted.counted(), counted);
    QCOMPARE(static_cast<int>(machine.counted.step()), step);
}

void TestCountedInterfaces::noRoots()
{
    // A counter file that is not the kernel's: nothing is read, all but lo count.
    CountedInterfaces counted(CountedInterfaces::Roots::none());
    TrafficCounter::Sample sample = parsedNetDev(netDevListing({"eth0", "docker0"}));
    // True says that the choice was made anew; the steady case below expects false once it stands.
    QVERIFY(counted.select(sample));
    // lo was in the listing too and has been dropped, which leaves two.
    QCOMPARE(sample.interfaces.size(), std::size_t(2));
    QCOMPARE(counted.counted(), QStringList({"eth0", "docker0"}));
}

void TestCountedInterfaces::steadyListKeepsTheChoice()
{
    Machine machine(netInterface("enp3s0", 2, ether, {"device"})
                    + netInterface("docker0", 3, ether, {"bridge"}));
    TrafficCounter::Sample sample = parsedNetDev(netDevListing({"enp3s0", "docker0"}));
    QVERIFY(machine.counted.select(sample));
    // The sysfs tree changes, but the list does not: nothing is read again.
    writeTree(machine.dir, netInterface("docker0", 3, ether, {"device"}));
    // Only the listing's second argument, 2000 to 2002, differs between the ticks; the names stay
    // as they were.
    for (int tick = 0; tick < 3; ++tick) {
        sample = parsedNetDev(netDevListing({"enp3s0", "docker0"}, 2000 + tick));
        QVERIFY(!machine.counted.select(sample));
        QCOMPARE(sample.interfaces.size(), std::size_t(1));
        QCOMPARE(sample.interfaces[0].nameText(), QLatin1String("enp3s0"));
        // The index is filled in on a steady tick as well, although no names were taken: it comes
        // from what is remembered.
        QCOMPARE(sample.interfaces[0].ifindex, 2);
        QVERIFY(!machine.counted.tookNames());
    }
}

// A changed list of names is enough to classify again, without any notification. The unplugging at
// the end shortens the list but leaves the NIC's files in the tree, so an interface that is no
// longer listed must not count as an edge.
void TestCountedInterfaces::newInterfaceIsClassified()
{
    Machine machine(netInterface("veth0", 4, ether) + routes({"veth0"}));
    QCOMPARE(machine.select(netDevListing({"veth0"})), QStringList {"veth0"});
    QCOMPARE(machine.counted.step(), CountedInterfaces::Step::DefaultRoutes);
    // A USB NIC plugged in: the container-like fallback gives way to it.
    writeTree(machine.dir, netInterface("enx001122334455", 5, ether, {"device"}));
    QCOMPARE(machine.select(netDevListing({"veth0", "enx001122334455"})),
             QStringList {"enx001122334455"});
    QCOMPARE(machine.counted.step(), CountedInterfaces::Step::Edges);
    // Unplugged again.
    QCOMPARE(machine.select(netDevListing({"veth0"})), QStringList {"veth0"});
}

void TestCountedInterfaces::movedName_data()
{
    QTest::addColumn<int>("told"); // 0 nothing (not listening), 1 notified, 2 lost
    QTest::newRow("link notifications") << 1;
    QTest::newRow("notifications lost") << 2;
    QTest::newRow("not listening") << 0;
}

void TestCountedInterfaces::movedName()
{
    // Two NICs trade names between two ticks; each name now has the other's counters.
    QFETCH(int, told);
    Machine machine(netInterface("eth0", 2, ether, {"device"})
                    + netInterface("eth1", 3, ether, {"device"}));
    // Overrides what the machine set up. Without notifications, select() must find the trade
    // without being told.
    machine.counted.setNotified(told != 0);
    SpeedMeter meter;
    // One tick for the meter: the sample returned has been cut to the counted interfaces and
    // carries their indexes, by which the meter tells devices apart.
    const auto sampleOf = [&](const QList<NetDevInterface> &interfaces) {
        TrafficCounter::Sample sample = parsedNetDev(netDevText(interfaces));
        machine.counted.select(sample);
        return sample;
    };
    TrafficCounter::Sample sample
            = sampleOf({{"lo", 5, 5}, {"eth0", 1000, 1000}, {"eth1", 900000000, 900000000}});
    // The first sample is only the baseline; rates are the differences from it.
    meter.reset(sample);
    sample = sampleOf({{"lo", 5, 5}, {"eth0", 1300, 1300}, {"eth1", 900000600, 900000600}});
    // 300 bytes on eth0 and 600 on eth1. Over 1000 ms the rate equals the bytes.
    QCOMPARE(meter.update(sample, 1000).download, 900ULL);

    // The trade itself: the tree gives index 3 to eth0 and index 2 to eth1.
    writeTree(machine.dir,
              netInterface("eth0", 3, ether, {"device"})
                      + netInterface("eth1", 2, ether, {"device"}));
    if (told == 1) {
        // True, because index 2 was known as eth0 and is now told under another name.
        QVERIFY(machine.counted.linkChanged(2, "eth1"));
        QVERIFY(machine.counted.linkChanged(3, "eth0"));
    } else if (told == 2) {
        machine.counted.linksLost();
    }
    // The kernel lists the devices in their order: the names swap places, and each device
    // keeps its counters under its new name.
    sample = sampleOf({{"lo", 5, 5}, {"eth1", 1500, 1500}, {"eth0", 900000700, 900000700}});
    // In all three rows the names have to be taken again on this tick, whichever way the trade
    // became known.
    QVERIFY(machine.counted.tookNames());
    QCOMPARE(sample.interfaces[0].ifindex, 2);
    QCOMPARE(sample.interfaces[1].ifindex, 3);
    // By index, device 2 went from 1300 to 1500 and device 3 from 900000600 to 900000700, which
    // makes 200 + 100. By name, eth0 would seem to leap from 1300 to 900000700.
    QCOMPARE(meter.update(sample, 1000).download, 300ULL); // not 900 MB, and not 0
    sample = sampleOf({{"lo", 5, 5}, {"eth1", 1600, 1600}, {"eth0", 900000800, 900000800}});
    // One tick later the pairs are settled, and nothing is taken again even in the row that does
    // not listen.
    QVERIFY(!machine.counted.tookNames());
    QCOMPARE(meter.update(sample, 1000).download, 200ULL);
}

void TestCountedInterfaces::lostNotificationsCheckEveryIndex()
{
    Machine machine(netInterface("eth0", 2, ether, {"device"}));
    machine.select(netDevListing({"eth0"}));
    machine.counted.linksLost();
    TrafficCounter::Sample sample = parsedNetDev(netDevListing({"eth0"}));
    // After a loss every index is in doubt and is checked again; finding the same index 2 leaves
    // the device as it was.
    machine.counted.select(sample); // the same device
    QCOMPARE(sample.interfaces[0].ifindex, 2);
    // Recreated under the same name, a notification for it.
    writeTree(machine.dir, netInterface("eth0", 9, ether, {"device"}));
    // The name has not changed, so the list alone would hide the new device; the unknown index 9
    // gives it away.
    QVERIFY(machine.counted.linkChanged(9, "eth0"));
    sample = parsedNetDev(netDevListing({"eth0"}));
    machine.counted.select(sample);
    QCOMPARE(sample.interfaces[0].ifindex, 9);
    // Only another index makes another device: the sysfs tree changes, but no index does.
    writeTree(machine.dir, netInterface("eth0", 9, ether));
    machine.counted.linksLost();
    sample = parsedNetDev(netDevListing({"eth0"}));
    machine.counted.select(sample);
    QCOMPARE(machine.counted.counted(), QStringList {"eth0"});
}

// Neither interface is an edge, so the default route decides. The table is read when the choice is
// made, not on each tick, which is why a new route shows only after routesChanged().
void TestCountedInterfaces::routesChangeTheFallback()
{
    Machine machine(netInterface("eth0", 2, ether) + netInterface("tun0", 3, rawIp)
                    + routes({"eth0"}));
    QCOMPARE(machine.select(netDevListing({"eth0", "tun0"})), QStringList {"eth0"});
    writeTree(machine.dir, routes({"tun0"}));
    QCOMPARE(machine.select(netDevListing({"eth0", "tun0"})), QStringList {"eth0"}); // not told yet
    machine.counted.routesChanged();
    QCOMPARE(machine.select(netDevListing({"eth0", "tun0"})), QStringList {"tun0"});
}

// A guest whose network comes up after the dock started: no route at first, so every
// interface but lo counts; its default route, when it comes, chooses.
void TestCountedInterfaces::defaultRouteAfterStart()
{
    Machine machine(netInterface("eth0", 2, ether) + netInterface("tun0", 3, rawIp) + routes({}));
    QCOMPARE(machine.select(netDevListing({"eth0", "tun0"})), QStringList({"eth0", "tun0"}));
    QCOMPARE(machine.counted.step(), CountedInterfaces::Step::AllButLo);
    writeTree(machine.dir, routes({"eth0"}));
    // The list of names is the same as before, so it is this call that makes the next select()
    // look at the routes again.
    machine.counted.routesChanged();
    QCOMPARE(machine.select(netDevListing({"eth0", "tun0"})), QStringList {"eth0"});
    QCOMPARE(machine.counted.step(), CountedInterfaces::Step::DefaultRoutes);
}

// Up, down, an address: a notification for a listed device under its listed name reads
// nothing again; a rename, a removal or a new device does.
void TestCountedInterfaces::flagsChangeReadNothing()
{
    Machine machine(netInterface("eth0", 2, ether, {"device"})
                    + netInterface("eth1", 3, ether, {"device"}));
    machine.select(netDevListing({"eth0", "eth1"}));
    // knows() goes by index: 2 was listed, while 4 belongs to no interface seen so far.
    QVERIFY(machine.counted.knows(2));
    QVERIFY(!machine.counted.knows(4));
    writeTree(machine.dir, netInterface("eth0", 2, ether)); // would be read as no edge
    // False, since index and name match the remembered pair. The tree was altered first so that a
    // needless reading would show in the choice.
    QVERIFY(!machine.counted.linkChanged(2, "eth0"));
    QCOMPARE(machine.select(netDevListing({"eth0", "eth1"})), QStringList({"eth0", "eth1"}));
    QVERIFY(!machine.counted.tookNames());

    QVERIFY(machine.counted.linkChanged(4, "veth0")); // made
    // Index and name match here too; the third argument, which marks a removal, makes the
    // difference.
    QVERIFY(machine.counted.linkChanged(3, "eth1", true)); // removed
    QVERIFY(machine.counted.linkChanged(2, "lan0")); // renamed
    machine.select(netDevListing({"eth0", "eth1"}));
    // The listing is the same as before, so it is the three notifications that caused the names to
    // be taken.
    QVERIFY(machine.counted.tookNames());

    // Between the counters and the indexes any notification makes them doubtful: the indexes
    // it would be compared with are the ones in doubt.
    machine.counted.watchMoves();
    // The very call that was answered with false above; once watchMoves() has been called, it
    // counts as a move.
    machine.counted.linkChanged(2, "eth0");
    QVERIFY(machine.counted.namesMoved());
}

// The race made step by step: the counters are read, two names trade devices, the indexes
// are read. The notifications that come after say that the pairs are doubtful; taken again,
// counters and indexes agree, and no byte moves from one device to the other.
void TestCountedInterfaces::renameBetweenCountersAndIndexes()
{
    // Far above the few hundred bytes of real traffic in this case, so counters given to the wrong
    // device could not go unnoticed in the rate.
    const unsigned long long gb20 = 20000000000ULL;
    Machine machine(netInterface("big0", 2, ether, {"device"})
                    + netInterface("idle0", 3, ether, {"device"}));
    SpeedMeter meter;
    TrafficCounter::Sample sample
            = parsedNetDev(netDevText({{"lo", 5, 5}, {"big0", gb20, gb20}, {"idle0", 0, 0}}));
    machine.counted.select(sample);
    // The baseline: device 2 at 20 GB, device 3 at 0. The doubtful sample taken below is never
    // handed to the meter, so the final update compares with this one.
    meter.reset(sample);

    // Every index to be read again, then the counters, then the trade, then the indexes.
    machine.counted.linksLost();
    // The counters are taken while big0 is still device 2; only the indexes will be from after the
    // trade.
    sample = parsedNetDev(netDevText({{"lo", 5, 5}, {"big0", gb20, gb20}, {"idle0", 0, 0}}));
    writeTree(machine.dir,
              netInterface("big0", 3, ether, {"device"})
                      + netInterface("idle0", 2, ether, {"device"}));
    // Starts the watch for moves before the indexes are read, so that a notification arriving from
    // here on makes the pairs doubtful.
    machine.counted.watchMoves();
    machine.counted.select(sample);
    QVERIFY(machine.counted.tookNames());
    QCOMPARE(sample.interfaces[0].ifindex, 3); // big0's counters with idle0's device
    // What the kernel told of the trade, after the indexes were read.
    machine.counted.linkChanged(2, "tmp0");
    // Two interfaces cannot share a name, so a trade goes through a third: device 2 steps aside as
    // tmp0, device 3 becomes big0, and device 2 then takes idle0.
    machine.counted.linkChanged(3, "big0");
    machine.counted.linkChanged(2, "idle0");
    QVERIFY(machine.counted.namesMoved());

    // Taken again, as the sampler does: this time nothing moves meanwhile.
    sample = parsedNetDev(
            netDevText({{"lo", 5, 5}, {"big0", 700, 700}, {"idle0", gb20 + 100, gb20 + 100}}));
    // Begins a new watch and clears the earlier doubt. It must come before select() again, or a
    // move during the second reading would be missed.
    machine.counted.watchMoves();
    machine.counted.select(sample);
    QVERIFY(!machine.counted.namesMoved());
    // The listing still has big0 first, but it now means device 3, whose baseline is 0; idle0 is
    // device 2, with the baseline of 20 GB.
    QCOMPARE(sample.interfaces[0].ifindex, 3);
    QCOMPARE(sample.interfaces[1].ifindex, 2);
    // idle0 is the device that had 20 GB: it gained 100 bytes, big0 700.
    QCOMPARE(meter.update(sample, 1000).download, 800ULL);
}

// No window or widget is used, so a main without the GUI is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestCountedInterfaces)
#include "tst_countedinterfaces.moc"
