// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Reads the real kernel paths, /proc/net/dev and /sys/class/thermal/thermal_zone0/temp,
// inside a network and a mount namespace of the test's own: a veth pair carries a known
// number of bytes, and a tmpfs over /sys/class/thermal holds a known temperature (and an
// empty one over /sys/class/hwmon, where there is one, leaves the gauge no other sensor).
// Needs root; skips otherwise.

#include "temperature.h"
#include "trafficcounter.h"
#include "widget.h"

#include <dcircleprogress.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

const char uplink[] = "selvar-uplink0"; // a long name, written without padding
const char downlink[] = "selvar-dnlink0";
constexpr int frameSize = 100;

QString failure(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(strerror(errno)));
}

bool writeText(const char *path, const char *text)
{
    FILE *file = std::fopen(path, "w");
    if (!file)
        return false;
    const bool ok = std::fputs(text, file) >= 0;
    return std::fclose(file) == 0 && ok;
}

// Runs before QApplication starts any thread, since unshare() wants a single thread.
QString enterNamespaces()
{
    if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0)
        return failure("unshare");
    // Only /sys is touched; private, so nothing mounted here reaches the machine's own tree.
    if (mount("none", "/sys", "none", MS_REC | MS_PRIVATE, nullptr) != 0)
        return failure("making /sys private");
    if (mount("tmpfs", "/sys/class/thermal", "tmpfs", 0, "size=64k") != 0)
        return failure("tmpfs over /sys/class/thermal");
    if (mkdir("/sys/class/thermal/thermal_zone0", 0755) != 0
        || !writeText("/sys/class/thermal/thermal_zone0/temp", "61500\n"))
        return failure("writing the thermal zone");
    // No hwmon device either, so that the gauge's choice falls back to zone 0.
    struct stat hwmon;
    if (stat("/sys/class/hwmon", &hwmon) == 0
        && mount("tmpfs", "/sys/class/hwmon", "tmpfs", 0, "size=64k") != 0)
        return failure("tmpfs over /sys/class/hwmon");

    // No IPv6 neighbour discovery: the only traffic is what the test sends.
    writeText("/proc/sys/net/ipv6/conf/default/disable_ipv6", "1");
    writeText("/proc/sys/net/ipv6/conf/all/disable_ipv6", "1");
    const QByteArray commands = QByteArray("ip link add ") + uplink + " type veth peer name "
            + downlink + " && ip link set " + uplink + " up && ip link set " + downlink
            + " up && ip link set lo up";
    if (std::system(commands.constData()) != 0)
        return QStringLiteral("cannot set up the veth pair: ") + QString::fromLatin1(commands);
    return {};
}

// Sends `count` raw frames of frameSize bytes out of `interface`.
bool sendFrames(const char *interface, int count)
{
    const int fd = socket(AF_PACKET, SOCK_RAW, 0);
    if (fd < 0)
        return false;
    sockaddr_ll address {};
    address.sll_family = AF_PACKET;
    address.sll_ifindex = static_cast<int>(if_nametoindex(interface));
    address.sll_halen = ETH_ALEN;
    std::memset(address.sll_addr, 0xff, ETH_ALEN);
    unsigned char frame[frameSize] = {};
    std::memset(frame, 0xff, ETH_ALEN); // broadcast destination
    frame[12] = 0x88; // a local experimental ethertype, which no stack answers
    frame[13] = 0xb5;
    bool ok = address.sll_ifindex != 0;
    for (int i = 0; ok && i < count; ++i) {
        ok = sendto(fd, frame, sizeof frame, 0, reinterpret_cast<sockaddr *>(&address),
                    sizeof address)
                == frameSize;
    }
    close(fd);
    return ok;
}

// Loopback traffic, which the totals leave out.
bool sendLoopback(int count)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(9);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const char payload[500] = {};
    bool ok = true;
    for (int i = 0; ok && i < count; ++i) {
        ok = sendto(fd, payload, sizeof payload, 0, reinterpret_cast<sockaddr *>(&address),
                    sizeof address)
                == sizeof payload;
    }
    close(fd);
    return ok;
}

} // namespace

class TestKernelFiles : public QObject
{
    Q_OBJECT

public:
    explicit TestKernelFiles(const QString &setupError) : setupError(setupError) { }

private slots:
    void initTestCase();
    void trafficCounter();
    void temperature();
    void widget();

private:
    const QString setupError;
};

void TestKernelFiles::initTestCase()
{
    if (geteuid() != 0)
        QSKIP("needs root for a network and a mount namespace of its own; run as root to read "
              "the real /proc/net/dev and thermal zone");
    if (!setupError.isEmpty())
        QFAIL(qPrintable(setupError));
}

void TestKernelFiles::trafficCounter()
{
    TrafficCounter counter("/proc/net/dev");
    TrafficCounter::Sample sample;
    QVERIFY(counter.read(sample));
    QCOMPARE(sample.interfaces.size(), std::size_t(2));
    for (const TrafficCounter::Interface &interface : sample.interfaces) {
        QCOMPARE(interface.download, 0ULL);
        QCOMPARE(interface.upload, 0ULL);
    }

    QVERIFY(sendFrames(uplink, 30));
    QVERIFY(sendLoopback(20));
    QVERIFY(counter.read(sample));
    QCOMPARE(sample.interfaces.size(), std::size_t(2));
    for (const TrafficCounter::Interface &interface : sample.interfaces) {
        if (interface.nameText() == QLatin1String(uplink))
            QCOMPARE(interface.upload, 30ULL * frameSize);
        else
            QCOMPARE(interface.download, 30ULL * frameSize); // into the other end
    }
}

void TestKernelFiles::temperature()
{
    QCOMPARE(TemperatureReader().read(), std::make_optional(61u));
    QWidget parent;
    Temperature gauge(&parent);
    QTRY_COMPARE(gauge.circle()->text(), Temperature::circleText(61));
    QCOMPARE(gauge.circle()->value(), 61);
}

void TestKernelFiles::widget()
{
    Widget item;
    QVERIFY(sendFrames(downlink, 3000)); // 300 000 bytes each way
    item.refreshSpeed(1500);
    const QString expected = Widget::getFormatSpeed(200000);
    QCOMPARE(item.findChild<QLabel *>(QStringLiteral("label_up"))->text(), expected);
    QCOMPARE(item.findChild<QLabel *>(QStringLiteral("label_down"))->text(), expected);
    QTRY_COMPARE(item.temperatureGauge()->circle()->value(), 61);
}

int main(int argc, char **argv)
{
    const QString setupError = geteuid() == 0 ? enterNamespaces() : QString();
    QApplication app(argc, argv);
    TestKernelFiles test(setupError);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kernelfiles.moc"
