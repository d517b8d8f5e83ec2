// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ratetext.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTest>

// Checks how RateText lays out a rate as label text, picks a font and shape for a given room,
// measures a text and words a byte total. Qt Test runs each private slot as a test, calling it
// once per row where a slot of the same name with "_data" fills a table. The sizing tests hand a
// QLabel to RateText and to their own font metrics, so both measure for the same device;
// QTEST_MAIN supplies the application object that widgets and fonts need. They compare results
// with fresh measurements instead of fixed font sizes.
class TestRateText : public QObject
{
    Q_OBJECT

private slots:
    void shaped_data();
    void shaped();
    void fitted_data();
    void fitted();
    void fittedShape_data();
    void fittedShape();
    void rowHoldsEveryUnit();
    void amount_data();
    void amount();
};

void TestRateText::shaped_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // Shapes travel through the table as int, and shaped() casts them back.
    const int row = int(RateText::Shape::Row);
    const int oneLine = int(RateText::Shape::OneLine);
    const int twoLines = int(RateText::Shape::TwoLines);
    QTest::newRow("row-as-formatted") << row << "12 K/s\t"
                                      << "12 K/s\t";
    QTest::newRow("one-line-without-tab") << oneLine << "12 K/s\t"
                                          << "12 K/s";
    QTest::newRow("two-lines") << twoLines << "1023 M/s\t"
                               << "1023\nM/s";
    // With no tab at the end nothing may be cut: the last letter of the unit has to survive.
    QTest::newRow("first-text-without-tab") << twoLines << "0 KB/s"
                                            << "0\nKB/s";
}

void TestRateText::shaped()
{
    QFETCH(int, shape);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(RateText::shaped(text, RateText::Shape(shape)), shown);
}

void TestRateText::fitted_data()
{
    QTest::addColumn<QSize>("room");
    QTest::addColumn<bool>("fits");
    // A height of 1000 leaves the width as the only real limit.
    QTest::newRow("wide-column") << QSize(60, 1000) << true;
    QTest::newRow("narrowest-column") << QSize(20, 1000) << true;
    QTest::newRow("picture-24x24") << QSize(24, 24) << true;
    // The 6.0 dock's vertical box: two lines of the smallest text.
    QTest::newRow("box-24x16") << QSize(24, 16) << true;
    // Four pixels lower than the row above, and neither shape fits any more, even in the smallest
    // font.
    QTest::newRow("box-24x12") << QSize(24, 12) << false;
    QTest::newRow("too-narrow") << QSize(10, 1000) << false;
}

// The widest rate, in the font chosen, lies inside the room, never below 6 pixels.
void TestRateText::fitted()
{
    QFETCH(QSize, room);
    QFETCH(bool, fits);
    QLabel device;
    const RateText text = RateText::fitted(room, &device);
    QCOMPARE(text.fits, fits);
    // QFontInfo reports the font really used, not the one requested. This holds for a room that is
    // too small as well.
    QVERIFY(QFontInfo(text.font).pixelSize() >= RateText::smallestPixels);
    if (!fits)
        return;
    QVERIFY(text.shape != RateText::Shape::Row);
    QVERIFY2(text.size.width() <= room.width() && text.size.height() <= room.height(),
             qPrintable(QStringLiteral("%1x%2").arg(text.size.width()).arg(text.size.height())));
    const QFontMetrics metrics(text.font, &device);
    const QString widest = RateText::shaped(QStringLiteral("1023 M/s\t"), text.shape);
    // Measured again without RateText's own figures. The 4096-pixel rectangle is only generous
    // space to lay the text out in.
    QVERIFY(metrics.boundingRect(QRect(0, 0, 4096, 4096), Qt::TextExpandTabs, widest).width()
            <= text.size.width());
}

void TestRateText::fittedShape_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("shape"); // expected; -1: whatever the font allows
    // The columns of a vertical dock's item, 20 pixels up.
    QTest::newRow("20") << 20 << int(RateText::Shape::TwoLines);
    // -1 skips only the fixed expectation at the end; the checks on size and shape still run.
    QTest::newRow("40") << 40 << -1;
    QTest::newRow("60") << 60 << int(RateText::Shape::OneLine);
}

// The largest font that fits the column, in either shape; at that size one line wherever one
// line fits: a 60-pixel column shows "12 K/s", not "12" over "K/s".
void TestRateText::fittedShape()
{
    QFETCH(int, width);
    QFETCH(int, shape);
    QLabel device;
    const QSize room(width, 1000);
    const RateText text = RateText::fitted(room, &device);
    QVERIFY(text.fits);
    // Asks whether a shape fits at a given pixel size, using the same device and room as the call
    // under test.
    const auto fits = [&](int pixels, RateText::Shape shape) {
        QFont font;
        font.setPixelSize(pixels);
        const QSize size = RateText::measured(font, shape, &device).size;
        return size.width() <= room.width() && size.height() <= room.height();
    };
    const int pixels = text.font.pixelSize();
    // No larger size may fit in either shape. If the chosen size is already largestFittedPixels,
    // the loop has nothing to try.
    for (int larger = pixels + 1; larger <= RateText::largestFittedPixels; ++larger) {
        QVERIFY2(!fits(larger, RateText::Shape::OneLine)
                         && !fits(larger, RateText::Shape::TwoLines),
                 qPrintable(QStringLiteral("%1 pixels fit too").arg(larger)));
    }
    // Works both ways: one line must be chosen if it fits at this size, and two lines are allowed
    // only if it does not.
    QCOMPARE(text.shape == RateText::Shape::OneLine, fits(pixels, RateText::Shape::OneLine));
    if (shape >= 0)
        QCOMPARE(int(text.shape), shape);
    QCOMPARE(RateText::shaped(QStringLiteral("12 K/s\t"), text.shape),
             text.shape == RateText::Shape::OneLine ? QStringLiteral("12 K/s")
                                                    : QStringLiteral("12\nK/s"));
}

// A row's measure holds each unit's widest text with and without its tab.
void TestRateText::rowHoldsEveryUnit()
{
    QLabel device;
    QFont font;
    font.setPointSize(10);
    const RateText text = RateText::measured(font, RateText::Shape::Row, &device);
    const QFontMetrics metrics(font, &device);
    for (const char *rate : {"1023 K/s", "1023 M/s", "1023 G/s", "1023 K/s\t", "1023 M/s\t"}) {
        // TextExpandTabs makes a trailing tab count up to its tab stop, so a text can need more
        // width than its visible letters.
        const QRect drawn = metrics.boundingRect(QRect(0, 0, 4096, 4096), Qt::TextExpandTabs,
                                                 QLatin1String(rate));
        QVERIFY2(drawn.width() <= text.size.width(), rate);
    }
}

void TestRateText::amount_data()
{
    // Test data must match the column type exactly, hence the ULL suffixes and the type of the
    // constants below.
    QTest::addColumn<unsigned long long>("bytes");
    QTest::addColumn<QString>("text");
    constexpr unsigned long long K = 1024, M = K * K, G = M * K, T = G * K;
    QTest::newRow("nothing") << 0ULL << "0 K";
    QTest::newRow("under a kilobyte") << 1023ULL << "0 K";
    QTest::newRow("12 K") << 12 * K << "12 K";
    // 1023 M and 600 K is about 1023.6 M, which rounds to 1024 M and so moves on to 1 G.
    QTest::newRow("rounds up to the next unit") << 1023 * M + 600 * K << "1 G";
    QTest::newRow("3 M") << 3 * M + 100 << "3 M";
    QTest::newRow("a terabyte, where a rate stops at G") << T << "1 T";
    // 2^64 - 1 bytes is just short of 2^24 T and rounds up to it; no unit follows T, so the number
    // grows instead.
    QTest::newRow("the most a counter holds") << ~0ULL << "16777216 T";
}

void TestRateText::amount()
{
    QFETCH(unsigned long long, bytes);
    QFETCH(QString, text);
    QCOMPARE(RateText::amount(bytes), text);
}

QTEST_MAIN(TestRateText)
#include "tst_ratetext.moc"
