// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "interfacerows.h"
#include "netdevsample.h"
#include "netdevtext.h"
#include "sysfstree.h"

#include <QTest>

namespace {

// Runs readings of interface counters through the counting and the row list together, against a
// temporary tree that stands in for sysfs and proc. A helper holds the tree, the selection and the
// rows of one machine; each reading first narrows a copy of the sample to what counts, then
// updates the rows from the whole sample. The checks cover which rows count and why, the rates of
// each row, and what clearing does. Rates need two readings in order on the same machine, so each
// check builds a machine of its own.
constexpr int ether = 1;
constexpr int rawIp = 65534; // ARPHRD_NONE: tun, WireGuard
constexpr int ppp = 512;
constexpr int radiotap = 803;

// Yields a route table with one default line: destination and mask zero, flags 0003 for up with a
// gateway. Added to a machine's files, it makes the named interface the one with the default
// route.
SysfsFiles defaultRoute(const QByteArray &name)
{
    return {{QStringLiteral("proc/net/route"),
             "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                     + name + "\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"}};
}

// A machine's trees, as the counting sees them, and the rows made of one reading.
struct Machine
{
    // Declared before counting, whose constructor takes paths from it: members are initialised in
    // this order and destroyed in reverse, so the directory exists for as long as counting does.
    QTemporaryDir dir;
    CountedInterfaces counting;
    InterfaceRows rows;

    explicit Machine(const SysfsFiles &files)
        : counting({dir.path(), dir.filePath(QStringLiteral("proc"))})
    {
        // The tree is written only after counting has been constructed with its paths, so what the
        // files say can be picked up no earlier than the first reading.
        writeTree(dir, files);
    }
    void read(const QByteArray &text, qint64 elapsedMs = 1500)
    {
        const TrafficCounter::Sample whole = parsedNetDev(text);
        // select() works on this copy, so that whole keeps the interfaces that do not count: they
        // still need rows with their own rates and reasons.
        TrafficCounter::Sample counted = whole;
        counting.select(counted);
        // Comes after select() on the same reading, because the rows take from counting which
        // interfaces count and why.
        rows.update(whole, elapsedMs, counting);
    }
    // "name: why" of each row, in the rows' order.
    QStringList reasons() const
    {
        QStringList shown;
        for (const InterfaceRows::Row &row : rows.rows())
            shown.append(row.name + QStringLiteral(": ") + row.why);
        return shown;
    }
};

} // namespace

class TestInterfaceRows : public QObject
{
    Q_OBJECT

private slots:
    void reasons_data();
    void reasons();
    void ownRates();
    void clearedRowsWaitForTheNextReading();
};

void TestInterfaceRows::reasons_data()
{
    QTest::addColumn<SysfsFiles>("files");
    QTest::addColumn<QByteArrayList>("listed");
    QTest::addColumn<QStringList>("reasons"); // the counted first, each in the list's order

    const SysfsFiles eth0 = netInterface("eth0", 2, ether, {"device"});
    QTest::newRow("a NIC") << eth0 << QByteArrayList {"eth0"}
                           << QStringList {"eth0: counts: a device of its own"};
    // eth0 is listed last but shown first, since counted rows lead; the other two keep their
    // listed order. Its bytes already include the containers' traffic to the outside, so counting
    // the bridge or the veth as well would count that traffic twice.
    QTest::newRow("containers on a bridge")
            << eth0 + netInterface("docker0", 3, ether, {"bridge"})
                    + netInterface("veth1a2b3c", 4, ether, {"brport"})
            << QByteArrayList {"docker0", "veth1a2b3c", "eth0"}
            << QStringList {"eth0: counts: a device of its own",
                            "docker0: a bridge: its bytes cross eth0",
                            "veth1a2b3c: a container's link"};
    QTest::newRow("a VPN") << eth0 + netInterface("tun0", 5, rawIp, {"tun_flags"})
                    + netInterface("wg0", 6, rawIp)
                           << QByteArrayList {"eth0", "tun0", "wg0"}
                           << QStringList {"eth0: counts: a device of its own",
                                           "tun0: a VPN tunnel", "wg0: a VPN tunnel"};
    // vnet0 has tun_flags like tun0 in the row above, but its type is Ethernet and it is a bridge
    // port, so it is a virtual machine's link and not a VPN tunnel.
    QTest::newRow("a VM's tap") << eth0 + netInterface("virbr0", 7, ether, {"bridge"})
                    + netInterface("vnet0", 8, ether, {"tun_flags", "brport"})
                                << QByteArrayList {"eth0", "virbr0", "vnet0"}
                                << QStringList {"eth0: counts: a device of its own",
                                                "virbr0: a bridge: its bytes cross eth0",
                                                "vnet0: a virtual machine's link"};
    // The members have devices and the bond has none, so the bytes are taken from enp3s0 and
    // enp4s0. bond0 carries the same bytes again and moves behind them, though listed first.
    QTest::newRow("a bond") << netInterface("bond0", 9, ether, {"bonding"})
                    + netInterface("enp3s0", 10, ether, {"device"})
                    + netInterface("enp4s0", 11, ether, {"device"})
                            << QByteArrayList {"bond0", "enp3s0", "enp4s0"}
                            << QStringList {"enp3s0: counts: a device of its own",
                                            "enp4s0: counts: a device of its own",
                                            "bond0: a bond: its members count"};
    QTest::newRow("a Wi-Fi monitor") << netInterface("wlp2s0", 12, ether, {"device"})
                    + netInterface("mon0", 13, radiotap, {"device"})
                                     << QByteArrayList {"wlp2s0", "mon0"}
                                     << QStringList {"wlp2s0: counts: a device of its own",
                                                     "mon0: a Wi-Fi monitor: its card counts"};
    // The PPPoE table names eth0 as the carrier, so ppp0 does not count. In the next row the same
    // interface has no such table and no card beside it, and counts as a link of its own.
    QTest::newRow("PPPoE") << eth0 + netInterface("ppp0", 14, ppp)
                    + SysfsFiles {{QStringLiteral("proc/net/pppoe"),
                                   "Id       Address              Device\n"
                                   "00000A2B 00:11:22:33:44:55     eth0\n"}}
                           << QByteArrayList {"eth0", "ppp0"}
                           << QStringList {"eth0: counts: a device of its own",
                                           "ppp0: a PPPoE link: its bytes cross eth0"};
    QTest::newRow("a modem's PPP") << netInterface("ppp0", 14, ppp) << QByteArrayList {"ppp0"}
                                   << QStringList {"ppp0: counts: a PPP link"};
    QTest::newRow("a VLAN") << eth0 + netInterface("eth0.5", 15, ether, {"lower_eth0"})
                            << QByteArrayList {"eth0", "eth0.5"}
                            << QStringList {"eth0: counts: a device of its own",
                                            "eth0.5: a virtual link: its bytes cross eth0"};
    // Neither interface has a device here, so the default route decides: eth1 counts and moves
    // ahead of eth0, which is listed first.
    QTest::newRow("inside a container")
            << netInterface("eth0", 16, ether) + netInterface("eth1", 17, ether)
                    + defaultRoute("eth1")
            << QByteArrayList {"eth0", "eth1"}
            << QStringList {"eth1: counts: it has the default route", "eth0: no default route"};
    // The route names an interface that is not in the listing, so neither a device nor a route
    // picks one. veth0 then counts all the same, and the total is not left empty.
    QTest::newRow("no device, no route")
            << netInterface("veth0", 18, ether) + defaultRoute("nothere")
            << QByteArrayList {"veth0"}
            << QStringList {"veth0: counts: no device of its own, no default route"};
}

void TestInterfaceRows::reasons()
{
    QFETCH(SysfsFiles, files);
    QFETCH(QByteArrayList, listed);
    QFETCH(QStringList, reasons);
    Machine machine(files);
    // A single reading is enough for the reasons; only rates need a second.
    machine.read(netDevListing(listed));
    QCOMPARE(machine.reasons(), reasons);
    // The flag and the text must agree: a row that counts has a reason beginning with "counts",
    // and no other row has.
    for (const InterfaceRows::Row &row : machine.rows.rows())
        QCOMPARE(row.counted, row.why.startsWith(QStringLiteral("counts")));
}

void TestInterfaceRows::ownRates()
{
    Machine machine(netInterface("eth0", 2, ether, {"device"})
                    + netInterface("docker0", 3, ether, {"bridge"}));
    machine.read(netDevText({{"lo", 1, 1}, {"eth0", 1000, 2000}, {"docker0", 500, 500}}));
    for (const InterfaceRows::Row &row : machine.rows.rows())
        QVERIFY(!row.rated); // a baseline only
    // 3000 bytes down and 1500 up on eth0 over 1500 ms; docker0's counters fell (reset).
    machine.read(netDevText({{"lo", 1, 1}, {"eth0", 4000, 3500}, {"docker0", 100, 2000}}));
    // A copy, so the third reading below does not change the rows being checked; the last check
    // asks the machine again.
    const QVector<InterfaceRows::Row> rows = machine.rows.rows();
    // The readings hold three interfaces, but lo gets no row.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].name, QStringLiteral("eth0"));
    QVERIFY(rows[0].rated);
    // 4000 - 1000 = 3000 bytes in 1500 ms make 2000 per second; upload is 1500 bytes, so 1000.
    QCOMPARE(rows[0].download, 2000ULL);
    QCOMPARE(rows[0].upload, 1000ULL);
    QCOMPARE(rows[1].name, QStringLiteral("docker0"));
    // The download counter fell from 500 to 100, which gives 0 and not a huge unsigned difference.
    // The upload counter rose by 1500 and keeps its rate, so each direction is judged by itself.
    QCOMPARE(rows[1].download, 0ULL);
    QCOMPARE(rows[1].upload, 1000ULL);
    // Over a late tick's time, as the item's rates.
    machine.read(netDevText({{"lo", 1, 1}, {"eth0", 7000, 3500}, {"docker0", 100, 2000}}), 3000);
    // The same 3000 bytes as before, 7000 - 4000, but over 3000 ms: the rate halves because the
    // elapsed time is used, not a fixed interval.
    QCOMPARE(machine.rows.rows()[0].download, 1000ULL);
}

void TestInterfaceRows::clearedRowsWaitForTheNextReading()
{
    Machine machine(netInterface("eth0", 2, ether, {"device"}));
    machine.read(netDevText({{"eth0", 1000, 1000}}));
    machine.read(netDevText({{"eth0", 4000, 1000}}));
    QVERIFY(machine.rows.rows()[0].rated);
    machine.rows.clear();
    QVERIFY(!machine.rows.rows()[0].rated); // still listed, no rate
    // Measured from the 4000 before the clear, this would show 896000 bytes in 1500 ms, about
    // 597333 per second. It has to serve as a new baseline instead.
    machine.read(netDevText({{"eth0", 900000, 1000}}));
    QVERIFY(!machine.rows.rows()[0].rated); // the bytes since before the clear do not count
    machine.read(netDevText({{"eth0", 903000, 1000}}));
    // Counted from the new baseline: 903000 - 900000 = 3000 bytes in 1500 ms.
    QCOMPARE(machine.rows.rows()[0].download, 2000ULL);
}

QTEST_APPLESS_MAIN(TestInterfaceRows)
#include "tst_interfacerows.moc"
