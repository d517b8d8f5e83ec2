// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "temperature.h"

#include <dcircleprogress.h>

#include <QFontMetrics>
#include <QResizeEvent>
#include <QStringBuilder>
#include <QVBoxLayout>

using Dtk::Widget::DCircleProgress;

Temperature::Temperature(QWidget *parent, const QString &path, bool refreshing)
    : QWidget(parent), sensor(new SensorThread(SensorThread::temperature(path), path, this))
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
    return fitted(side >= compactBelow ? number % QStringLiteral("℃") : number, side);
}

Temperature::Look Temperature::noReadingLook(int side)
{
    return fitted(QStringLiteral("--"), side);
}

Temperature::Look Temperature::fitted(const QString &shown, int side)
{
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

void Temperature::showLook(int side)
{
    const Look shownLook
            = shown >= 0 ? look(static_cast<unsigned int>(shown), side) : noReadingLook(side);
    if (progress->lineWidth() != shownLook.ringWidth)
        progress->setLineWidth(shownLook.ringWidth);
    progress->setText(shownLook.text);
}

void Temperature::Init(bool refreshing)
{
    InitUi();
    showShown(); // no reading yet
    connect(sensor, &SensorThread::readingReady, this,
            [this](const SensorThread::Reading &reading) { showReading(reading); });
    // Screen readers and the dock's accessibility tree find the gauge by these names.
    setAccessibleName(QStringLiteral("temperature"));
    progress->setAccessibleName(QStringLiteral("temperature"));
    progress->setBackgroundColor(QColor(248, 248, 248, 255));
    setRefreshing(refreshing);
}

void Temperature::setRefreshing(bool on)
{
    // Paced by the sensor's own thread, not a timer here: an unchanged reading never wakes
    // the dock.
    if (on)
        sensor->start(refreshIntervalMs);
    else
        sensor->stop();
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
    showLook(side);
}

void Temperature::reflashTemperature()
{
    sensor->request();
}

void Temperature::showReading(const SensorThread::Reading &reading)
{
    // The tip names the sensor read, so that a user can tell which one it is, and says why
    // there is no reading.
    const QString sensorName
            = reading.sensor.isEmpty() ? QStringLiteral("temperature sensor") : reading.sensor;
    if (reading.degrees) {
        if (toolTip() != sensorName)
            setToolTip(sensorName);
    } else {
        const QString tip = sensorName % QStringLiteral(": no reading, ") % reading.problem;
        if (toolTip() != tip)
            setToolTip(tip);
    }
    // The circle repaints on every change; most refreshes read what it already shows.
    const int degrees = reading.degrees ? static_cast<int>(*reading.degrees) : -1;
    if (degrees == shown)
        return;
    shown = degrees;
    showShown();
}

void Temperature::showShown()
{
    // One reading for colour, text and value, so that the three always agree; no reading is
    // a green, empty circle.
    progress->setChunkColor(shown >= 0 && unsigned(shown) >= redFrom ? Qt::red : Qt::green);
    showLook(progress->width());
    progress->setValue(qMax(shown, 0));
    // What a screen reader says: "46 °C", or that there is none.
    setAccessibleDescription(shown >= 0
                                     ? QString(QString::number(shown, 10) % QStringLiteral(" °C"))
                                     : QStringLiteral("no reading"));
}
