// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ratetext.h"

#include <QFontMetrics>
#include <QStringBuilder>

namespace {

// QLabel measures and draws a plain text with its tabs expanded.
constexpr int labelTextFlags = Qt::TextExpandTabs;
// The widest texts the rate format makes below a terabyte a second, one per unit.
const char *const widestRates[] = {"1023 K/s\t", "1023 M/s\t", "1023 G/s\t"};

} // namespace

RateText RateText::measured(const QFont &font, Shape shape, const QPaintDevice *device)
{
    const QFontMetrics metrics(font, device);
    RateText text;
    text.font = font;
    text.shape = shape;
    for (const char *rate : widestRates) {
        // A row's text with its tab is no narrower than the text drawn.
        for (Shape measured : {shape, shape == Shape::Row ? Shape::OneLine : shape}) {
            const QString shown = shaped(QLatin1String(rate), measured);
            text.size = text.size.expandedTo(
                    metrics.boundingRect(QRect(0, 0, 4096, 4096), labelTextFlags, shown).size());
        }
    }
    return text;
}

RateText RateText::fitted(QSize room, const QPaintDevice *device)
{
    QFont font;
    for (int pixels = largestFittedPixels; pixels >= smallestPixels; --pixels) {
        font.setPixelSize(pixels);
        for (Shape shape : {Shape::OneLine, Shape::TwoLines}) {
            const RateText text = measured(font, shape, device);
            if (text.size.width() <= room.width() && text.size.height() <= room.height())
                return text;
        }
    }
    RateText none = measured(font, Shape::TwoLines, device);
    none.fits = false;
    return none;
}

QString RateText::shaped(const QString &text, Shape shape)
{
    if (shape == Shape::Row)
        return text;
    QString shown = text;
    if (shown.endsWith(QLatin1Char('\t')))
        shown.chop(1);
    if (shape == Shape::TwoLines)
        shown.replace(QLatin1Char(' '), QLatin1Char('\n'));
    return shown;
}

QString RateText::formatted(unsigned long long byteCount)
{
    const char *const units[] = {" K/s", " M/s", " G/s"};
    int unit = 0;
    const double value = scaled(byteCount, 2, unit);
    // One allocation for the number and one for the whole text.
    return QString::number(value, 'f', 0) % QLatin1String(units[unit]) % QLatin1Char('\t');
}

QString RateText::amount(unsigned long long byteCount)
{
    const char *const units[] = {" K", " M", " G", " T"};
    int unit = 0;
    const double value = scaled(byteCount, 3, unit);
    return QString::number(value, 'f', 0) % QLatin1String(units[unit]);
}

double RateText::scaled(unsigned long long byteCount, int largestUnit, int &unit)
{
    double value = static_cast<double>(kilobytes(byteCount));
    unit = 0;
    // The unit is chosen after rounding: a number that would round to 1024 moves up a unit,
    // so that no label shows 1024 M/s for 1 G/s. Kilobytes are whole already.
    if (value >= 1024) {
        value /= 1024;
        unit = 1;
    }
    while (unit < largestUnit && value >= 1023.5) {
        value /= 1024;
        ++unit;
    }
    return value;
}

unsigned long long RateText::kilobytes(unsigned long long byteCount)
{
    return static_cast<unsigned long long>(static_cast<double>(byteCount) / 1024);
}
