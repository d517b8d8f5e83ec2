// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>
#include <QTest>

// The columns "arguments" and "lines" and a row for each kind of bad option: the arguments
// after the program's name and the lines that say what is wrong, `program` in the usage line.
inline void addBadOptionRows(const QString &program)
{
    // Columns must be declared before the first row, and each row streams its values in this order
    // and with these types: first the arguments, then the expected lines.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("lines");
    // Quotes the value exactly as typed, so height("15") ends in: not "15".
    const auto height = [](const char *value) {
        return QStringLiteral("selvar-dock: --height takes a whole number from 16 to 512, not "
                              "\"%1\"")
                .arg(QLatin1String(value));
    };
    // Only the rows for an unknown option or a missing value expect this as a second line; a
    // rejected value or combination expects its message alone.
    const QString usage = QStringLiteral("Usage: %1 [options]").arg(program);
    QTest::newRow("height-not-a-number")
            << QStringList {"--height", "tall"} << QStringList {height("tall")};
    // 15 and 513 lie one outside the range of 16 to 512, so a bound that is off by one fails a
    // row.
    QTest::newRow("height-too-small")
            << QStringList {"--height", "15"} << QStringList {height("15")};
    QTest::newRow("height-too-large")
            << QStringList {"--height", "513"} << QStringList {height("513")};
    // A value far outside is still quoted in full, not cut to the limit.
    QTest::newRow("height-huge") << QStringList {"--height", "100000"}
                                 << QStringList {height("100000")};
    // The leading dash must not make "-1" an option of its own: the message expected is the one
    // about the value's range.
    QTest::newRow("negative-display-mode")
            << QStringList {"--display-mode", "-1"}
            << QStringList {"selvar-dock: --display-mode takes a whole number of at least 0, not "
                            "\"-1\""};
    QTest::newRow("negative-quit-after")
            << QStringList {"--quit-after", "-5"}
            << QStringList {"selvar-dock: --quit-after takes a whole number of at least 0, not "
                            "\"-5\""};
    QTest::newRow("unknown-position")
            << QStringList {"--position", "middle"}
            << QStringList {"selvar-dock: --position takes top, bottom, left or right, not "
                            "\"middle\""};
    QTest::newRow("unknown-dock") << QStringList {"--dock", "7"}
                                  << QStringList {"selvar-dock: --dock takes 5 or 6.0, not \"7\""};
    // 6.0 is a valid dock by itself, so only the combination is wrong here.
    QTest::newRow("dock-and-loader")
            << QStringList {"--dock", "6.0", "--loader"}
            << QStringList {"selvar-dock: --dock and --loader each name a host: give one of them"};
    // The name is expected without its dashes here, but with them where a value is missing.
    QTest::newRow("unknown-option") << QStringList {"--bogus"}
                                    << QStringList {"selvar-dock: Unknown option 'bogus'.", usage};
    // The option comes last, so nothing is left to be its value.
    QTest::newRow("missing-value")
            << QStringList {"--height"}
            << QStringList {"selvar-dock: Missing value after '--height'.", usage};
    QTest::newRow("plugin-without-value")
            << QStringList {"--plugin"}
            << QStringList {"selvar-dock: Missing value after '--plugin'.", usage};
}
