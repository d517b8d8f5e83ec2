// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "detailpanel.h"

#include "graphwidget.h"
#include "ratetext.h"
#include "speedsampler.h"
#include "temperature.h"

#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QStringBuilder>
#include <QTimer>

namespace {

// The widest texts each column holds; longer ones are elided.
const QString widestName = QStringLiteral("enp0s20f0u1");
const QString widestRate = QStringLiteral("↑ 1023 M/s");
const QString widestReason = QStringLiteral("a virtual link: its bytes cross enp3s0");
constexpr int graphLines = 9; // the graph's height, in lines of text
constexpr int keepOnScreenAfterMs = 100;
constexpr int textLinesUnderRows = 4; // two totals and the sensor's one or two

QString rateText(const QString &arrow, bool rated, unsigned long long rate)
{
    if (!rated)
        return arrow % QStringLiteral("–");
    return arrow % RateText::shaped(RateText::formatted(rate), RateText::Shape::OneLine);
}

QString amounts(const SpeedMeter::Rates &bytes)
{
    return QStringLiteral("↑ ") % RateText::amount(bytes.upload) % QStringLiteral("  ↓ ")
            % RateText::amount(bytes.download);
}

} // namespace

DetailPanel::DetailPanel(SpeedSampler *sampler, Temperature *gauge, QWidget *parent)
    : QWidget(parent), sampler(sampler), gauge(gauge), graphWidget(new GraphWidget(ring, this))
{
    setAccessibleName(QStringLiteral("network and temperature details"));
    if (sampler) {
        connect(sampler, &SpeedSampler::sampled, this, &DetailPanel::take);
        connect(sampler, &SpeedSampler::started, this, &DetailPanel::restart);
    }
    layOut();
}

DetailPanel::~DetailPanel()
{
    if (sampler)
        sampler->setListing(nullptr);
}

QStringList DetailPanel::totalsLines() const
{
    if (!sampler)
        return {};
    return {QStringLiteral("Since switched on: ") % amounts(sampler->totals()),
            QStringLiteral("Since start-up: ") % amounts(sampler->counters())};
}

QString DetailPanel::sensorLine() const
{
    if (!gauge)
        return {};
    // The gauge's tip: the sensor's name, or why it gives no reading.
    const QString tip = gauge->toolTip();
    if (tip.isEmpty())
        return QStringLiteral("Sensor: not read yet");
    if (gauge->reading() < 0)
        return QStringLiteral("Sensor: ") % tip;
    return QStringLiteral("Sensor: ") % tip % QStringLiteral(", ")
            % QString::number(gauge->reading()) % QStringLiteral(" ℃");
}

void DetailPanel::take(unsigned long long upload, unsigned long long download)
{
    ring.add(upload, download, gauge ? gauge->reading() : SampleRing::noTemperature);
    if (!isVisible())
        return;
    rows.update(listing, sampler->lastElapsedMs(), sampler->counting());
    update(); // and the graph, its child, with it
}

void DetailPanel::restart()
{
    ring.clear();
    rows.clear();
    if (isVisible())
        update();
}

void DetailPanel::showEvent(QShowEvent *event)
{
    // The rows' rates start from the next reading.
    rows.clear();
    if (sampler)
        sampler->setListing(&listing);
    QWidget::showEvent(event);
    // Once the dock has placed its popup, and placed it again (the 6.0 dock does so 10 ms
    // after its content's size changes).
    QTimer::singleShot(keepOnScreenAfterMs, this, &DetailPanel::keepOnScreen);
}

void DetailPanel::keepOnScreen()
{
    // The 6.0 dock centres its popup on the item of a left or right dock without keeping it
    // on screen: near the screen's bottom, most of a panel would hang below it. Only the
    // window that holds the panel in a dock moves, and only as far as it sticks out.
    QWidget *popup = window();
    if (popup == this || !isVisible() || !popup->screen())
        return;
    const QRect screen = popup->screen()->geometry();
    const QRect frame = popup->frameGeometry();
    if (screen.contains(frame) || frame.width() > screen.width()
        || frame.height() > screen.height())
        return;
    QPoint to = frame.topLeft();
    to.setX(qBound(screen.left(), to.x(), screen.right() + 1 - frame.width()));
    to.setY(qBound(screen.top(), to.y(), screen.bottom() + 1 - frame.height()));
    popup->move(to);
}

void DetailPanel::hideEvent(QHideEvent *event)
{
    if (sampler)
        sampler->setListing(nullptr);
    QWidget::hideEvent(event);
}

void DetailPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        layOut();
    QWidget::changeEvent(event);
}

void DetailPanel::layOut()
{
    const QFontMetrics metrics = fontMetrics();
    margin = metrics.height() * 3 / 4;
    lineHeight = metrics.height() + metrics.height() / 4;
    nameWidth = metrics.horizontalAdvance(widestName);
    rateWidth = metrics.horizontalAdvance(widestRate);
    const int gap = metrics.averageCharWidth();
    // Each interface takes two lines, its name and rates above why it counts or not, so that
    // the panel fits the narrowest popup a dock gives an applet.
    const int needed = 2 * margin
            + qMax(nameWidth + 2 * (rateWidth + gap), metrics.horizontalAdvance(widestReason));
    const int width = qMin(needed, widestPopup);
    nameWidth = qMin(nameWidth, width - 2 * margin - 2 * (rateWidth + gap));
    graphWidget->setGeometry(margin, margin, width - 2 * margin, graphLines * lineHeight);
    rowsTop = graphWidget->geometry().bottom() + 1 + margin;
    const int height
            = rowsTop + (2 * listedRows + textLinesUnderRows) * lineHeight + margin / 2 + margin;
    setFixedSize(width, height);
}

void DetailPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    paintRows(painter, rowsTop);
    int y = rowsTop + 2 * listedRows * lineHeight + margin / 2;
    const int width = this->width() - 2 * margin;
    const QFontMetrics metrics = fontMetrics();
    for (const QString &line : totalsLines()) {
        painter.drawText(QRect(margin, y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(line, Qt::ElideRight, width));
        y += lineHeight;
    }
    // The sensor's words may take two lines: "…: no reading, the file cannot be read".
    painter.drawText(QRect(margin, y, width, 2 * lineHeight), Qt::AlignLeft | Qt::TextWordWrap,
                     sensorLine());
}

void DetailPanel::paintRows(QPainter &painter, int top) const
{
    const QFontMetrics metrics = fontMetrics();
    const QColor text = palette().color(QPalette::WindowText);
    QColor dim = text;
    dim.setAlphaF(0.6);
    const int gap = metrics.averageCharWidth();
    const int inner = width() - 2 * margin;
    const QVector<InterfaceRows::Row> &all = rows.rows();
    if (all.isEmpty()) {
        painter.drawText(QRect(margin, top, inner, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Interfaces: at the next reading"));
        return;
    }
    const int shown = all.size() > listedRows ? listedRows - 1 : all.size();
    int y = top;
    const auto line = [&](int x, int lineWidth, const QString &shownText) {
        painter.drawText(QRect(x, y, lineWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(shownText, Qt::ElideRight, lineWidth));
    };
    for (int i = 0; i < shown; ++i) {
        const InterfaceRows::Row &row = all[i];
        painter.setPen(row.counted ? text : dim);
        const int rates = margin + inner - 2 * rateWidth - gap;
        line(margin, nameWidth, row.name);
        line(rates, rateWidth, rateText(QStringLiteral("↑ "), row.rated, row.upload));
        line(rates + rateWidth + gap, rateWidth,
             rateText(QStringLiteral("↓ "), row.rated, row.download));
        y += lineHeight;
        painter.setPen(dim);
        line(margin + gap, inner - gap, row.why);
        y += lineHeight;
    }
    if (shown < all.size()) {
        painter.setPen(dim);
        line(margin, inner, QStringLiteral("and %1 more").arg(all.size() - shown));
    }
}
