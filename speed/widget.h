// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "speedsampler.h"
#include "trafficcounter.h"

#include <QPoint>
#include <QSize>
#include <QWidget>

class Temperature;
class Ui_Widget;

/// The dock item: the temperature gauge, the upload and download arrows, and the live upload
/// and download rates, refreshed every 1500 ms.
class Widget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int speedIntervalMs = SpeedSampler::intervalMs;
    /// The arrows' divisor: each icon a third of the item's height.
    static constexpr int iconDivisor = 3;

    /// Reads `netDevPath` and refreshes the rates and the gauge, unless `refreshing` is false.
    explicit Widget(QWidget *parent = nullptr,
                    const QString &netDevPath = TrafficCounter::defaultPath(),
                    bool refreshing = true);
    ~Widget() override;

    /// Starts the rates, from a fresh baseline, and the gauge; or stops both, so that no
    /// timer runs and no file is read.
    void setRefreshing(bool on);
    bool isRefreshing() const;

    /// Shows or hides the temperature gauge; it keeps refreshing while hidden.
    void setTemperatureStatus(bool visible);

    /// Reloads both arrow icons and sizes them to the current height: width h / (n + 1),
    /// height h / n. A divisor below 1 changes nothing.
    void changeIconMultiple(int divisor);

    /// Samples the counters and shows the rates of the `elapsedMs` since the previous sample.
    void refreshSpeed(qint64 elapsedMs);

    /// The rate text for a byte count per second: a whole number, " K/s", " M/s" or " G/s"
    /// (powers of 1024), and a tab.
    static QString getFormatSpeed(unsigned long long byteCount);

    /// The rate labels' point size for a widget of `height` pixels.
    static int pointSizeFor(int height);

    /// The icon labels' size for a widget of `height` pixels and a divisor of at least 1.
    static QSize iconSizeFor(int height, int divisor);

    /// Below this height the rows, the arrows and the gauge shrink to fit; from it up the
    /// item keeps the sizes of its form.
    static constexpr int formHeight = 36;
    /// Heights from this one up to formHeight are fitted; the docks' cells are never lower.
    static constexpr int lowestCellHeight = 20;

    /// The rate labels' font for a widget of `height` pixels: pointSizeFor() from formHeight
    /// up, a pixel size that fits half the height (at least 8 pixels) below it.
    static QFont rateFontFor(int height);

    /// The icon labels' size `wanted` shrunk, keeping its proportions, so that both icons fit
    /// one above the other into `height` pixels.
    static QSize fittedIconSize(QSize wanted, int height);

    Temperature *temperatureGauge() const { return temperature; }
    SpeedSampler *speedSampler() const { return sampler; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void Init(bool refreshing);
    void showRates(unsigned long long upload, unsigned long long download);
    // Fits the rows and the arrows into `height`; see formHeight.
    void fitRows(int height);

    Ui_Widget *ui;
    QSize iconSize; // as last computed by changeIconMultiple(), before any fitting
    bool mousePressed = false;
    QPoint pressPos;
    SpeedSampler *sampler = nullptr;
    Temperature *temperature = nullptr;
    // The kilobyte counts the rate labels show; none before the first tick.
    unsigned long long shownUpload = ~0ULL;
    unsigned long long shownDownload = ~0ULL;
};
