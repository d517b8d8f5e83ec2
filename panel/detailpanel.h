// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "interfacerows.h"
#include "samplering.h"
#include "trafficcounter.h"

#include <QPointer>
#include <QWidget>

class GraphWidget;
class SpeedSampler;
class Temperature;

/// The panel a click on the item opens: the graph of the last two minutes, each interface
/// with its rates and whether it counts, the totals and the sensor. Its size is fixed for its
/// font, so that a new sample repaints it and lays out nothing.
///
/// Every tick of `sampler` stores the rates and the gauge's reading in the ring, also while
/// the panel is closed, and nothing more; while it is shown it also takes the whole reading
/// for the interfaces' rows and repaints. A fresh start of the sampler (switched on) starts
/// the graph and the totals over.
class DetailPanel : public QWidget
{
    Q_OBJECT

public:
    /// As many interfaces as the panel lists; the last row counts the rest.
    static constexpr int listedRows = 5;
    /// The 6.0 dock fixes a wider applet of a plugin on its dock at this width (four of its
    /// quick panel's cells and their spacing), cutting off the rest: the panel is no wider.
    static constexpr int widestPopup = 4 * 70 + 5 * 10;

    DetailPanel(SpeedSampler *sampler, Temperature *gauge, QWidget *parent = nullptr);
    ~DetailPanel() override;

    const SampleRing &history() const { return ring; }
    const InterfaceRows &interfaceRows() const { return rows; }
    GraphWidget *graph() const { return graphWidget; }

    /// The lines the panel shows under the graph, as it paints them.
    QStringList totalsLines() const;
    QString sensorLine() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void take(unsigned long long upload, unsigned long long download);
    void restart();
    // Moves the dock's popup that holds the panel back onto its screen, where it sticks out.
    void keepOnScreen();
    // Sets the fixed size and the graph's place for the current font.
    void layOut();
    void paintRows(QPainter &painter, int top) const;

    QPointer<SpeedSampler> sampler;
    QPointer<Temperature> gauge;
    SampleRing ring;
    InterfaceRows rows;
    TrafficCounter::Sample listing; // the whole reading, while shown
    GraphWidget *graphWidget;
    // Measured from the font by layOut().
    int margin = 0;
    int lineHeight = 0;
    int nameWidth = 0;
    int rateWidth = 0;
    int rowsTop = 0;
};
