// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "unixsignals.h"

#include <QSocketNotifier>

#include <semaphore.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <thread>

namespace {

// The socket pair's ends: the handler writes to [0], the notifier reads [1].
int writeEnd = -1;
int readEnd = -1;
std::atomic<int> firstNumber {0};
static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");
int statusOf[NSIG];
// Posted by the first signal; the watchdog thread then waits out the grace period.
sem_t firstCaught;

void handle(int number)
{
    int first = 0;
    if (!firstNumber.compare_exchange_strong(first, number))
        ::_exit(statusOf[first]); // asked again: at once
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    sem_post(&firstCaught);
    errno = saved;
}

// Ends the process when a shutdown in order outlasts the grace period.
[[noreturn]] void watch()
{
    while (sem_wait(&firstCaught) != 0) { }
    struct timespec grace
            = {UnixSignals::gracePeriod / 1000, (UnixSignals::gracePeriod % 1000) * 1000000L};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &grace, &grace) == EINTR) { }
    ::_exit(statusOf[firstNumber.load()]);
}

} // namespace

void UnixSignals::install(std::initializer_list<Ending> endings)
{
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sockets) != 0) {
        qWarning("selvar-dock: cannot catch signals: socketpair failed");
        return;
    }
    writeEnd = sockets[0];
    readEnd = sockets[1];
    sem_init(&firstCaught, 0, 0);
    // With every signal blocked, so that the handlers run on the program's own threads.
    sigset_t all, former;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &former);
    std::thread(watch).detach();
    pthread_sigmask(SIG_SETMASK, &former, nullptr);
    for (const Ending &ending : endings) {
        statusOf[ending.signalNumber] = ending.exitStatus;
        struct sigaction action = {};
        action.sa_handler = handle;
        sigfillset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(ending.signalNumber, &action, nullptr);
    }
}

UnixSignals::UnixSignals(QObject *parent) : QObject(parent)
{
    if (readEnd < 0)
        return;
    // A byte already there makes it ready at once: a signal caught before is delivered too.
    notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &UnixSignals::readPending);
}

UnixSignals::~UnixSignals()
{
    // The handlers stay, and the socket pair with them: a signal now still ends the process,
    // after the grace period or at once if it is the second.
    delete notifier;
}

int UnixSignals::first()
{
    return firstNumber.load();
}

int UnixSignals::exitStatus()
{
    return statusOf[firstNumber.load()];
}

void UnixSignals::readPending()
{
    unsigned char byte;
    while (::read(readEnd, &byte, 1) == 1)
        emit received(byte);
}
