// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "widget.h"

#include "temperature.h"
#include "ui_widget.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QStringBuilder>

namespace {

// The whole kilobytes in a byte count, as the rate text counts them.
unsigned long long kilobytes(unsigned long long byteCount)
{
    return static_cast<unsigned long long>(static_cast<double>(byteCount) / 1024);
}

} // namespace

Widget::Widget(QWidget *parent, const QString &netDevPath, bool refreshing)
    : QWidget(parent),
      ui(new Ui_Widget),
      sampler(new SpeedSampler(netDevPath, SpeedSampler::monotonicMs, this))
{
    ui->setupUi(this);
    Init(refreshing);
    ui->label_down->setMinimumHeight(18);
    ui->label_up->setMinimumHeight(18);
    // The top layout's size constraint replaces this with its own limits once it is activated.
    setMaximumHeight(10);
}

Widget::~Widget()
{
    delete ui;
}

void Widget::Init(bool refreshing)
{
    changeIconMultiple(iconDivisor);
    setAttribute(Qt::WA_TranslucentBackground);
    const QRect desktop = QApplication::desktop()->geometry();
    move(desktop.width() - geometry().width() - 200, desktop.height() / 2 + 100);

    temperature = new Temperature(this, Temperature::defaultPath(), refreshing);
    ui->horizontalLayout_2->insertWidget(0, temperature);
    ui->label_up->setAccessibleName(QStringLiteral("upload rate"));
    ui->label_down->setAccessibleName(QStringLiteral("download rate"));
    connect(sampler, &SpeedSampler::sampled, this, &Widget::showRates);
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

void Widget::setTemperatureStatus(bool visible)
{
    temperature->setVisible(visible);
}

void Widget::changeIconMultiple(int divisor)
{
    if (divisor < 1)
        return;
    const QPixmap upload(QStringLiteral(":/icon/上传"));
    const QPixmap download(QStringLiteral(":/icon/下载"));
    // The form's icon labels scale their pictures to this size.
    iconSize = iconSizeFor(height(), divisor);
    ui->label->setFixedSize(iconSize);
    ui->label_2->setFixedSize(iconSize);
    ui->label->setPixmap(upload);
    ui->label_2->setPixmap(download);
}

void Widget::refreshSpeed(qint64 elapsedMs)
{
    sampler->sample(elapsedMs);
}

void Widget::showRates(unsigned long long upload, unsigned long long download)
{
    // The text follows from the kilobyte count alone: an unchanged count leaves the label,
    // and the tick allocates nothing.
    const unsigned long long uploadKilobytes = kilobytes(upload);
    if (uploadKilobytes != shownUpload) {
        shownUpload = uploadKilobytes;
        ui->label_up->setText(getFormatSpeed(upload));
    }
    const unsigned long long downloadKilobytes = kilobytes(download);
    if (downloadKilobytes != shownDownload) {
        shownDownload = downloadKilobytes;
        ui->label_down->setText(getFormatSpeed(download));
    }
}

QString Widget::getFormatSpeed(unsigned long long byteCount)
{
    double value = static_cast<double>(kilobytes(byteCount));
    QLatin1String unit(" K/s");
    // The unit is chosen after rounding: a number that would round to 1024 moves up a unit,
    // so that no label shows 1024 M/s for 1 G/s. Kilobytes are whole already.
    if (value >= 1024) {
        value /= 1024;
        unit = QLatin1String(" M/s");
    }
    if (value >= 1023.5) {
        value /= 1024;
        unit = QLatin1String(" G/s");
    }
    // One allocation for the number and one for the whole text.
    return QString::number(value, 'f', 0) % unit % QLatin1Char('\t');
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
    return QSize(height / (divisor + 1), height / divisor);
}

QFont Widget::rateFontFor(int height)
{
    QFont font;
    if (height >= formHeight || height < lowestCellHeight)
        font.setPointSize(pointSizeFor(height));
    else // from 8 pixels at 20 up to about the 11 of 8 points at 36
        font.setPixelSize(qMax(8, height * 11 / formHeight));
    return font;
}

QSize Widget::fittedIconSize(QSize wanted, int height)
{
    if (wanted.isEmpty() || 2 * wanted.height() <= height)
        return wanted;
    return wanted.scaled(wanted.width(), height / 2, Qt::KeepAspectRatio);
}

bool Widget::event(QEvent *event)
{
    // A dock may fix the item's height before it first shows it; the minimum heights must
    // follow that height before the first layout pass, which would grow the item back.
    if (event->type() == QEvent::Polish)
        fitRows(height());
    return QWidget::event(event);
}

void Widget::fitRows(int height)
{
    const bool fitted = height >= lowestCellHeight && height < formHeight;
    const int rowHeight = (fitted ? height : formHeight) / 2;
    ui->label_down->setMinimumHeight(rowHeight);
    ui->label_up->setMinimumHeight(rowHeight);
    // The gauge's own minimum is its circle's side; it follows the height it is given.
    temperature->setMinimumHeight(fitted ? 2 * rowHeight : 0);
    if (iconSize.isValid()) {
        const QSize icons = fitted ? fittedIconSize(iconSize, height) : iconSize;
        ui->label->setFixedSize(icons);
        ui->label_2->setFixedSize(icons);
    }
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
    if (mousePressed)
        move(event->globalPos() - pressPos);
}

void Widget::resizeEvent(QResizeEvent *event)
{
    const QFont font = rateFontFor(event->size().height());
    ui->label_down->setFont(font);
    ui->label_up->setFont(font);
    fitRows(event->size().height());
}

void Widget::contextMenuEvent(QContextMenuEvent *event)
{
    // The item has no menu of its own; inside a dock the dock shows its menu.
    if (!isWindow())
        event->ignore();
}
