// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The 6.0 dock's cell for an older plugin's item, with an item whose size hint is set.

#include "quickcell.h"

#include <QTest>

namespace {

// An item that asks for the size it is told.
class Item final : public QWidget
{
public:
    QSize sizeHint() const override { return hint; }
    void setHint(const QSize &size)
    {
        hint = size;
        updateGeometry();
    }

private:
    QSize hint;
};

} // namespace

class TestQuickCell : public QObject
{
    Q_OBJECT

private slots:
    void sizes_data();
    void sizes();
    void itemTakenWhenShown();
    void hintChangedBeforeShown();
    void modeChangeKeepsItem();
    void positionChangeFixesItem();
    void itemUpdateMeasures_data();
    void itemUpdateMeasures();
};

void TestQuickCell::sizes_data()
{
    QTest::addColumn<Dock::Position>("position");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("dock");
    QTest::addColumn<bool>("custom");
    QTest::addColumn<QSize>("hint");
    QTest::addColumn<QSize>("cell");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("item");

    // The first three as the 6.0.37 dock gave them to the item at 8d0677b, the others by the
    // same rules.
    QTest::newRow("bottom, efficient, 40")
            << Dock::Bottom << int(Dock::Full) << 40 << true << QSize(93, 36) << QSize(93, 40)
            << QSize(93, 36) << QSize(93, 36);
    QTest::newRow("bottom, fashion, 48: the box is higher than its row")
            << Dock::Bottom << int(Dock::Compact) << 48 << true << QSize(63, 36) << QSize(63, 24)
            << QSize(63, 36) << QSize(63, 36);
    QTest::newRow("left, efficient, 40: always 16 high")
            << Dock::Left << int(Dock::Full) << 40 << true << QSize(24, 92) << QSize(40, 16)
            << QSize(24, 16) << QSize(24, 16);
    QTest::newRow("left, fashion, 48")
            << Dock::Left << int(Dock::Compact) << 48 << true << QSize(40, 92) << QSize(36, 16)
            << QSize(40, 16) << QSize(40, 16);
    QTest::newRow("right, efficient, 40: a hint as wide as the dock")
            << Dock::Right << int(Dock::Full) << 40 << true << QSize(40, 20) << QSize(40, 16)
            << QSize(24, 16) << QSize(24, 16);
    QTest::newRow("top, efficient, 40: a hint higher than the dock")
            << Dock::Top << int(Dock::Full) << 40 << true << QSize(20, 44) << QSize(24, 40)
            << QSize(24, 16) << QSize(24, 16);
    // As the 6.0.37 dock gave them with the item of this project, at 40 and 70 px.
    QTest::newRow("right, fashion, 40: a column 8 px narrower")
            << Dock::Right << int(Dock::Compact) << 40 << true << QSize(32, 16) << QSize(32, 16)
            << QSize(32, 16) << QSize(32, 16);
    QTest::newRow("bottom, fashion, 70: half the dock less its margins")
            << Dock::Bottom << int(Dock::Compact) << 70 << true << QSize(47, 20) << QSize(47, 35)
            << QSize(47, 20) << QSize(47, 20);
    QTest::newRow("bottom, System")
            << Dock::Bottom << int(Dock::Full) << 40 << false << QSize(93, 36) << QSize(24, 40)
            << QSize(24, 16) << QSize(24, 16);
    QTest::newRow("left, System") << Dock::Left << int(Dock::Compact) << 48 << false
                                  << QSize(93, 36) << QSize(36, 30) << QSize(18, 30)
                                  << QSize(18, 30);
}

void TestQuickCell::sizes()
{
    QFETCH(Dock::Position, position);
    QFETCH(int, mode);
    QFETCH(int, dock);
    QFETCH(bool, custom);
    QFETCH(QSize, hint);
    QFETCH(QSize, cell);
    QFETCH(QSize, box);
    QFETCH(QSize, item);

    QWidget window;
    auto *widget = new Item;
    widget->setHint(hint);
    auto *quick = new QuickCell(widget, custom, position, Dock::DisplayMode(mode), dock, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(quick->size(), cell);
    QCOMPARE(quick->box()->size(), box);
    QCOMPARE(widget->size(), item);
    QCOMPARE(widget->minimumSize(), item);
    QCOMPARE(widget->maximumSize(), item);
}

// Until the cell shows, the item stays with the parent it had, whose size its hint may follow.
void TestQuickCell::itemTakenWhenShown()
{
    QWidget window;
    QWidget before;
    auto *widget = new Item;
    widget->setParent(&before);
    widget->setHint(QSize(50, 20));
    auto *quick = new QuickCell(widget, true, Dock::Bottom, Dock::Full, 40, &window);
    QCOMPARE(widget->parentWidget(), &before);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(widget->parentWidget(), quick->box());
    QVERIFY(widget->isVisible());
}

// The plugin hears where the dock is after its item was announced, before the dock shows
// it: the cell keeps the length it was made with, box and item take the new hint, as in the
// 6.0.37 dock (cell 93x24, box 93x20, item 47x20 at the bottom in fashion mode at 48 px).
void TestQuickCell::hintChangedBeforeShown()
{
    QWidget window;
    auto *widget = new Item;
    widget->setHint(QSize(93, 36));
    auto *quick = new QuickCell(widget, true, Dock::Bottom, Dock::Compact, 48, &window);
    widget->setHint(QSize(47, 20));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(quick->size(), QSize(93, 24));
    QCOMPARE(quick->box()->size(), QSize(93, 20));
    QCOMPARE(widget->size(), QSize(47, 20));
    QCOMPARE(widget->pos(), QPoint(23, 0));
}

void TestQuickCell::modeChangeKeepsItem()
{
    QWidget window;
    auto *widget = new Item;
    widget->setHint(QSize(93, 36));
    auto *quick = new QuickCell(widget, true, Dock::Bottom, Dock::Full, 40, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(widget->size(), QSize(93, 36));

    // The plugin answers fashion mode with a smaller hint: cell and box follow it, the item
    // stays as it was fixed.
    widget->setHint(QSize(47, 16));
    quick->setDisplayMode(Dock::Compact);
    QCoreApplication::processEvents();
    QCOMPARE(quick->size(), QSize(47, 32)); // as the 6.0.37 dock's fashion row at 40 px
    QCOMPARE(quick->box()->height(), 16);
    QCOMPARE(widget->size(), QSize(93, 36));

    // Hidden and shown again, as when the dock hides: still not fixed again.
    quick->hide();
    quick->show();
    QCOMPARE(widget->size(), QSize(93, 36));
}

void TestQuickCell::positionChangeFixesItem()
{
    QWidget window;
    auto *widget = new Item;
    widget->setHint(QSize(93, 36));
    auto *quick = new QuickCell(widget, true, Dock::Bottom, Dock::Full, 40, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    widget->setHint(QSize(30, 80));
    quick->setPosition(Dock::Left);
    QCoreApplication::processEvents();
    QCOMPARE(quick->size(), QSize(40, 16));
    QCOMPARE(widget->size(), QSize(30, 16));
}

void TestQuickCell::itemUpdateMeasures_data()
{
    QTest::addColumn<Dock::Position>("position");
    QTest::addColumn<QSize>("hint");
    QTest::addColumn<QSize>("cell");
    QTest::addColumn<QSize>("box");
    // Along a top or bottom dock the cell's length changes, and the box follows it; across a
    // side edge the cell is 16 high whatever the hint, so the box keeps its width.
    QTest::newRow("bottom") << Dock::Bottom << QSize(47, 20) << QSize(47, 40) << QSize(47, 20);
    QTest::newRow("left") << Dock::Left << QSize(20, 16) << QSize(40, 16) << QSize(36, 16);
}

// The plugin's itemUpdate: the dock measures the cell again, never the item in its box.
void TestQuickCell::itemUpdateMeasures()
{
    QFETCH(Dock::Position, position);
    QFETCH(QSize, hint);
    QFETCH(QSize, cell);
    QFETCH(QSize, box);

    QWidget window;
    auto *widget = new Item;
    widget->setHint(position == Dock::Bottom ? QSize(93, 36) : QSize(36, 16));
    auto *quick = new QuickCell(widget, true, position, Dock::Full, 40, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QSize fixed = widget->size();
    const QSize before = quick->size();

    widget->setHint(hint);
    QCoreApplication::processEvents();
    QCOMPARE(quick->size(), before); // not until asked
    quick->measure();
    QCoreApplication::processEvents();
    QCOMPARE(quick->size(), cell);
    QCOMPARE(quick->box()->size(), box);
    QCOMPARE(widget->size(), fixed);
}

QTEST_MAIN(TestQuickCell)
#include "tst_quickcell.moc"
