// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cellwidthwatcher.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

// A dock's area whose cells are as wide as it is; it notes what the watcher told when it
// was resized, before it lays its cells out.
class CellArea : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    const CellWidthWatcher *watcher = nullptr;
    int toldAtResize = -1;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        if (watcher)
            toldAtResize = watcher->width();
        QWidget::resizeEvent(event);
    }
};

// An area of `width` in a dock's `window`, shown with it.
CellArea *addArea(QWidget &window, int width)
{
    auto *area = new CellArea(&window);
    area->setFixedSize(width, 52);
    area->show();
    return area;
}

class TestCellWidthWatcher : public QObject
{
    Q_OBJECT

private slots:
    void noArea();
    void areaBeforeTheItemIsInIt();
    void areaHoldingTheItemFirst();
    void hiddenAreaLeftOut();
};

void TestCellWidthWatcher::noArea()
{
    QWidget item;
    QWidget window;
    window.show();
    CellWidthWatcher watcher(&item, "CellArea");
    QCOMPARE(watcher.width(), 0);
}

// The dock measures the item before it takes it into a cell: the area is found among the
// windows, and a new width is told before the area lays its cells out at it.
void TestCellWidthWatcher::areaBeforeTheItemIsInIt()
{
    QWidget window;
    CellArea *area = addArea(window, 36);
    window.show();
    QWidget item;
    CellWidthWatcher watcher(&item, "CellArea");
    QCOMPARE(watcher.width(), 36);

    QSignalSpy told(&watcher, &CellWidthWatcher::widthChanged);
    area->watcher = &watcher;
    area->setFixedSize(56, 52);
    QCOMPARE(area->toldAtResize, 56);
    QCOMPARE(told.count(), 1);
    QCOMPARE(told.at(0).at(0).toInt(), 56);
    area->setFixedSize(56, 70); // the same width: nothing to tell
    QCOMPARE(told.count(), 1);
}

// Of several areas, the one whose cell holds the item; one made after the watcher started
// is found when the item moves into it.
void TestCellWidthWatcher::areaHoldingTheItemFirst()
{
    QWidget window;
    CellArea *first = addArea(window, 40);
    window.show();
    auto *item = new QWidget;
    CellWidthWatcher watcher(item, "CellArea");
    QCOMPARE(watcher.width(), 40);

    CellArea *second = addArea(window, 66);
    auto *cell = new QWidget(second);
    auto *box = new QWidget(cell);
    item->setParent(box);
    QCOMPARE(watcher.width(), 66);
    second->setFixedSize(86, 52);
    QCOMPARE(watcher.width(), 86);
    first->setFixedSize(30, 52);
    QCOMPARE(watcher.width(), 86);

    // Out of the cell again, as when the dock hides it.
    item->setParent(nullptr);
    QCOMPARE(watcher.width(), 30);
    delete item;
}

// An area not shown (the other display mode's) does not tell the width.
void TestCellWidthWatcher::hiddenAreaLeftOut()
{
    QWidget window;
    CellArea *hidden = addArea(window, 40);
    hidden->hide();
    CellArea *shown = addArea(window, 46);
    window.show();
    QWidget item;
    CellWidthWatcher watcher(&item, "CellArea");
    QCOMPARE(watcher.width(), 46);
    shown->hide();
    QCOMPARE(watcher.width(), 0);
    hidden->show();
    QCOMPARE(watcher.width(), 40);
}

QTEST_MAIN(TestCellWidthWatcher)
#include "tst_cellwidthwatcher.moc"
