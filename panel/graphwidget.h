// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

class SampleRing;

/// The last two minutes as a graph: upload and download, download as an area and upload as a
/// line, under a scale whose top is labelled as the item writes a rate; below them the
/// temperature, with the red line of the gauge. The newest sample is at the right edge.
class GraphWidget : public QWidget
{
    Q_OBJECT

public:
    explicit GraphWidget(const SampleRing &ring, QWidget *parent = nullptr);

    /// The colours of the two rates, readable on a light and a dark panel.
    static QColor uploadColor();
    static QColor downloadColor();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintRates(QPainter &painter, const QRect &area) const;
    void paintTemperature(QPainter &painter, const QRect &area) const;
    // The x of the sample `i` of the ring in `area`: the newest at the right edge.
    qreal xOf(int i, const QRect &area) const;

    const SampleRing &ring;
};
