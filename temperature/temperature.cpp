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
    : QWidget(parent), reader(path)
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
    const bool restyled = textStyle(side) != textStyle(progress->width());
    progress->setFixedSize(side, side);
    if (restyled && shown >= 0)
        progress->setText(circleText(static_cast<unsigned int>(shown), side));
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
    progress->setText(circleText(degrees, progress->width()));
    progress->setValue(static_cast<int>(degrees));
    // What a screen reader says: "46 °C".
    setAccessibleDescription(QString::number(degrees, 10) % QStringLiteral(" °C"));
}
