// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the temperature sensor costs, off and on the dock's GUI thread:
//
//   bench_sensor search N   one search of a sysfs tree of N hwmon devices, none of them the
//                           CPU's: what the reading thread pays each minute on a fallback
//   bench_sensor stall PATH the longest the GUI thread stands still while a gauge reads the
//                           sensor file PATH (a slow one: see script/bench)
//
// Figures go out as "name value" lines.

#include "sysfstree.h"
#include "temperature.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double nsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

int search(int devices)
{
    QTemporaryDir dir;
    SysfsFiles files = zone(0, "acpitz", "27800");
    for (int i = 0; i < devices; ++i)
        files = files + hwmon(i, i % 2 ? "nvme" : "acpitz", {{"", "38850"}});
    writeTree(dir, files);
    std::vector<double> times;
    for (int round = 0; round < 15; ++round) {
        const auto start = Clock::now();
        const TemperatureReader::Sensor sensor = TemperatureReader::chooseSensor(dir.path());
        times.push_back(nsSince(start));
        if (!sensor.fallback)
            qFatal("bench_sensor: a CPU sensor in a tree without one");
    }
    std::nth_element(times.begin(), times.begin() + 7, times.end());
    std::printf("hwmon_devices %d\nsearch_ns %.0f\n", devices, times[7]);
    return 0;
}

// The longest the GUI thread's event loop stood still while the gauge refreshed from PATH
// every 300 ms for 3 s: a 1 ms timer's longest gap, against the same loop without the gauge.
double longestGap(const QString &path)
{
    QWidget parent;
    std::unique_ptr<Temperature> gauge;
    if (!path.isEmpty())
        gauge.reset(new Temperature(&parent, path, false));
    parent.show();
    QTimer refresh;
    refresh.setInterval(300);
    QObject::connect(&refresh, &QTimer::timeout, [&] {
        if (gauge)
            gauge->reflashTemperature();
    });
    double longest = 0;
    auto last = Clock::now();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, nsSince(last));
        last = Clock::now();
    });
    QEventLoop loop;
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    refresh.start();
    tick.start();
    last = Clock::now();
    loop.exec();
    return longest;
}

int stall(const QString &path)
{
    std::printf("idle_gap_ns %.0f\n", longestGap(QString()));
    std::printf("stall_gap_ns %.0f\n", longestGap(path));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("search"))
        return search(QString::fromLocal8Bit(argv[2]).toInt());
    if (mode == QLatin1String("stall"))
        return stall(QString::fromLocal8Bit(argv[2]));
    std::fprintf(stderr, "usage: bench_sensor search N | stall PATH\n");
    return 2;
}
