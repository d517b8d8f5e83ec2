// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "unixsignals.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <utility>

namespace {

// The socket pair's ends: the handler writes to [0], the notifier reads [1].
int sockets[2] = {-1, -1};
struct sigaction former[NSIG];

void handle(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // When the socket is full, signals are already waiting to be read: dropping one is fine.
    [[maybe_unused]] const ssize_t written = ::write(sockets[0], &byte, 1);
    errno = saved;
}

} // namespace

UnixSignals::UnixSignals(std::initializer_list<int> signalNumbers, QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sockets) != 0) {
        qWarning("selvar-dock: cannot catch signals: socketpair failed");
        return;
    }
    notifier = new QSocketNotifier(sockets[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &UnixSignals::readPending);
    for (const int number : signalNumbers) {
        struct sigaction action = {};
        action.sa_handler = handle;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(number, &action, &former[number]) == 0)
            numbers << number;
    }
}

UnixSignals::~UnixSignals()
{
    for (const int number : std::as_const(numbers))
        ::sigaction(number, &former[number], nullptr);
    delete notifier;
    for (int &socket : sockets) {
        if (socket >= 0)
            ::close(socket);
        socket = -1;
    }
}

void UnixSignals::readPending()
{
    unsigned char byte;
    while (::read(sockets[1], &byte, 1) == 1)
        emit received(byte);
}
