// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The counted interfaces with real traffic, in network namespaces built like the desktops that
// run a container on a bridge, a VPN on a tun device or a virtual machine on a tap: the
// "desktop" namespace's edge is a veth to an "internet" namespace, and what the sampler shows
// must be what crosses that edge, once. The desktop's sysfs is read twice over: as it is,
// where no interface has a device of its own and the default route decides, and with the
// edge given a device, as a NIC has. Needs root and `ip`; skips otherwise.

#include "interfacerows.h"
#include "speedsampler.h"
#include "sysfstree.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Each row builds its namespaces with a shell script, moves the test's thread into the desktop
// one, takes a baseline, sends UDP datagrams and compares a single sample with what up0 counted
// meanwhile. The thread's current network namespace is shared state: build() leaves it in the
// desktop, where the samplers, edge() and the sysfs mount need it, and udpSocketIn() leaves it
// only for a moment. So build() goes before pump(), and cleanup() brings the thread home and takes
// down what was made. A second test swaps the names of two uplinks between baseline and sample.
constexpr int payloadSize = 1400;
// 5,242,880 bytes make 3744 whole datagrams of 1400, so 5,241,600 bytes of payload go out; the
// remainder of 1280 is not sent.
constexpr unsigned long long volume = 5ULL << 20; // bytes of payload sent per row

// The process id keeps two runs at the same time apart, and lets cleanup() delete this run's
// namespaces by name.
const QString prefix = QStringLiteral("selvar-ct-%1-").arg(::getpid());

QString ns(const char *which)
{
    return prefix + QLatin1String(which);
}

// True only when the script as a whole exits with 0. Its output is thrown away, so a caller learns
// that a step failed but not which one; "set -e" ends the script at the first failing command
// outside an && or || list.
bool run(const QString &commands)
{
    const QByteArray script = "set -e\n" + commands.toLocal8Bit();
    // The script stands in single quotes, so that `$n` and `$(...)` reach the inner shell
    // unexpanded. Commands passed in must therefore hold no single quote themselves.
    return std::system(("sh -c '" + script + "' >/dev/null 2>&1").constData()) == 0;
}

// The caller owns the descriptor, or gets -1. An open descriptor keeps the namespace alive even
// after its name is deleted, and close-on-exec keeps it out of the shells run() starts.
int openNamespace(const QString &name)
{
    return ::open(QFile::encodeName(QStringLiteral("/run/netns/") + name).constData(),
                  O_RDONLY | O_CLOEXEC);
}

// A non-blocking UDP socket made in namespace `nsFd`, bound to `address`:`port` when given.
int udpSocketIn(int nsFd, int homeFd, const char *address = nullptr, int port = 0)
{
    // A socket belongs for life to the namespace it was made in, so the thread enters `nsFd` just
    // for the making and then goes to `homeFd`, which must be the namespace the caller is in.
    if (setns(nsFd, CLONE_NEWNET) != 0)
        return -1;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd >= 0 && address) {
        // Room for what arrives between two drains: a burst is 64 datagrams of 1400 bytes, 89,600
        // bytes of payload. The FORCE variant may pass the system's limit, which needs the
        // privileges the test runs with.
        const int size = 4 << 20;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size);
        sockaddr_in bound {};
        bound.sin_family = AF_INET;
        bound.sin_port = htons(port);
        inet_pton(AF_INET, address, &bound.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&bound), sizeof bound) != 0) {
            ::close(fd);
            // No early return here: the thread still has to leave the namespace below.
            fd = -1;
        }
    }
    setns(homeFd, CLONE_NEWNET);
    return fd;
}

// A datagram goes out whole or not at all, so there is no partial send to resume. A non-blocking
// socket fails at once when its buffer is full, hence the retries: 1000 of them with 200 µs
// between, at least 0.2 s, before the packet is given up.
bool sendTo(int fd, const char *address, int port, const char *data, std::size_t size)
{
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, address, &to.sin_addr);
    for (int tries = 0; tries < 1000; ++tries) {
        if (::sendto(fd, data, size, 0, reinterpret_cast<sockaddr *>(&to), sizeof to)
            == static_cast<ssize_t>(size))
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// Reads whatever `fd` holds, and hands each packet to `each`.
void drain(int fd, const std::function<void(const char *, ssize_t)> &each = {})
{
    // Large enough for the longest IPv4 packet, 65,535 bytes, so no read cuts one short.
    char packet[65536];
    // A descriptor of -1 reads nothing, which lets pump() pass sockets its row does not have. The
    // loop ends when a read finds nothing more, so `fd` must be non-blocking or the last read
    // would hang.
    for (ssize_t size; fd >= 0 && (size = ::read(fd, packet, sizeof packet)) > 0;) {
        if (each)
            each(packet, size);
    }
}

// A tun or tap device made in the current namespace.
int openTun(const char *name, short flags)
{
    // The device lasts as long as this descriptor is open, since it is not made persistent. The
    // caller keeps it until the row is over, and closing it removes the interface.
    const int fd = ::open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ifreq request {};
    // Without IFF_NO_PI each packet would carry four extra bytes in front. With it, pump() can
    // write a datagram's payload into tun0 exactly as it came.
    request.ifr_flags = flags | IFF_NO_PI;
    // The request starts zeroed and one byte is left over, so the name stays terminated even if it
    // is cut.
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    if (::ioctl(fd, TUNSETIFF, &request) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The Internet checksum over big-endian 16-bit words. An odd last byte would be left out; the one
// caller passes the 20 bytes of an IPv4 header.
quint16 checksum(const unsigned char *data, std::size_t size)
{
    quint32 sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += (data[i] << 8) | data[i + 1];
    // Folds the carries back into the low 16 bits until none is left: 0x1fffe becomes 0xffff.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<quint16>(~sum);
}

// An IPv4 UDP packet from 10.99.0.1 to `to`:6666, as a VPN server sends it in its tunnel;
// the UDP checksum left 0 (none).
QByteArray innerPacket(int size, const char *to)
{
    constexpr int headers = 28; // IPv4 and UDP
    // Too small for its own headers, the packet comes back empty instead of being written past its
    // end.
    if (size < headers)
        return QByteArray();
    // Made in a buffer of its own: GCC cannot see a QByteArray's size and warns on its bytes.
    std::vector<unsigned char> packet(size);
    unsigned char *bytes = packet.data();
    // Version 4 and a header of five 32-bit words, the 20 bytes that the checksum and the UDP
    // offsets below count on.
    bytes[0] = 0x45;
    // The total length, high byte first: 1400 is 0x0578, so 0x05 and then 0x78.
    bytes[2] = static_cast<unsigned char>(size >> 8);
    bytes[3] = static_cast<unsigned char>(size);
    // Time to live: more than 1 is needed, as the desktop routes the packet on when it is meant
    // for the container.
    bytes[8] = 64;
    bytes[9] = IPPROTO_UDP;
    const unsigned char from[4] = {10, 99, 0, 1};
    std::memcpy(bytes + 12, from, 4);
    inet_pton(AF_INET, to, bytes + 16);
    const quint16 sum = checksum(bytes, 20);
    bytes[10] = static_cast<unsigned char>(sum >> 8);
    bytes[11] = static_cast<unsigned char>(sum);
    bytes[20] = 0x1a; // source port 6666
    bytes[21] = 0x0a;
    bytes[22] = 0x1a; // destination port 6666
    bytes[23] = 0x0a;
    // The UDP length counts its own 8-byte header but not the IPv4 one: 1400 - 20 = 1380, stored
    // as 0x05 and 0x64.
    const int udpSize = size - 20;
    bytes[24] = static_cast<unsigned char>(udpSize >> 8);
    bytes[25] = static_cast<unsigned char>(udpSize);
    return QByteArray(reinterpret_cast<const char *>(bytes), size);
}

// Bytes as seen from the desktop, either as counters stand or as the difference between two
// readings.
struct Totals
{
    unsigned long long download = 0;
    unsigned long long upload = 0;
};

// The desktop's edge, up0, as /proc/net/dev of the current namespace counts it.
Totals edge()
{
    // A new counter for each call, so no state passes between readings. /proc/net follows the
    // process's main thread, which build() has moved into the desktop. Without an up0 both totals
    // are zero.
    TrafficCounter counter("/proc/net/dev");
    TrafficCounter::Sample sample;
    counter.read(sample);
    for (const TrafficCounter::Interface &interface : sample.interfaces) {
        if (interface.nameText() == QLatin1String("up0"))
            return {interface.download, interface.upload};
    }
    return {};
}

// The bytes received by every interface of the current namespace: whichever name each has.
unsigned long long received()
{
    // A sum does not change when interfaces swap names, so namesTraded() can take the difference
    // of two calls across the swap.
    TrafficCounter counter("/proc/net/dev");
    TrafficCounter::Sample sample;
    counter.read(sample);
    unsigned long long sum = 0;
    for (const TrafficCounter::Interface &interface : sample.interfaces)
        sum += interface.download;
    return sum;
}

// What build() sets up besides the uplink, and which sockets pump() opens. ContainerOverTun
// combines the bridge of Container with the tun0 of Tun.
enum class Topology { Plain, Container, Tun, Tap, ContainerOverTun };
// Directions as the desktop's edge sees them: Download comes in through up0, Upload leaves through
// it, and HostFromContainer stays on the bridge and should not touch it.
enum class Flow { Download, Upload, HostFromContainer };

} // namespace

// The descriptors and the mount are members so that cleanup() can release them after a check has
// ended a test function early.
class TestCountedTraffic : public QObject
{
    Q_OBJECT

public:
    explicit TestCountedTraffic(const QString &setupError) : setupError(setupError) { }

private slots:
    void initTestCase();
    void topology_data();
    void topology();
    void namesTraded();
    void cleanup();

private:
    bool build(Topology topology);
    // Sends the row's traffic; false when a packet could not be sent.
    bool pump(Topology topology, Flow flow);

    const QString setupError;
    // -1 stands for not open. `home` is opened once and serves the whole run; the other three
    // belong to one row and go back to -1 in cleanup().
    int home = -1, desktop = -1, internet = -1, container = -1;
    int tunFd = -1;
    QTemporaryDir sysfs; // the desktop's sysfs mounted here
    bool mounted = false;
};

void TestCountedTraffic::initTestCase()
{
    // A skip here skips the whole test. Root is asked about first, because main() tries the mount
    // namespace, and so can report a setup error, only as root.
    if (geteuid() != 0)
        QSKIP("needs root for network and mount namespaces of its own; run as root to send "
              "real traffic through a container's bridge, a tun VPN and a VM's tap");
    if (!setupError.isEmpty())
        QSKIP(qPrintable(setupError));
    if (!run(QStringLiteral("ip netns list")))
        QSKIP("ip netns is not available");
    // Taken before anything has moved the thread, so this is the namespace cleanup() returns to.
    home = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    QVERIFY(home >= 0);
}

// Stops at the first step that fails and leaves what is already made to cleanup(), which knows
// from the descriptors and `mounted` how far this got.
bool TestCountedTraffic::build(Topology topology)
{
    const QString d = ns("desk"), i = ns("net"), c = ns("ctr");
    // IPv6 is switched off before the links exist, so its own chatter does not reach the counters,
    // and the permanent neighbour entries spare the uplink the ARP exchange. The default route
    // through up0 is what marks it as the edge when sysfs shows no device.
    QString script
            = QStringLiteral("for n in %1 %2 %3; do ip netns add $n; "
                             "ip netns exec $n sh -c \"echo 1 > /proc/sys/net/ipv6/conf/default/"
                             "disable_ipv6; echo 1 > /proc/sys/net/ipv6/conf/all/disable_ipv6\"; "
                             "ip -n $n link set lo up; done\n"
                             "ip netns exec %1 sh -c \"echo 1 > /proc/sys/net/ipv4/ip_forward\"\n"
                             "ip link add up0 netns %1 type veth peer name wan0 netns %2\n"
                             "ip -n %1 addr add 10.0.0.2/24 dev up0; ip -n %1 link set up0 up\n"
                             "ip -n %2 addr add 10.0.0.1/24 dev wan0; ip -n %2 link set wan0 up\n"
                             "ip -n %1 route add default via 10.0.0.1\n"
                             "ip -n %1 neigh replace 10.0.0.1 lladdr $(ip netns exec %2 cat "
                             "/sys/class/net/wan0/address) dev up0 nud permanent\n"
                             "ip -n %2 neigh replace 10.0.0.2 lladdr $(ip netns exec %1 cat "
                             "/sys/class/net/up0/address) dev wan0 nud permanent\n")
                      .arg(d, i, c);
    if (topology == Topology::Container || topology == Topology::ContainerOverTun)
        script += QStringLiteral(
                          "ip -n %1 link add br0 type bridge; ip -n %1 link set br0 up\n"
                          "ip -n %1 addr add 172.17.0.1/16 dev br0\n"
                          "ip link add vethc0 netns %1 type veth peer name eth0 netns %3\n"
                          "ip -n %1 link set vethc0 master br0; ip -n %1 link set vethc0 up\n"
                          "ip -n %3 addr add 172.17.0.2/16 dev eth0; ip -n %3 link set eth0 up\n"
                          "ip -n %3 route add default via 172.17.0.1\n"
                          "ip -n %2 route add 172.17.0.0/16 via 10.0.0.2\n")
                          .arg(d, i, c);
    if (topology == Topology::Tap)
        script += QStringLiteral("ip -n %1 link add br1 type bridge; ip -n %1 link set br1 up\n"
                                 "ip -n %1 addr add 172.18.0.1/24 dev br1\n"
                                 "ip -n %2 route add 172.18.0.0/24 via 10.0.0.2\n")
                          .arg(d, i);
    // Runs while the thread is still in the starting namespace; the commands name the namespaces
    // they act on.
    if (!run(script))
        return false;
    desktop = openNamespace(d);
    internet = openNamespace(i);
    container = openNamespace(c);
    // From here on the thread is in the desktop. The tun or tap device and the sysfs mount below
    // must come after this, as both take the namespace they are made from.
    if (desktop < 0 || internet < 0 || container < 0 || setns(desktop, CLONE_NEWNET) != 0)
        return false;
    if (topology == Topology::Tun || topology == Topology::ContainerOverTun) {
        // The device has to exist before `ip` can give it an address, hence a second script
        // instead of lines in the first.
        tunFd = openTun("tun0", IFF_TUN);
        if (tunFd < 0
            || !run(QStringLiteral("ip -n %1 addr add 10.99.0.2/24 dev tun0 && ip -n %1 link set "
                                   "tun0 up")
                            .arg(d)))
            return false;
    }
    if (topology == Topology::Tap) {
        tunFd = openTun("vnet0", IFF_TAP);
        if (tunFd < 0
            || !run(QStringLiteral("ip -n %1 link set vnet0 master br1 && ip -n %1 link set "
                                   "vnet0 up && ip -n %1 neigh replace 172.18.0.2 lladdr "
                                   "02:00:00:00:00:02 dev br1 nud permanent")
                            .arg(d)))
            return false;
    }
    // The desktop's own sysfs, as the dock would see it there.
    mounted = ::mount("sysfs", QFile::encodeName(sysfs.path()).constData(), "sysfs", 0, nullptr)
            == 0;
    return mounted;
}

// Runs in the desktop namespace with the devices build() made. Sending and receiving alternate in
// one thread, so nothing here may block.
bool TestCountedTraffic::pump(Topology topology, Flow flow)
{
    // Senders and receivers by the row: the receiver drained as the bytes come.
    int sender = -1, receiver = -1, tunnel = -1;
    const char *to = "10.0.0.2";
    int port = 7000;
    const char *inner = nullptr; // a tunnel's packets' destination
    switch (topology) {
    case Topology::Plain:
        sender = udpSocketIn(internet, desktop);
        receiver = udpSocketIn(desktop, desktop, "10.0.0.2", 7000);
        break;
    case Topology::Container:
        if (flow == Flow::Download) {
            sender = udpSocketIn(internet, desktop);
            receiver = udpSocketIn(container, desktop, "172.17.0.2", 7000);
            to = "172.17.0.2";
        } else if (flow == Flow::Upload) {
            sender = udpSocketIn(container, desktop);
            receiver = udpSocketIn(internet, desktop, "10.0.0.1", 7000);
            to = "10.0.0.1";
        } else {
            // The destination is the bridge's own address on the host, so the bytes pass vethc0
            // and br0 but never up0.
            sender = udpSocketIn(container, desktop);
            receiver = udpSocketIn(desktop, desktop, "172.17.0.1", 7000);
            to = "172.17.0.1";
        }
        break;
    case Topology::Tun:
    case Topology::ContainerOverTun:
        // The VPN server sends its tunnel's packets, wrapped, to the client's port 5555;
        // the client unwraps them into tun0, behind which a socket takes them: on the
        // desktop, or routed on to the container.
        sender = udpSocketIn(internet, desktop);
        // Plays the VPN client: what arrives here is the outer datagram, whose payload is a
        // complete IPv4 packet for `inner`.
        tunnel = udpSocketIn(desktop, desktop, "10.0.0.2", 5555);
        inner = topology == Topology::Tun ? "10.99.0.2" : "172.17.0.2";
        receiver = udpSocketIn(topology == Topology::Tun ? desktop : container, desktop, inner,
                               6666);
        port = 5555;
        break;
    case Topology::Tap:
        // No receiving socket in this row: the frames come out of the tap's descriptor, and the
        // check on `ok` below lets the missing receiver pass.
        sender = udpSocketIn(internet, desktop);
        to = "172.18.0.2";
        break;
    }
    bool ok = sender >= 0 && (topology == Topology::Tap || receiver >= 0)
            && (!inner || tunnel >= 0);
    // In the tunnel rows the 1400 bytes include the inner headers, so the datagrams on the edge
    // are equally large in every row.
    const QByteArray payload
            = inner ? innerPacket(payloadSize, inner) : QByteArray(payloadSize, 'x');
    // The tunnel is emptied first, so that packets it puts into tun0 can already reach the
    // receiver drained after it.
    const auto take = [&] {
        drain(tunnel, [this](const char *packet, ssize_t size) {
            [[maybe_unused]] const ssize_t written = ::write(tunFd, packet, size);
        });
        drain(receiver);
        if (topology == Topology::Tap)
            drain(tunFd); // the VM takes its frames
    };
    // About 5 MiB/s: bursts of 64 datagrams, 17 ms apart.
    const unsigned long long datagrams = volume / payloadSize;
    // 64 datagrams of 1400 bytes per 17 ms are about 5.27 million bytes a second. The 3744
    // datagrams take 59 bursts, the last one of 32, so roughly one second. A failed send ends both
    // loops.
    for (unsigned long long sent = 0; ok && sent < datagrams;) {
        for (int burst = 0; ok && burst < 64 && sent < datagrams; ++burst, ++sent)
            ok = sendTo(sender, to, port, payload.constData(), payload.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(17));
        take();
    }
    // Lets the last packets arrive before the final drain, and before the caller reads the
    // counters.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    take();
    // The tun or tap descriptor is left open on purpose: closing it would remove the interface
    // before the counters are read.
    for (int fd : {sender, receiver, tunnel}) {
        if (fd >= 0)
            ::close(fd);
    }
    return ok;
}

// Seven cases, each with both views of sysfs, make 14 rows. The enumerations travel as int, so
// they need no registration with Qt's type system.
void TestCountedTraffic::topology_data()
{
    QTest::addColumn<int>("topology");
    QTest::addColumn<int>("flow");
    QTest::addColumn<bool>("edgeIsNic"); // the edge given a device in sysfs
    const struct
    {
        const char *name;
        Topology topology;
        Flow flow;
    } rows[] = {
            {"no virtual interface", Topology::Plain, Flow::Download},
            {"a container on a bridge downloads", Topology::Container, Flow::Download},
            {"the container uploads", Topology::Container, Flow::Upload},
            {"the host reads from its container", Topology::Container, Flow::HostFromContainer},
            {"a VPN on tun downloads", Topology::Tun, Flow::Download},
            {"a VM's tap on a bridge downloads", Topology::Tap, Flow::Download},
            {"a container downloads through the VPN", Topology::ContainerOverTun, Flow::Download},
    };
    for (const auto &row : rows) {
        for (bool nic : {false, true}) {
            QTest::newRow(qPrintable(QString::fromLatin1(row.name)
                                     + (nic ? QStringLiteral(", edge a NIC")
                                            : QStringLiteral(", edge by default route"))))
                    << static_cast<int>(row.topology) << static_cast<int>(row.flow) << nic;
        }
    }
}

void TestCountedTraffic::topology()
{
    QFETCH(int, topology);
    QFETCH(int, flow);
    QFETCH(bool, edgeIsNic);
    const auto shape = static_cast<Topology>(topology);
    const auto direction = static_cast<Flow>(flow);
    QVERIFY2(build(shape), "cannot build the namespaces");

    // The sysfs the sampler reads: the desktop's, or the same with up0 given a device.
    QString sysRoot = sysfs.path();
    QTemporaryDir nicTree;
    if (edgeIsNic) {
        const QDir real(sysfs.filePath(QStringLiteral("class/net")));
        QDir().mkpath(nicTree.filePath(QStringLiteral("class/net")));
        for (const QString &name : real.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (name == QLatin1String("up0"))
                continue;
            QVERIFY(QFile::link(QFileInfo(real.filePath(name)).canonicalFilePath(),
                                nicTree.filePath(QStringLiteral("class/net/") + name)));
        }
        const InterfaceFacts up0 = CountedInterfaces::readFacts(sysfs.path(), "up0");
        writeTree(nicTree, netInterface("up0", up0.ifindex, up0.type, {"device"}));
        sysRoot = nicTree.path();
    }
    const CountedInterfaces::Roots roots {sysRoot, QStringLiteral("/proc")};
    SpeedSampler sampler(QStringLiteral("/proc/net/dev"), roots);
    // The same counters summed as they were, every interface but lo.
    SpeedSampler allButLo(QStringLiteral("/proc/net/dev"), CountedInterfaces::Roots::none());
    QSignalSpy shown(&sampler, &SpeedSampler::sampled);
    QSignalSpy before(&allButLo, &SpeedSampler::sampled);
    // The detail panel's rows, from the whole readings the sampler hands it.
    TrafficCounter::Sample listing;
    InterfaceRows rows;
    sampler.setListing(&listing);
    sampler.start();
    rows.update(listing, 0, sampler.counting());
    allButLo.start();
    sampler.stop();
    allButLo.stop();
    const Totals start = edge();
    QVERIFY(pump(shape, direction));
    const Totals end = edge();
    // Per 1000 ms: the rates are the bytes themselves.
    sampler.sample(1000);
    allButLo.sample(1000);
    QCOMPARE(shown.size(), 1);
    const unsigned long long upload = shown[0][0].toULongLong();
    const unsigned long long download = shown[0][1].toULongLong();
    // Each interface's own rate, summed over those that count, is the item's; and so are the
    // totals since the start, one tick's bytes here.
    rows.update(listing, sampler.lastElapsedMs(), sampler.counting());
    unsigned long long rowsUpload = 0, rowsDownload = 0;
    for (const InterfaceRows::Row &row : rows.rows()) {
        QVERIFY(row.rated);
        if (row.counted) {
            rowsUpload += row.upload;
            rowsDownload += row.download;
        }
    }
    QCOMPARE(rowsUpload, upload);
    QCOMPARE(rowsDownload, download);
    QCOMPARE(sampler.totals().upload, upload);
    QCOMPARE(sampler.totals().download, download);
    const Totals crossed {end.download - start.download, end.upload - start.upload};
    const auto mib = [](unsigned long long bytes) { return bytes / 1048576.0; };
    qInfo("%s: crossed %.2f / %.2f MiB, shown %.2f / %.2f MiB (%s), every interface but lo "
          "%.2f / %.2f MiB",
          QTest::currentDataTag(), mib(crossed.download), mib(crossed.upload), mib(download),
          mib(upload), qPrintable(sampler.countedInterfaces().join(QStringLiteral(", "))),
          mib(before[0][1].toULongLong()), mib(before[0][0].toULongLong()));

    const double sent = static_cast<double>(volume);
    const auto within = [](unsigned long long value, unsigned long long real, double margin) {
        return std::abs(static_cast<double>(value) - static_cast<double>(real)) <= margin;
    };
    QVERIFY2(sampler.countedInterfaces() == QStringList {QStringLiteral("up0")},
             qPrintable(sampler.countedInterfaces().join(QStringLiteral(", "))));
    if (direction == Flow::HostFromContainer) {
        // Nothing leaves the computer.
        QVERIFY(within(download, crossed.download, 0.03 * sent));
        QVERIFY(within(upload, crossed.upload, 0.03 * sent));
    } else if (direction == Flow::Download) {
        QVERIFY(crossed.download >= volume);
        QVERIFY(within(download, crossed.download, 0.10 * crossed.download));
        QVERIFY(within(upload, crossed.upload, 0.03 * crossed.download));
    } else {
        QVERIFY(crossed.upload >= volume);
        QVERIFY(within(upload, crossed.upload, 0.10 * crossed.upload));
        QVERIFY(within(download, crossed.download, 0.03 * crossed.upload));
    }
}

void TestCountedTraffic::namesTraded()
{
    // Two uplinks, each with a default route, so that both count; big0 has carried 20 MiB.
    QVERIFY2(build(Topology::Plain), "cannot build the namespaces");
    const QString d = ns("desk"), i = ns("net");
    QVERIFY(run(QStringLiteral("ip link add big0 netns %1 type veth peer name bigw netns %2\n"
                               "ip -n %1 addr add 10.1.0.2/24 dev big0; ip -n %1 link set big0 up\n"
                               "ip -n %2 addr add 10.1.0.1/24 dev bigw; ip -n %2 link set bigw up\n"
                               "ip -n %1 route add default via 10.1.0.1 metric 200\n")
                        .arg(d, i)));
    const int sender = udpSocketIn(internet, desktop);
    const QByteArray payload(payloadSize, 'x');
    for (int sent = 0; sent < (20 << 20) / payloadSize; ++sent) {
        QVERIFY(sendTo(sender, "10.1.0.2", 9, payload.constData(), payload.size()));
        if (sent % 64 == 63)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    SpeedSampler sampler(QStringLiteral("/proc/net/dev"), {sysfs.path(), QStringLiteral("/proc")});
    QSignalSpy shown(&sampler, &SpeedSampler::sampled);
    sampler.start();
    sampler.findChild<QTimer *>()->stop(); // no tick of its own; the notifications still come
    QCOMPARE(sampler.countedInterfaces(), QStringList({"up0", "big0"}));
    const unsigned long long before = received();
    // The names trade places between two ticks; the routes come back with the links.
    QVERIFY(run(QStringLiteral("ip -n %1 link set up0 down; ip -n %1 link set big0 down\n"
                               "ip -n %1 link set up0 name tmp0; ip -n %1 link set big0 name up0\n"
                               "ip -n %1 link set tmp0 name big0\n"
                               "ip -n %1 link set up0 up; ip -n %1 link set big0 up\n"
                               "ip -n %1 route replace default via 10.0.0.1 metric 100\n"
                               "ip -n %1 route append default via 10.1.0.1 metric 200\n")
                        .arg(d)));
    for (int sent = 0; sent < 300; ++sent)
        QVERIFY(sendTo(sender, "10.0.0.2", 9, payload.constData(), payload.size()));
    ::close(sender);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QCoreApplication::processEvents(); // the link notifications
    const unsigned long long crossed = received() - before;
    sampler.sample(1000);
    QCOMPARE(shown.size(), 1);
    const unsigned long long download = shown[0][1].toULongLong();
    qInfo("names traded: %llu bytes received, %llu shown", crossed, download);
    QVERIFY2(download <= crossed, qPrintable(QString::number(download)));
}

// Runs after each test function and row, failed ones included, so every step copes with things
// that were never made.
void TestCountedTraffic::cleanup()
{
    // A lazy unmount, which succeeds even if something still has a file open there. The next row
    // mounts on the same directory.
    if (mounted)
        ::umount2(QFile::encodeName(sysfs.path()).constData(), MNT_DETACH);
    mounted = false;
    if (home >= 0)
        setns(home, CLONE_NEWNET);
    // Closing tunFd removes tun0 or vnet0. The namespaces are let go as well, since an open
    // descriptor would keep them alive after their names are deleted.
    for (int *fd : {&desktop, &internet, &container, &tunFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    // Each deletion may fail without stopping the others, as build() may have ended before making
    // all three.
    run(QStringLiteral("for n in desk net ctr; do ip netns delete %1$n || true; done").arg(prefix));
}

int main(int argc, char **argv)
{
    // A mount namespace of its own, before any thread starts, so that the sysfs mounted for
    // the desktop namespace is nobody else's.
    QString setupError;
    if (geteuid() == 0) {
        // The new mount namespace starts as a copy that may still pass mounts on to the system's;
        // making the whole tree private stops that. A failure is not fatal: it becomes the reason
        // for the skip in initTestCase().
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
            setupError = QStringLiteral("cannot make a mount namespace of its own: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    QCoreApplication app(argc, argv);
    TestCountedTraffic test(setupError);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_countedtraffic.moc"
