// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "graphwidget.h"

#include "graphscale.h"
#include "ratetext.h"
#include "samplering.h"
#include "temperature.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringBuilder>

namespace {

// Of the graph's height, the rates' share; the temperature has the rest.
constexpr qreal ratesShare = 0.58;

QColor faded(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

GraphWidget::GraphWidget(const SampleRing &ring, QWidget *parent) : QWidget(parent), ring(ring)
{
    setAccessibleName(QStringLiteral("the last two minutes"));
}

QColor GraphWidget::uploadColor()
{
    return QColor(0xf0, 0x8c, 0x00);
}

QColor GraphWidget::downloadColor()
{
    return QColor(0x00, 0x81, 0xff);
}

// Splits the height into rates above and temperature below, half a text line apart. The lower part
// takes what the rounding leaves, so the two and the gap always fill the widget: at height 200
// with a gap of 10, the rates get 110 pixels and the temperature 80, starting at 120.
void GraphWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int gap = fontMetrics().height() / 2;
    const int ratesHeight = qRound((height() - gap) * ratesShare);
    paintRates(painter, QRect(0, 0, width(), ratesHeight));
    paintTemperature(painter, QRect(0, ratesHeight + gap, width(), height() - ratesHeight - gap));
}

// Counts back from the newest sample, which sits on the right edge, so a partly filled ring leaves
// its blank space at the left. A full ring has capacity - 1 steps across width - 1 pixels, which
// puts its first sample exactly on the left edge.
qreal GraphWidget::xOf(int i, const QRect &area) const
{
    const qreal step = qreal(area.width() - 1) / (SampleRing::capacity - 1);
    return area.right() - (ring.size() - 1 - i) * step;
}

void GraphWidget::paintRates(QPainter &painter, const QRect &area) const
{
    const QColor text = palette().color(QPalette::WindowText);
    painter.setPen(faded(text, 0.25));
    painter.drawLine(area.topLeft(), area.topRight());
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    const unsigned long long top = GraphScale::rateTop(ring.peakRate());
    painter.setPen(faded(text, 0.7));
    painter.drawText(area.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                     GraphScale::rateLabel(top));
    // The frame and scale label are already drawn, so an empty ring still shows them. Everything
    // below needs at least one sample: the newest is read at size() - 1, which would be -1 here.
    if (ring.size() == 0)
        return;
    // A rate of 0 lies on the bottom line and one equal to the top on the upper line. In an area
    // 101 pixels high with a top of 1 M/s, 512 K/s is drawn 50 pixels above the bottom.
    const auto yOf = [&](unsigned long long rate) {
        return area.bottom() - qreal(rate) / qreal(top) * (area.height() - 1);
    };
    QPainterPath download;
    QPainterPath upload;
    for (int i = 0; i < ring.size(); ++i) {
        const SampleRing::Sample &sample = ring.at(i);
        const qreal x = xOf(i, area);
        // The first sample has to move the pen, since a new path starts at the origin and a line
        // would run in from the widget's corner.
        if (i == 0) {
            download.moveTo(x, yOf(sample.download));
            upload.moveTo(x, yOf(sample.upload));
        } else {
            download.lineTo(x, yOf(sample.download));
            upload.lineTo(x, yOf(sample.upload));
        }
    }
    // The fill works on a copy, closed down the right edge and back along the bottom, so that the
    // download line stroked later stays open and doesn't outline the area.
    QPainterPath downloadArea = download;
    downloadArea.lineTo(area.right(), area.bottom());
    downloadArea.lineTo(xOf(0, area), area.bottom());
    downloadArea.closeSubpath();
    // Thin lines, and an area without antialiasing under its line: a wider antialiased
    // stroke or fill costs Qt's raster engine milliseconds a repaint (see script/bench).
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillPath(downloadArea, faded(downloadColor(), 0.3));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(download, QPen(downloadColor(), 1));
    painter.strokePath(upload, QPen(uploadColor(), 1));
    // The newest rates, as the item shows them.
    const SampleRing::Sample &newest = ring.at(ring.size() - 1);
    const QString up = QStringLiteral("↑ ")
            % RateText::shaped(RateText::formatted(newest.upload), RateText::Shape::OneLine);
    const QString down = QStringLiteral("↓ ")
            % RateText::shaped(RateText::formatted(newest.download), RateText::Shape::OneLine);
    const QRect label = area.adjusted(0, 1, -2, 0);
    painter.setPen(downloadColor());
    painter.drawText(label, Qt::AlignRight | Qt::AlignTop, down);
    painter.setPen(uploadColor());
    // The right edge moves left by the width of the download text and a space, which puts the
    // upload rate just before it whatever their lengths.
    painter.drawText(
            label.adjusted(0, 0, -fontMetrics().horizontalAdvance(down + QLatin1Char(' ')), 0),
            Qt::AlignRight | Qt::AlignTop, up);
}

void GraphWidget::paintTemperature(QPainter &painter, const QRect &area) const
{
    const QColor text = palette().color(QPalette::WindowText);
    const int top = GraphScale::temperatureTop(ring.peakTemperature());
    // The cast keeps the fraction: in integers, 50 of 100 degrees would divide to 0 and lie on the
    // bottom line.
    const auto yOf = [&](int degrees) {
        return area.bottom() - qreal(degrees) / top * (area.height() - 1);
    };
    painter.setPen(faded(text, 0.25));
    painter.drawLine(area.topLeft(), area.topRight());
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    const QColor red(0xe0, 0x30, 0x30);
    const qreal redY = yOf(Temperature::redFrom);
    painter.setPen(QPen(red, 1, Qt::DashLine));
    painter.drawLine(QPointF(area.left(), redY), QPointF(area.right(), redY));
    painter.setPen(faded(text, 0.7));
    painter.drawText(area.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                     QString::number(top) % QStringLiteral(" ℃"));
    // The red line's label at its right end, above it, clear of the top's at the left.
    painter.setPen(red);
    painter.drawText(QRectF(area.left(), redY - fontMetrics().height(), area.width() - 2,
                            fontMetrics().height()),
                     Qt::AlignRight | Qt::AlignBottom,
                     QString::number(Temperature::redFrom) % QStringLiteral(" ℃"));
    // A tick without a reading breaks the line.
    QPainterPath line;
    // Tells whether the previous tick had a reading; the next point then extends the line,
    // otherwise it starts a new stretch.
    bool drawing = false;
    for (int i = 0; i < ring.size(); ++i) {
        const int degrees = ring.at(i).temperature;
        if (degrees == SampleRing::noTemperature) {
            drawing = false;
            continue;
        }
        // The clamp keeps a point from rising above the upper border.
        const QPointF point(xOf(i, area), yOf(qMin(degrees, top)));
        if (drawing)
            line.lineTo(point);
        else
            line.moveTo(point);
        drawing = true;
    }
    painter.strokePath(line, QPen(text, 1));
}
