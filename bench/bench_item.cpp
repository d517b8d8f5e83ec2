// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What one speed tick and one gauge refresh cost the dock's GUI thread, and how many heap
// allocations they make. Runs on Qt's offscreen platform:
//
//   bench_item [NET_DEV_PATH]    the speed tick reads NET_DEV_PATH (default /proc/net/dev)
//
// Figures go out as "name value" lines.

#include "allocationcounter.h"
#include "netdevtext.h"
#include "sensorthread.h"
#include "sysfstree.h"
#include "temperature.h"
#include "widget.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void write(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) < 0)
        qFatal("bench_item: cannot write %s", qPrintable(path));
}

// Median over rounds of the ns of one call of `run`, `prepare` left out of the time; and the
// heap allocations of one call.
template<typename Run, typename Prepare> std::pair<double, double> measure(Run run, Prepare prepare)
{
    constexpr int rounds = 15;
    constexpr int calls = 200;
    for (int i = 0; i < 20; ++i) { // warm up
        prepare(i);
        run();
    }
    std::vector<double> medians;
    unsigned long long allocations = 0;
    for (int round = 0; round < rounds; ++round) {
        double ns = 0;
        for (int i = 0; i < calls; ++i) {
            prepare(i);
            AllocationCounter::start();
            const auto start = Clock::now();
            run();
            ns += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
            allocations += AllocationCounter::stop();
        }
        medians.push_back(ns / calls);
    }
    std::nth_element(medians.begin(), medians.begin() + rounds / 2, medians.end());
    return {medians[rounds / 2], static_cast<double>(allocations) / (rounds * calls)};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString netDev
            = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/proc/net/dev");

    Widget item(nullptr, netDev);
    item.show();
    const auto tick = measure([&] { item.refreshSpeed(Widget::speedIntervalMs); }, [](int) {});
    std::printf("tick_ns %.0f\ntick_allocations %g\n", tick.first, tick.second);

    // A tick whose rates change, so that both texts are formatted and set: the counters of a
    // file grow by 150 000 and 300 000 bytes in turn.
    QTemporaryDir dir;
    const QString counters = dir.filePath(QStringLiteral("dev"));
    unsigned long long bytes = 1000000;
    auto grow = [&](int i) {
        bytes += i % 2 ? 150000 : 300000;
        write(counters, netDevText({{"eth0", bytes, bytes}}));
    };
    grow(0);
    Widget changing(nullptr, counters);
    changing.show();
    const auto changed = measure([&] { changing.refreshSpeed(Widget::speedIntervalMs); }, grow);
    std::printf("tick_changed_ns %.0f\ntick_changed_allocations %g\n", changed.first,
                changed.second);

    // The gauge reads the sensor it chose in a sysfs tree, as on an AMD desktop.
    writeTree(dir,
              hwmon(0, "nvme", {{"Composite", "38850"}})
                      + hwmon(1, "k10temp", {{"Tctl", "46000"}, {"Tccd1", "44000"}}));
    const QString temp = dir.filePath(QStringLiteral("class/hwmon/hwmon1/temp1_input"));
    QWidget parent;
    Temperature gauge(&parent, dir.path());
    parent.show();
    // From asking to showing: the read itself is on the gauge's reading thread, the time
    // includes handing it over and back.
    const SensorThread *sensor = gauge.findChild<SensorThread *>();
    auto refresh = [&] {
        gauge.reflashTemperature();
        while (sensor->waiting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    const auto steady = measure(refresh, [](int) {});
    std::printf("gauge_steady_ns %.0f\ngauge_steady_allocations %g\n", steady.first, steady.second);
    const auto redrawn
            = measure(refresh, [&](int i) { write(temp, i % 2 ? "46000\n" : "47000\n"); });
    std::printf("gauge_changed_ns %.0f\ngauge_changed_allocations %g\n", redrawn.first,
                redrawn.second);
    return 0;
}
