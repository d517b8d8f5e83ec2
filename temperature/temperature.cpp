// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "temperature.h"

#include <dcircleprogress.h>

#include <QResizeEvent>
#include <QStringBuilder>
#include <QTimer>
#include <QVBoxLayout>

using Dtk::Widget::DCircleProgress;

Temperature::Temperature(QWidget *parent, const QString &path, bool refreshing)
    : QWidget(parent), sensor(new SensorThread(SensorThread::temperature(path), this))
{
    Init(refreshing);
}

namespace {

// Sides at which the circle's text looks the same.
int textStyle(int side)
{
    return side >= Temperature::largeTextFrom ? 2 : side >= Temperature::compactBelow ? 1 : 0;
}

} // namespace

QString Temperature::circleText(unsigned int degrees, int side)
{
    const QString number = QString::number(degrees, 10);
    if (side >= largeTextFrom)
        return QStringLiteral("<font style='font-size:9px;'>") % number % QStringLiteral("℃");
    if (side >= compactBelow)
        return QStringLiteral("<font style='font-size:7px;'>") % number % QStringLiteral("℃");
    return QStringLiteral("<font style='font-size:7px;'>") % number;
}

QString Temperature::noReadingText(int side)
{
    return side >= largeTextFrom ? QStringLiteral("<font style='font-size:9px;'>--")
                                 : QStringLiteral("<font style='font-size:7px;'>--");
}

void Temperature::Init(bool refreshing)
{
    InitUi();
    progress->setText(noReadingText(progress->width()));
    progress->setValue(0);
    setAccessibleDescription(QStringLiteral("no reading"));
    connect(sensor, &SensorThread::readingReady, this,
            [this](const SensorThread::Reading &reading) { showReading(reading); });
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
    const bool restyled = textStyle(side) != textStyle(progress->width());
    progress->setFixedSize(side, side);
    if (restyled)
        progress->setText(shown >= 0 ? circleText(static_cast<unsigned int>(shown), side)
                                     : noReadingText(side));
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
    // One reading for colour, text and value, so that the three always agree. The circle
    // repaints on every change; most refreshes read what it already shows.
    const int degrees = reading.degrees ? static_cast<int>(*reading.degrees) : -1;
    if (degrees == shown)
        return;
    shown = degrees;
    if (degrees < 0) {
        progress->setChunkColor(Qt::green);
        progress->setText(noReadingText(progress->width()));
        progress->setValue(0);
        setAccessibleDescription(QStringLiteral("no reading"));
        return;
    }
    progress->setChunkColor(unsigned(degrees) < redFrom ? Qt::green : Qt::red);
    progress->setText(circleText(unsigned(degrees), progress->width()));
    progress->setValue(degrees);
    // What a screen reader says: "46 °C".
    setAccessibleDescription(QString::number(degrees, 10) % QStringLiteral(" °C"));
}
