// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "widget.h"

#include "ui_widget.h"

#include <QBoxLayout>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QSpacerItem>
#include <QStringBuilder>

namespace {

constexpr int singleArrowHeight = 8; // a lone rate's arrow, at most

} // namespace

Widget::Widget(QWidget *parent, const QString &netDevPath, bool refreshing,
               const QString &sysfsPath)
    : QWidget(parent),
      ui(new Ui_Widget),
      sampler(new SpeedSampler(netDevPath, SpeedSampler::monotonicMs, this))
{
    ui->setupUi(this);
    // The item lays its parts out for the size its dock gives it, down to the smallest cell:
    // the layout must not hold it at the parts' minimum.
    ui->horizontalLayout_2->setSizeConstraint(QLayout::SetNoConstraint);
    uploadText = ui->label_up->text();
    downloadText = ui->label_down->text();
    watchBox();
    Init(refreshing, sysfsPath);
    ui->label_down->setMinimumHeight(18);
    ui->label_up->setMinimumHeight(18);
}

Widget::~Widget()
{
    if (ui->verticalLayout_2->indexOf(lineGap) < 0) // else the layout deletes it
        delete lineGap;
    delete ui;
}

void Widget::Init(bool refreshing, const QString &sysfsPath)
{
    changeIconMultiple(iconDivisor);
    setAttribute(Qt::WA_TranslucentBackground);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->geometry();
        move(desktop.width() - geometry().width() - 200, desktop.height() / 2 + 100);
    }

    lineGap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    temperature = new Temperature(this, sysfsPath, refreshing);
    ui->horizontalLayout_2->insertWidget(0, temperature);
    ui->label_up->setAccessibleName(QStringLiteral("upload rate"));
    ui->label_down->setAccessibleName(QStringLiteral("download rate"));
    ui->label_up->setAccessibleDescription(uploadText);
    ui->label_down->setAccessibleDescription(downloadText);
    ui->label->setAccessibleName(QStringLiteral("upload arrow"));
    ui->label_2->setAccessibleName(QStringLiteral("download arrow"));
    connect(sampler, &SpeedSampler::sampled, this, &Widget::showRates);
    connect(sampler, &SpeedSampler::countedInterfacesChanged, this, &Widget::showCounted);
    if (refreshing)
        sampler->start();
}

void Widget::setRefreshing(bool on)
{
    if (on) {
        sampler->start();
    } else {
        sampler->stop();
    }
    temperature->setRefreshing(on);
}

bool Widget::isRefreshing() const
{
    return sampler->isActive();
}

void Widget::setSwitchedOff(bool off)
{
    switchedOff = off;
    setRefreshing(!off);
    // A widget without a parent would show as a window of its own.
    if (!isWindow())
        setVisible(!off);
}

void Widget::setVisible(bool visible)
{
    QWidget::setVisible(visible && !switchedOff);
}

void Widget::setTemperatureStatus(bool visible)
{
    const QSize before = sizeHint();
    gaugeWanted = visible;
    temperature->setVisible(visible);
    followHint(before);
}

void Widget::changeIconMultiple(int divisor)
{
    if (divisor < 1)
        return;
    hint = QSize();
    const QPixmap upload(QStringLiteral(":/icon/上传"));
    const QPixmap download(QStringLiteral(":/icon/下载"));
    // The form's icon labels scale their pictures to this size.
    this->divisor = divisor;
    const QSize iconSize = iconSizeFor(height(), divisor);
    ui->label->setFixedSize(iconSize);
    ui->label_2->setFixedSize(iconSize);
    ui->label->setPixmap(upload);
    ui->label_2->setPixmap(download);
    // A row or a column sizes the arrows for the room it has.
    arrange(size());
}

void Widget::refreshSpeed(qint64 elapsedMs)
{
    sampler->sample(elapsedMs);
}

void Widget::showRates(unsigned long long upload, unsigned long long download)
{
    // The text follows from the kilobyte count alone: an unchanged count leaves the label,
    // and the tick allocates nothing.
    const unsigned long long uploadKilobytes = RateText::kilobytes(upload);
    if (uploadKilobytes != shownUpload) {
        shownUpload = uploadKilobytes;
        showRate(ui->label_up, uploadText, getFormatSpeed(upload));
    }
    const unsigned long long downloadKilobytes = RateText::kilobytes(download);
    if (downloadKilobytes != shownDownload) {
        shownDownload = downloadKilobytes;
        showRate(ui->label_down, downloadText, getFormatSpeed(download));
    }
}

void Widget::showCounted(const QStringList &names)
{
    // No tool tip: a dock's windows never take focus, and Qt shows tips for an active window
    // only. A screen reader still hears the names, and the detail panel shows them.
    countedNames = names.join(QStringLiteral(", "));
    showRate(ui->label_up, uploadText, uploadText);
    showRate(ui->label_down, downloadText, downloadText);
}

QString Widget::getFormatSpeed(unsigned long long byteCount)
{
    return RateText::formatted(byteCount);
}

int Widget::pointSizeFor(int height)
{
    switch (height) {
    case 36:
    case 45:
        return 8;
    case 54:
        return 10;
    case 57:
        return 12;
    case 72:
        return 13;
    default:
        return 9;
    }
}

QSize Widget::iconSizeFor(int height, int divisor)
{
    return ItemLayout::iconSize(height, divisor);
}

QFont Widget::rateFontFor(int height, int room) const
{
    if (height < lowestCellHeight) // two lines in a box lower than that
        return lowBoxFont(height, room);
    QFont font;
    if (height >= formHeight)
        font.setPointSize(pointSizeFor(height));
    else // from 8 pixels at 20 up to about the 11 of 8 points
        font.setPixelSize(qMax(8, height * 11 / formHeight));
    return font;
}

QFont Widget::lowBoxFont(int height, int room) const
{
    QFont font;
    font.setPixelSize(lowBoxPixels);
    if (!dockLayout.lowRow)
        return font;
    if (room > 0) {
        // A fashion side cell is narrower than the dock, and so may be the box the dock keeps
        // after a move. Where the row does not fit, the text keeps its height and is set
        // narrower, as a condensed face is.
        for (int stretch = QFont::Unstretched; stretch >= narrowestStretch;
             stretch -= stretchStep) {
            if (stretch != QFont::Unstretched)
                font.setStretch(stretch);
            const int textWidth
                    = RateText::measured(font, RateText::Shape::OneLine, ui->label_up).size.width();
            if (ItemLayout::rowWidth(height, parts(), textWidth) <= room)
                return font;
        }
    }
    QFont smallest;
    smallest.setPixelSize(smallestTextPixels);
    return smallest;
}

QSize Widget::sizeHint() const
{
    // The screen's resolution sizes a text in points.
    const int dpi = ui->label_up->logicalDpiY();
    if (hint.isValid() && dpi == hintDpi)
        return hint;
    const int across = dockLayout.across();
    if (!dockLayout.inRow())
        hint = QSize(across, columnHeight(across));
    else if (dockLayout.orientation == Qt::Vertical) // no wider than the cell, tab or not
        hint = QSize(rowWidth(across, RateText::Shape::OneLine, dockLayout.sideCellWidth), across);
    else
        hint = QSize(rowWidth(across, RateText::Shape::Row, 0), across);
    hintDpi = dpi;
    return hint;
}

QSize Widget::minimumSizeHint() const
{
    return QSize(smallestBox, smallestBox);
}

ItemLayout::Parts Widget::parts() const
{
    return {gaugeWanted, temperature->naturalSide(), divisor};
}

int Widget::rateWidth(int height, RateText::Shape shape, int room) const
{
    return RateText::measured(rateFontFor(height, room), shape, ui->label_up).size.width();
}

int Widget::rowWidth(int height, RateText::Shape shape, int room) const
{
    return ItemLayout::rowWidth(height, parts(), rateWidth(height, shape, room));
}

int Widget::columnRateHeight(int width) const
{
    return RateText::fitted(QSize(width, QWIDGETSIZE_MAX), ui->label_up).size.height();
}

int Widget::columnHeight(int width) const
{
    return ItemLayout::columnHeight(width, parts(), columnRateHeight(width));
}

template<typename T> void Widget::changeDockState(T ItemLayout::*field, T value)
{
    if (dockLayout.*field == value)
        return;
    const QSize before = sizeHint();
    dockLayout.*field = value;
    followHint(before);
}

void Widget::setOrientation(Qt::Orientation orientation)
{
    changeDockState(&ItemLayout::orientation, orientation);
}

void Widget::setLowRow(bool low)
{
    changeDockState(&ItemLayout::lowRow, low);
}

void Widget::setSideRowHeight(int height)
{
    changeDockState(&ItemLayout::sideRowHeight, height);
}

void Widget::setDockThickness(int thickness, int margin)
{
    if (thickness == dockLayout.dockThickness && margin == dockLayout.dockMargin)
        return;
    const QSize before = sizeHint();
    dockLayout.dockThickness = thickness;
    dockLayout.dockMargin = margin;
    followHint(before);
}

void Widget::setSideCellWidth(int width)
{
    if (width == dockLayout.sideCellWidth)
        return;
    const QSize before = sizeHint();
    dockLayout.sideCellWidth = width;
    // Only a fashion side edge's text follows the cell; elsewhere nothing changes.
    hint = QSize();
    if (sizeHint() != before)
        followHint(before);
}

void Widget::followHint(QSize before)
{
    hint = QSize(); // the state it measured changed
    if (sizeHint() != before)
        dropStaleFix();
    arrange(size());
    updateGeometry();
}

void Widget::dropStaleFix()
{
    // The 6.0 dock fixes the item at the size it works out from the hint only when it takes
    // the item into its box, the newest loader only when it takes it; neither does again when
    // the hint changes, and the 6.0 dock may work it out from a dock not laid out yet. Such a
    // size belongs to a state that is gone: the item takes its hint, which asks for no more
    // than the dock gives (ItemLayout).
    QSize target = sizeHint();
    // The 6.0 dock falls back to a smaller box where it measures while its window is not
    // laid out, and keeps it until its size changes: narrower on a side edge, 16 pixels high
    // in fashion mode's row. The item takes the row it asks for in a box that small.
    if (inLowBox() && box && !box->size().isEmpty()) {
        if (box->height() < target.height())
            target.setHeight(box->height());
        if (box->width() < target.width())
            target.setWidth(rowWidth(target.height(), RateText::Shape::OneLine, box->width()));
    }
    if (!isWindow() && minimumSize() == maximumSize() && minimumSize() != target)
        setFixedSize(target);
}

bool Widget::inLowBox() const
{
    if (dockLayout.orientation == Qt::Vertical)
        return dockLayout.sideRowHeight > 0;
    return dockLayout.lowRow;
}

void Widget::arrange(QSize size)
{
    if (!temperature) // still under construction
        return;
    releaseRates();
    ui->verticalLayout_2->removeItem(lineGap);
    // A low box takes the larger text only where it fits the item, and on a side edge its
    // cell.
    const int room = dockLayout.orientation == Qt::Vertical
            ? qMin(dockLayout.sideCellWidth, size.width())
            : size.width();
    const ItemLayout::Choice choice = dockLayout.choose(
            size, parts(),
            [this, room](int height) { return rateWidth(height, RateText::Shape::OneLine, room); },
            [this](int width) { return columnRateHeight(width); });
    switch (choice.arrangement) {
    case Arrangement::Row:
        arrangeRow(choice.rowHeight, room);
        break;
    case Arrangement::Column:
        arrangeColumn(choice.columnWidth);
        break;
    case Arrangement::Single:
        arrangeSingle(size);
        break;
    }
}

void Widget::arrangeRow(int height, int room)
{
    arranged = Arrangement::Row;
    stackRates(false);
    ui->horizontalLayout->setSpacing(ItemLayout::spacingInRow(height));
    const bool fitted = height < formHeight;
    int rowHeight = (fitted ? height : formHeight) / 2;
    const RateText text
            = RateText::measured(rateFontFor(height, room), RateText::Shape::Row, ui->label_up);
    if (height < lowestCellHeight) {
        // Each line as high as its text, the upper one's descent over the lower one's leading.
        rowHeight = text.size.height();
        const int descent = QFontMetrics(text.font, ui->label_up).descent();
        const int overlap = qBound(0, 2 * rowHeight - height, descent);
        lineGap->changeSize(0, -overlap, QSizePolicy::Minimum, QSizePolicy::Fixed);
        ui->verticalLayout_2->insertItem(1, lineGap);
    }
    for (QLabel *rate : {ui->label_down, ui->label_up}) {
        rate->setMinimumSize(
                RateText::measured(text.font, RateText::Shape::OneLine, ui->label_up).size.width(),
                rowHeight);
        // As low in a higher box, so that its labels are held there too (holdRates()).
        rate->setMaximumHeight(rowHeight);
        rate->show();
    }
    setRateText(text);
    for (QLabel *icon : {ui->label, ui->label_2}) {
        icon->setFixedSize(ItemLayout::rowIconSize(height, divisor));
        icon->show();
    }
    // The gauge's own minimum is its circle's side; it follows the height it is given.
    temperature->setFixedWidth(qMin(temperature->naturalSide(), height));
    temperature->setMinimumHeight(fitted ? 2 * rowHeight : 0);
    temperature->setMaximumHeight(QWIDGETSIZE_MAX);
    temperature->setVisible(gaugeWanted && height >= ItemLayout::lowestRow);
}

void Widget::arrangeColumn(int width)
{
    arranged = Arrangement::Column;
    stackRates(true);
    const RateText text = RateText::fitted(QSize(width, QWIDGETSIZE_MAX), ui->label_up);
    for (QLabel *rate : {ui->label_down, ui->label_up}) {
        rate->setMinimumSize(0, 0);
        rate->setFixedHeight(text.size.height());
        rate->show();
    }
    setRateText(text);
    for (QLabel *icon : {ui->label, ui->label_2}) {
        icon->setFixedSize(ItemLayout::columnIconSize(divisor));
        icon->show();
    }
    temperature->setMinimumWidth(0);
    temperature->setMaximumWidth(QWIDGETSIZE_MAX);
    temperature->setFixedHeight(qMin(temperature->naturalSide(), width));
    temperature->setVisible(gaugeWanted);
}

void Widget::arrangeSingle(QSize size)
{
    arranged = Arrangement::Single;
    stackRates(false);
    // A lone rate keeps its arrow: the divisor's, or one small enough to leave the text
    // its room.
    const auto besideArrow = [&](QSize arrow) {
        return RateText::fitted(
                QSize(size.width() - arrow.width() - ItemLayout::rowSpacing, size.height()),
                ui->label_up);
    };
    const QSize small = ItemLayout::fittedIconSize(iconSizeFor(formHeight, divisor),
                                                   qMin(size.height(), 2 * singleArrowHeight));
    QSize arrow = iconSizeFor(size.height(), divisor);
    RateText text = besideArrow(arrow);
    if (!text.fits || arrow.height() < small.height()) {
        arrow = small;
        text = besideArrow(arrow);
    }
    // The gauge where the display mode shows it and its circle holds the unit too; else the
    // download rate, where it fits; else the gauge's number alone.
    const bool gauge
            = (gaugeWanted && qMin(size.width(), size.height()) >= Temperature::compactBelow)
            || !text.fits;
    ui->label->hide();
    ui->label_up->hide();
    // Hidden, an arrow keeps the size its divisor gives at this height.
    ui->label->setFixedSize(iconSizeFor(size.height(), divisor));
    ui->label_2->setFixedSize(gauge ? iconSizeFor(size.height(), divisor) : arrow);
    ui->label_2->setVisible(!gauge);
    ui->label_down->setMinimumSize(0, 0);
    ui->label_down->setMaximumHeight(QWIDGETSIZE_MAX);
    ui->label_down->setVisible(!gauge);
    setRateText(text);
    temperature->setMinimumWidth(0);
    temperature->setMaximumWidth(QWIDGETSIZE_MAX);
    temperature->setFixedHeight(
            qMin(temperature->naturalSide(), qMin(size.width(), size.height())));
    temperature->setVisible(gauge);
}

void Widget::stackRates(bool underArrows)
{
    const bool stacked = ui->verticalLayout->indexOf(ui->label_up) >= 0;
    if (stacked == underArrows)
        return;
    QBoxLayout::Direction direction
            = underArrows ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    ui->horizontalLayout_2->setDirection(direction);
    ui->horizontalLayout->setDirection(direction);
    ui->horizontalLayout->setSpacing(underArrows ? 0 : ItemLayout::rowSpacing);
    // The form's columns in a row; in a column, each rate under its arrow.
    QVBoxLayout *from = underArrows ? ui->verticalLayout_2 : ui->verticalLayout;
    QVBoxLayout *to = underArrows ? ui->verticalLayout : ui->verticalLayout_2;
    from->removeWidget(ui->label_up);
    from->removeWidget(ui->label_down);
    if (underArrows) {
        to->insertWidget(1, ui->label_up);
        to->addWidget(ui->label_down);
    } else {
        to->addWidget(ui->label_up);
        to->addWidget(ui->label_down);
    }
}

void Widget::setRateText(const RateText &text)
{
    ui->label_down->setFont(text.font);
    ui->label_up->setFont(text.font);
    if (text.shape == rateShape)
        return;
    rateShape = text.shape;
    ui->label_up->setText(RateText::shaped(uploadText, rateShape));
    ui->label_down->setText(RateText::shaped(downloadText, rateShape));
}

void Widget::showRate(QLabel *label, QString &kept, const QString &text)
{
    kept = text;
    label->setText(RateText::shaped(text, rateShape));
    // What a screen reader says, whatever the shape: "12 K/s on wlp2s0, enp3s0".
    const QString rate = RateText::shaped(text, RateText::Shape::OneLine);
    const QString description
            = countedNames.isEmpty() ? rate : QString(rate % QLatin1String(" on ") % countedNames);
    if (description != label->accessibleDescription()) // each one is an accessibility event
        label->setAccessibleDescription(description);
}

void Widget::holdRates()
{
    if (!isVisible())
        return; // not laid out
    QLabel *const rates[] = {ui->label_up, ui->label_down};
    for (int i = 0; i < 2; ++i) {
        HeldRate &held = heldRates[i];
        // A row's label that a cell higher than the form stretched keeps following the
        // layout: held, its minimum would no longer be the form's.
        const int lowest = rates[i]->minimumHeight();
        if (held.held || rates[i]->isHidden() || (lowest > 0 && rates[i]->height() != lowest))
            continue;
        held = {true, rates[i]->minimumSize(), rates[i]->maximumSize()};
        rates[i]->setFixedSize(rates[i]->size());
    }
}

void Widget::releaseRates()
{
    QLabel *const rates[] = {ui->label_up, ui->label_down};
    for (int i = 0; i < 2; ++i) {
        HeldRate &held = heldRates[i];
        if (!held.held)
            continue;
        held.held = false;
        rates[i]->setMinimumSize(held.minimum);
        rates[i]->setMaximumSize(held.maximum);
    }
}

bool Widget::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Polish:
        // A dock may fix the item's size before it first shows it; the parts must follow
        // that size before the first layout pass.
        arrange(size());
        break;
    case QEvent::Show:
        // A dock that takes the item into its box fixes its size there, maybe from a box not
        // laid out yet: looked at once the dock is done.
        if (!isWindow())
            QMetaObject::invokeMethod(this, &Widget::dropStaleFix, Qt::QueuedConnection);
        break;
    case QEvent::ParentChange:
        watchBox();
        break;
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
    case QEvent::StyleChange:
        hint = QSize();
        break;
    default:
        break;
    }
    const bool handled = QWidget::event(event);
    // The layout has placed the parts by now (it sees these events first).
    if (event->type() == QEvent::LayoutRequest)
        holdRates();
    return handled;
}

// Only a window of its own follows the mouse. Inside a dock's cell the dock owns the item's
// place: the events go on to it, so it can reorder the item and show its own menu.
void Widget::mousePressEvent(QMouseEvent *event)
{
    if (!isWindow()) {
        event->ignore();
        return;
    }
    mousePressed = true;
    pressPos = event->pos();
}

void Widget::mouseReleaseEvent(QMouseEvent *event)
{
    mousePressed = false;
    if (!isWindow())
        event->ignore();
}

void Widget::mouseMoveEvent(QMouseEvent *event)
{
    if (!isWindow()) {
        event->ignore();
        return;
    }
    if (!mousePressed)
        return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    move(event->globalPosition().toPoint() - pressPos);
#else
    move(event->globalPos() - pressPos);
#endif
}

void Widget::watchBox()
{
    // A low box may be smaller than the item's hint (dropStaleFix()).
    if (box)
        box->removeEventFilter(this);
    box = isWindow() ? nullptr : parentWidget();
    if (box)
        box->installEventFilter(this);
}

bool Widget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == box && event->type() == QEvent::Resize && inLowBox())
        dropStaleFix();
    return QWidget::eventFilter(watched, event);
}

void Widget::resizeEvent(QResizeEvent *event)
{
    arrange(event->size());
}

void Widget::contextMenuEvent(QContextMenuEvent *event)
{
    // The item has no menu of its own; inside a dock the dock shows its menu.
    if (!isWindow())
        event->ignore();
}
