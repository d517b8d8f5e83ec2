// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sysfstree.h"
#include "temperature.h"
#include "testfile.h"

#include <dcircleprogress.h>

#include <QFontMetrics>
#include <QLayout>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file name is fixed, so a second call with the same directory overwrites the file a gauge is
// already reading; refreshesEveryTwoSeconds() changes the temperature that way.
QString writeFile(const QTemporaryDir &dir, const QByteArray &content)
{
    return writeTestFile(dir.filePath(QStringLiteral("temp")), content);
}

} // namespace

// Each test points a gauge or a bare reader at a file, FIFO or small tree in its own temporary
// directory, so the machine's real sensors play no part. In each test the directory and the parent
// widget are declared before the gauge. Locals are destroyed in reverse order, so the gauge goes
// first, while its file still exists and before the parent could delete it as a child.
class TestTemperature : public QObject
{
    Q_OBJECT

private slots:
    void gauge_data();
    void gauge();
    void missingFile();
    void fifoDoesNotBlock();
    void fileTooLong();
    void looks();
    void refreshesEveryTwoSeconds();
    void circleFitsLowGauge_data();
    void circleFitsLowGauge();
    void textInsideRing_data();
    void textInsideRing();
    void accessibleNames();
    void tipNamesTheSensor();
};

// Content is in thousandths of a degree and the expected value in whole degrees, with the rest cut
// off: 45999 gives 45. Text that is no plain number is expected to read 0, the same as a real 0 or
// a negative value.
void TestTemperature::gauge_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<unsigned int>("degrees");

    QTest::newRow("45000") << QByteArray("45000\n") << 45u;
    QTest::newRow("45999-truncates") << QByteArray("45999\n") << 45u;
    const unsigned int red = Temperature::redFrom;
    // Both rows are derived from the threshold, so they stay on either side of it if it moves: one
    // thousandth below it truncates to red - 1, which is still green.
    QTest::newRow("just-below-red-green") << QByteArray::number(red * 1000 - 1) + '\n' << red - 1;
    QTest::newRow("red-from") << QByteArray::number(red * 1000) + '\n' << red;
    QTest::newRow("100000") << QByteArray("100000\n") << 100u;
    QTest::newRow("999") << QByteArray("999\n") << 0u;
    QTest::newRow("0") << QByteArray("0\n") << 0u;
    QTest::newRow("blanks-around") << QByteArray("  \t45000  \n\n") << 45u;
    // The length of 8 counts five digits, the NUL and two more digits. Without it QByteArray would
    // stop at the NUL and the row would not test what follows.
    QTest::newRow("nul-ends-text") << QByteArray("52000\0"
                                                 "99",
                                                 8)
                                   << 52u;
    QTest::newRow("decimal-point") << QByteArray("45.5\n") << 0u;
    QTest::newRow("letters") << QByteArray("hot\n") << 0u;
    QTest::newRow("empty") << QByteArray() << 0u;
    // One more than a signed 32-bit integer holds: it must read 0, not wrap round. The next row is
    // the largest value that still fits.
    QTest::newRow("beyond-32-bits") << QByteArray("2147483648\n") << 0u;
    QTest::newRow("largest-32-bit") << QByteArray("2147483647\n") << 2147483u;
    QTest::newRow("negative-reads-0") << QByteArray("-5000\n") << 0u;
    QTest::newRow("negative-small") << QByteArray("-1\n") << 0u;
    QTest::newRow("plus-sign") << QByteArray("+45000\n") << 45u;
    QTest::newRow("sign-alone") << QByteArray("-\n") << 0u;
    QTest::newRow("blank-inside") << QByteArray("45 000\n") << 0u;
    // Unicode blanks around the number are passed over too, with Qt 5 and Qt 6 alike.
    QTest::newRow("no-break-space-after") << QByteArray("45000\xc2\xa0\n") << 45u;
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, the 6
    // of 61000 would become part of the last escape.
    QTest::newRow("ideographic-space-before") << QByteArray("\xe3\x80\x80"
                                                            "61000")
                                              << 61u;
    QTest::newRow("unicode-and-ascii-blanks")
            << QByteArray("\xe2\x80\x83 \t45000\n\xc2\xa0") << 45u;
    QTest::newRow("byte-order-mark-first") << QByteArray("\xef\xbb\xbf"
                                                         "45000\n")
                                           << 45u;
    QTest::newRow("no-break-space-inside") << QByteArray("45\xc2\xa0"
                                                         "000\n")
                                           << 0u;
    // Latin-1 beyond ASCII, a superscript two: no digit.
    QTest::newRow("superscript-after") << QByteArray("45000\xc2\xb2\n") << 0u;
    // These are the digits of 45000 in another script: only ASCII digits make a number.
    QTest::newRow("arabic-indic-digits")
            << QByteArray("\xd9\xa4\xd9\xa5\xd9\xa0\xd9\xa0\xd9\xa0") << 0u;
    QTest::newRow("unicode-minus") << QByteArray("\xe2\x88\x92"
                                                 "45000\n")
                                   << 0u;
    // The byte 0xff occurs nowhere in valid UTF-8, and the good digits before it do not rescue the
    // reading.
    QTest::newRow("invalid-utf-8") << QByteArray("45000\xff\n") << 0u;
}

void TestTemperature::gauge()
{
    QFETCH(QByteArray, content);
    QFETCH(unsigned int, degrees);

    QTemporaryDir dir;
    QWidget parent;
    Temperature gauge(&parent, writeFile(dir, content));
    const Dtk::Widget::DCircleProgress *circle = gauge.circle();

    // The parser is checked on the raw bytes, then the gauge on the same bytes read from the file.
    // No timer has fired yet, so the constructor itself must have taken the first reading.
    QCOMPARE(TemperatureReader::parse(content), degrees);
    QCOMPARE(circle->text(), Temperature::circleText(degrees));
    QCOMPARE(circle->chunkColor(),
             degrees < Temperature::redFrom ? QColor(Qt::green) : QColor(Qt::red));
    // The value is not held to 100: the largest 32-bit row expects 2147483 here.
    QCOMPARE(circle->value(), static_cast<int>(degrees));
}

void TestTemperature::missingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing"));
    QCOMPARE(TemperatureReader(path).read(), 0u);

    QWidget parent;
    Temperature gauge(&parent, path);
    QCOMPARE(gauge.circle()->text(), Temperature::circleText(0));
    QCOMPARE(gauge.circle()->chunkColor(), QColor(Qt::green));
    QCOMPARE(gauge.circle()->value(), 0);
}

// A plain open of a FIFO for reading waits until a writer comes, which would freeze the caller.
// Both cases must return 0 at once: with no writer, and with a writer that stays silent.
void TestTemperature::fifoDoesNotBlock()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("temp"));
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    QCOMPARE(TemperatureReader(path).read(), 0u); // no writer
    // one that sends nothing
    const int writer = open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK);
    // Opened for both reading and writing, a FIFO on Linux needs no other end; a non-blocking open
    // for writing alone would fail here, as nobody is reading.
    QVERIFY(writer >= 0);
    QCOMPARE(TemperatureReader(path).read(), 0u);
    close(writer);
}

void TestTemperature::fileTooLong()
{
    // Far more than the kernel's few digits: no reading, whatever it begins with.
    QTemporaryDir dir;
    // Blanks after a number are otherwise accepted, so the 0 can only come from the length, 106
    // bytes in all.
    const QString path = writeFile(dir, "45000" + QByteArray(100, ' ') + "\n");
    QCOMPARE(TemperatureReader(path).read(), 0u);
}

void TestTemperature::looks()
{
    QCOMPARE(Temperature::circleText(46), QStringLiteral("<font style='font-size:9px;'>46℃"));
    QTemporaryDir dir;
    QWidget parent;
    Temperature gauge(&parent, writeFile(dir, "45000\n"));
    QCOMPARE(gauge.circle()->parent(), &gauge);
    QCOMPARE(gauge.circle()->size(), QSize(30, 30));
    QCOMPARE(gauge.circle()->minimumSize(), QSize(30, 30));
    QCOMPARE(gauge.circle()->maximumSize(), QSize(30, 30));
    QCOMPARE(gauge.circle()->backgroundColor(), QColor(248, 248, 248, 255));
    QCOMPARE(gauge.layout()->contentsMargins(), QMargins());
    QCOMPARE(gauge.layout()->count(), 1);

    // A later resize leaves the circle alone.
    gauge.resize(200, 120);
    // Qt holds back the resize event of a hidden widget until it is shown, so the size is checked
    // only after this.
    parent.show();
    QCOMPARE(gauge.circle()->size(), QSize(30, 30));
}

void TestTemperature::refreshesEveryTwoSeconds()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "45000\n");
    // A QPointer turns null when its object is deleted, which lets the last check see that the
    // timer died with the gauge at the end of the inner block.
    QPointer<QTimer> timer;
    {
        QWidget parent;
        Temperature gauge(&parent, path);
        timer = gauge.findChild<QTimer *>();
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 2000);
        QVERIFY(!timer->isSingleShot());

        writeFile(dir, "80000\n");
        gauge.hide();
        // Emitting the signal by hand runs the refresh at once, without a two-second wait or an
        // event loop.
        QMetaObject::invokeMethod(timer, "timeout"); // a hidden gauge still refreshes
        QCOMPARE(gauge.circle()->value(), 80);
        QCOMPARE(gauge.circle()->chunkColor(), QColor(Qt::red));
    }
    QVERIFY(!timer); // went with the gauge
}

// The circle's side is the gauge's height, up to 30: a height of 29 gives 29, while 36 still gives
// 30.
void TestTemperature::circleFitsLowGauge_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("side");
    QTest::newRow("20") << 20 << 20;
    QTest::newRow("29") << 29 << 29;
    QTest::newRow("30") << 30 << 30;
    QTest::newRow("36") << 36 << 30;
}

void TestTemperature::circleFitsLowGauge()
{
    QFETCH(int, height);
    QFETCH(int, side);
    QTemporaryDir dir;
    QWidget parent;
    Temperature gauge(&parent, writeFile(dir, "45000\n"));
    // Shown before the resize, so that the new size reaches the gauge at once.
    parent.show();
    gauge.resize(side, height);
    QCOMPARE(gauge.circle()->size(), QSize(side, side));

    // A later resize up gives the circle back its first size, never more.
    gauge.resize(200, 120);
    QCOMPARE(gauge.circle()->size(), QSize(30, 30));
}

void TestTemperature::textInsideRing_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QByteArray>("file");
    // The readings come to 0, 9, 45, 99, 100 and 127 degrees, so one, two and three digits are
    // each tried at every side.
    for (int side : {16, 20, 23, 24, 29, 30}) {
        for (const char *file : {"0", "9000", "45000", "99000", "100000", "127000"})
            QTest::addRow("%d-px-%s", side, file) << side << QByteArray(file);
    }
}

// The circle's text, number and unit from 20 pixels up, lies inside the ring: its drawn
// glyphs, centred, clear the ring's inner edge.
void TestTemperature::textInsideRing()
{
    QFETCH(int, side);
    QFETCH(QByteArray, file);
    QTemporaryDir dir;
    QWidget parent;
    Temperature gauge(&parent, writeFile(dir, file + "\n"));
    parent.show();
    gauge.resize(side, side);
    QCOMPARE(gauge.circle()->size(), QSize(side, side));

    const QString text = gauge.circle()->text();
    // Captures the font size, the number and the unit, which may be absent.
    const QRegularExpression format(
            QStringLiteral("^<font style='font-size:(\\d+)px;'>(\\d+)(℃?)$"));
    const QRegularExpressionMatch parts = format.match(text);
    QVERIFY2(parts.hasMatch(), qPrintable(text));
    QCOMPARE(parts.captured(2), QString::number(file.toInt() / 1000));
    QCOMPARE(!parts.captured(3).isEmpty(), side >= Temperature::compactBelow);
    QFont font;
    font.setPixelSize(parts.captured(1).toInt());
    QVERIFY(font.pixelSize() >= 5);
    // Measures the ink of the visible characters only, without the markup, at the pixel size the
    // text itself asks for.
    const QSize ink
            = QFontMetrics(font).tightBoundingRect(parts.captured(2) + parts.captured(3)).size();
    const double radius = side / 2.0 - gauge.circle()->lineWidth();
    // Half the diagonal of the ink's box is the distance from the centre to its corners. Ink of
    // 20x8 reaches hypot(10, 4), about 10.8, so it would fit a radius of 12 but not one of 10.
    QVERIFY2(std::hypot(ink.width() / 2.0, ink.height() / 2.0) < radius,
             qPrintable(QStringLiteral("%1x%2 in a ring of radius %3")
                                .arg(ink.width())
                                .arg(ink.height())
                                .arg(radius)));
}

void TestTemperature::accessibleNames()
{
    QTemporaryDir dir;
    QWidget parent;
    Temperature gauge(&parent, writeFile(dir, "45000\n"));
    QCOMPARE(gauge.accessibleName(), QStringLiteral("temperature"));
    QCOMPARE(gauge.circle()->accessibleName(), QStringLiteral("temperature"));
}

// Here the gauge gets the root of a tree instead of a file and picks the sensor itself: k10temp is
// chosen although a thermal zone is there too.
void TestTemperature::tipNamesTheSensor()
{
    QTemporaryDir root;
    writeTree(root, zone(0, "acpitz", "27800") + hwmon(1, "k10temp", {{"Tctl", "54000"}}));
    QWidget parent;
    Temperature gauge(&parent, root.path());
    QCOMPARE(gauge.toolTip(), QStringLiteral("k10temp Tctl"));
    QCOMPARE(gauge.circle()->value(), 54);

    // The sensor vanishes (see TestTemperatureReader): the next refresh reads another.
    writeTestFile(root.filePath(QStringLiteral("class/hwmon/hwmon1/temp1_input")), "");
    QVERIFY(QDir(root.filePath(QStringLiteral("class/hwmon/hwmon1"))).removeRecursively());
    // One refresh must change the tip and the value together, or the tip would name a sensor that
    // is no longer read. The zone's 27800 is cut to 27, not rounded to 28.
    gauge.reflashTemperature();
    QCOMPARE(gauge.toolTip(), QStringLiteral("thermal zone 0"));
    QCOMPARE(gauge.circle()->value(), 27);
}

// Widgets need a QApplication, which this macro creates when the test is built with Qt Widgets;
// the GUI-less variant would not do.
QTEST_MAIN(TestTemperature)
#include "tst_temperature.moc"
