// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "netdevtext.h"
#include "sensorthread.h"
#include "sysfstree.h"
#include "temperature.h"
#include "testfile.h"
#include "widget.h"

#include <dcircleprogress.h>

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Set narrower than its face, as the low box's text is where a side cell is narrow.
bool isCondensed(const QFont &font)
{
    return font.stretch() != QFont::AnyStretch && font.stretch() < QFont::Unstretched;
}

QByteArray netDev(unsigned long long download, unsigned long long upload)
{
    return netDevText({{"lo", 5000, 5000}, {"eth0", download, upload}});
}

// /proc/net/dev for these (name, received, transmitted) lines, the counters as text.
QByteArray dev(const QList<QByteArrayList> &interfaces)
{
    QByteArray text = netDevHeadings();
    for (const QByteArrayList &i : interfaces)
        text += netDevLine(i[0], i[1], i[2]);
    return text;
}

// eth0 after `ticks` ticks of 100 K/s up and 2 M/s down (per second, over 1500 ms).
QByteArrayList eth0(int ticks)
{
    return {"eth0", QByteArray::number(1000000000ULL + ticks * 3145728ULL),
            QByteArray::number(500000000ULL + ticks * 153600ULL)};
}

// A widget reading its counters from a file the test writes.
struct Fixture
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dev"));

    void write(const QByteArray &text) const { writeTestFile(path, text); }
};

QLabel *label(const Widget &widget, const char *name)
{
    return widget.findChild<QLabel *>(QLatin1String(name));
}

template<typename Layout> Layout *layout(const Widget &widget, const char *name)
{
    return widget.findChild<Layout *>(QLatin1String(name));
}

void sendMouse(Widget &widget, QEvent::Type type, QPoint pos, QPoint globalPos)
{
    QMouseEvent event(type, pos, globalPos, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

// A dock's cell: notes the mouse and context-menu events its children pass on.
class RecordingParent : public QWidget
{
public:
    QList<QEvent::Type> received;

protected:
    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
        case QEvent::ContextMenu:
            received << event->type();
            break;
        default:
            break;
        }
        return QWidget::event(event);
    }
};

} // namespace

class TestWidget : public QObject
{
    Q_OBJECT

private slots:
    void formatSpeed_data();
    void formatSpeed();
    void form();
    void construction();
    void pointSizeByHeight_data();
    void pointSizeByHeight();
    void iconSizeByHeight_data();
    void iconSizeByHeight();
    void iconDivisorBelowOne();
    void drag_data();
    void drag();
    void temperatureStatus();
    void speedTick();
    void fitsCell_data();
    void fitsCell();
    void sixDock_data();
    void sixDock();
    void sixDockNarrowBox();
    void sixDockLowBox();
    void newestLoader_data();
    void newestLoader();
    void roomierCellShowsAskedArrangement_data();
    void roomierCellShowsAskedArrangement();
    void picture_data();
    void picture();
    void accessibleNames();
    void countedInterfacesNamed();
    void ratesAcrossSamples_data();
    void ratesAcrossSamples();
    void refreshing();
    void newRateLeavesDockAlone_data();
    void newRateLeavesDockAlone();
};

void TestWidget::formatSpeed_data()
{
    QTest::addColumn<unsigned long long>("byteCount");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << 0ULL << "0 K/s";
    QTest::newRow("1023") << 1023ULL << "0 K/s";
    QTest::newRow("1024") << 1024ULL << "1 K/s";
    QTest::newRow("2047") << 2047ULL << "1 K/s";
    QTest::newRow("1048575") << 1048575ULL << "1023 K/s";
    QTest::newRow("1048576") << 1048576ULL << "1 M/s";
    QTest::newRow("1049599-still-1-M") << 1049599ULL << "1 M/s";
    QTest::newRow("1572863") << 1572863ULL << "1 M/s";
    QTest::newRow("1572864") << 1572864ULL << "2 M/s";
    QTest::newRow("1073216512") << 1073216512ULL << "1023 M/s";
    // The unit is chosen after rounding: what would show as 1024 M/s is 1 G/s.
    QTest::newRow("1073217535-last-1023-M") << 1073217535ULL << "1023 M/s";
    QTest::newRow("1073217536") << 1073217536ULL << "1 G/s";
    QTest::newRow("1073741823") << 1073741823ULL << "1 G/s";
    QTest::newRow("1073741824") << 1073741824ULL << "1 G/s";
    QTest::newRow("1610612735") << 1610612735ULL << "1 G/s";
    QTest::newRow("1610612736") << 1610612736ULL << "2 G/s";
    QTest::newRow("10737418240") << 10737418240ULL << "10 G/s";
    QTest::newRow("2^64-1") << 18446744073709551615ULL << "17179869184 G/s";
}

void TestWidget::formatSpeed()
{
    QFETCH(unsigned long long, byteCount);
    QFETCH(QString, text);
    QCOMPARE(Widget::getFormatSpeed(byteCount), text + QLatin1Char('\t'));
}

void TestWidget::form()
{
    Widget widget;
    QCOMPARE(widget.objectName(), QStringLiteral("Widget"));
    QCOMPARE(widget.windowTitle(), QStringLiteral("Tormel轻工具"));
    QCOMPARE(widget.styleSheet(), QString());

    auto *top = layout<QHBoxLayout>(widget, "horizontalLayout_2");
    auto *row = layout<QHBoxLayout>(widget, "horizontalLayout");
    auto *icons = layout<QVBoxLayout>(widget, "verticalLayout");
    auto *rates = layout<QVBoxLayout>(widget, "verticalLayout_2");
    QVERIFY(top && row && icons && rates);
    QCOMPARE(widget.layout(), top);
    QCOMPARE(top->spacing(), 0);
    QCOMPARE(top->contentsMargins(), QMargins(0, 0, 0, 0));
    // The item lays itself out for any cell; the layout never holds it at its parts' minimum.
    QCOMPARE(top->sizeConstraint(), QLayout::SetNoConstraint);
    QCOMPARE(row->spacing(), 2);
    QCOMPARE(row->sizeConstraint(), QLayout::SetDefaultConstraint);
    QCOMPARE(row->count(), 2);
    QCOMPARE(row->itemAt(0)->layout(), icons);
    QCOMPARE(row->itemAt(1)->layout(), rates);
    QCOMPARE(row->stretch(0), 0);
    QCOMPARE(row->stretch(1), 6);
    QCOMPARE(icons->spacing(), 0);
    QCOMPARE(rates->spacing(), 0);

    // The gauge stands in front of the form's row.
    QCOMPARE(top->count(), 2);
    QCOMPARE(top->itemAt(0)->widget(), widget.temperatureGauge());
    QCOMPARE(top->itemAt(1)->layout(), row);

    QCOMPARE(icons->itemAt(0)->widget(), label(widget, "label"));
    QCOMPARE(icons->itemAt(1)->widget(), label(widget, "label_2"));
    QCOMPARE(rates->itemAt(0)->widget(), label(widget, "label_up"));
    QCOMPARE(rates->itemAt(1)->widget(), label(widget, "label_down"));
    for (const char *name : {"label", "label_2"}) {
        QVERIFY(label(widget, name)->hasScaledContents());
        QCOMPARE(label(widget, name)->text(), QString());
    }
    for (const char *name : {"label_up", "label_down"}) {
        const QLabel *rate = label(widget, name);
        QCOMPARE(rate->text(), QStringLiteral("0 KB/s"));
        QCOMPARE(rate->alignment(), Qt::AlignCenter);
        QCOMPARE(rate->textFormat(), Qt::AutoText);
        QCOMPARE(rate->styleSheet(), QString());
        QCOMPARE(rate->minimumHeight(), 18);
        // The form's font, until the first resize event replaces it.
        QCOMPARE(rate->font().family(), QStringLiteral("Noto Sans"));
        QCOMPARE(rate->font().pointSize(), 8);
        QCOMPARE(rate->font().weight(), int(QFont::Normal));
    }
}

void TestWidget::construction()
{
    Widget widget;
    QVERIFY(widget.testAttribute(Qt::WA_TranslucentBackground));
    // Placed by the primary screen (offscreen: 800 × 600 in Qt 5, 800 × 800 in Qt 6); the
    // form is 91 pixels wide.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(widget.pos(), QPoint(screen.width() - 91 - 200, screen.height() / 2 + 100));
    QCOMPARE(label(widget, "label")->size(), QSize(11, 15));
    QVERIFY(!label(widget, "label")->pixmap(Qt::ReturnByValue).isNull());

    // The speed timer belongs to the widget and goes with it; the gauge paces its sensor on
    // a thread of its own.
    const QList<QTimer *> timers = widget.findChildren<QTimer *>();
    QCOMPARE(timers.size(), 1);
    QVERIFY(timers.first()->isActive());
    QCOMPARE(timers.first()->interval(), 1500);
    QVERIFY(widget.temperatureGauge()->findChild<SensorThread *>()->started());
}

void TestWidget::pointSizeByHeight_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("pointSize");
    const QList<QPair<int, int>> table
            = {{36, 8}, {45, 8}, {46, 9}, {53, 9}, {54, 10}, {55, 9}, {57, 12}, {72, 13}, {73, 9}};
    for (const auto &row : table)
        QTest::addRow("%d", row.first) << row.first << row.second;
}

void TestWidget::pointSizeByHeight()
{
    QFETCH(int, height);
    QFETCH(int, pointSize);

    QCOMPARE(Widget::pointSizeFor(height), pointSize);
    Widget widget;
    const QString inherited = widget.font().family();
    // Wide enough for the whole row at each of these heights.
    QResizeEvent event(QSize(400, height), widget.size());
    QCoreApplication::sendEvent(&widget, &event);
    for (const char *name : {"label_up", "label_down"}) {
        QCOMPARE(label(widget, name)->font().pointSize(), pointSize);
        QCOMPARE(label(widget, name)->font().family(), inherited);
    }
}

void TestWidget::iconSizeByHeight_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("size");
    QTest::newRow("46") << 46 << QSize(11, 15);
    QTest::newRow("36") << 36 << QSize(9, 12);
    QTest::newRow("54") << 54 << QSize(13, 18);
    QTest::newRow("72") << 72 << QSize(18, 24);
    QTest::newRow("10") << 10 << QSize(2, 3);
}

void TestWidget::iconSizeByHeight()
{
    QFETCH(int, height);
    QFETCH(QSize, size);

    QCOMPARE(Widget::iconSizeFor(height, Widget::iconDivisor), size);
    Widget widget;
    widget.layout()->activate(); // lifts the 10-pixel cap set at construction
    widget.setMinimumHeight(0);
    widget.resize(widget.width(), height);
    QCOMPARE(widget.height(), height);
    widget.changeIconMultiple(Widget::iconDivisor);
    QCOMPARE(label(widget, "label")->size(), size);
    // Below the lowest box a lone download arrow keeps a legible size instead.
    if (height >= Widget::smallestBox)
        QCOMPARE(label(widget, "label_2")->size(), size);
}

void TestWidget::iconDivisorBelowOne()
{
    Widget widget;
    for (int divisor : {0, -1, -5}) {
        widget.changeIconMultiple(divisor);
        QCOMPARE(label(widget, "label")->size(), QSize(11, 15));
        QCOMPARE(label(widget, "label_2")->size(), QSize(11, 15));
    }
}

void TestWidget::drag_data()
{
    QTest::addColumn<bool>("parented");
    QTest::addColumn<bool>("ownWindow");
    QTest::addColumn<bool>("moves");
    QTest::newRow("top-level") << false << true << true;
    QTest::newRow("window-with-parent") << true << true << true;
    QTest::newRow("in-parent") << true << false << false;
}

// A window of its own follows the mouse; inside a parent, a dock's cell, the dock owns the
// item's place, so the item stays put and hands every event on.
void TestWidget::drag()
{
    QFETCH(bool, parented);
    QFETCH(bool, ownWindow);
    QFETCH(bool, moves);

    RecordingParent parent;
    parent.move(100, 50);
    Widget widget(parented ? &parent : nullptr);
    if (parented && ownWindow)
        widget.setWindowFlag(Qt::Window);
    QCOMPARE(widget.isWindow(), ownWindow);
    const QPoint start = widget.pos();

    sendMouse(widget, QEvent::MouseMove, QPoint(1, 1), QPoint(600, 300));
    QCOMPARE(widget.pos(), start); // no press yet

    sendMouse(widget, QEvent::MouseButtonPress, QPoint(10, 5), QPoint(0, 0));
    sendMouse(widget, QEvent::MouseMove, QPoint(20, 20), QPoint(500, 300));
    const QPoint dropped = moves ? QPoint(490, 295) : start;
    QCOMPARE(widget.pos(), dropped);

    sendMouse(widget, QEvent::MouseButtonRelease, QPoint(20, 20), QPoint(500, 300));
    sendMouse(widget, QEvent::MouseMove, QPoint(20, 20), QPoint(700, 100));
    QCOMPARE(widget.pos(), dropped);

    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(3, 3), QPoint(503, 303));
    QCoreApplication::sendEvent(&widget, &menu);

    const QList<QEvent::Type> handedOn
            = {QEvent::MouseMove,          QEvent::MouseButtonPress, QEvent::MouseMove,
               QEvent::MouseButtonRelease, QEvent::MouseMove,        QEvent::ContextMenu};
    QCOMPARE(parent.received, ownWindow ? QList<QEvent::Type>() : handedOn);
}

void TestWidget::temperatureStatus()
{
    Widget widget;
    widget.show();
    widget.setTemperatureStatus(false);
    QVERIFY(widget.temperatureGauge()->isHidden());
    widget.setTemperatureStatus(true);
    QVERIFY(widget.temperatureGauge()->isVisible());
}

void TestWidget::speedTick()
{
    Fixture counters;
    counters.write(netDev(1000000, 2000000));
    Widget widget(nullptr, counters.path);
    QLabel *up = label(widget, "label_up");
    QLabel *down = label(widget, "label_down");
    QCOMPARE(up->text(), QStringLiteral("0 KB/s"));

    counters.write(netDev(1000000, 2000000));
    widget.refreshSpeed(1500);
    QCOMPARE(up->text(), QStringLiteral("0 K/s\t"));
    QCOMPARE(down->text(), QStringLiteral("0 K/s\t"));

    // 150 000 bytes in 1500 ms are 100 000 bytes a second.
    counters.write(netDev(1300000, 2150000));
    widget.refreshSpeed(1500);
    QCOMPARE(up->text(), Widget::getFormatSpeed(100000));
    QCOMPARE(up->text(), QStringLiteral("97 K/s\t"));
    QCOMPARE(down->text(), Widget::getFormatSpeed(200000));

    // A late tick is scaled by the time that really passed.
    counters.write(netDev(1300000, 2450000));
    widget.refreshSpeed(3000);
    QCOMPARE(up->text(), Widget::getFormatSpeed(100000));

    // A falling total shows 0, never a wrapped-around value.
    counters.write(netDev(1300000, 100));
    widget.refreshSpeed(1500);
    QCOMPARE(up->text(), QStringLiteral("0 K/s\t"));

    // A failed read shows 0 on both; the next good one is only the new baseline. (The file
    // is emptied, not removed: the counter reads a removed file's text on its descriptor.)
    counters.write(QByteArray());
    widget.refreshSpeed(1500);
    QCOMPARE(up->text(), QStringLiteral("0 K/s\t"));
    QCOMPARE(down->text(), QStringLiteral("0 K/s\t"));
    counters.write(netDev(900000000000, 900000000000));
    widget.refreshSpeed(1500);
    QCOMPARE(up->text(), QStringLiteral("0 K/s\t"));
    QCOMPARE(down->text(), QStringLiteral("0 K/s\t"));
    counters.write(netDev(900000150000, 900000000000));
    widget.refreshSpeed(1500);
    QCOMPARE(down->text(), QStringLiteral("97 K/s\t"));
}

// A dock's cell, as the docks make it: the item in a horizontal layout without margins, the
// cell's size fixed, never the item's: across the dock `thickness` pixels, along it the
// item's size hint.
class DockCell
{
public:
    DockCell(Widget *item, Qt::Orientation orientation, int thickness)
        : item(item), orientation(orientation), thickness(thickness)
    {
        auto *layout = new QHBoxLayout(&cell);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(item);
    }

    // Lays the dock out again until the cell follows the item's hint.
    void settle()
    {
        for (int pass = 0; pass < 3; ++pass) {
            const QSize hint = item->sizeHint();
            if (orientation == Qt::Horizontal)
                cell.setFixedSize(hint.width(), thickness);
            else
                cell.setFixedSize(thickness, hint.height());
            QCoreApplication::sendPostedEvents();
        }
    }

    QWidget cell;
    Widget *item;
    Qt::Orientation orientation; // changed where the dock moves to another edge
    int thickness;
};

// Every part the user reads lies whole inside `box` (the item's own rectangle, or a parent's
// in the item's coordinates), and its text is legible: at least 7 pixels, not cut.
void verifyReadable(Widget *item, const QRect &box)
{
    QList<QWidget *> parts;
    for (QLabel *label : item->findChildren<QLabel *>()) {
        if (label->isVisibleTo(item))
            parts << label;
    }
    if (item->temperatureGauge()->isVisibleTo(item))
        parts << item->temperatureGauge() << item->temperatureGauge()->circle();
    QVERIFY(!parts.isEmpty());
    for (QWidget *part : parts) {
        const QRect inItem(part->mapTo(item, QPoint(0, 0)), part->size());
        const QString where = QStringLiteral("%1 \"%2\" at %3,%4 %5x%6 in %7x%8")
                                      .arg(part->objectName(), part->accessibleName())
                                      .arg(inItem.x())
                                      .arg(inItem.y())
                                      .arg(inItem.width())
                                      .arg(inItem.height())
                                      .arg(box.width())
                                      .arg(box.height());
        QVERIFY2(box.contains(inItem), qPrintable(where));
        auto *label = qobject_cast<QLabel *>(part);
        if (!label || label->text().isEmpty())
            continue;
        QVERIFY2(QFontInfo(label->font()).pixelSize() >= Widget::smallestTextPixels,
                 qPrintable(where));
        // The circle's rich text as the label lays it out; a rate's plain text as drawn,
        // without the blank a trailing tab adds.
        const QSize needs = label->textFormat() == Qt::PlainText
                        || !label->text().startsWith(QLatin1Char('<'))
                ? label->fontMetrics()
                          .boundingRect(QRect(0, 0, 4096, 4096), Qt::TextExpandTabs,
                                        label->text().trimmed())
                          .size()
                : label->minimumSizeHint();
        QVERIFY2(needs.width() <= label->width() && needs.height() <= label->height(),
                 qPrintable(
                         where
                         + QStringLiteral(" needs %1x%2").arg(needs.width()).arg(needs.height())));
    }
}

// Rates from 0 to 1023 G/s, one a second: each shown after a one-second tick.
void showRate(Widget &widget, const Fixture &counters, unsigned long long &total,
              unsigned long long rate)
{
    total += rate;
    counters.write(netDev(total, total));
    widget.refreshSpeed(1000);
}

const QList<unsigned long long> ratesToShow = {0ULL,
                                               1023ULL,
                                               1048575ULL,
                                               1048576ULL * 1023,
                                               1073741824ULL,
                                               1073741824ULL * 1023,
                                               999ULL * 1024 * 1024 * 1024};

void TestWidget::fitsCell_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<int>("thickness");
    QTest::addColumn<bool>("gaugeShown");
    for (int height : {20, 24, 28, 36, 45, 54, 72}) {
        QTest::addRow("row-%d-gauge", height) << Qt::Horizontal << height << true;
        QTest::addRow("row-%d-no-gauge", height) << Qt::Horizontal << height << false;
    }
    for (int width : {20, 30, 40, 60}) {
        QTest::addRow("column-%d-gauge", width) << Qt::Vertical << width << true;
        QTest::addRow("column-%d-no-gauge", width) << Qt::Vertical << width << false;
    }
}

void TestWidget::fitsCell()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(int, thickness);
    QFETCH(bool, gaugeShown);

    // In the docks' order: the item goes into its cell, then the plugin hears the dock's
    // position and display mode, then the dock sizes the cell.
    Fixture counters;
    unsigned long long total = 1000000;
    counters.write(netDev(total, total));
    auto *widget = new Widget(nullptr, counters.path);
    DockCell dock(widget, orientation, thickness);
    widget->setOrientation(orientation);
    widget->setTemperatureStatus(gaugeShown);
    widget->changeIconMultiple(Widget::iconDivisor);
    dock.settle();
    dock.cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dock.cell));
    dock.settle();

    const QSize cell = dock.cell.size();
    QCOMPARE(orientation == Qt::Horizontal ? cell.height() : cell.width(), thickness);
    QCOMPARE(widget->geometry(), dock.cell.rect());
    QVERIFY(widget->minimumSizeHint().width() <= 20 && widget->minimumSizeHint().height() <= 20);
    QVERIFY(widget->minimumSize().width() <= 20 && widget->minimumSize().height() <= 20);
    QCOMPARE(widget->arrangement(),
             orientation == Qt::Horizontal ? Widget::Arrangement::Row
                                           : Widget::Arrangement::Column);

    // Whole and legible at every rate, and the cell keeps its size as the rates change.
    for (unsigned long long rate : ratesToShow) {
        showRate(*widget, counters, total, rate);
        dock.settle();
        QCOMPARE(dock.cell.size(), cell);
        verifyReadable(widget, widget->rect());
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("at %1 bytes a second").arg(rate)));
    }
    for (QLabel *arrow : {label(*widget, "label"), label(*widget, "label_2")}) {
        QVERIFY(arrow->isVisible());
        QVERIFY(arrow->width() >= 5 && arrow->height() >= 6);
    }

    // From 36 pixels up a row has the sizes of the form: a higher cell, as wide as the hint,
    // shows the form's row.
    if (orientation == Qt::Horizontal && thickness >= Widget::formHeight) {
        QCOMPARE(label(*widget, "label_up")->minimumHeight(), 18);
        QCOMPARE(label(*widget, "label_up")->font().pointSize(),
                 Widget::pointSizeFor(Widget::formHeight));
        const QSize arrow = label(*widget, "label")->size();
        QVERIFY(arrow == Widget::iconSizeFor(thickness, Widget::iconDivisor)
                || arrow == Widget::iconSizeFor(Widget::formHeight, Widget::iconDivisor));
        QCOMPARE(widget->temperatureGauge()->circle()->size(), QSize(30, 30));
    }
}

// The 6.0 dock's cell for an older plugin (QuickDockItem): it fixes the item at a size made
// from its hint when it shows it and when the dock moves to another edge, never when the
// display mode changes; a box inside the cell takes that size across the dock, and the cell
// follows the hint along it. On a vertical dock the item is 16 pixels high, whatever its hint.
class SixDock
{
public:
    SixDock(Widget *item, Qt::Orientation orientation, bool fashion, int dockSize)
        : item(item), orientation(orientation), fashion(fashion), dockSize(dockSize)
    {
        box.setParent(&cell);
        item->setParent(&box);
        cell.move(0, 0);
    }

    // The row of plugins in fashion mode: half the dock less its margins, or all of it on a
    // dock of 42 pixels or less; in efficient mode the dock's height.
    int rowHeight() const
    {
        if (!fashion)
            return dockSize;
        return dockSize <= 42 ? dockSize - 8 : (dockSize - 8) / 2 + 4;
    }
    // The column of plugins: the dock's width, less margins of 4 to 7 pixels in fashion mode.
    int columnWidth() const
    {
        return fashion ? dockSize - 2 * (qMin(3, qMax(dockSize - 46, 0)) + 4) : dockSize;
    }

    QSize suitable() const
    {
        const int least = fashion ? 30 : 24;
        const QSize hint = item->sizeHint();
        if (orientation == Qt::Horizontal)
            return QSize(qMax(hint.width(), least), hint.height() <= dockSize ? hint.height() : 16);
        return QSize(hint.width() < dockSize ? hint.width() : least, 16);
    }

    // The dock shows the item, or moves: the item fixed, then the cell and box laid out.
    void show()
    {
        item->setFixedSize(suitable());
        item->show();
        layOut();
        cell.show();
    }

    // A display-mode change: the plugin hears it first, then the cell follows the hint.
    void layOut()
    {
        const QSize size = suitable();
        if (orientation == Qt::Horizontal) {
            cell.setFixedSize(size.width(), rowHeight());
            box.setGeometry(0, (rowHeight() - size.height()) / 2, size.width(), size.height());
        } else {
            cell.setFixedSize(columnWidth(), 16);
            box.setGeometry((columnWidth() - size.width()) / 2, 0, size.width(), 16);
        }
        item->move(0, 0);
        QCoreApplication::sendPostedEvents();
    }

    // Where the item is drawn: inside its box and its cell, in the item's coordinates.
    QRect shown() const
    {
        const QRect inCell = QRect(box.pos(), box.size()).intersected(cell.rect());
        return inCell.translated(-box.pos()).intersected(item->rect());
    }

    QWidget cell;
    QWidget box;
    Widget *item;
    const Qt::Orientation orientation;
    const bool fashion;
    const int dockSize;
};

// Both rates with their arrows are drawn.
void verifyBothRates(Widget *item)
{
    for (const char *name : {"label", "label_2", "label_up", "label_down"})
        QVERIFY2(label(*item, name)->isVisibleTo(item), name);
}

// At least the download rate, with its arrow, is drawn.
void verifyDownloadRate(Widget *item)
{
    for (const char *name : {"label_2", "label_down"})
        QVERIFY2(label(*item, name)->isVisibleTo(item), name);
    const QLabel *arrow = label(*item, "label_2");
    QVERIFY(arrow->width() >= 5 && arrow->height() >= 6);
}

void TestWidget::sixDock_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<bool>("fashion");
    QTest::addColumn<int>("dockSize");
    for (int size : {40, 43, 48, 60, 100}) {
        for (bool fashion : {false, true}) {
            const char *mode = fashion ? "fashion" : "efficient";
            QTest::addRow("row-%s-%d", mode, size) << Qt::Horizontal << fashion << size;
            QTest::addRow("column-%s-%d", mode, size) << Qt::Vertical << fashion << size;
        }
    }
}

void TestWidget::sixDock()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(bool, fashion);
    QFETCH(int, dockSize);

    Fixture counters;
    unsigned long long total = 1000000;
    counters.write(netDev(total, total));
    auto *widget = new Widget(nullptr, counters.path);
    // As the plugin does at its start in the 6.0 dock, before the dock shows the item.
    const auto tell = [widget, orientation](bool fashionMode) {
        widget->setSideRowHeight(16);
        widget->setOrientation(orientation);
        widget->setLowRow(fashionMode);
        widget->setTemperatureStatus(!fashionMode);
        widget->changeIconMultiple(Widget::iconDivisor);
    };
    tell(fashion);
    SixDock dock(widget, orientation, fashion, dockSize);
    // The quick-plugin area's width, which the plugin finds before the dock measures.
    if (orientation == Qt::Vertical)
        widget->setSideCellWidth(dock.columnWidth());
    dock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dock.cell));

    for (unsigned long long rate : ratesToShow) {
        showRate(*widget, counters, total, rate);
        dock.layOut();
        QCOMPARE(dock.shown(), widget->rect());
        verifyReadable(widget, widget->rect());
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("at %1 bytes a second").arg(rate)));
    }
    verifyBothRates(widget);
    // Only a fashion-mode side cell too narrow for two lines of 7 pixels takes narrower text:
    // the 32 pixels of a 40 pixel dock, not the 46 of a 60 pixel one.
    const bool fashionSide = fashion && orientation == Qt::Vertical;
    const QFont least = fashionSide ? widget->lowBoxFont(16, dock.columnWidth()) : QFont();
    if (fashionSide) {
        QCOMPARE(least.pixelSize(), int(Widget::lowBoxPixels));
        if (dockSize == 40 || dockSize >= 60)
            QCOMPARE(isCondensed(least), dockSize == 40);
    }
    for (const char *name : {"label_up", "label_down"}) {
        const QFont font = label(*widget, name)->font();
        QVERIFY(QFontInfo(font).pixelSize() >= Widget::lowBoxPixels);
        if (fashionSide)
            QCOMPARE(font.stretch(), least.stretch());
    }

    // The other display mode at run time: the dock leaves the item's size as it was.
    SixDock other(widget, orientation, !fashion, dockSize);
    if (orientation == Qt::Vertical)
        widget->setSideCellWidth(other.columnWidth());
    tell(!fashion);
    other.layOut();
    other.cell.show();
    QCOMPARE(other.shown(), widget->rect());
    verifyReadable(widget, widget->rect());
    verifyBothRates(widget);
}

// The item in fashion mode, in a box inside a dock's cell, as the 6.0 dock holds it.
struct BoxedFashionItem
{
    BoxedFashionItem()
    {
        counters.write(netDev(total, total));
        widget = new Widget(box, counters.path);
        widget->setLowRow(true);
        widget->setTemperatureStatus(false);
        widget->changeIconMultiple(Widget::iconDivisor);
    }

    Fixture counters;
    unsigned long long total = 1000000;
    QWidget cell;
    QWidget *box = new QWidget(&cell);
    Widget *widget = nullptr;
};

// On a side edge the 6.0 dock falls back to a 30 pixel box where it measures while its window
// is not laid out, and keeps it until its size changes: the item shows narrower text, whole
// inside that box, and takes its hint again when the box grows.
void TestWidget::sixDockNarrowBox()
{
    BoxedFashionItem item;
    QWidget *box = item.box;
    Widget *widget = item.widget;
    widget->setSideRowHeight(16);
    widget->setOrientation(Qt::Vertical);
    const int cellWidth = 56; // a 70 pixel dock's
    widget->setSideCellWidth(cellWidth);
    QCOMPARE(widget->lowBoxFont(16, cellWidth).pixelSize(), int(Widget::lowBoxPixels));
    QVERIFY(!isCondensed(widget->lowBoxFont(16, cellWidth)));
    const QSize hint = widget->sizeHint();
    QVERIFY(hint.width() <= cellWidth);
    item.cell.setFixedSize(cellWidth, 16);
    widget->setFixedSize(47, 16); // the top edge's hint, fixed when the dock moved
    box->setFixedSize(30, 16);
    item.cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&item.cell));
    QCoreApplication::sendPostedEvents();

    QVERIFY(widget->width() < hint.width());
    showRate(*widget, item.counters, item.total, 999u << 20);
    QCoreApplication::sendPostedEvents();
    verifyBothRates(widget);
    verifyReadable(widget, widget->rect());
    // The labels may reach past the box by their empty room and the row's tab; the text
    // drawn does not.
    for (const char *name : {"label_up", "label_down"}) {
        const QLabel *rate = label(*widget, name);
        const QFontMetrics metrics = rate->fontMetrics();
        const int left = metrics.boundingRect(rate->rect(), rate->alignment(), rate->text()).left();
        const int right = left + metrics.boundingRect(rate->text().trimmed()).right();
        QVERIFY2(rate->mapTo(widget, QPoint(right, 0)).x() < box->width(), name);
    }
    // The text keeps its height, set narrower.
    QCOMPARE(QFontInfo(label(*widget, "label_down")->font()).pixelSize(),
             int(Widget::lowBoxPixels));
    QVERIFY(isCondensed(label(*widget, "label_down")->font()));

    // The dock's size changes: it lays the box out from the hint again.
    box->setFixedSize(hint.width(), 16);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(widget->size(), hint);
    verifyBothRates(widget);
    verifyReadable(widget, widget->rect());
    QCOMPARE(QFontInfo(label(*widget, "label_down")->font()).pixelSize(),
             int(Widget::lowBoxPixels));
    QVERIFY(!isCondensed(label(*widget, "label_down")->font()));
}

// In fashion mode the 6.0 dock boxes the item 16 pixels high where it measures while its row
// of plugins is not laid out (after a move to another edge), and keeps that box until the
// row's size changes: the item shows both rates on two lines of 7 pixels inside it, and takes
// its hint again when the box grows.
void TestWidget::sixDockLowBox()
{
    BoxedFashionItem item;
    QWidget *box = item.box;
    Widget *widget = item.widget;
    const QSize hint = widget->sizeHint();
    QCOMPARE(hint.height(), int(ItemLayout::lowestRow));
    widget->setFixedSize(hint); // as the dock fixed it at the other edge's show
    box->setFixedSize(hint.width(), Widget::smallestBox);
    item.cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&item.cell));
    QCoreApplication::sendPostedEvents();

    QCOMPARE(widget->size(), box->size());
    showRate(*widget, item.counters, item.total, 999u << 20);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(widget->arrangement(), Widget::Arrangement::Row);
    verifyBothRates(widget);
    verifyReadable(widget, widget->rect());
    for (const char *name : {"label_up", "label_down"})
        QCOMPARE(QFontInfo(label(*widget, name)->font()).pixelSize(), int(Widget::lowBoxPixels));

    // The row's size changes: the dock lays the box out from the hint again.
    box->setFixedSize(hint);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(widget->size(), hint);
    verifyBothRates(widget);
    verifyReadable(widget, widget->rect());
}

// The newest dock's loader takes the item into a window of its own with 4 pixels around it,
// fixes the item at its size hint then and never asks again; it passes the dock's position.
// The dock draws the window no thicker than the dock, squeezing what is thicker.
void TestWidget::newestLoader_data()
{
    QTest::addColumn<Qt::Orientation>("start");
    QTest::addColumn<Qt::Orientation>("then");
    QTest::addColumn<int>("dockSize");
    QTest::addColumn<bool>("told"); // the dock's size, as the dock publishes it on the bus
    for (bool told : {false, true}) {
        const char *how = told ? "-told" : "";
        for (int size : {37, 56, 100}) {
            QTest::addRow("bottom-%d%s", size, how)
                    << Qt::Horizontal << Qt::Horizontal << size << told;
            QTest::addRow("bottom-%d-then-left%s", size, how)
                    << Qt::Horizontal << Qt::Vertical << size << told;
            QTest::addRow("left-%d%s", size, how) << Qt::Vertical << Qt::Vertical << size << told;
            QTest::addRow("left-%d-then-top%s", size, how)
                    << Qt::Vertical << Qt::Horizontal << size << told;
        }
    }
}

void TestWidget::newestLoader()
{
    QFETCH(Qt::Orientation, start);
    QFETCH(Qt::Orientation, then);
    QFETCH(int, dockSize);
    QFETCH(bool, told);

    const int margin = 4;
    auto *widget = new Widget(nullptr, QStringLiteral("/nonexistent"), false);
    // What the plugin knows there: the smallest dock, unless told more; the position.
    widget->setDockThickness(37, margin);
    widget->setOrientation(start);
    widget->setTemperatureStatus(true);
    widget->changeIconMultiple(Widget::iconDivisor);
    QWidget surface;
    auto *layout = new QHBoxLayout(&surface);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    widget->setFixedSize(widget->sizeHint());
    layout->addWidget(widget);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface));

    widget->setOrientation(then);
    if (told)
        widget->setDockThickness(dockSize, margin);
    QCoreApplication::sendPostedEvents();
    surface.layout()->activate();
    const int across = then == Qt::Horizontal ? surface.height() : surface.width();
    QVERIFY2(across <= dockSize, qPrintable(QString::number(across)));
    // Told, a row fills the dock's height.
    if (told && then == Qt::Horizontal)
        QCOMPARE(across, dockSize);
    verifyReadable(widget, widget->rect());
    verifyBothRates(widget);
    QVERIFY(widget->temperatureGauge()->isVisibleTo(widget));
    QCOMPARE(widget->arrangement(),
             then == Qt::Horizontal ? Widget::Arrangement::Row : Widget::Arrangement::Column);
}

void TestWidget::roomierCellShowsAskedArrangement_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<int>("dockThickness");
    QTest::addColumn<int>("cellThickness");
    QTest::newRow("row-asked-29-cell-34") << Qt::Horizontal << 37 << 34;
    QTest::newRow("row-asked-20-cell-28") << Qt::Horizontal << 28 << 28;
    QTest::newRow("row-asked-36-cell-72") << Qt::Horizontal << 0 << 72;
    QTest::newRow("column-asked-29-cell-40") << Qt::Vertical << 37 << 40;
    QTest::newRow("column-asked-32-cell-60") << Qt::Vertical << 0 << 60;
}

// A cell as long as the item's hint but thicker across the dock than the row or column it
// asked for shows that row or column, not one reading alone.
void TestWidget::roomierCellShowsAskedArrangement()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(int, dockThickness);
    QFETCH(int, cellThickness);
    auto *widget = new Widget(nullptr, QStringLiteral("/nonexistent"), false);
    widget->setDockThickness(dockThickness, 4);
    widget->setOrientation(orientation);
    widget->setTemperatureStatus(true);
    QWidget cell;
    auto *layout = new QHBoxLayout(&cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(widget);
    const QSize hint = widget->sizeHint();
    cell.setFixedSize(orientation == Qt::Horizontal ? QSize(hint.width(), cellThickness)
                                                    : QSize(cellThickness, hint.height()));
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    QCOMPARE(widget->arrangement(),
             orientation == Qt::Horizontal ? Widget::Arrangement::Row
                                           : Widget::Arrangement::Column);
    verifyReadable(widget, widget->rect());
    verifyBothRates(widget);
}

// The 6.0 dock's picture for its quick panel: the item fixed at 24 × 24 and grabbed.
void TestWidget::picture_data()
{
    QTest::addColumn<bool>("gaugeShown");
    QTest::newRow("gauge") << true;
    QTest::newRow("no-gauge") << false;
}

void TestWidget::picture()
{
    QFETCH(bool, gaugeShown);

    QWidget parent;
    auto *widget = new Widget(&parent);
    widget->setTemperatureStatus(gaugeShown);
    widget->changeIconMultiple(3);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    widget->setFixedSize(24, 24);
    QCoreApplication::sendPostedEvents();
    const QSize arrowsAtStart = label(*widget, "label")->size();
    verifyReadable(widget, widget->rect());
    QCOMPARE(widget->arrangement(), Widget::Arrangement::Single);
    // One reading that keeps its meaning: the gauge with its unit, or the rate with its arrow.
    if (widget->temperatureGauge()->isVisibleTo(widget))
        QVERIFY(widget->temperatureGauge()->circle()->width() >= Temperature::compactBelow);
    else
        verifyDownloadRate(widget);
    QCOMPARE(widget->temperatureGauge()->isVisibleTo(widget), gaugeShown);
    QCOMPARE(widget->grab().size(), QSize(24, 24));

    // A display-mode switch sizes the arrows as the start did.
    widget->setTemperatureStatus(gaugeShown);
    widget->changeIconMultiple(3);
    QCOMPARE(label(*widget, "label")->size(), arrowsAtStart);
}

void TestWidget::accessibleNames()
{
    Widget widget;
    QCOMPARE(label(widget, "label_up")->accessibleName(), QStringLiteral("upload rate"));
    QCOMPARE(label(widget, "label_down")->accessibleName(), QStringLiteral("download rate"));
    QCOMPARE(widget.temperatureGauge()->accessibleName(), QStringLiteral("temperature"));
}

void TestWidget::countedInterfacesNamed()
{
    // A file that is not the kernel's counts every interface but lo; a screen reader says
    // them after the rate. No tool tip: none would ever show in a dock.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dev"));
    writeTestFile(path, netDevText({{"lo", 1, 1}, {"wlp2s0", 1000, 1000}, {"enp3s0", 0, 0}}));
    Widget widget(nullptr, path);
    writeTestFile(path,
                  netDevText({{"lo", 1, 1}, {"wlp2s0", 1000 + 3 * 12288, 1000}, {"enp3s0", 0, 0}}));
    widget.refreshSpeed(Widget::speedIntervalMs);
    for (const char *name : {"label_up", "label_down"})
        QVERIFY(label(widget, name)->toolTip().isEmpty());
    QCOMPARE(label(widget, "label_down")->accessibleDescription(),
             QStringLiteral("24 K/s on wlp2s0, enp3s0"));
    QCOMPARE(label(widget, "label_up")->accessibleDescription(),
             QStringLiteral("0 K/s on wlp2s0, enp3s0"));
}

void TestWidget::ratesAcrossSamples_data()
{
    QTest::addColumn<QByteArrayList>("texts"); // the first is read at construction
    QTest::addColumn<QStringList>("shown"); // "up|down" after each tick that follows

    const QString rate = QStringLiteral("100 K/s\t|2 M/s\t"); // the true rate
    const QString zero = QStringLiteral("0 K/s\t|0 K/s\t");
    const QByteArrayList idle = {"docker0", "3000000000", "3000000000"};
    const QByteArray headings = dev({});

    // A failed read shows 0, and the next good sample only sets the baseline.
    QTest::newRow("file-reads-empty")
            << QByteArrayList {dev({eth0(0)}), "", dev({eth0(2)}), dev({eth0(3)})}
            << QStringList {zero, zero, rate};
    QTest::newRow("file-holds-only-headings")
            << QByteArrayList {dev({eth0(0)}), headings, dev({eth0(2)}), dev({eth0(3)})}
            << QStringList {zero, zero, rate};
    QTest::newRow("idle-interface-missing-then-back")
            << QByteArrayList {dev({idle, eth0(0)}), dev({eth0(1)}), dev({idle, eth0(2)})}
            << QStringList {rate, rate};
    QTest::newRow("line-skipped-then-parses") << QByteArrayList {
            dev({eth0(0), idle}), dev({eth0(1), {"docker0", "99999999999999999999", "3000000000"}}),
            dev({eth0(2), idle})} << QStringList {rate, rate};
    const QByteArrayList near63a = {"big0", "9223372036854775000", "9223372036854775000"};
    const QByteArrayList near63b = {"big1", "9223372036854770000", "9223372036854770000"};
    QTest::newRow("near-2^63-one-leaves")
            << QByteArrayList {dev({eth0(0), near63a, near63b}), dev({eth0(1), near63a}),
                               dev({eth0(2), near63a})}
            << QStringList {rate, rate};
    QTest::newRow("interface-appears")
            << QByteArrayList {dev({eth0(0)}), dev({eth0(1), idle}), dev({eth0(2), idle})}
            << QStringList {rate, rate};
}

void TestWidget::ratesAcrossSamples()
{
    QFETCH(QByteArrayList, texts);
    QFETCH(QStringList, shown);

    Fixture counters;
    counters.write(texts.takeFirst());
    Widget widget(nullptr, counters.path);
    QStringList seen;
    for (const QByteArray &text : texts) {
        counters.write(text);
        widget.refreshSpeed(1500);
        seen << label(widget, "label_up")->text() + QLatin1Char('|')
                        + label(widget, "label_down")->text();
    }
    QCOMPARE(seen, shown);
}

void TestWidget::refreshing()
{
    Fixture counters;
    counters.write(netDev(1000000, 2000000));
    // The gauge reads a sensor of the test's own, not this machine's.
    QTemporaryDir sysfs;
    writeTree(sysfs, hwmon(0, "k10temp", {{"Tctl", "46000"}}));
    Widget widget(nullptr, counters.path, false, sysfs.path());
    auto active = [&] {
        QList<bool> list;
        for (const QTimer *timer : widget.findChildren<QTimer *>())
            list << timer->isActive();
        return list;
    };
    QVERIFY(!widget.isRefreshing());
    QCOMPARE(active(), QList<bool> {false});
    QVERIFY(!widget.temperatureGauge()->findChild<SensorThread *>()->started());
    QVERIFY(widget.temperatureGauge()->toolTip().isEmpty()); // nothing read
    QVERIFY(!widget.temperatureGauge()->findChild<SensorThread *>()->waiting());

    widget.setRefreshing(true);
    QVERIFY(widget.isRefreshing());
    QCOMPARE(active(), QList<bool> {true});
    QVERIFY(widget.temperatureGauge()->findChild<SensorThread *>()->started());
    // The gauge asked for a reading, read on a thread of its own.
    QVERIFY(widget.temperatureGauge()->findChild<SensorThread *>()->waiting()
            || !widget.temperatureGauge()->toolTip().isEmpty());

    // Off, then on again: the rates start from a fresh baseline.
    widget.setRefreshing(false);
    QCOMPARE(active(), QList<bool> {false});
    QVERIFY(!widget.temperatureGauge()->findChild<SensorThread *>()->started());
    counters.write(netDev(9000000000, 9000000000));
    widget.setRefreshing(true);
    counters.write(netDev(9000150000, 9000300000));
    widget.refreshSpeed(1500);
    QCOMPARE(label(widget, "label_down")->text(), Widget::getFormatSpeed(100000));
    QCOMPARE(label(widget, "label_up")->text(), Widget::getFormatSpeed(200000));
    // The reading came from the sensor the widget was given.
    QTRY_COMPARE(widget.temperatureGauge()->circle()->value(), 46);
}

Q_DECLARE_METATYPE(Widget::Arrangement)

// Counts the layout passes posted to a widget.
class LayoutRequests : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return false;
    }
};

void TestWidget::newRateLeavesDockAlone_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<int>("thickness");
    QTest::addColumn<Widget::Arrangement>("arrangement");
    // The boxes the docks give the item: a row as high as the form's or lower.
    QTest::newRow("row") << Qt::Horizontal << 36 << Widget::Arrangement::Row;
    QTest::newRow("low-row") << Qt::Horizontal << 20 << Widget::Arrangement::Row;
    QTest::newRow("column") << Qt::Vertical << 40 << Widget::Arrangement::Column;
    QTest::newRow("single") << Qt::Vertical << 16 << Widget::Arrangement::Single;
}

void TestWidget::newRateLeavesDockAlone()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(int, thickness);
    QFETCH(Widget::Arrangement, arrangement);

    // The item's size does not follow its text: a new rate repaints the labels and lays
    // out neither the item nor its dock.
    Fixture counters;
    unsigned long long total = 1000000;
    counters.write(netDev(total, total));
    auto *widget = new Widget(nullptr, counters.path, false);
    DockCell dock(widget, orientation, thickness);
    widget->setOrientation(orientation);
    dock.settle();
    dock.cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dock.cell));
    dock.settle();
    QCOMPARE(widget->arrangement(), arrangement);
    widget->setRefreshing(true);
    widget->setRefreshing(false);
    LayoutRequests cellLayouts;
    LayoutRequests itemLayouts;
    dock.cell.installEventFilter(&cellLayouts);
    widget->installEventFilter(&itemLayouts);
    const auto verifyRatesAlone = [&](const char *after) {
        cellLayouts.count = 0;
        itemLayouts.count = 0;
        const QSize hint = widget->sizeHint();
        const QRect up = label(*widget, "label_up")->geometry();
        const QRect down = label(*widget, "label_down")->geometry();
        for (unsigned long long rate : ratesToShow) {
            showRate(*widget, counters, total, rate);
            QCoreApplication::sendPostedEvents();
        }
        // The last rate shows, in whatever shape the arrangement gives it.
        QString shown
                = RateText::shaped(label(*widget, "label_down")->text(), RateText::Shape::OneLine);
        shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
        QCOMPARE(shown,
                 RateText::shaped(Widget::getFormatSpeed(ratesToShow.last()),
                                  RateText::Shape::OneLine));
        QVERIFY2(cellLayouts.count == 0, after);
        QVERIFY2(itemLayouts.count == 0, after);
        QCOMPARE(widget->sizeHint(), hint);
        QCOMPARE(label(*widget, "label_up")->geometry(), up);
        QCOMPARE(label(*widget, "label_down")->geometry(), down);
    };
    verifyRatesAlone("at the start");
    if (QTest::currentTestFailed())
        return;

    // Each re-arrangement lets the labels go; the rates that follow leave the dock alone again.
    widget->setLowRow(true);
    widget->setTemperatureStatus(false);
    widget->changeIconMultiple(Widget::iconDivisor);
    dock.settle();
    verifyRatesAlone("after a display-mode change");
    if (QTest::currentTestFailed())
        return;
    dock.orientation = orientation == Qt::Horizontal ? Qt::Vertical : Qt::Horizontal;
    widget->setOrientation(dock.orientation);
    dock.settle();
    verifyRatesAlone("after a change of edge");
    if (QTest::currentTestFailed())
        return;
    dock.thickness += 8;
    widget->setDockThickness(dock.thickness, 0);
    dock.settle();
    verifyRatesAlone("after a change of size");
}

QTEST_MAIN(TestWidget)
#include "tst_widget.moc"
