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
/// posted, so that an unchanged sensor never wakes that thread. Once started it paces its
/// reads itself. A read that has not returned by the deadline is reported as no reading, at
/// the deadline once started (a second thread that wakes for nothing else), else at the first
/// request after it, and not asked again until it returns; the object can be destroyed at any time,
/// never waiting for a read that hangs. Reads of one file are one at a time in the whole process:
/// an object waits for a read that another one left hanging rather than start another.
class SensorThread : public QObject
{
    Q_OBJECT
    // For those that see the object only through Qt's meta-objects: a dock's tests.
    Q_PROPERTY(bool started READ started)

public:
    struct Reading
    {
        std::optional<unsigned int> degrees; ///< none: see problem
        QString sensor; ///< the name of the sensor read, as a user knows it
        QString problem; ///< why there is no reading
        /// Nothing can be read for this long: a paced read is not due before it passes.
        std::chrono::milliseconds restFor {0};

        bool operator==(const Reading &other) const
        {
            return degrees == other.degrees && sensor == other.sensor && problem == other.problem;
        }
    };
    /// One read of the sensor; runs on the reading thread, never on two at once.
    using Read = std::function<Reading()>;

    static constexpr int deadlineMs = 1000;
    static constexpr int periodMs = 2000;

    /// Reads with `read` once asked; the thread starts at the first request() or start().
    explicit SensorThread(Read read, QObject *parent = nullptr, int deadline = deadlineMs);
    /// The same, with the reads of `file` one at a time across all objects that name it.
    SensorThread(Read read, const QString &file, QObject *parent = nullptr,
                 int deadline = deadlineMs);
    /// Joins idle threads; one that is reading is left to end by itself when its read
    /// returns, with the code it runs kept loaded.
    ~SensorThread() override;

    /// The CPU's temperature in the sysfs tree or file `path`, read by a TemperatureReader
    /// that lives on the reading thread.
    static Read temperature(const QString &path);

    /// Asks for a reading. While the last read has not returned, asks for nothing more, and
    /// says once that there is no reading when the deadline has passed since it was asked.
    Q_INVOKABLE void request();
    /// Asks for a reading now and then every `period` ms, as request() does, paced by the
    /// reading thread itself: the asking thread is woken only for what is posted.
    void start(int period = periodMs);
    /// Asks for nothing more on its own; a read in progress still posts what it reads.
    void stop();
    /// Whether it asks on its own: started and not stopped since.
    bool started() const;
    /// Whether a read was asked for and has not returned yet.
    bool waiting() const;

signals:
    /// A reading that differs from the last one, or none when a read has not returned by the
    /// deadline (then the reading that comes at last follows, whatever it is).
    void readingReady(const SensorThread::Reading &reading);

private:
    struct Shared;
    struct FileTurn;
    // The turn of `file`, the same for every object in the process that reads it.
    static std::shared_ptr<FileTurn> turnOf(const QString &file);
    static void run(std::shared_ptr<Shared> shared);
    static void watch(std::shared_ptr<Shared> shared);
    // Asks for a read unless one is in progress; whether the owner is to be told now that it
    // is late, as overdue() says.
    static bool ask(Shared &shared);
    // Whether the read in progress passed its deadline, untold: it is told once.
    static bool overdue(Shared &shared, std::chrono::steady_clock::time_point now);
    bool startThread(std::thread &thread, void (*body)(std::shared_ptr<Shared>), const char *name);
    void tellLate(const QString &sensor);
    void deliver(const Reading &reading, bool answeredAgain);

    std::shared_ptr<Shared> shared;
    std::thread worker;
    std::thread watcher; // tells of a late read, once started
};
