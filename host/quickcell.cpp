// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "quickcell.h"

#include <QHBoxLayout>

namespace {

// No narrower than this along the dock: 24 in efficient mode (1), 30 in fashion mode (0).
int leastLength(Dock::DisplayMode mode)
{
    return mode == Dock::Full ? 24 : 30;
}

// The width of a System-sized item's box on a vertical dock.
constexpr int systemIconWidth = 18;

} // namespace

QuickCell::QuickCell(QWidget *item, bool customSized, Dock::Position position,
                     Dock::DisplayMode mode, int dockThickness, QWidget *parent)
    : QWidget(parent),
      held(item),
      inner(new QWidget(this)),
      customSized(customSized),
      edge(position),
      mode(mode),
      dockThickness(dockThickness)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(inner);
    auto *boxLayout = new QHBoxLayout(inner);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    // Taken into the box only when the cell shows, as the dock does: until then the item
    // stays where it was.
    fit();
    fitBox();
}

QSize QuickCell::suitableSize() const
{
    const int least = leastLength(mode);
    if (!customSized || !held)
        return vertical() ? QSize(systemIconWidth, least) : QSize(least, iconHeight);
    const QSize hint = held->sizeHint();
    if (vertical()) {
        // As wide as the hint if that is narrower than the dock; always 16 high.
        const int width = hint.width() > 0 && hint.width() < dockThickness ? hint.width() : least;
        return QSize(width, iconHeight);
    }
    // As long as the hint, at least `least`; as high as the hint unless the dock is lower.
    const int height
            = hint.height() > 0 && hint.height() <= dockThickness ? hint.height() : iconHeight;
    return QSize(qMax(hint.width(), least), height);
}

int QuickCell::areaThickness(Dock::Position position, Dock::DisplayMode mode, int dockThickness)
{
    if (mode == Dock::Full)
        return dockThickness;
    // Fashion mode, as measured in the 6.0 dock from 40 to 100 px: a row of half the dock
    // less its margins (all of it up to 42 px), a column 8 to 14 px narrower than the dock.
    if (position == Dock::Left || position == Dock::Right)
        return dockThickness - 2 * (qBound(0, dockThickness - 46, 3) + 4);
    return dockThickness <= 42 ? dockThickness - 8 : (dockThickness - 8) / 2 + 4;
}

void QuickCell::setPosition(Dock::Position position)
{
    edge = position;
    fit();
    fitBox();
    fixItem();
}

void QuickCell::setDisplayMode(Dock::DisplayMode newMode)
{
    mode = newMode;
    fit();
}

void QuickCell::measure()
{
    fit();
}

void QuickCell::resizeEvent(QResizeEvent *event)
{
    // The box follows the item's hint of the moment, also when the cell first shows.
    fitBox();
    QWidget::resizeEvent(event);
}

void QuickCell::showEvent(QShowEvent *event)
{
    // Fixed when the item is taken into the box, not each time the cell shows again.
    if (held && inner->layout()->indexOf(held) < 0) {
        fixItem();
        inner->layout()->addWidget(held);
        held->show();
    }
    QWidget::showEvent(event);
}

void QuickCell::fit()
{
    const QSize size = suitableSize();
    if (vertical())
        setFixedSize(areaThickness(), size.height());
    else
        setFixedSize(size.width(), areaThickness());
}

void QuickCell::fitBox()
{
    const QSize size = suitableSize();
    if (vertical())
        inner->setFixedSize(size.width(), QWIDGETSIZE_MAX);
    else
        inner->setFixedSize(QWIDGETSIZE_MAX, size.height());
}

void QuickCell::fixItem()
{
    if (held)
        held->setFixedSize(suitableSize());
}
