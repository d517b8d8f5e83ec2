// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "temperature.h"

#include <dcircleprogress.h>

#include <QFile>
#include <QResizeEvent>
#include <QStringBuilder>
#include <QTimer>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

using Dtk::Widget::DCircleProgress;

namespace {

// The rich text shown in a circle of `side` pixels: 9-pixel text from the circle's first
// size down to 24, the smallest legible text below, and the number alone where the unit
// would not fit.
QString circleText(unsigned int degrees, int side)
{
    const QString number = QString::number(degrees, 10);
    if (side >= 24)
        return QStringLiteral("<font style='font-size:9px;'>") % number % QStringLiteral("℃");
    if (side >= Temperature::compactBelow)
        return QStringLiteral("<font style='font-size:7px;'>") % number % QStringLiteral("℃");
    return QStringLiteral("<font style='font-size:7px;'>") % number;
}

// Sides at which the circle's text looks the same.
int textStyle(int side)
{
    return side >= 24 ? 2 : side >= Temperature::compactBelow ? 1 : 0;
}

// Whole degrees from ASCII text of millidegrees with blanks around it; see parse().
unsigned int parseAscii(const char *pos, const char *end)
{
    auto isBlank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (pos < end && isBlank(*pos))
        ++pos;
    while (end > pos && isBlank(end[-1]))
        --end;
    // The kernel's value is signed; a reading below zero shows as 0.
    if (pos < end && (*pos == '+' || *pos == '-')) {
        if (*pos == '-')
            return 0;
        ++pos;
    }
    if (pos == end)
        return 0;
    unsigned long long millidegrees = 0;
    for (; pos < end; ++pos) {
        const unsigned digit = static_cast<unsigned char>(*pos - '0');
        if (digit > 9)
            return 0;
        millidegrees = millidegrees * 10 + digit;
        if (millidegrees > 2147483647) // beyond a signed 32-bit integer
            return 0;
    }
    return static_cast<unsigned int>(millidegrees / 1000);
}

} // namespace

Temperature::Temperature(QWidget *parent, const QString &path)
    : QWidget(parent), path(QFile::encodeName(path))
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
    const bool restyled = textStyle(side) != textStyle(progress->width());
    progress->setFixedSize(side, side);
    if (restyled && shown >= 0)
        progress->setText(circleText(static_cast<unsigned int>(shown), side));
}

void Temperature::reflashTemperature()
{
    // One reading for colour, text and value, so that the three always agree.
    const unsigned int degrees = getCpuTemperature(path.constData());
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

unsigned int Temperature::getCpuTemperature(const char *path)
{
    // Non-blocking: a FIFO in the kernel file's place must never stop the dock.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return 0;
    // sysfs hands over an attribute whole in one read: a few digits and a newline. A text
    // that fills the buffer is no reading.
    char text[64];
    ssize_t got;
    do {
        got = ::read(fd, text, sizeof text);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    return got >= 0 && static_cast<std::size_t>(got) < sizeof text ? parse(text, got) : 0;
}

unsigned int Temperature::parse(const char *text, std::size_t size)
{
    if (const void *nul = std::memchr(text, '\0', size))
        size = static_cast<const char *>(nul) - text;
    const char *end = text + size;
    if (std::none_of(text, end, [](char c) { return static_cast<unsigned char>(c) > 127; }))
        return parseAscii(text, end);
    // Beyond ASCII the blanks around the number may be Unicode ones (a no-break space); they
    // are passed over, and anything else beyond ASCII is no number. Qt 5's QString::toInt
    // skipped such blanks, Qt 6's does not: the parser does it itself, so both builds read
    // alike. The kernel never writes such a text.
    const QString trimmed = QString::fromUtf8(text, int(size)).trimmed();
    if (std::any_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.unicode() > 127; }))
        return 0;
    const QByteArray ascii = trimmed.toLatin1();
    return parseAscii(ascii.cbegin(), ascii.cend());
}
