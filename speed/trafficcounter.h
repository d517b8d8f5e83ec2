// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

/// Byte totals of every network interface but the loopback one, from /proc/net/dev.
class TrafficCounter
{
public:
    struct Totals
    {
        unsigned long long download = 0; ///< bytes received
        unsigned long long upload = 0; ///< bytes transmitted
    };

    static QString defaultPath() { return QStringLiteral("/proc/net/dev"); }

    /// Reads and parses the file; nothing when it cannot be read.
    static std::optional<Totals> read(const QString &path = defaultPath());

    /// Sums the text of /proc/net/dev. The first two lines are headings. An interface line is
    /// "name: counters"; lines without a name, without a colon or whose counters do not parse
    /// are skipped.
    static Totals parse(const QByteArray &text);
};
