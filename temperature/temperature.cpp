// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "temperature.h"

#include <dcircleprogress.h>

#include <QFile>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

using Dtk::Widget::DCircleProgress;

namespace {

// The rich text shown in the circle.
QString circleText(unsigned int degrees)
{
    return QStringLiteral("<font style='font-size:9px;'>") + QString::number(degrees, 10)
            + QStringLiteral("℃");
}

} // namespace

Temperature::Temperature(QWidget *parent, const QString &path) : QWidget(parent), path(path)
{
    Init();
}

void Temperature::Init()
{
    InitUi();
    // Screen readers and the dock's accessibility tree find the gauge by these names.
    setAccessibleName(QStringLiteral("temperature"));
    progress->setAccessibleName(QStringLiteral("temperature"));
    progress->setBackgroundColor(QColor(248, 248, 248, 255));
    reflashTemperature();
    refreshTimer = new QTimer(this);
    refreshTimer->start(refreshIntervalMs);
    connect(refreshTimer, &QTimer::timeout, this, [this] { reflashTemperature(); });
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
    progress->setFixedSize(side, side);
}

void Temperature::reflashTemperature()
{
    // One reading for colour, text and value, so that the three always agree.
    const unsigned int degrees = getCpuTemperature(path);
    progress->setChunkColor(degrees < redFrom ? Qt::green : Qt::red);
    progress->setText(circleText(degrees));
    progress->setValue(static_cast<int>(degrees));
}

unsigned int Temperature::getCpuTemperature(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return parse(file.readAll());
}

unsigned int Temperature::parse(const QByteArray &text)
{
    const int nul = text.indexOf('\0');
    bool ok = false;
    const int millidegrees = QString::fromUtf8(nul < 0 ? text : text.left(nul)).toInt(&ok, 10);
    // The kernel's value is signed; a reading below zero shows as 0.
    if (!ok || millidegrees < 0)
        return 0;
    return static_cast<unsigned int>(millidegrees) / 1000;
}
