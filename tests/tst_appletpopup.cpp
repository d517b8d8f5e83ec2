// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "appletpopup.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

// Checks the popup in two ways. The placement cases call the static AppletPopup::placed() with
// plain rectangles and need no window. The click cases put a popup on a real widget with watch()
// and send it mouse events, while the callback given to the constructor supplies the applet, or
// null for none. What the popup did is then read from the count of callback calls, the applet's
// visibility and popup.window().
class TestAppletPopup : public QObject
{
    Q_OBJECT

private slots:
    void placed_data();
    void placed();
    void clickOpensDragDoesNot();
    void noAppletOpensNothing();
};

void TestAppletPopup::placed_data()
{
    QTest::addColumn<QRect>("item");
    QTest::addColumn<QRect>("dock");
    // The expected top-left corner of the popup. Along the dock it is the item's centre less half
    // the popup: x 900 to 959 has its QRect centre at 929, and 929 - 150 = 779.
    QTest::addColumn<QPoint>("at");

    // A 1920x1080 screen, a 300x200 popup, 8 pixels from the dock.
    QTest::newRow("bottom: above, centred")
            << QRect(900, 1050, 60, 20) << QRect(0, 1040, 1920, 40) << QPoint(779, 1040 - 8 - 200);
    // The dock covers y 0 to 39, so the popup starts at 40 + 8 = 48.
    QTest::newRow("top: below") << QRect(900, 10, 60, 20) << QRect(0, 0, 1920, 40)
                                << QPoint(779, 48);
    // On a side dock the centring is vertical: y 500 to 559 has its centre at 529, and 529 - 100 =
    // 429.
    QTest::newRow("left: to the right")
            << QRect(10, 500, 20, 60) << QRect(0, 0, 40, 1080) << QPoint(48, 429);
    QTest::newRow("right: to the left")
            << QRect(1890, 500, 20, 60) << QRect(1880, 0, 40, 1080) << QPoint(1880 - 8 - 300, 429);
    // Centred, the popup would start at 1899 - 150 = 1749 and run past the screen, so it is pushed
    // back to 1920 - 300 = 1620.
    QTest::newRow("bottom, at the screen's right end")
            << QRect(1880, 1050, 40, 20) << QRect(0, 1040, 1920, 40) << QPoint(1620, 832);
    // Centring gives 19 - 150 = -131, which is held at 0.
    QTest::newRow("bottom, at its left end")
            << QRect(0, 1050, 40, 20) << QRect(0, 1040, 1920, 40) << QPoint(0, 832);
    QTest::newRow("left, at the top corner")
            << QRect(10, 0, 20, 40) << QRect(0, 0, 40, 1080) << QPoint(48, 0);
    // Centring gives 1059 - 100 = 959, too low for a height of 200; the lowest start that fits is
    // 1080 - 200 = 880.
    QTest::newRow("right, at the bottom corner")
            << QRect(1890, 1040, 20, 40) << QRect(1880, 0, 40, 1080) << QPoint(1572, 880);
}

void TestAppletPopup::placed()
{
    QFETCH(QRect, item);
    QFETCH(QRect, dock);
    QFETCH(QPoint, at);
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(300, 200);
    const QPoint placed = AppletPopup::placed(item, dock, screen, size);
    QCOMPARE(placed, at);
    // These two hold for every row, whatever its expected point: the popup stays wholly on the
    // screen and leaves the dock uncovered.
    QVERIFY(screen.contains(QRect(placed, size)));
    QVERIFY(!QRect(placed, size).intersects(dock));
}

void TestAppletPopup::clickOpensDragDoesNot()
{
    QWidget dock;
    dock.resize(400, 40);
    // The dock owns the item as its parent and is declared before the popup, so the item outlives
    // the popup.
    auto *item = new QWidget(&dock);
    item->setGeometry(100, 5, 60, 30);
    QLabel applet(QStringLiteral("details"));
    applet.setFixedSize(200, 100);
    // Counts the callback's calls, which tells a click that was ignored from one that found no
    // applet.
    int asked = 0;
    AppletPopup popup([&](QWidget *clicked) -> QWidget * {
        ++asked;
        return clicked == item ? &applet : nullptr;
    });
    popup.watch(item);
    dock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dock));

    // A press, a move past the drag distance and a release: a drag, no applet.
    const QPoint start(10, 10);
    QTest::mousePress(item, Qt::LeftButton, Qt::NoModifier, start);
    // Measured from the platform's own drag distance, so the move is a drag under any setting:
    // with a distance of 10 it lands at x 25, 15 from the press.
    const QPoint moved = start + QPoint(QApplication::startDragDistance() + 5, 0);
    // A move event has no button of its own; the held left button is given in the buttons
    // argument, which marks it as part of a drag.
    QMouseEvent move(QEvent::MouseMove, moved, item->mapToGlobal(moved), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(item, &move);
    QTest::mouseRelease(item, Qt::LeftButton, Qt::NoModifier, start + QPoint(20, 0));
    QCOMPARE(asked, 0);
    QVERIFY(!applet.isVisible());

    // The right button opens nothing either: it is the dock's menu.
    QTest::mouseClick(item, Qt::RightButton, Qt::NoModifier, start);
    QCOMPARE(asked, 0);

    QTest::mouseClick(item, Qt::LeftButton, Qt::NoModifier, start);
    QCOMPARE(asked, 1);
    QVERIFY(applet.isVisible());
    QVERIFY(popup.window()->isAncestorOf(&applet));
    QVERIFY(popup.window()->windowFlags() & Qt::Popup); // a click elsewhere closes it

    // Unwatching hides the open applet and ends the watch: the click that follows leaves the count
    // at 1.
    popup.unwatch(item);
    QVERIFY(!applet.isVisible());
    QTest::mouseClick(item, Qt::LeftButton, Qt::NoModifier, start);
    QCOMPARE(asked, 1);
}

void TestAppletPopup::noAppletOpensNothing()
{
    QWidget dock;
    dock.resize(100, 40);
    AppletPopup popup([](QWidget *) -> QWidget * { return nullptr; });
    popup.watch(&dock);
    dock.show();
    QTest::mouseClick(&dock, Qt::LeftButton);
    // The popup's window stays null as long as no applet was given to show.
    QVERIFY(!popup.window());
}

// The cases need widgets, hence a main that creates the application object for them.
QTEST_MAIN(TestAppletPopup)
#include "tst_appletpopup.moc"
