// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The sampler against the lean reader, sample by sample.
//
//   bench_sampler time PATH           time (median of rounds) and heap allocations per sample
//   bench_sampler loop ours|kept|lean PATH K   K samples and nothing else, for callgrind or strace
//   bench_sampler parse N             the parsers alone on the text of N interfaces, ns a byte
//   bench_sampler reorder N           parse and match of N interfaces in memory, in the same
//                                     order each sample and in another order each sample
//   bench_sampler classify PATH       what choosing the counted interfaces costs when the
//                                     list changes, when every name is new, when every index
//                                     is checked again, and after one link notification
//   bench_sampler stall SECONDS       the sampler of /proc/net/dev running in an event loop for
//                                     SECONDS, with the loop's longest stall, the CPU time and
//                                     the largest rates (run it beside a flood of link changes)
//
// "ours" is the whole sample as the item takes it: read on the kept descriptor, parse, match
// the interfaces with the previous sample and sum their growth. "kept" is the lean reader on
// a kept descriptor, the floor of any reader that keeps one; "lean" the lean reader that
// opens, reads and closes the file each time. Figures go out as "name value" lines.

#include "allocationcounter.h"
#include "countedinterfaces.h"
#include "kernelfile.h"
#include "leanreader.h"
#include "netdevtext.h"
#include "speedmeter.h"
#include "speedsampler.h"
#include "trafficcounter.h"

#include <QCoreApplication>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Keeps results alive so that nothing measured is optimised away.
volatile unsigned long long sink;

// The roots SpeedSampler classifies `path` by.
CountedInterfaces::Roots rootsFor(const char *path)
{
    return std::strcmp(path, "/proc/net/dev") == 0 ? CountedInterfaces::Roots::real()
                                                   : CountedInterfaces::Roots::none();
}

// What SpeedSampler does on a tick.
struct Ours
{
    TrafficCounter counter;
    CountedInterfaces counted;
    SpeedMeter meter;
    TrafficCounter::Sample sample;

    explicit Ours(const char *path) : counter(path), counted(rootsFor(path))
    {
        counter.read(sample);
        counted.select(sample);
        meter.reset(sample);
    }
    void operator()()
    {
        counter.read(sample);
        counted.select(sample);
        const SpeedMeter::Rates rates = meter.update(sample, 1500);
        sink = sink + rates.download + rates.upload;
    }
};

struct Kept
{
    int fd;
    LeanReader::Totals previous;

    explicit Kept(const char *path) : fd(KernelFile::open(path))
    {
        LeanReader::readKept(fd, previous);
    }
    ~Kept() { ::close(fd); }
    Kept(const Kept &) = delete;
    Kept &operator=(const Kept &) = delete;
    void operator()()
    {
        LeanReader::Totals now;
        LeanReader::readKept(fd, now);
        sink = sink + (now.download - previous.download) + (now.upload - previous.upload);
        previous = now;
    }
};

struct Lean
{
    const char *path;
    LeanReader::Totals previous;

    explicit Lean(const char *path) : path(path) { LeanReader::read(path, previous); }
    void operator()()
    {
        LeanReader::Totals now;
        LeanReader::read(path, now);
        sink = sink + (now.download - previous.download) + (now.upload - previous.upload);
        previous = now;
    }
};

double nsPer(const std::function<void()> &run, long iterations)
{
    const auto start = Clock::now();
    for (long i = 0; i < iterations; ++i)
        run();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / iterations;
}

// Median ns per call of each of `runs`, their rounds interleaved so that drift hits all alike.
std::vector<double> medians(const std::vector<std::function<void()>> &runs)
{
    constexpr int rounds = 21;
    std::vector<long> iterations;
    for (const auto &run : runs) {
        run(); // warm up, and let storage grow
        const double once = nsPer(run, 3);
        iterations.push_back(std::max(1L, static_cast<long>(5e6 / std::max(once, 1.0))));
    }
    std::vector<std::vector<double>> times(runs.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < runs.size(); ++i)
            times[i].push_back(nsPer(runs[i], iterations[i]));
    }
    std::vector<double> result;
    for (auto &t : times) {
        std::nth_element(t.begin(), t.begin() + rounds / 2, t.end());
        result.push_back(t[rounds / 2]);
    }
    return result;
}

double allocationsPer(const std::function<void()> &run)
{
    constexpr int samples = 100;
    run();
    AllocationCounter::start();
    for (int i = 0; i < samples; ++i)
        run();
    return static_cast<double>(AllocationCounter::stop()) / samples;
}

int usage()
{
    std::fprintf(
            stderr,
            "usage: bench_sampler time PATH | loop ours|kept|lean PATH K | parse N | reorder N | "
            "classify PATH | stall SECONDS\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return usage();
    const std::string mode = argv[1];

    if (mode == "time") {
        const char *path = argv[2];
        TrafficCounter::Sample sample;
        if (!TrafficCounter(path).read(sample)) {
            std::fprintf(stderr, "bench_sampler: cannot read %s\n", path);
            return 1;
        }
        Ours ours(path);
        Kept kept(path);
        Lean lean(path);
        const std::vector<double> ns = medians({std::ref(ours), std::ref(kept), std::ref(lean)});
        std::printf("interfaces %zu\n", sample.interfaces.size());
        std::printf("ours_ns %.0f\nkept_ns %.0f\nlean_ns %.0f\n", ns[0], ns[1], ns[2]);
        std::printf("ours_allocations %g\n", allocationsPer(std::ref(ours)));
        std::printf("lean_allocations %g\n", allocationsPer(std::ref(lean)));
        return 0;
    }

    if (mode == "loop" && argc == 5) {
        const char *path = argv[3];
        const long count = std::strtol(argv[4], nullptr, 10);
        const std::string who = argv[2];
        if (who == "ours") {
            Ours ours(path);
            for (long i = 0; i < count; ++i)
                ours();
        } else if (who == "kept") {
            Kept kept(path);
            for (long i = 0; i < count; ++i)
                kept();
        } else {
            Lean lean(path);
            for (long i = 0; i < count; ++i)
                lean();
        }
        return 0;
    }

    if (mode == "reorder") {
        // The same interfaces in two samples, growing; the second in the same order or not.
        const int count = std::atoi(argv[2]);
        const QList<NetDevInterface> before = netDevVeths(
                count, [](int i) { return std::make_pair(1000000ULL * i, 2000000ULL * i); });
        QList<NetDevInterface> after = before;
        for (NetDevInterface &interface : after) {
            interface.received += 150000;
            interface.transmitted += 300000;
        }
        QList<NetDevInterface> shuffled = after;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(1));
        const QByteArray first = netDevText(before);
        const QByteArray inOrder = netDevText(after);
        const QByteArray reordered = netDevText(shuffled);
        SpeedMeter meter;
        TrafficCounter::Sample sample;
        auto take = [&](const QByteArray &text) {
            TrafficCounter::parse(text.constData(), text.size(), sample);
            sink = sink + meter.update(sample, 1500).download;
        };
        auto same = [&] {
            take(first);
            take(inOrder);
        };
        auto other = [&] {
            take(first);
            take(reordered);
        };
        const std::vector<double> ns = medians({same, other});
        std::printf("in_order_ns %.0f\nreordered_ns %.0f\n", ns[0] / 2, ns[1] / 2);
        std::printf("reordered_allocations %g\n", allocationsPer(other) / 2);
        return 0;
    }

    if (mode == "classify") {
        const char *path = argv[2];
        TrafficCounter counter(path);
        TrafficCounter::Sample all;
        if (!counter.read(all) || all.interfaces.empty()) {
            std::fprintf(stderr, "bench_sampler: cannot read %s\n", path);
            return 1;
        }
        TrafficCounter::Sample fewer = all; // the last interface gone
        fewer.interfaces.pop_back();
        TrafficCounter::Sample sample;
        // As the sampler's are while its watcher listens.
        CountedInterfaces counted(rootsFor(path));
        counted.setNotified(true);
        bool whole = false;
        // The list changes each time: the last interface leaves or comes back, and is read.
        auto changed = [&] {
            sample = (whole = !whole) ? all : fewer;
            sink = sink + counted.select(sample);
        };
        auto firstSight = [&] {
            CountedInterfaces fresh(rootsFor(path));
            sample = all;
            sink = sink + fresh.select(sample);
        };
        CountedInterfaces checked(rootsFor(path));
        checked.setNotified(true);
        sample = all;
        checked.select(sample);
        auto recheck = [&] {
            checked.linksLost();
            sample = all;
            sink = sink + checked.select(sample);
        };
        const QByteArray firstName(all.interfaces.front().name);
        auto notified = [&] {
            checked.linkChanged(1, firstName);
            sample = all;
            sink = sink + checked.select(sample);
        };
        // The notification alone, for the last interface listed: its flags changed, or it
        // was renamed.
        sample = all;
        checked.select(sample);
        const int lastIndex = sample.interfaces.empty() ? 0 : sample.interfaces.back().ifindex;
        const QByteArray lastName(all.interfaces.back().name);
        auto flags = [&] { sink = sink + checked.linkChanged(lastIndex, lastName); };
        auto renamed = [&] { sink = sink + checked.linkChanged(lastIndex, "renamed0"); };
        const std::vector<double> ns
                = medians({changed, firstSight, recheck, notified, flags, renamed});
        std::printf("interfaces %zu\n", all.interfaces.size());
        std::printf("list_change_ns %.0f\nfirst_sight_ns %.0f\nrecheck_ns %.0f\n"
                    "notified_ns %.0f\nnotification_flags_ns %.1f\n"
                    "notification_rename_ns %.1f\n",
                    ns[0], ns[1], ns[2], ns[3], ns[4], ns[5]);
        std::printf("list_change_allocations %g\n", allocationsPer(changed));
        return 0;
    }

    if (mode == "stall") {
        // A 1 ms timer in the sampler's loop: the longest it waits past its time is the
        // longest the loop stood still.
        QCoreApplication app(argc, argv);
        SpeedSampler sampler;
        unsigned long long samples = 0, mostUp = 0, mostDown = 0;
        double shownDown = 0; // the bytes the rates stand for, over the time between them
        Clock::time_point sampledAt;
        QObject::connect(&sampler, &SpeedSampler::sampled,
                         [&](unsigned long long upload, unsigned long long download) {
                             ++samples;
                             mostUp = std::max(mostUp, upload);
                             mostDown = std::max(mostDown, download);
                             const Clock::time_point now = Clock::now();
                             shownDown += download
                                     * std::chrono::duration<double>(now - sampledAt).count();
                             sampledAt = now;
                         });
        sampler.start();
        sampledAt = Clock::now();
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        beat.setInterval(1);
        Clock::time_point last = Clock::now();
        double longest = 0;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            longest = std::max(longest,
                               std::chrono::duration<double, std::nano>(now - last).count());
            last = now;
        });
        beat.start();
        QTimer::singleShot(std::atoi(argv[2]) * 1000, &app, &QCoreApplication::quit);
        app.exec();
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
                + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        std::printf("interfaces %lld\n",
                    static_cast<long long>(sampler.countedInterfaces().size()));
        std::printf("samples %llu\nlongest_stall_ns %.0f\ncpu_percent %.1f\n", samples,
                    longest - 1e6, 100 * cpu / std::atoi(argv[2]));
        std::printf("most_upload %llu\nmost_download %llu\nshown_download_bytes %.0f\n", mostUp,
                    mostDown, shownDown);
        return 0;
    }

    if (mode == "parse") {
        const QByteArray text = netDevText(std::atoi(argv[2]));
        TrafficCounter::Sample sample;
        auto ours = [&] { sink = sink + TrafficCounter::parse(text.data(), text.size(), sample); };
        auto lean
                = [&] { sink = sink + LeanReader::parse(text.constData(), text.size()).download; };
        const std::vector<double> ns = medians({ours, lean});
        std::printf("bytes %lld\n", static_cast<long long>(text.size()));
        std::printf("ours_ns_per_byte %.3f\nlean_ns_per_byte %.3f\n", ns[0] / text.size(),
                    ns[1] / text.size());
        std::printf("ours_parse_allocations %g\n", allocationsPer(ours));
        return 0;
    }
    return usage();
}
