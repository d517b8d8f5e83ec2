// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "sensorthread.h"
#include "temperaturereader.h"

#include <QString>
#include <QWidget>

namespace Dtk {
namespace Widget {
class DCircleProgress;
}
} // namespace Dtk

/// The CPU temperature in a circular gauge: green below 75 °C, red from 75 °C; its tip names
/// the sensor. Reads it at construction and then every 2000 ms, while refreshing, on a thread
/// of its own that also paces the reads (SensorThread), so that a slow or wedged sensor never
/// stops the dock and an unchanged one never wakes it. Until a reading comes, and while the
/// sensor gives none or has not answered within SensorThread::deadlineMs, the circle shows
/// "--" and the tip says why.
class Temperature : public QWidget
{
    Q_OBJECT

public:
    static QString defaultPath() { return TemperatureReader::defaultPath(); }
    static constexpr unsigned int redFrom = 75;
    static constexpr int refreshIntervalMs = 2000;

    /// Reads the CPU's sensor chosen in the sysfs tree `path`, or the file `path` (see
    /// TemperatureReader), at once and every refreshIntervalMs, unless `refreshing` is false.
    explicit Temperature(QWidget *parent = nullptr, const QString &path = defaultPath(),
                         bool refreshing = true);

    /// Asks for the temperature, shown when it comes; a reading equal to the one shown changes
    /// nothing. While the last one has not come, asks for nothing more.
    void reflashTemperature();

    /// Refreshes at once and then every refreshIntervalMs; or stops, reading nothing more.
    void setRefreshing(bool on);

    /// How a circle of `side` pixels shows `degrees`: the number and "℃" (the number alone
    /// below compactBelow) as rich text in the largest size from 9 pixels down to 5 whose
    /// drawn glyphs lie wholly inside the ring, up to 127 ℃; and the ring's width, 3 pixels
    /// from largeTextFrom up, else 2, or 1 where the text needs the room.
    struct Look
    {
        QString text;
        int ringWidth = 3;
    };
    static Look look(unsigned int degrees, int side = naturalCircle);
    static QString circleText(unsigned int degrees, int side = naturalCircle)
    {
        return look(degrees, side).text;
    }
    /// How the circle shows that there is no reading: "--", fitted as a reading is.
    static Look noReadingLook(int side = naturalCircle);
    static QString noReadingText(int side = naturalCircle) { return noReadingLook(side).text; }

    /// The degrees on display; -1 while there is no reading.
    int reading() const { return shown; }

    Dtk::Widget::DCircleProgress *circle() const { return progress; }
    /// The circle's side as built: the largest it gets.
    int naturalSide() const { return circleSide; }
    static constexpr int largeTextFrom = 24;
    /// The circle's side as a gauge inside the item builds it.
    static constexpr int naturalCircle = 30;
    /// Below this side the circle shows the number alone, in the smallest legible text.
    static constexpr int compactBelow = 20;

protected:
    /// Keeps the circle a square no higher than the gauge, so that a low dock cell shows it
    /// whole; from the circle's first size up it stays as it is.
    void resizeEvent(QResizeEvent *event) override;

private:
    void Init(bool refreshing);
    void InitUi();
    void showReading(const SensorThread::Reading &reading);
    // Shows the reading on display, or that there is none: colour, text, value, description.
    void showShown();
    // Shows the reading on display, or that there is none, in a circle of `side` pixels.
    void showLook(int side);
    static Look fitted(const QString &shown, int side);

    Dtk::Widget::DCircleProgress *progress = nullptr;
    int circleSide = 0; // the circle's side as built
    SensorThread *sensor = nullptr;
    int shown = -1; // the reading on display; -1 for none
};
