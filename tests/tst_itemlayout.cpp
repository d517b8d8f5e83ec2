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
};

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
    // Told, less the margins: as the dock gives, within the lowest row and the form.
    QTest::newRow("row-37") << Qt::Horizontal << false << 37 << 4 << 29;
    QTest::newRow("row-56") << Qt::Horizontal << false << 56 << 4 << 36;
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

QTEST_APPLESS_MAIN(TestItemLayout)
#include "tst_itemlayout.moc"
