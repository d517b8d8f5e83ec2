// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include <initializer_list>

class QSocketNotifier;

/// Turns Unix signals that ask a program to end into a Qt signal delivered by the event loop,
/// so that it can shut down in order. A handler only writes the signal's number into a socket
/// pair, which is all a signal handler may safely do; the notifier on the other end emits
/// received().
///
/// The first signal decides: received() comes for it alone, and the exit status is the one
/// it asks for. The program can always be ended all the same: a second signal, or the first
/// one when the shutdown in order takes longer than gracePeriod, ends the process at once
/// with that status. The handlers stay installed until the process exits.
///
/// The handlers go in first (install()), before the application object, whose start a signal
/// should not cut short; the instance, made once the event loop can be, then delivers what
/// was caught, from before it too. One install() and one instance in a process.
class UnixSignals : public QObject
{
    Q_OBJECT

public:
    struct Ending
    {
        int signalNumber;
        int exitStatus; // the status the process ends with when this signal comes first
    };
    /// How long a shutdown in order may take after the first signal, in milliseconds.
    static constexpr int gracePeriod = 2000;

    /// Catches the signals of `endings` from now on.
    static void install(std::initializer_list<Ending> endings);

    /// Delivers the signals install() catches as received(); needs the application object.
    explicit UnixSignals(QObject *parent = nullptr);
    ~UnixSignals() override;

    /// The first signal caught, or 0 while none was.
    static int first();
    /// The exit status the first signal asks for.
    static int exitStatus();

signals:
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier *notifier = nullptr;
};
