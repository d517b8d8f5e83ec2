// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sensorthread.h"

#include "selvarlog.h"
#include "temperaturereader.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>

struct SensorThread::Shared
{
    std::mutex mutex;
    std::condition_variable wake;
    bool wanted = false; // a reading is asked for
    bool reading = false; // the thread is in read()
    bool quit = false;
    bool posted = false; // `last` was posted, and its owner shows it
    Reading last;
    SensorThread *owner = nullptr; // null once it is gone
    Read read;
};

namespace {

// Keeps the library this code is in loaded for good. A thread left in a read that hangs runs
// this code again when the read returns, after its owner is gone and maybe after the dock has
// unloaded the plugin: unmapping the code under it would crash the dock then.
void keepCodeLoaded()
{
    Dl_info info;
    link_map *library = nullptr;
    if (!dladdr1(reinterpret_cast<void *>(&keepCodeLoaded), &info,
                 reinterpret_cast<void **>(&library), RTLD_DL_LINKMAP)
        || !library || !*library->l_name)
        return; // linked into the program itself, which stays
    // A further reference that is never dropped; NODELETE also outlives a dlclose that drops
    // more than it took.
    if (!dlopen(library->l_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
        qCWarning(lcSelvar, "temperature: cannot keep %s loaded: %s", library->l_name, dlerror());
}

// A sensor's name in a message; none before its first reading.
QString named(const QString &sensor)
{
    return sensor.isEmpty() ? QStringLiteral("the sensor") : sensor;
}

// How long going waits for a read in progress: a sensor answers in microseconds, a slow one
// in tens of milliseconds; one that takes longer is left to itself.
constexpr std::chrono::milliseconds graceOnLeaving(100);

} // namespace

SensorThread::SensorThread(Read read, QObject *parent, int deadline)
    : QObject(parent), shared(std::make_shared<Shared>()), deadline(deadline)
{
    shared->read = std::move(read);
    shared->owner = this;
}

SensorThread::~SensorThread()
{
    bool reading = false;
    QString sensor;
    {
        std::unique_lock<std::mutex> lock(shared->mutex);
        sensor = shared->last.sensor;
        shared->quit = true;
        shared->owner = nullptr; // and with it the readings it would post
        shared->wake.notify_all();
        if (worker.joinable())
            reading = !shared->wake.wait_for(lock, graceOnLeaving,
                                             [&] { return !shared->reading; });
    }
    if (!worker.joinable())
        return;
    if (!reading) {
        worker.join(); // it wakes, sees quit and ends at once
        return;
    }
    qCWarning(lcSelvar, "temperature: leaving a read that has not returned, of %s",
              qUtf8Printable(named(sensor)));
    keepCodeLoaded();
    worker.detach();
}

SensorThread::Read SensorThread::temperature(const QString &path)
{
    // Made on the reading thread at its first read: even telling a tree from a file may wait.
    auto reader = std::make_shared<std::optional<TemperatureReader>>();
    return [reader, path] {
        if (!*reader)
            reader->emplace(path);
        TemperatureReader &sensor = **reader;
        const std::optional<unsigned int> degrees = sensor.read();
        return Reading {degrees, sensor.sensor().name,
                        degrees ? QString() : QString::fromUtf8(sensor.problem())};
    };
}

void SensorThread::request()
{
    if (!worker.joinable()) {
        // The dock's signals stay with the threads that handle them; the faults a thread
        // can cause itself stay unblocked, so that they are reported as on any thread.
        sigset_t all, previous;
        sigfillset(&all);
        for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
            sigdelset(&all, fault);
        pthread_sigmask(SIG_BLOCK, &all, &previous);
        try {
            worker = std::thread(run, shared);
            pthread_setname_np(worker.native_handle(), "selvar-sensor");
        } catch (const std::system_error &error) {
            qCWarning(lcSelvar, "temperature: cannot start the reading thread: %s", error.what());
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        if (!worker.joinable()) {
            emit readingReady(
                    {std::nullopt, QString(), QStringLiteral("the reading thread cannot start")});
            return;
        }
    }
    bool lateNow = false;
    QString sensor; // of the last reading, for the tip of a late one
    {
        const std::lock_guard<std::mutex> lock(shared->mutex);
        if (!shared->wanted && !shared->reading) {
            shared->wanted = true;
            askedAt = std::chrono::steady_clock::now();
        } else if (!late && std::chrono::steady_clock::now() - askedAt >= deadline) {
            // Not doubled; past the deadline the owner is told once, and the reading that
            // comes at last is posted whatever it is.
            late = lateNow = true;
            shared->posted = false;
            sensor = shared->last.sensor;
        } else {
            return;
        }
    }
    if (!lateNow) {
        shared->wake.notify_one();
        return;
    }
    const QString problem
            = QStringLiteral("it did not answer within %1 s").arg(double(deadline.count()) / 1000);
    qCWarning(lcSelvar, "temperature: %s: %s", qUtf8Printable(named(sensor)),
              qUtf8Printable(problem));
    emit readingReady({std::nullopt, sensor, problem});
}

bool SensorThread::waiting() const
{
    const std::lock_guard<std::mutex> lock(shared->mutex);
    return shared->wanted || shared->reading;
}

void SensorThread::run(std::shared_ptr<Shared> shared)
{
    std::unique_lock<std::mutex> lock(shared->mutex);
    for (;;) {
        shared->wake.wait(lock, [&] { return shared->quit || shared->wanted; });
        if (shared->quit)
            return;
        shared->wanted = false;
        shared->reading = true;
        lock.unlock();
        const Reading reading = shared->read();
        lock.lock();
        shared->reading = false;
        if (shared->quit) {
            shared->wake.notify_all(); // its owner may be waiting for the read to end
            return; // and there is nobody to tell
        }
        // Most reads give what the owner shows already: nothing to tell it.
        if (shared->posted && reading == shared->last)
            continue;
        shared->last = reading;
        shared->posted = true;
        // Posted under the lock, so that the owner cannot go in between; a reading still
        // queued when it goes is dropped with it.
        SensorThread *owner = shared->owner;
        QMetaObject::invokeMethod(
                owner, [owner, reading] { owner->deliver(reading); }, Qt::QueuedConnection);
    }
}

void SensorThread::deliver(const Reading &reading)
{
    if (late) {
        late = false;
        qCInfo(lcSelvar, "temperature: %s answered again", qUtf8Printable(reading.sensor));
    }
    emit readingReady(reading);
}
