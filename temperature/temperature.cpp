// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "temperature.h"

#include <dcircleprogress.h>

#include <QFontMetrics>
#include <QResizeEvent>
#include <QStringBuilder>
#include <QTimer>
#include <QVBoxLayout>

using Dtk::Widget::DCircleProgress;

Temperature::Temperature(QWidget *parent, const QString &path, bool refreshing)
    : QWidget(parent), reader(path)
{
    Init(refreshing);
}

namespace {

constexpr int largestTextPixels = 9;
constexpr int smallestTextPixels = 5;

// Whether `text` in `pixels`-pixel text, centred, lies inside a circle of `radius`: the
// corners of its drawn glyphs, not their line's room, must not reach the ring.
bool inside(const QString &text, int pixels, int radius)
{
    QFont font;
    font.setPixelSize(pixels);
    const QSize ink = QFontMetrics(font).tightBoundingRect(text).size();
    return ink.width() * ink.width() + ink.height() * ink.height() < 4 * radius * radius;
}

} // namespace

Temperature::Look Temperature::look(unsigned int degrees, int side)
{
    const QString number = QString::number(degrees, 10);
    const QString shown = side >= compactBelow ? number % QStringLiteral("℃") : number;
    // The thickest ring first; a thinner one where even the smallest text would reach it.
    const int thickest = side >= largeTextFrom ? 3 : 2;
    int pixels = largestTextPixels;
    int ring = thickest;
    for (; ring >= 1; --ring) {
        for (pixels = largestTextPixels; pixels >= smallestTextPixels; --pixels) {
            if (inside(shown, pixels, side / 2 - ring))
                break;
        }
        if (pixels >= smallestTextPixels)
            break;
    }
    if (ring < 1) { // nothing fits: the thinnest ring and the smallest text
        ring = 1;
        pixels = smallestTextPixels;
    }
    return {QStringLiteral("<font style='font-size:") % QString::number(pixels)
                    % QStringLiteral("px;'>") % shown,
            ring};
}

void Temperature::showLook(unsigned int degrees, int side)
{
    const Look shownLook = look(degrees, side);
    if (progress->lineWidth() != shownLook.ringWidth)
        progress->setLineWidth(shownLook.ringWidth);
    progress->setText(shownLook.text);
}

void Temperature::Init(bool refreshing)
{
    InitUi();
    // Screen readers and the dock's accessibility tree find the gauge by these names.
    setAccessibleName(QStringLiteral("temperature"));
    progress->setAccessibleName(QStringLiteral("temperature"));
    progress->setBackgroundColor(QColor(248, 248, 248, 255));
    refreshTimer = new QTimer(this);
    refreshTimer->setInterval(refreshIntervalMs);
    connect(refreshTimer, &QTimer::timeout, this, [this] { reflashTemperature(); });
    setRefreshing(refreshing);
}

void Temperature::setRefreshing(bool on)
{
    if (on) {
        reflashTemperature();
        refreshTimer->start();
    } else {
        refreshTimer->stop();
    }
}

void Temperature::InitUi()
{
    progress = new DCircleProgress(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(progress);
    // Still in the constructor: this is a new child widget's initial height, 30 pixels.
    circleSide = height();
    progress->setFixedSize(circleSide, circleSide);
    layout->setContentsMargins(0, 0, 0, 0);
}

void Temperature::resizeEvent(QResizeEvent *event)
{
    const int side = qMin(circleSide, event->size().height());
    if (side == progress->width())
        return;
    progress->setFixedSize(side, side);
    if (shown >= 0)
        showLook(static_cast<unsigned int>(shown), side);
}

void Temperature::reflashTemperature()
{
    // One reading for colour, text and value, so that the three always agree.
    const unsigned int degrees = reader.read();
    // The tip names the sensor read, so that a user can tell which one it is.
    if (reader.choices() != tipChoice) {
        tipChoice = reader.choices();
        if (toolTip() != reader.sensor().name)
            setToolTip(reader.sensor().name);
    }
    // The circle repaints on every change; most refreshes read what it already shows.
    if (static_cast<int>(degrees) == shown)
        return;
    shown = static_cast<int>(degrees);
    progress->setChunkColor(degrees < redFrom ? Qt::green : Qt::red);
    showLook(degrees, progress->width());
    progress->setValue(static_cast<int>(degrees));
    // What a screen reader says: "46 °C".
    setAccessibleDescription(QString::number(degrees, 10) % QStringLiteral(" °C"));
}
