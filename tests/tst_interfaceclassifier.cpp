// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "interfaceclassifier.h"

#include <QTest>

// Feeds the classifier literal facts and file texts, so that its rules are checked without a real
// network or any file. One part sorts an interface into edge, PPP or inner from its type, device
// and aggregate facts; another reads a sysfs-style number strictly. The rest pull interface names
// out of the kernel's IPv4 route, IPv6 route and PPPoE tables, where a name is given once, in
// order of first appearance, and lines that do not fit are passed over. Every check is a table
// with a small function that runs once per row.
class TestInterfaceClassifier : public QObject
{
    Q_OBJECT

private slots:
    void kind_data();
    void kind();
    void parseNumber_data();
    void parseNumber();
    void parseRoutes_data();
    void parseRoutes();
    void parseIpv6Routes_data();
    void parseIpv6Routes();
    void parsePppoe_data();
    void parsePppoe();
};

// Neither the type nor the device decides alone: type 1 is an edge with a device and inner without
// one. Loopback and the monitor types stay inner although they have a device, and PPP is told by
// its type with no device at all.
void TestInterfaceClassifier::kind_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("device");
    QTest::addColumn<bool>("aggregate");
    QTest::addColumn<int>("kind");
    // The enum values travel through the table as int, and the check casts the classifier's result
    // the same way before comparing.
    const int edge = static_cast<int>(InterfaceClassifier::Kind::Edge);
    const int ppp = static_cast<int>(InterfaceClassifier::Kind::Ppp);
    const int inner = static_cast<int>(InterfaceClassifier::Kind::Inner);
    QTest::newRow("Ethernet card") << 1 << true << false << edge;
    QTest::newRow("raw-IP modem") << 65534 << true << false << edge;
    QTest::newRow("InfiniBand") << 32 << true << false << edge;
    QTest::newRow("veth, bridge port, tap") << 1 << false << false << inner;
    QTest::newRow("tun, WireGuard") << 65534 << false << false << inner;
    QTest::newRow("bridge") << 1 << false << true << inner;
    QTest::newRow("loopback with a device") << 772 << true << false << inner;
    QTest::newRow("Wi-Fi monitor 801") << 801 << true << false << inner;
    QTest::newRow("Wi-Fi monitor 802") << 802 << true << false << inner;
    QTest::newRow("Wi-Fi monitor 803") << 803 << true << false << inner;
    // The type just past the monitor types 801 to 803, so a range check that runs one too far
    // fails here.
    QTest::newRow("type 804 with a device") << 804 << true << false << edge;
    QTest::newRow("PPP") << 512 << false << false << ppp;
    QTest::newRow("not in sysfs") << -1 << false << false << inner;
}

void TestInterfaceClassifier::kind()
{
    QFETCH(int, type);
    QFETCH(bool, device);
    QFETCH(bool, aggregate);
    QFETCH(int, kind);
    InterfaceFacts facts;
    // The index is the same for every row, so no expected kind may depend on it; the -1 row is
    // inner because of its type and missing device.
    facts.ifindex = 3;
    facts.type = type;
    facts.device = device;
    facts.aggregate = aggregate;
    QCOMPARE(static_cast<int>(InterfaceClassifier::kind(facts)), kind);
}

void TestInterfaceClassifier::parseNumber_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("number");
    QTest::newRow("type") << QByteArray("1\n") << true << 1;
    QTest::newRow("ifindex without newline") << QByteArray("17") << true << 17;
    QTest::newRow("65534") << QByteArray("65534\n") << true << 65534;
    QTest::newRow("empty") << QByteArray() << false << 0;
    QTest::newRow("newline only") << QByteArray("\n") << false << 0;
    QTest::newRow("hex") << QByteArray("0x1002\n") << false << 0;
    QTest::newRow("words") << QByteArray("up\n") << false << 0;
    QTest::newRow("beyond int") << QByteArray("99999999999\n") << false << 0;
    QTest::newRow("two numbers") << QByteArray("1 2\n") << false << 0;
    // The upper bound itself is accepted, being 2^31 - 1, while the eleven-digit row above must
    // fail and not wrap around.
    QTest::newRow("largest int") << QByteArray("2147483647\n") << true << 2147483647;
    // The length is passed because a QByteArray made from a plain C string ends at the first NUL:
    // without it the text would be "12", a valid number, and the row would test nothing.
    QTest::newRow("a NUL after the digits") << QByteArray("12\0x", 4) << false << 0;
    QTest::newRow("a NUL before the newline") << QByteArray("12\0\n", 4) << false << 0;
    QTest::newRow("plus sign") << QByteArray("+5\n") << false << 0;
    QTest::newRow("minus sign") << QByteArray("-1\n") << false << 0;
}

void TestInterfaceClassifier::parseNumber()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(int, number);
    // Rejected rows expect 0, the value set here, so a parse that fails after some digits must not
    // leave them behind: "12" followed by a NUL may not yield 12.
    int parsed = 0;
    QCOMPARE(InterfaceClassifier::parseNumber(text, parsed), ok);
    QCOMPARE(parsed, number);
}

void TestInterfaceClassifier::parseRoutes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("names");
    const QByteArray headings = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask"
                                "\t\tMTU\tWindow\tIRTT                                        \n";
    // A default route has both destination and mask zero. The first line qualifies, with flags
    // 0003 for up and gateway; the second has mask 00FFFFFF and is a subnet, so eth0 comes out
    // once.
    QTest::newRow("a default route and a subnet") << headings
                    + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0      \n"
                      "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0      \n"
                                                  << QByteArrayList {"eth0"};
    QTest::newRow("a subnet only")
            << headings + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
            << QByteArrayList {};
    // Three default lines give two names. The second wlp2s0 line is a duplicate, and tun0 stays
    // behind wlp2s0 though its metric is 50 against 600, because file order counts and the metric
    // does not. Flags 0001, up without a gateway, are enough.
    QTest::newRow("a VPN's default without a gateway, two metrics")
            << headings
                    + "wlp2s0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                      "tun0\t00000000\t00000000\t0001\t0\t0\t50\t00000000\t0\t0\t0\n"
                      "wlp2s0\t00000000\t0101A8C0\t0003\t0\t0\t700\t00000000\t0\t0\t0\n"
            << QByteArrayList {"wlp2s0", "tun0"};
    // The first line's destination is zero, but its mask is 00000080, a prefix of one bit. Looking
    // at the destination without the mask would take it for a default.
    QTest::newRow("OpenVPN's halves are no default") << headings
                    + "tun0\t00000000\t0100080A\t0003\t0\t0\t0\t00000080\t0\t0\t0\n"
                      "tun0\t00000080\t0100080A\t0003\t0\t0\t0\t00000080\t0\t0\t0\n"
                                                     << QByteArrayList {};
    // Flags 0002 lack the up bit 0001. Flags 0201 have it, but carry the reject bit 0200 too,
    // which rules the route out.
    QTest::newRow("a route not up, a reject route") << headings
                    + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
                      "eth1\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n"
                                                    << QByteArrayList {};
    QTest::newRow("a 15-byte name, as enx and a MAC make")
            << headings + "enx0a1b2c3d4e5f\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
            << QByteArrayList {"enx0a1b2c3d4e5f"};
    QTest::newRow("a 16-byte name is none the kernel gives")
            << headings + "enx0a1b2c3d4e5f0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
            << QByteArrayList {};
    // Both fields are four characters wide like real flags and would read as 3 in a lenient hex
    // conversion, so the digits themselves have to be checked.
    QTest::newRow("flags with a sign or 0x are not the kernel's") << headings
                    + "eth0\t00000000\t010200C0\t+003\t0\t0\t0\t00000000\t0\t0\t0\n"
                      "eth1\t00000000\t010200C0\t0x03\t0\t0\t0\t00000000\t0\t0\t0\n"
                                                                  << QByteArrayList {};
    QTest::newRow("headings only") << headings << QByteArrayList {};
    QTest::newRow("empty") << QByteArray() << QByteArrayList {};
    // A line with too few fields, an empty one, one of a lone tab and one of 300 characters
    // without a separator: each must be skipped without reading past its end.
    QTest::newRow("garbage") << headings + "eth0 zz\n\n\t\n" + QByteArray(300, 'x') + "\n"
                             << QByteArrayList {};
}

void TestInterfaceClassifier::parseRoutes()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, names);
    QCOMPARE(InterfaceClassifier::parseRoutes(text), names);
}

void TestInterfaceClassifier::parseIpv6Routes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("names");
    const QByteArray zero(32, '0');
    // Builds one line in the kernel's column order: destination, prefix length, source, its
    // length, next hop, metric, two counters, flags, name. rightJustified() pads short names on
    // the left to 8 and leaves longer ones whole, so a 15-byte name is not cut.
    const auto line = [&](const QByteArray &destination, const QByteArray &length,
                          const QByteArray &flags, const QByteArray &name) {
        return destination + " " + length + " " + zero + " 00 " + zero
                + " 00000400 00000002 00000000 " + flags + " " + name.rightJustified(8) + "\n";
    };
    // As this machine has them: the kernel's unreachable default on lo comes last.
    const QByteArray unreachable = line(zero, "00", "00200200", "lo");
    // Only the middle line counts. The first has prefix length 40, which is hexadecimal for 64
    // bits, and the last has flags 00200200, with the reject bit 0200 and without the up bit.
    QTest::newRow("a default route")
            << line("fd000000000000000000000000000000", "40", "00000001", "eth0")
                    + line(zero, "00", "00000003", "eth0") + unreachable
            << QByteArrayList {"eth0"};
    QTest::newRow("the unreachable default only") << unreachable << QByteArrayList {};
    // The destination is all zeros here too, so it is the length 40 that keeps this from being a
    // default.
    QTest::newRow("a prefix is no default")
            << line(zero, "40", "00000001", "eth0") << QByteArrayList {};
    QTest::newRow("a reject default") << line(zero, "00", "00000201", "eth0") << QByteArrayList {};
    QTest::newRow("short lines") << QByteArray("0000 00 eth0\n") << QByteArrayList {};
    QTest::newRow("a 15-byte name") << line(zero, "00", "00000003", "enx0a1b2c3d4e5f")
                                    << QByteArrayList {"enx0a1b2c3d4e5f"};
    QTest::newRow("flags with 0x") << line(zero, "00", "0x000003", "eth0") << QByteArrayList {};
}

void TestInterfaceClassifier::parseIpv6Routes()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, names);
    QCOMPARE(InterfaceClassifier::parseIpv6Routes(text), names);
}

void TestInterfaceClassifier::parsePppoe_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("carriers");
    const QByteArray headings = "Id       Address              Device\n";
    QTest::newRow("one session") << headings + "00000A2B 00:11:22:33:44:55     eth0\n"
                                 << QByteArrayList {"eth0"};
    // Sessions are not counted, carriers are: the first two lines share enp3s0.7, which is listed
    // once. The name is kept with its VLAN suffix, not cut back to the card's.
    QTest::newRow("two sessions, one NIC") << headings
                    + "00000A2B 00:11:22:33:44:55 enp3s0.7\n"
                      "00000A2C 00:11:22:33:44:56 enp3s0.7\n"
                      "00000A2D 00:11:22:33:44:57   enp4s0\n"
                                           << QByteArrayList {"enp3s0.7", "enp4s0"};
    QTest::newRow("no session") << headings << QByteArrayList {};
    QTest::newRow("no file") << QByteArray() << QByteArrayList {};
    // In turn one field, four fields, and three fields whose device name has 17 characters, two
    // more than an interface name can have.
    QTest::newRow("damaged lines")
            << headings + "00000A2B\n00000A2B 00:11 eth0 extra\n0 0 abcdefghijklmnopq\n"
            << QByteArrayList {};
}

void TestInterfaceClassifier::parsePppoe()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, carriers);
    QCOMPARE(InterfaceClassifier::parsePppoe(text), carriers);
}

QTEST_GUILESS_MAIN(TestInterfaceClassifier)
#include "tst_interfaceclassifier.moc"
