// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

/// Reads a sensor on a thread of its own, so that a slow or wedged file (an embedded
/// controller, a bus that hangs) never stops the thread that asks: one read at a time, its
/// result posted back to the thread the object lives on only when it differs from the last one
/// posted, so that an unchanged sensor never wakes that thread. A read that has not returned
/// by the deadline is reported as no reading at the first request after it, and not asked
/// again until it returns; the object can be destroyed at any time, never waiting for a read
/// that hangs.
class SensorThread : public QObject
{
    Q_OBJECT

public:
    struct Reading
    {
        std::optional<unsigned int> degrees; ///< none: see problem
        QString sensor; ///< the name of the sensor read, as a user knows it
        QString problem; ///< why there is no reading

        bool operator==(const Reading &other) const
        {
            return degrees == other.degrees && sensor == other.sensor && problem == other.problem;
        }
    };
    /// One read of the sensor; runs on the reading thread, never on two at once.
    using Read = std::function<Reading()>;

    static constexpr int deadlineMs = 1000;

    /// Reads with `read` once asked; the thread starts at the first request().
    explicit SensorThread(Read read, QObject *parent = nullptr, int deadline = deadlineMs);
    /// Joins an idle thread; one that is reading is left to end by itself when its read
    /// returns, with the code it runs kept loaded.
    ~SensorThread() override;

    /// The CPU's temperature in the sysfs tree or file `path`, read by a TemperatureReader
    /// that lives on the reading thread.
    static Read temperature(const QString &path);

    /// Asks for a reading. While the last read has not returned, asks for nothing more, and
    /// says once that there is no reading when the deadline has passed since it was asked.
    void request();
    /// Whether a read was asked for and has not returned yet.
    bool waiting() const;

signals:
    /// A reading that differs from the last one, or none when a read has not returned by the
    /// deadline (then the reading that comes at last follows, whatever it is).
    void readingReady(const SensorThread::Reading &reading);

private:
    struct Shared;
    static void run(std::shared_ptr<Shared> shared);
    void deliver(const Reading &reading);

    std::shared_ptr<Shared> shared;
    std::thread worker;
    const std::chrono::milliseconds deadline;
    std::chrono::steady_clock::time_point askedAt; // of the read in progress
    bool late = false; // the deadline passed on the read in progress
};
