// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include <initializer_list>

class QSocketNotifier;

/// Turns Unix signals into a Qt signal delivered by the event loop, so that a program can
/// shut down in order when it is asked to end. A handler only writes the signal's number
/// into a socket pair, which is all a signal handler may safely do; the notifier on the
/// other end emits received().
///
/// One instance at a time; it restores the signals' former handlers when it goes.
class UnixSignals : public QObject
{
    Q_OBJECT

public:
    explicit UnixSignals(std::initializer_list<int> signalNumbers, QObject *parent = nullptr);
    ~UnixSignals() override;

signals:
    void received(int signalNumber);

private:
    void readPending();

    QList<int> numbers;
    QSocketNotifier *notifier = nullptr;
};
