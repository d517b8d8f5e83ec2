// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <cstddef>

class QTimer;

namespace Dtk {
namespace Widget {
class DCircleProgress;
}
} // namespace Dtk

/// The CPU temperature of thermal zone 0 in a circular gauge: green below 75 °C, red from
/// 75 °C. Reads the kernel file at construction and then every 2000 ms.
class Temperature : public QWidget
{
    Q_OBJECT

public:
    static QString defaultPath() { return QStringLiteral("/sys/class/thermal/thermal_zone0/temp"); }
    static constexpr unsigned int redFrom = 75;
    static constexpr int refreshIntervalMs = 2000;

    explicit Temperature(QWidget *parent = nullptr, const QString &path = defaultPath());

    /// Whole degrees Celsius read from `path` (in the file system's encoding); 0 when it
    /// cannot be read, would block or holds no number.
    static unsigned int getCpuTemperature(const char *path);

    /// Whole degrees Celsius from the file's text of millidegrees, up to its first NUL byte;
    /// 0 for anything but a non-negative whole number that fits a signed 32-bit integer,
    /// with ASCII or Unicode blanks around it.
    static unsigned int parse(const char *text, std::size_t size);
    static unsigned int parse(const QByteArray &text)
    {
        return parse(text.constData(), text.size());
    }

    /// Reads the temperature and shows it; a reading equal to the one shown changes nothing.
    void reflashTemperature();

    Dtk::Widget::DCircleProgress *circle() const { return progress; }
    /// The circle's side as built: the largest it gets.
    int naturalSide() const { return circleSide; }
    /// Below this side the circle shows the number alone, in the smallest legible text.
    static constexpr int compactBelow = 20;

protected:
    /// Keeps the circle a square no higher than the gauge, so that a low dock cell shows it
    /// whole; from the circle's first size up it stays as it is.
    void resizeEvent(QResizeEvent *event) override;

private:
    void Init();
    void InitUi();

    Dtk::Widget::DCircleProgress *progress = nullptr;
    int circleSide = 0; // the circle's side as built
    QTimer *refreshTimer = nullptr;
    const QByteArray path; // encoded once, not on every refresh
    int shown = -1; // the reading on display; none yet
};
