// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "itemlayout.h"
#include "ratetext.h"
#include "speedsampler.h"
#include "temperature.h"
#include "trafficcounter.h"

#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

class QLabel;
class QSpacerItem;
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

    /// Reads `netDevPath` for the rates and the sysfs tree `sysfsPath` for the gauge (see
    /// Temperature), and refreshes both unless `refreshing` is false.
    explicit Widget(QWidget *parent = nullptr,
                    const QString &netDevPath = TrafficCounter::defaultPath(),
                    bool refreshing = true, const QString &sysfsPath = Temperature::defaultPath());
    ~Widget() override;

    /// Starts the rates, from a fresh baseline, and the gauge; or stops both, so that no
    /// timer runs and no file is read.
    void setRefreshing(bool on);
    bool isRefreshing() const;

    /// Switched off, the item stops refreshing and stays hidden, also when its dock shows
    /// it; switched on, it refreshes and shows again where it has a parent.
    void setSwitchedOff(bool off);
    bool isSwitchedOff() const { return switchedOff; }
    void setVisible(bool visible) override;

    /// Shows or hides the temperature gauge; it keeps refreshing while hidden.
    void setTemperatureStatus(bool visible);

    /// Reloads both arrow icons and sizes them to the current height: width h / (n + 1),
    /// height h / n. A divisor below 1 changes nothing.
    void changeIconMultiple(int divisor);

    /// Samples the counters and shows the rates of the `elapsedMs` since the previous sample.
    void refreshSpeed(qint64 elapsedMs);

    /// The rate text for a byte count per second (RateText::formatted()).
    static QString getFormatSpeed(unsigned long long byteCount);

    /// The rate labels' point size for a widget of `height` pixels.
    static int pointSizeFor(int height);

    /// The icon labels' size for a widget of `height` pixels and a divisor of at least 1.
    static QSize iconSizeFor(int height, int divisor);

    /// Below this height the rows, the arrows and the gauge shrink to fit; from it up the
    /// item keeps the sizes of its form.
    static constexpr int formHeight = ItemLayout::formHeight;
    /// Heights from this one up to formHeight are fitted rows; lower boxes show one reading.
    static constexpr int lowestCellHeight = ItemLayout::lowestRow;

    /// The rate labels' font for a row of `height` pixels: pointSizeFor() from formHeight
    /// up, a pixel size that fits half the height (at least 8 pixels) below it, and in a box
    /// lower than lowestCellHeight lowBoxFont(`height`, `room`).
    QFont rateFontFor(int height, int room) const;
    /// The rates' font in a box `height` pixels high, lower than lowestCellHeight:
    /// lowBoxPixels. In fashion mode, whose side cells are narrower than the dock, a row of it
    /// must fit `room` pixels: narrowed down to narrowestStretch where it does not,
    /// smallestTextPixels where even that does not fit or the room is not known.
    QFont lowBoxFont(int height, int room) const;
    /// Two lines of it share a 16 pixel box, their blank leading overlapping.
    static constexpr int lowBoxPixels = 7;
    /// The narrowest the low box's text is set, in percent of its width: about a condensed
    /// face's, where the digits still stand apart.
    static constexpr int narrowestStretch = 76;
    static constexpr int stretchStep = 2;

    Temperature *temperatureGauge() const { return temperature; }
    SpeedSampler *speedSampler() const { return sampler; }

    using Arrangement = ItemLayout::Arrangement;

    /// A row for a horizontal dock (the default), a column for a vertical one.
    void setOrientation(Qt::Orientation orientation);
    /// Whether the dock lays its plugins in a low row of their own (its fashion mode).
    void setLowRow(bool low);
    /// Where the dock boxes an item on a side edge this many pixels high whatever it asks for
    /// (ItemLayout::sideRowHeight); 0 where it gives a column.
    void setSideRowHeight(int height);
    /// The dock's size across it and its margin on each side of the item, where the dock
    /// tells them; a thickness of 0 is unknown.
    void setDockThickness(int thickness, int margin);
    /// The width of the cell the dock holds the item in on a side edge (ItemLayout::
    /// sideCellWidth); 0 where it is not known.
    void setSideCellWidth(int width);
    const ItemLayout &dockState() const { return dockLayout; }
    Arrangement arrangement() const { return arranged; }

    /// The row or the column the dock's state asks for (ItemLayout), never the size of the
    /// widget that holds the item: the docks size that from this hint. Its width in a row
    /// (its height in a column) holds the widest rate text, so it stays as the rates change.
    QSize sizeHint() const override;
    /// At most the smallest box a dock shows an item in: the item fits any cell.
    QSize minimumSizeHint() const override;

    static constexpr int smallestTextPixels = RateText::smallestPixels;
    static constexpr int smallestBox = 16; ///< the lowest box a dock shows an item in

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void Init(bool refreshing, const QString &sysfsPath);
    void showRates(unsigned long long upload, unsigned long long download);
    // Names the interfaces counted in the rate labels' accessible descriptions.
    void showCounted(const QStringList &names);
    ItemLayout::Parts parts() const;
    // The widest rate's width in a row of `height` pixels, and its height fitted to a
    // column `width` pixels wide, measured as the rate labels draw them.
    // `room`: the width across a side edge that a low box's text may take (lowBoxFont).
    int rateWidth(int height, RateText::Shape shape, int room) const;
    int columnRateHeight(int width) const;
    int rowWidth(int height, RateText::Shape shape, int room) const;
    int columnHeight(int width) const;
    // Lays the parts out for `size`: fonts, arrows, gauge and which parts show.
    void arrange(QSize size);
    void arrangeRow(int height, int room);
    void arrangeColumn(int width);
    void arrangeSingle(QSize size);
    // After a change of the dock's state that gave a hint other than `before`: the parts
    // arranged anew, and a size the dock fixed from the old hint let go of.
    void followHint(QSize before);
    // A size a dock fixed that is not the item's hint any more is let go of: the item takes
    // its hint, no wider (on a side edge) or higher (in a dock's low row) than the box that
    // holds it.
    void dropStaleFix();
    // In a low box of a dock's: a side edge's row, or the row a dock keeps for its plugins
    // (fashion mode).
    bool inLowBox() const;
    // Sets one part of the dock's state and follows the hint it gives.
    template<typename T> void changeDockState(T ItemLayout::*field, T value);
    // Follows the size of the widget that holds the item.
    void watchBox();
    // Puts each rate under its arrow (a column) or both rates beside both arrows (a row).
    void stackRates(bool underArrows);
    void setRateText(const RateText &text);
    // Keeps `text` as `kept` and shows it in the current shape.
    void showRate(QLabel *label, QString &kept, const QString &text);
    // Holds the shown rate labels at the size their layout gave them, so that a new text
    // repaints the label alone instead of laying out the item and its dock again; and lets
    // them go before the parts are arranged anew.
    void holdRates();
    void releaseRates();

    ItemLayout dockLayout;
    // The size hint measures the widest rate texts: measured once per change of what it
    // depends on, not on every layout pass of the dock.
    mutable QSize hint;
    mutable int hintDpi = 0;
    // A rate label's own limits while it is held at its size.
    struct HeldRate
    {
        bool held = false;
        QSize minimum;
        QSize maximum;
    };
    HeldRate heldRates[2]; // label_up, label_down
    Arrangement arranged = Arrangement::Row;
    bool gaugeWanted = true; // the display mode's choice; a Single box may override it
    int divisor = iconDivisor; // as last given to changeIconMultiple()
    bool switchedOff = false;
    RateText::Shape rateShape = RateText::Shape::Row;
    // The rate texts as formatted, before a column breaks them into two lines.
    QString uploadText;
    QString downloadText;
    QString countedNames; // "wlp2s0, enp3s0"

    // The box the dock holds the item in, watched for its size on a side edge.
    QPointer<QWidget> box;

    Ui_Widget *ui;
    // Between the two rates of a row in a low box, where the lines' boxes overlap; out of
    // the layout elsewhere.
    QSpacerItem *lineGap = nullptr;
    bool mousePressed = false;
    QPoint pressPos;
    SpeedSampler *sampler = nullptr;
    Temperature *temperature = nullptr;
    // The kilobyte counts the rate labels show; none before the first tick.
    unsigned long long shownUpload = ~0ULL;
    unsigned long long shownDownload = ~0ULL;
};
