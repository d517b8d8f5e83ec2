// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "kernelfile.h"

#include <QLatin1String>
#include <QString>

#include <cstddef>
#include <vector>

/// The byte counters of every network interface but the loopback one, from /proc/net/dev,
/// read through a descriptor kept open.
class TrafficCounter
{
public:
    /// One interface's two byte counters.
    struct Interface
    {
        static constexpr int maxNameSize = 15; ///< the kernel's limit

        char name[maxNameSize + 1]; ///< zero-padded, so that names compare as 16 bytes
        unsigned long long download; ///< bytes received
        unsigned long long upload; ///< bytes transmitted
        /// The kernel's index of the device the counters are of; 0 where it is not known,
        /// as the file itself does not say (CountedInterfaces fills it in); negative where
        /// it may be any device, which SpeedMeter pairs with none.
        int ifindex;

        QLatin1String nameText() const { return QLatin1String(name); }
    };

    /// One reading of the file. Its storage is kept from one reading to the next, so that a
    /// steady tick allocates nothing.
    struct Sample
    {
        std::vector<Interface> interfaces; ///< in the file's order, without lo
        bool valid = false; ///< false for a file that could not be read or held no interface
    };

    static QString defaultPath() { return QStringLiteral("/proc/net/dev"); }

    /// The buffer a file of the usual size fits; a larger one grows it for as long as it lasts.
    static constexpr std::size_t usualBufferSize = 16 * 1024;
    /// A file this large is no /proc/net/dev (a device in its place); reading stops there.
    static constexpr std::size_t maxFileSize = 64 * 1024 * 1024;

    /// Reads the file at `path`, in the file system's encoding.
    explicit TrafficCounter(const char *path);

    /// Reads the file to its end and parses it. A file that cannot be opened or read, would
    /// block, or holds no interface line is a failed read; KernelFile opens the file again
    /// where its descriptor failed. A failed read is logged once, with why, until the file
    /// reads again, which is logged too; a steady read logs nothing. Returns `sample.valid`.
    bool read(Sample &sample);

    /// The room kept for the file's text.
    std::size_t bufferSize() const { return buffer.size(); }

    /// Parses the text of /proc/net/dev. The first two lines are headings. An interface line
    /// is "name: counters"; lines without a name, without a colon, with a name longer than
    /// the kernel allows or whose counters do not parse are skipped, and so is a last line
    /// of 256 bytes or more without a newline. Returns `sample.valid`: whether the text held
    /// an interface line, lo's included.
    static bool parse(const char *text, std::size_t size, Sample &sample);

private:
    enum class Problem { None, Unreadable, TooLarge, NoCounters };
    // Logs a read's outcome where it differs from the last one's; `error` is the errno of
    // a file that cannot be read. A steady tick, good or bad, goes no further than the test.
    void report(Problem now, int error = 0)
    {
        if (now != problem || error != problemError)
            logChange(now, error);
    }
    void logChange(Problem now, int error);

    KernelFile file;
    std::vector<char> buffer;
    Problem problem = Problem::None; // at the last read
    int problemError = 0;
};
