// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFont>
#include <QSize>
#include <QString>

class QPaintDevice;

/// How a rate text is set out in the room a dock gives it: its font, its shape, and the size
/// the widest rate the format makes below a terabyte a second takes, measured as a label
/// draws it on `device`.
struct RateText
{
    enum class Shape {
        Row, ///< as formatted, tab and all
        OneLine, ///< without the tab
        TwoLines, ///< the number above the unit
    };

    /// No rate is drawn smaller: the 6.0 dock's 16-pixel box holds two lines of it.
    static constexpr int smallestPixels = 6;
    static constexpr int largestFittedPixels = 11;

    /// The widest rate in `font` and `shape`.
    static RateText measured(const QFont &font, Shape shape, const QPaintDevice *device);
    /// The largest font from largestFittedPixels down to smallestPixels at which the widest
    /// rate fits `room`, on one line if it can; `fits` is false where none does.
    static RateText fitted(QSize room, const QPaintDevice *device);
    /// `text`, a formatted rate, in `shape`.
    static QString shaped(const QString &text, Shape shape);
    /// The rate text for a byte count per second: a whole number, " K/s", " M/s" or " G/s"
    /// (powers of 1024), and a tab.
    static QString formatted(unsigned long long byteCount);
    /// An amount of bytes as the rates write theirs, without "/s": "12 K", "3 M", "2 G", and
    /// "5 T" from a terabyte up.
    static QString amount(unsigned long long byteCount);
    /// The whole kilobytes in a byte count, as formatted() counts them: the text follows
    /// from them alone.
    static unsigned long long kilobytes(unsigned long long byteCount);

    QFont font;
    Shape shape = Shape::Row;
    QSize size;
    bool fits = true;

private:
    // `byteCount` in its unit, 0 for K up to `largestUnit`, rounded as the texts show it.
    static double scaled(unsigned long long byteCount, int largestUnit, int &unit);
};
