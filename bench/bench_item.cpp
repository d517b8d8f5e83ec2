// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What one speed tick and one gauge refresh cost the dock's GUI thread, and how many heap
// allocations they make. Runs on Qt's offscreen platform:
//
//   bench_item [NET_DEV_PATH]    the speed tick reads NET_DEV_PATH (default /proc/net/dev)
//
// The item's whole tick is measured as a dock has it, in a panel's row: the rates set, the
// layout passes that follow and the paint, beside a label whose text changes as often. The
// tick with the detail panel beside the item is measured closed, as against the item alone,
// and open, with the panel's repaint alone beside it.
//
// Figures go out as "name value" lines.

#include "allocationcounter.h"
#include "detailpanel.h"
#include "netdevtext.h"
#include "sensorthread.h"
#include "sysfstree.h"
#include "temperature.h"
#include "widget.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void write(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) < 0)
        qFatal("bench_item: cannot write %s", qPrintable(path));
}

// A counters file whose interface grows by 150 000 and 300 000 bytes in turn, so that each
// tick's rates change.
struct GrowingCounters
{
    QString path;
    unsigned long long bytes = 1000000;

    void operator()(int i)
    {
        bytes += i % 2 ? 150000 : 300000;
        write(path, netDevText({{"eth0", bytes, bytes}}));
    }
};

// Counts the layout passes a panel is asked for.
class LayoutCounter : public QObject
{
public:
    unsigned long long passes = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++passes;
        return false;
    }
};

// A dock's cell: `item` in a box layout, the cell's size fixed at `size`, shown, so that a
// change posts its layout passes and paints as in a dock.
struct Panel
{
    Panel(QWidget *item, QSize size)
    {
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(item);
        window.installEventFilter(&layouts);
        window.setFixedSize(size);
        window.show();
        QCoreApplication::sendPostedEvents();
    }
    // Delivers the layout passes and the paint a change has posted.
    static void settle() { QCoreApplication::sendPostedEvents(); }

    QWidget window;
    LayoutCounter layouts;
};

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

    // A tick whose rates change, so that both texts are formatted and set.
    QTemporaryDir dir;
    GrowingCounters grow {dir.filePath(QStringLiteral("dev"))};
    grow(0);
    Widget changing(nullptr, grow.path);
    changing.show();
    const auto changed
            = measure([&] { changing.refreshSpeed(Widget::speedIntervalMs); }, std::ref(grow));
    std::printf("tick_changed_ns %.0f\ntick_changed_allocations %g\n", changed.first,
                changed.second);

    // The same with the detail panel a click opens: closed, the tick only stores into its
    // ring; open, it also takes the whole reading, and the panel repaints.
    GrowingCounters growDetailed {dir.filePath(QStringLiteral("detailed"))};
    growDetailed(0);
    Widget detailed(nullptr, growDetailed.path);
    detailed.show();
    DetailPanel details(detailed.speedSampler(), detailed.temperatureGauge());
    const auto closed = measure([&] { detailed.refreshSpeed(Widget::speedIntervalMs); },
                                std::ref(growDetailed));
    std::printf("panel_closed_tick_ns %.0f\npanel_closed_tick_allocations %g\n", closed.first,
                closed.second);
    details.show();
    // Until the window is exposed it paints nothing.
    for (int i = 0; i < 50 && !details.windowHandle()->isExposed(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const auto open = measure(
            [&] {
                detailed.refreshSpeed(Widget::speedIntervalMs);
                QCoreApplication::sendPostedEvents();
            },
            std::ref(growDetailed));
    const auto repaint = measure([&] { details.repaint(); }, [](int) {});
    std::printf("panel_open_tick_ns %.0f\npanel_open_tick_allocations %g\n"
                "panel_repaint_ns %.0f\npanel_repaint_allocations %g\n",
                open.first, open.second, repaint.first, repaint.second);
    details.hide();

    // The whole tick in a panel, the rates changing each time, beside a label whose text
    // changes as often.
    GrowingCounters growDocked {dir.filePath(QStringLiteral("docked"))};
    growDocked(0);
    auto *dockItem
            = new Widget(nullptr, growDocked.path, false, dir.filePath(QStringLiteral("none")));
    // As at the bottom of the 5.5.81 dock, 40 pixels high: a cell as large as the hint.
    dockItem->setDockThickness(40, 10);
    Panel itemPanel(dockItem, dockItem->sizeHint());
    dockItem->setRefreshing(true); // a fresh baseline, the timers stopped again below
    dockItem->setRefreshing(false);
    const unsigned long long itemLayoutsBefore = itemPanel.layouts.passes;
    const auto whole = measure(
            [&] {
                dockItem->refreshSpeed(Widget::speedIntervalMs);
                Panel::settle();
            },
            std::ref(growDocked));
    const double itemLayouts = double(itemPanel.layouts.passes - itemLayoutsBefore);
    auto *text = new QLabel(QStringLiteral("0 K/s"));
    Panel labelPanel(text, dockItem->sizeHint());
    QString shown[2] = {QStringLiteral("146 K/s"), QStringLiteral("293 K/s")};
    int turn = 0;
    const unsigned long long labelLayoutsBefore = labelPanel.layouts.passes;
    const auto label = measure(
            [&] {
                text->setText(shown[turn ^= 1]);
                Panel::settle();
            },
            [](int) {});
    const double labelLayouts = double(labelPanel.layouts.passes - labelLayoutsBefore);
    // measure() makes 20 warm-up calls and 15 rounds of 200.
    constexpr double calls = 20 + 15 * 200;
    std::printf("whole_tick_ns %.0f\nwhole_tick_allocations %g\nwhole_tick_layouts %.2f\n"
                "label_tick_ns %.0f\nlabel_tick_allocations %g\nlabel_tick_layouts %.2f\n",
                whole.first, whole.second, itemLayouts / calls, label.first, label.second,
                labelLayouts / calls);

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
            std::this_thread::yield();
        QCoreApplication::processEvents(); // a changed reading, posted back
    };
    const auto steady = measure(refresh, [](int) {});
    std::printf("gauge_steady_ns %.0f\ngauge_steady_allocations %g\n", steady.first, steady.second);
    const auto redrawn
            = measure(refresh, [&](int i) { write(temp, i % 2 ? "46000\n" : "47000\n"); });
    std::printf("gauge_changed_ns %.0f\ngauge_changed_allocations %g\n", redrawn.first,
                redrawn.second);
    return 0;
}
