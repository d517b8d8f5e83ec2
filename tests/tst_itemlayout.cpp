// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "itemlayout.h"

#include <QTest>

class TestItemLayout : public QObject
{
    Q_OBJECT

private slots:
    void across_data();
    void across();
    void choice_data();
    void choice();
};

Q_DECLARE_METATYPE(ItemLayout::Arrangement)

void TestItemLayout::across_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<bool>("lowRow");
    QTest::addColumn<int>("thickness");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("across");
    // Untold, as the older docks leave it: their own row holds the form, the fashion row
    // down to 21 pixels the lowest row, a vertical cell of 32 pixels the column.
    QTest::newRow("row") << Qt::Horizontal << false << 0 << 0 << 36;
    QTest::newRow("low-row") << Qt::Horizontal << true << 0 << 0 << 20;
    QTest::newRow("column") << Qt::Vertical << false << 0 << 0 << 32;
    QTest::newRow("column-low") << Qt::Vertical << true << 0 << 0 << 32;
    // Told, less the margins: a row as high as the dock holds, from the lowest row up; a
    // column within the widest.
    QTest::newRow("row-37") << Qt::Horizontal << false << 37 << 4 << 29;
    QTest::newRow("row-56") << Qt::Horizontal << false << 56 << 4 << 48;
    QTest::newRow("row-100") << Qt::Horizontal << false << 100 << 4 << 92;
    QTest::newRow("row-24") << Qt::Horizontal << false << 24 << 4 << 20;
    QTest::newRow("column-37") << Qt::Vertical << false << 37 << 4 << 29;
    QTest::newRow("column-100") << Qt::Vertical << false << 100 << 4 << 60;
    // A dock no thicker than its margins tells nothing usable.
    QTest::newRow("row-8") << Qt::Horizontal << false << 8 << 4 << 36;
}

void TestItemLayout::across()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(bool, lowRow);
    QFETCH(int, thickness);
    QFETCH(int, margin);
    QFETCH(int, across);
    ItemLayout layout;
    layout.orientation = orientation;
    layout.lowRow = lowRow;
    layout.dockThickness = thickness;
    layout.dockMargin = margin;
    QCOMPARE(layout.across(), across);
}

void TestItemLayout::choice_data()
{
    using Arrangement = ItemLayout::Arrangement;
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<bool>("lowRow"); // fashion mode's row of the dock's own
    QTest::addColumn<bool>("gauge");
    QTest::addColumn<int>("thickness"); // the dock's, with a margin of 4; 0 untold
    QTest::addColumn<QSize>("box");
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<int>("across"); // the row's height or the column's width
    // The rate is 50 pixels wide on one line at any height, 24 high in a column; the gauge's
    // circle 30 pixels, the arrows the form's 9x12. A row of 36 is 30 + 9 + 2 + 50 = 91 wide,
    // one of 20 is 20 + 7 + 2 + 50 = 79, one of 45 is 30 + 11 + 2 + 50 = 93; a column is
    // 30 + 2 * (12 + 24) = 102 high.
    QTest::newRow("row") << Qt::Horizontal << false << true << 0 << QSize(91, 36)
                         << Arrangement::Row << 36;
    QTest::newRow("row-a-pixel-short")
            << Qt::Horizontal << false << true << 0 << QSize(90, 36) << Arrangement::Single << 0;
    QTest::newRow("row-without-gauge")
            << Qt::Horizontal << false << false << 0 << QSize(61, 36) << Arrangement::Row << 36;
    QTest::newRow("higher-cell-wide-enough")
            << Qt::Horizontal << false << true << 0 << QSize(93, 45) << Arrangement::Row << 45;
    QTest::newRow("higher-cell-shows-the-form's-row")
            << Qt::Horizontal << false << true << 0 << QSize(91, 45) << Arrangement::Row << 36;
    QTest::newRow("higher-cell-shows-the-asked-row")
            << Qt::Horizontal << false << true << 28 << QSize(80, 36) << Arrangement::Row << 20;
    QTest::newRow("asked-row-too-narrow")
            << Qt::Horizontal << false << true << 28 << QSize(78, 36) << Arrangement::Single << 0;
    QTest::newRow("below-the-lowest-row")
            << Qt::Horizontal << false << true << 0 << QSize(200, 19) << Arrangement::Single << 0;
    // A dock's low row may box the item lower than it asked: two lines of 16 pixels beside
    // arrows of 4x5 take 4 + 50.
    QTest::newRow("low-row-in-a-16-pixel-box")
            << Qt::Horizontal << true << false << 0 << QSize(54, 16) << Arrangement::Row << 16;
    QTest::newRow("low-row-16-pixels-a-pixel-short")
            << Qt::Horizontal << true << false << 0 << QSize(53, 16) << Arrangement::Single << 0;
    QTest::newRow("low-row-below-16-pixels")
            << Qt::Horizontal << true << false << 0 << QSize(200, 15) << Arrangement::Single << 0;
    QTest::newRow("column") << Qt::Vertical << false << true << 0 << QSize(40, 102)
                            << Arrangement::Column << 40;
    QTest::newRow("column-a-pixel-short")
            << Qt::Vertical << false << true << 0 << QSize(40, 101) << Arrangement::Single << 0;
    QTest::newRow("narrowest-column")
            << Qt::Vertical << false << true << 0 << QSize(20, 92) << Arrangement::Column << 20;
    QTest::newRow("wider-cell-shows-the-asked-column")
            << Qt::Vertical << false << true << 37 << QSize(40, 101) << Arrangement::Column << 29;
    QTest::newRow("below-the-narrowest-column")
            << Qt::Vertical << false << true << 0 << QSize(19, 200) << Arrangement::Single << 0;
}

void TestItemLayout::choice()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(bool, lowRow);
    QFETCH(bool, gauge);
    QFETCH(int, thickness);
    QFETCH(QSize, box);
    QFETCH(ItemLayout::Arrangement, arrangement);
    QFETCH(int, across);
    ItemLayout layout;
    layout.orientation = orientation;
    layout.lowRow = lowRow;
    layout.dockThickness = thickness;
    layout.dockMargin = 4;
    ItemLayout::Parts parts;
    parts.gauge = gauge;
    const ItemLayout::Choice choice = layout.choose(
            box, parts, [](int) { return 50; }, [](int) { return 24; });
    QCOMPARE(choice.arrangement, arrangement);
    QCOMPARE(arrangement == ItemLayout::Arrangement::Column ? choice.columnWidth : choice.rowHeight,
             across);
}

QTEST_APPLESS_MAIN(TestItemLayout)
#include "tst_itemlayout.moc"
