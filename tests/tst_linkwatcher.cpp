// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "linkwatcher.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// A netlink message of `type` whose payload is `payload`, padded as the kernel pads it.
QByteArray message(quint16 type, const QByteArray &payload)
{
    // Sequence number, port and flags stay zero. nlmsg_len counts the 16-byte header and the
    // payload but not the padding: the link message for "eth0" without counters holds 16 + 8 + 12
    // bytes of payload, so it says 52.
    nlmsghdr header {};
    header.nlmsg_len = NLMSG_LENGTH(payload.size());
    header.nlmsg_type = type;
    QByteArray bytes(reinterpret_cast<const char *>(&header), sizeof header);
    bytes += payload;
    // Padding to a multiple of 4 lets the rows below join messages with +, since the next header
    // has to start on an aligned offset.
    bytes.append(QByteArray(NLMSG_ALIGN(bytes.size()) - bytes.size(), '\0'));
    return bytes;
}

// One attribute for a message's payload. Its length field covers the 4-byte header and the value,
// not the padding: "eth0" with its NUL gives 9, and the attribute takes 12 bytes.
QByteArray attribute(quint16 type, const QByteArray &value)
{
    rtattr header {};
    header.rta_len = RTA_LENGTH(value.size());
    header.rta_type = type;
    QByteArray bytes(reinterpret_cast<const char *>(&header), sizeof header);
    bytes += value;
    bytes.append(QByteArray(RTA_ALIGN(bytes.size()) - bytes.size(), '\0'));
    return bytes;
}

// A link message; with IFLA_STATS64 where `stats` holds any, as the kernel's do.
QByteArray link(quint16 type, int ifindex, const QByteArray &name, const QByteArray &stats = {})
{
    ifinfomsg info {};
    info.ifi_index = ifindex;
    QByteArray payload(reinterpret_cast<const char *>(&info), sizeof info);
    // The MTU goes before the name, so a parser has to step over an attribute it has no use for.
    // The row with the overrunning attribute also relies on it being the first.
    payload += attribute(IFLA_MTU, QByteArray(4, '\x05'));
    // A null name leaves the attribute out altogether, whereas an empty but non-null one would
    // still be written as a lone NUL.
    if (!name.isNull())
        payload += attribute(IFLA_IFNAME, name + '\0');
    if (!stats.isEmpty())
        payload += attribute(IFLA_STATS64, stats);
    return message(type, payload);
}

// The first counters of rtnl_link_stats64: packets received and sent, bytes received and sent.
QByteArray stats64(quint64 download, quint64 upload, int size = sizeof(rtnl_link_stats64))
{
    // The four counters are 8 bytes each, so the byte counts lie at offsets 16 and 24. The packet
    // counts are set to other values so that reading the wrong field shows up. A `size` of 32 just
    // keeps both byte counts, while 24 loses the upload.
    rtnl_link_stats64 stats {};
    stats.rx_packets = 7;
    stats.tx_packets = 8;
    stats.rx_bytes = download;
    stats.tx_bytes = upload;
    return QByteArray(reinterpret_cast<const char *>(&stats), sizeof stats).left(size);
}

// A route message of a destination of `length` bits (0: a default route).
QByteArray route(quint16 type, int length = 0)
{
    rtmsg info {};
    info.rtm_dst_len = static_cast<unsigned char>(length);
    return message(type, QByteArray(reinterpret_cast<const char *>(&info), sizeof info));
}

// The parsed messages as text: "link 3 eth0", "route".
QStringList parsed(const QByteArray &datagram)
{
    // Optional parts are added only when their flag is set, so a row's expected text also checks
    // that a message was not marked removed or counted.
    QStringList texts;
    for (const LinkWatcher::Message &m : LinkWatcher::parse(datagram.constData(), datagram.size()))
        texts.append(m.kind == LinkWatcher::Message::Route
                             ? QStringLiteral("route")
                             : QStringLiteral("link %1 %2%3%4")
                                       .arg(m.ifindex)
                                       .arg(QString::fromLatin1(m.name))
                                       .arg(m.removed ? QStringLiteral(" removed") : QString())
                                       .arg(m.counted ? QStringLiteral(" counted %1 %2")
                                                                .arg(m.download)
                                                                .arg(m.upload)
                                                      : QString()));
    return texts;
}

} // namespace

// parse() works on datagrams built by the helpers above and runs for any user. The other tests
// change real interfaces and routes, so they skip unless main() got a network namespace for them.
class TestLinkWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TestLinkWatcher(bool isolated) : isolated(isolated) { }

private slots:
    void parse_data();
    void parse();
    void realRename();
    void overrunChecksEverything();
    void routesOnceAWakeUp();

private:
    const bool isolated;
};

void TestLinkWatcher::parse_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("new link") << link(RTM_NEWLINK, 3, "eth0") << QStringList {"link 3 eth0"};
    QTest::newRow("removed link") << link(RTM_DELLINK, 7, "veth1a2b3c4d5e6")
                                  << QStringList {"link 7 veth1a2b3c4d5e6 removed"};
    // The download is beyond 32 bits, so a counter narrowed on its way would not compare equal.
    QTest::newRow("counters") << link(RTM_NEWLINK, 3, "eth0", stats64(20000000000, 5))
                              << QStringList {"link 3 eth0 counted 20000000000 5"};
    QTest::newRow("a removed link's counters are of no use")
            << link(RTM_DELLINK, 3, "eth0", stats64(1, 2)) << QStringList {"link 3 eth0 removed"};
    QTest::newRow("counters cut short before the bytes")
            << link(RTM_NEWLINK, 3, "eth0", stats64(1, 2, 24)) << QStringList {"link 3 eth0"};
    QTest::newRow("counters up to the bytes") << link(RTM_NEWLINK, 3, "eth0", stats64(1, 2, 32))
                                              << QStringList {"link 3 eth0 counted 1 2"};
    // The expected text ends in a space: the format puts one before the name, which is empty here.
    QTest::newRow("no name") << link(RTM_NEWLINK, 4, QByteArray()) << QStringList {"link 4 "};
    QTest::newRow("a rename in three") << link(RTM_NEWLINK, 2, "tmp") + link(RTM_NEWLINK, 3, "eth0")
                    + link(RTM_NEWLINK, 2, "eth1")
                                       << QStringList {"link 2 tmp", "link 3 eth0", "link 2 eth1"};
    QTest::newRow("routes") << route(RTM_NEWROUTE) + route(RTM_DELROUTE)
                            << QStringList {"route", "route"};
    QTest::newRow("a prefix's route is no default route")
            << route(RTM_NEWROUTE, 64) + route(RTM_DELROUTE, 24) << QStringList {};
    // Four bytes are less than an rtmsg, so the prefix length is not to be trusted, although the
    // second byte would read as 24. The message counts as a route change rather than being
    // dropped.
    QTest::newRow("a route message too short to say")
            << message(RTM_NEWROUTE, QByteArray(4, '\x18')) << QStringList {"route"};
    QTest::newRow("other messages passed over")
            << message(RTM_NEWADDR, QByteArray(8, '\0')) + link(RTM_NEWLINK, 5, "wlan0")
            << QStringList {"link 5 wlan0"};
    QTest::newRow("empty") << QByteArray() << QStringList {};
    QTest::newRow("cut short header") << link(RTM_NEWLINK, 3, "eth0").left(10) << QStringList {};
    // The header announces 52 bytes and only 30 are there.
    QTest::newRow("cut short message, what follows lost")
            << link(RTM_NEWLINK, 3, "eth0").left(30) << QStringList {};
    QTest::newRow("too short for a link")
            << message(RTM_NEWLINK, QByteArray(4, '\0')) << QStringList {};
    // The first attribute's length, at offset 16 + 16 = 32, becomes far larger than the 20 bytes
    // left. The link is still reported by its index, but the name behind that attribute is not
    // reached.
    QByteArray overrun = link(RTM_NEWLINK, 3, "eth0");
    overrun[static_cast<int>(NLMSG_HDRLEN + sizeof(ifinfomsg))]
            = '\x7f'; // the first attribute's length
    QTest::newRow("attribute overruns the message") << overrun << QStringList {"link 3 "};
    QByteArray unterminated = link(RTM_NEWLINK, 6, "abcd");
    // The value "abcd" and its NUL take 5 bytes and 3 of padding follow, so the fourth byte from
    // the end is that NUL. With it overwritten, the name has to end where the attribute does.
    unterminated[unterminated.size() - 4] = 'e'; // no NUL within the attribute
    QTest::newRow("name without its end") << unterminated << QStringList {"link 6 abcde"};
}

void TestLinkWatcher::parse()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QStringList, messages);
    QCOMPARE(parsed(datagram), messages);
}

void TestLinkWatcher::realRename()
{
    if (!isolated)
        QSKIP("needs root for a network namespace of its own, to rename an interface there");
    LinkWatcher watcher;
    QVERIFY(!watcher.isWatching()); // nothing before start()
    watcher.start();
    QVERIFY(watcher.isWatching());
    QSignalSpy links(&watcher, &LinkWatcher::linkChanged);
    QSignalSpy routes(&watcher, &LinkWatcher::routesChanged);
    QCOMPARE(std::system("ip link add selvar-a type veth peer name selvar-b"), 0);
    // The index is looked up before the rename, as it stays the same while the name changes.
    const int index = static_cast<int>(if_nametoindex("selvar-a"));
    QVERIFY(links.wait(2000));
    QCOMPARE(std::system("ip link set selvar-a name selvar-c && ip link set selvar-c up "
                         "&& ip link set selvar-b up && ip addr add 10.7.0.1/24 dev selvar-c "
                         "&& ip route add default via 10.7.0.2"),
             0);
    // The default route is added last, and its gateway is reachable only through the address given
    // just before. Waiting for it lets the event loop deliver what the earlier commands caused.
    QTRY_VERIFY(!routes.isEmpty());
    bool renamed = false;
    for (const QList<QVariant> &arguments : links)
        renamed |= arguments[0].toInt() == index && arguments[1].toByteArray() == "selvar-c";
    QVERIFY(renamed);
}

// Interfaces made in the test's namespace by `ip -batch`: ifb ones, or veth pairs.
bool makeInterfaces(const char *prefix, int count)
{
    // The veth batch is tried only if the ifb one fails, for instance where the kernel has no ifb.
    // It makes two interfaces for each count.
    QByteArray ifb, veth;
    for (int i = 0; i < count; ++i) {
        ifb += QByteArray("link add ") + prefix + QByteArray::number(i) + " type ifb\n";
        veth += QByteArray("link add ") + prefix + QByteArray::number(i) + " type veth peer name "
                + prefix + "p" + QByteArray::number(i) + "\n";
    }
    for (const QByteArray &batch : {ifb, veth}) {
        QTemporaryFile file;
        // `ip` opens the file by name in another process, so the text must be flushed first.
        if (file.open() && file.write(batch) == batch.size() && file.flush()
            && std::system(("ip -batch " + file.fileName().toLocal8Bit() + " >/dev/null 2>&1")
                                   .constData())
                    == 0)
            return true;
    }
    return false;
}

// The socket's buffer overruns while the event loop is busy: ENOBUFS says that
// notifications were lost, and every index is checked again.
void TestLinkWatcher::overrunChecksEverything()
{
    if (!isolated)
        QSKIP("needs root for a network namespace of its own, to make interfaces there");
    LinkWatcher watcher;
    watcher.start();
    QSignalSpy lost(&watcher, &LinkWatcher::linksLost);
    // Far more notifications than the socket's buffer holds, none read meanwhile.
    QVERIFY(makeInterfaces("ovr", 1000));
    // The event loop has not run since start(), so the backlog is read here by hand until
    // receive() returns true.
    while (!watcher.receive(4096)) { }
    QVERIFY(!lost.isEmpty());
}

// However many default routes a wake-up reads of, it says so once: the routes are read once.
void TestLinkWatcher::routesOnceAWakeUp()
{
    if (!isolated)
        QSKIP("needs root for a network namespace of its own, to add routes there");
    // The interface is made and brought up before the watcher starts, so those changes are not
    // among the notifications it reads.
    QVERIFY(makeInterfaces("rt", 1));
    QCOMPARE(std::system("ip link set rt0 up"), 0);
    LinkWatcher watcher;
    watcher.start();
    QSignalSpy routes(&watcher, &LinkWatcher::routesChanged);
    QSignalSpy links(&watcher, &LinkWatcher::linkChanged);
    QByteArray batch;
    for (int i = 1; i <= 40; ++i) {
        // Each default route needs its own metric, or the kernel would refuse the second as
        // already there. The 40 prefix routes in between must not count as changes.
        batch += "route add default dev rt0 metric " + QByteArray::number(i) + "\n";
        batch += "route add 10.9." + QByteArray::number(i) + ".0/24 dev rt0\n";
    }
    QTemporaryFile file;
    QVERIFY(file.open() && file.write(batch) == batch.size() && file.flush());
    QCOMPARE(std::system(("ip -batch " + file.fileName().toLocal8Bit()).constData()), 0);
    // A single call has to take in the whole batch, for which one signal is expected, not 40.
    QVERIFY(watcher.receive(4096));
    QCOMPARE(routes.size(), 1);
}

int main(int argc, char **argv)
{
    // The namespace is entered before anything else, so the watcher's sockets and the `ip`
    // commands started later all belong to it. If unshare() fails even for root, the tests that
    // need it skip and parse() still runs.
    const bool isolated = geteuid() == 0 && unshare(CLONE_NEWNET) == 0;
    QCoreApplication app(argc, argv);
    TestLinkWatcher test(isolated);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_linkwatcher.moc"
