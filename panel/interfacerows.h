// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "countedinterfaces.h"
#include "trafficcounter.h"

#include <QString>
#include <QVector>

#include <vector>

/// Each interface of /proc/net/dev but lo, with its own rates and whether its bytes count,
/// and why in a few words, as the counting rule decided: the counted ones first, then the
/// others, each in the file's order.
class InterfaceRows
{
public:
    struct Row
    {
        QString name;
        bool rated = false; ///< false until a second reading gives a rate
        unsigned long long upload = 0; ///< bytes per second
        unsigned long long download = 0;
        bool counted = false;
        QString why; ///< "counts: a device of its own", "a VPN tunnel", …
    };

    /// Takes a whole reading, `elapsedMs` after the one before, with the choice the counting
    /// made of it.
    void update(const TrafficCounter::Sample &listing, qint64 elapsedMs,
                const CountedInterfaces &counting);
    /// Forgets the last reading: the next one only sets the baseline.
    void clear();

    const QVector<Row> &rows() const { return shown; }

    /// Why an interface with these facts counts or not, in a few words; `countedNames` are
    /// those that count.
    static QString reason(const InterfaceFacts &facts, bool counted, CountedInterfaces::Step step,
                          const QString &countedNames);

private:
    const TrafficCounter::Interface *previousOf(const TrafficCounter::Interface &interface,
                                                std::size_t at) const;

    std::vector<TrafficCounter::Interface> previous;
    bool hasPrevious = false;
    QVector<Row> shown;
};
