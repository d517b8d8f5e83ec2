// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sensorthread.h"

#include "selvarlog.h"
#include "temperaturereader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

#include <cerrno>
#include <cstdint>

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <sys/timerfd.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

// Whose turn it is to read a file, shared by every object that reads it and by the threads
// they left behind.
struct SensorThread::FileTurn
{
    std::mutex mutex;
    std::condition_variable free;
    bool busy = false; // a read of the file is in progress
};

struct SensorThread::Shared
{
    std::mutex mutex;
    std::condition_variable wake; // the reading thread's
    bool wanted = false; // a reading is asked for
    bool reading = false; // the thread is in read(), or waits for its turn
    std::atomic<bool> quit {false}; // also read under the file's turn
    bool posted = false; // `last` was posted, and its owner shows it
    bool late = false; // the deadline passed on the read in progress, and the owner was told
    bool pacing = false;
    std::chrono::milliseconds deadline;
    std::chrono::milliseconds period {periodMs};
    Clock::time_point askedAt; // of the read in progress
    Clock::time_point nextPaced;
    Reading last;
    SensorThread *owner = nullptr; // null once it is gone
    Read read;
    std::shared_ptr<FileTurn> turn; // none: reads of its own
    int deadlineTimer = -1; // armed while a read is in progress, once started
    ~Shared()
    {
        if (deadlineTimer >= 0)
            ::close(deadlineTimer);
    }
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

// Sets `timer` to fire once after `delay`, or disarms it with none.
void arm(int timer, std::chrono::nanoseconds delay)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(delay);
    itimerspec when {};
    when.it_value.tv_sec = seconds.count();
    when.it_value.tv_nsec = (delay - seconds).count();
    timerfd_settime(timer, 0, &when, nullptr);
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

std::shared_ptr<SensorThread::FileTurn> SensorThread::turnOf(const QString &file)
{
    // Never freed: a thread left in a read may still use them while the process exits.
    static auto *mutex = new std::mutex;
    static auto *turns = new std::map<QString, std::weak_ptr<FileTurn>>;
    const std::lock_guard<std::mutex> lock(*mutex);
    for (auto it = turns->begin(); it != turns->end();)
        it = it->second.expired() ? turns->erase(it) : std::next(it);
    std::weak_ptr<FileTurn> &known = (*turns)[file];
    std::shared_ptr<FileTurn> turn = known.lock();
    if (!turn)
        known = turn = std::make_shared<FileTurn>();
    return turn;
}

SensorThread::SensorThread(Read read, QObject *parent, int deadline)
    : QObject(parent), shared(std::make_shared<Shared>())
{
    shared->read = std::move(read);
    shared->owner = this;
    shared->deadline = std::chrono::milliseconds(deadline);
}

SensorThread::SensorThread(Read read, const QString &file, QObject *parent, int deadline)
    : SensorThread(std::move(read), parent, deadline)
{
    shared->turn = turnOf(file);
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
        if (watcher.joinable())
            arm(shared->deadlineTimer, std::chrono::nanoseconds(1)); // it wakes, sees quit
        if (shared->turn) {
            // Taken, so that a thread waiting for its turn either sees quit or is waiting.
            const std::lock_guard<std::mutex> turnLock(shared->turn->mutex);
            shared->turn->free.notify_all();
        }
        if (worker.joinable())
            reading = !shared->wake.wait_for(lock, graceOnLeaving,
                                             [&] { return !shared->reading; });
    }
    if (watcher.joinable())
        watcher.join(); // it never waits for a read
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
                        degrees ? QString() : QString::fromUtf8(sensor.problem()),
                        sensor.restFor()};
    };
}

bool SensorThread::startThread(std::thread &thread, void (*body)(std::shared_ptr<Shared>),
                               const char *name)
{
    if (thread.joinable())
        return true;
    // The dock's signals stay with the threads that handle them; the faults a thread can
    // cause itself stay unblocked, so that they are reported as on any thread.
    sigset_t all, previous;
    sigfillset(&all);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
        sigdelset(&all, fault);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    try {
        thread = std::thread(body, shared);
        pthread_setname_np(thread.native_handle(), name);
    } catch (const std::system_error &error) {
        qCWarning(lcSelvar, "temperature: cannot start the %s thread: %s", name, error.what());
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (thread.joinable())
        return true;
    emit readingReady({std::nullopt, QString(), QStringLiteral("the reading thread cannot start")});
    return false;
}

bool SensorThread::ask(Shared &shared)
{
    const Clock::time_point now = Clock::now();
    if (!shared.wanted && !shared.reading) {
        shared.wanted = true;
        shared.askedAt = now;
        shared.wake.notify_one();
        return false;
    }
    return overdue(shared, now);
}

bool SensorThread::overdue(Shared &shared, Clock::time_point now)
{
    if ((!shared.wanted && !shared.reading) || shared.late
        || now - shared.askedAt < shared.deadline)
        return false;
    // Not doubled; past the deadline the owner is told once, and the reading that comes at
    // last is posted whatever it is.
    shared.late = true;
    shared.posted = false;
    return true;
}

void SensorThread::request()
{
    if (!startThread(worker, run, "selvar-sensor"))
        return;
    QString sensor; // of the last reading, for the tip of a late one
    {
        const std::lock_guard<std::mutex> lock(shared->mutex);
        if (!ask(*shared))
            return;
        sensor = shared->last.sensor;
    }
    tellLate(sensor);
}

void SensorThread::start(int period)
{
    if (!watcher.joinable() && shared->deadlineTimer < 0) {
        // Armed by the reading thread for each read and disarmed when it returns: the
        // watching thread wakes only for a read that is late, never for one on time.
        const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
        if (timer < 0) {
            qCWarning(lcSelvar,
                      "temperature: no deadline timer, a late read is seen only when "
                      "asked: %s",
                      std::strerror(errno));
        } else {
            {
                const std::lock_guard<std::mutex> lock(shared->mutex);
                shared->deadlineTimer = timer; // closed with the state it belongs to
            }
            startThread(watcher, watch, "selvar-watch");
        }
    }
    if (!startThread(worker, run, "selvar-sensor"))
        return;
    QString sensor;
    {
        const std::lock_guard<std::mutex> lock(shared->mutex);
        shared->pacing = true;
        shared->period = std::chrono::milliseconds(period);
        shared->nextPaced = Clock::now() + shared->period;
        if (!ask(*shared)) // the first at once
            return;
        sensor = shared->last.sensor;
    }
    tellLate(sensor);
}

void SensorThread::stop()
{
    const std::lock_guard<std::mutex> lock(shared->mutex);
    shared->pacing = false;
}

bool SensorThread::started() const
{
    const std::lock_guard<std::mutex> lock(shared->mutex);
    return shared->pacing;
}

bool SensorThread::waiting() const
{
    const std::lock_guard<std::mutex> lock(shared->mutex);
    return shared->wanted || shared->reading;
}

void SensorThread::watch(std::shared_ptr<Shared> shared)
{
    for (;;) {
        std::uint64_t expired = 0;
        if (::read(shared->deadlineTimer, &expired, sizeof expired) < 0 && errno != EINTR)
            return;
        const std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->quit)
            return;
        if (!overdue(*shared, Clock::now()))
            continue; // it returned meanwhile, or was reported already
        SensorThread *owner = shared->owner;
        const QString sensor = shared->last.sensor;
        QMetaObject::invokeMethod(
                owner, [owner, sensor] { owner->tellLate(sensor); }, Qt::QueuedConnection);
    }
}

void SensorThread::run(std::shared_ptr<Shared> shared)
{
    std::unique_lock<std::mutex> lock(shared->mutex);
    for (;;) {
        // Until asked, or due on its own schedule.
        while (!shared->quit && !shared->wanted) {
            const Clock::time_point now = Clock::now();
            if (!shared->pacing) {
                shared->wake.wait(lock);
            } else if (now < shared->nextPaced) {
                shared->wake.wait_until(lock, shared->nextPaced);
            } else {
                shared->nextPaced += shared->period;
                if (shared->nextPaced <= now) // behind, after a suspend: from now on
                    shared->nextPaced = now + shared->period;
                shared->wanted = true;
                shared->askedAt = now;
            }
        }
        if (shared->quit)
            return;
        shared->wanted = false;
        shared->reading = true;
        const int deadlineTimer = shared->deadlineTimer;
        if (deadlineTimer >= 0)
            arm(deadlineTimer,
                std::max<std::chrono::nanoseconds>(shared->deadline
                                                           - (Clock::now() - shared->askedAt),
                                                   std::chrono::nanoseconds(1)));
        lock.unlock();
        std::optional<Reading> reading;
        if (FileTurn *turn = shared->turn.get()) {
            // After a read that another object left hanging, if there is one: never two
            // reads of one file, however many objects come and go while it hangs.
            std::unique_lock<std::mutex> turnLock(turn->mutex);
            turn->free.wait(turnLock, [&] { return !turn->busy || shared->quit; });
            if (!shared->quit) {
                turn->busy = true;
                turnLock.unlock();
                reading = shared->read();
                turnLock.lock();
                turn->busy = false;
                turn->free.notify_all();
            }
        } else {
            reading = shared->read();
        }
        lock.lock();
        // Under the lock, and not once going, which arms it to wake the watching thread.
        if (deadlineTimer >= 0 && !shared->quit)
            arm(deadlineTimer, std::chrono::nanoseconds(0));
        shared->reading = false;
        if (shared->quit) {
            shared->wake.notify_all(); // its owner may be waiting for the read to end
            return; // and there is nobody to tell
        }
        const bool answeredAgain = shared->late;
        shared->late = false;
        // A machine without a sensor to read: asked again when there may be one.
        if (reading->restFor.count() > 0)
            shared->nextPaced = std::max(shared->nextPaced, Clock::now() + reading->restFor);
        // Most reads give what the owner shows already: nothing to tell it.
        if (shared->posted && *reading == shared->last)
            continue;
        shared->last = *reading;
        shared->posted = true;
        // Posted under the lock, so that the owner cannot go in between; a reading still
        // queued when it goes is dropped with it.
        SensorThread *owner = shared->owner;
        QMetaObject::invokeMethod(
                owner,
                [owner, reading = *reading, answeredAgain] {
                    owner->deliver(reading, answeredAgain);
                },
                Qt::QueuedConnection);
    }
}

void SensorThread::tellLate(const QString &sensor)
{
    const QString problem = QStringLiteral("it did not answer within %1 s")
                                    .arg(double(shared->deadline.count()) / 1000);
    qCWarning(lcSelvar, "temperature: %s: %s", qUtf8Printable(named(sensor)),
              qUtf8Printable(problem));
    emit readingReady({std::nullopt, sensor, problem});
}

void SensorThread::deliver(const Reading &reading, bool answeredAgain)
{
    if (answeredAgain)
        qCInfo(lcSelvar, "temperature: %s answered again", qUtf8Printable(reading.sensor));
    emit readingReady(reading);
}
