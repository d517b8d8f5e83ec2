// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "sensorfs.h"
#include "sysfstree.h"
#include "temperature.h"
#include "testfile.h"

#include <dcircleprogress.h>

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLayout>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file is "temp" in dir on every call, so a second call with the same dir changes the reading
// of a gauge already built on the returned path.
QString writeFile(const QTemporaryDir &dir, const QByteArray &content)
{
    return writeTestFile(dir.filePath(QStringLiteral("temp")), content);
}

// What a circle's rich text shows: its plain text and the pixel size it is drawn in.
QPair<QString, int> shownText(const Dtk::Widget::DCircleProgress *circle)
{
    QTextDocument document;
    document.setHtml(circle->text());
    QTextCursor cursor(&document);
    // charFormat() describes the character before the cursor, so position 1 gives the font of the
    // first character shown, with the size its tag sets.
    cursor.setPosition(1);
    return {document.toPlainText(), cursor.charFormat().font().pixelSize()};
}

} // namespace

// Qt Test runs a slot that has a _data partner once per row of its table. The gauges get their
// readings from another thread, so a new value is awaited with the QTRY_ macros, which keep the
// event loop running between checks.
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
    void textFitsTheCircle_data();
    void textFitsTheCircle();
    void textInsideRing_data();
    void textInsideRing();
    void accessibleNames();
    void tipNamesTheSensor();
    void slowSensorDoesNotStopTheGauge();
    void wedgedSensorShowsNoReading();
};

void TestTemperature::gauge_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("degrees"); // -1: no reading

    // What the gauge shows of a reading; which texts read as what is TemperatureReader's.
    QTest::newRow("45000") << QByteArray("45000\n") << 45;
    // The limit is in whole degrees and the files hold thousandths. One thousandth below the limit
    // has to show as one degree less, and green: the reading is cut down, not rounded.
    const unsigned int red = Temperature::redFrom;
    QTest::newRow("just-below-red-green") << QByteArray::number(red * 1000 - 1) + '\n'
                                          << int(red) - 1;
    QTest::newRow("red-from") << QByteArray::number(red * 1000) + '\n' << int(red);
    QTest::newRow("100000") << QByteArray("100000\n") << 100;
    QTest::newRow("0") << QByteArray("0\n") << 0;
    // Also cut, not rounded: 200999 thousandths show as 200.
    QTest::newRow("hottest") << QByteArray("200999\n") << 200;
    QTest::newRow("letters") << QByteArray("hot\n") << -1;
    QTest::newRow("empty") << QByteArray() << -1;
}

void TestTemperature::gauge()
{
    QFETCH(QByteArray, content);
    QFETCH(int, degrees);

    // Declared before the gauge and so destroyed after it: the file stays in place for as long as
    // the gauge may read it.
    QTemporaryDir dir;
    QWidget parent;
    const QString path = writeFile(dir, content);
    Temperature gauge(&parent, path);
    const Dtk::Widget::DCircleProgress *circle = gauge.circle();

    // The tip is empty until the first read ends and is then set for a failed read too, so waiting
    // on it serves the rows with a reading and those without.
    QTRY_VERIFY(!gauge.toolTip().isEmpty()); // the reading came
    if (degrees < 0) {
        QCOMPARE(gauge.toolTip(),
                 path + QStringLiteral(": no reading, the file holds no temperature"));
        QCOMPARE(circle->text(), Temperature::noReadingText());
        // A reading of 0 degrees leaves the value at 0 as well; only the text and the tip tell the
        // two apart.
        QCOMPARE(circle->value(), 0);
        return;
    }
    QCOMPARE(gauge.toolTip(), path);
    QCOMPARE(circle->text(), Temperature::circleText(unsigned(degrees)));
    // The limit itself is already red: the row at redFrom * 1000 expects red, the one a thousandth
    // lower green.
    QCOMPARE(circle->chunkColor(),
             unsigned(degrees) < Temperature::redFrom ? QColor(Qt::green) : QColor(Qt::red));
    QCOMPARE(circle->value(), degrees);
}

void TestTemperature::missingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing"));
    // The reader used directly answers in the calling thread, so its result can be checked at
    // once; the gauge below has to be waited for.
    QVERIFY(!TemperatureReader(path).read());

    QWidget parent;
    Temperature gauge(&parent, path);
    QTRY_COMPARE(gauge.toolTip(), path + QStringLiteral(": no reading, the file cannot be read"));
    QCOMPARE(gauge.circle()->text(), Temperature::noReadingText());
    QCOMPARE(gauge.circle()->value(), 0);
    QCOMPARE(gauge.accessibleDescription(), QStringLiteral("no reading"));
}

void TestTemperature::fifoDoesNotBlock()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("temp"));
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // A plain open of a FIFO for reading blocks until some process opens it for writing, so a
    // reader that opened it that way would hang here.
    QVERIFY(!TemperatureReader(path).read()); // no writer
    // one that sends nothing
    const int writer = open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK);
    // On Linux, opening a FIFO with O_RDWR succeeds without a peer and counts as a writer. A read
    // then no longer finds end of file but a pipe with nothing in it yet, which is the second way
    // to block.
    QVERIFY(writer >= 0);
    QVERIFY(!TemperatureReader(path).read());
    // Closed only after the read: without an open writer the FIFO would be back in the first case.
    close(writer);
}

void TestTemperature::fileTooLong()
{
    // Far more than the kernel's few digits: no reading, whatever it begins with.
    QTemporaryDir dir;
    // The file is 106 bytes long and starts with a good 45000, so a reader that took only the
    // first bytes would wrongly report 45 degrees.
    const QString path = writeFile(dir, "45000" + QByteArray(100, ' ') + "\n");
    QVERIFY(!TemperatureReader(path).read());
}

void TestTemperature::looks()
{
    QCOMPARE(Temperature::circleText(46), QStringLiteral("<font style='font-size:9px;'>46℃"));
    QTemporaryDir dir;
    QWidget parent;
    Temperature gauge(&parent, writeFile(dir, "45000\n"));
    QCOMPARE(gauge.circle()->parent(), &gauge);
    QCOMPARE(gauge.circle()->size(), QSize(30, 30));
    // Equal minimum and maximum sizes keep the layout from stretching or squeezing the circle.
    QCOMPARE(gauge.circle()->minimumSize(), QSize(30, 30));
    QCOMPARE(gauge.circle()->maximumSize(), QSize(30, 30));
    QCOMPARE(gauge.circle()->backgroundColor(), QColor(248, 248, 248, 255));
    QCOMPARE(gauge.layout()->contentsMargins(), QMargins());
    QCOMPARE(gauge.layout()->count(), 1);

    // A later resize leaves the circle alone.
    gauge.resize(200, 120);
    // A hidden widget gets its resize event only when it is shown, so the size is checked after
    // this.
    parent.show();
    QCOMPARE(gauge.circle()->size(), QSize(30, 30));
}

void TestTemperature::refreshesEveryTwoSeconds()
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "45000\n");
    QWidget parent;
    Temperature gauge(&parent, path);
    // No timer of its own: the sensor's thread paces the reads and wakes this thread only
    // for a new reading.
    QVERIFY(!gauge.findChild<QTimer *>());
    const auto *sensor = gauge.findChild<SensorThread *>();
    QVERIFY(sensor && sensor->started());

    QTRY_COMPARE(gauge.circle()->value(), 45);
    writeFile(dir, "80000\n");
    gauge.hide(); // a hidden gauge still refreshes
    QElapsedTimer waited;
    waited.start();
    // The file is read every two seconds, so the new value is due within 2500 ms. The longer
    // timeout lets a late refresh arrive, so that the next check can report how late it was.
    QTRY_COMPARE_WITH_TIMEOUT(gauge.circle()->value(), 80, 4000);
    QVERIFY2(waited.elapsed() < 2500, qPrintable(QString::number(waited.elapsed())));
    QCOMPARE(gauge.circle()->chunkColor(), QColor(Qt::red));

    // Switching the refresh off stops the sensor's thread as well, so nothing goes on reading for
    // the gauge.
    gauge.setRefreshing(false);
    QVERIFY(!sensor->started());
}

// The side expected is the height, capped at the circle's first size of 30: a height of 29 gives
// 29, and 36 gives 30.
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
    // Shown before the resize, so that the resize event is delivered at once and the size can be
    // compared right after.
    parent.show();
    gauge.resize(side, height);
    QCOMPARE(gauge.circle()->size(), QSize(side, side));

    // A later resize up gives the circle back its first size, never more.
    gauge.resize(200, 120);
    QCOMPARE(gauge.circle()->size(), QSize(30, 30));
}

void TestTemperature::textFitsTheCircle_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("unit");
    QTest::newRow("24") << 24 << true;
    QTest::newRow("23") << 23 << true;
    QTest::newRow("20") << 20 << true;
    QTest::newRow("19") << 19 << false;
    QTest::newRow("16") << 16 << false;
}

// A smaller circle is restyled for its side, and below 20 pixels shows the number alone; the
// text follows the circle down from its first size and back up again.
void TestTemperature::textFitsTheCircle()
{
    QFETCH(int, side);
    QFETCH(bool, unit);
    QTemporaryDir dir;
    QWidget parent;
    Temperature gauge(&parent, writeFile(dir, "46000\n"));
    parent.show();
    // The text to measure has to be that of a reading, so the first one is awaited before its
    // pixel size is kept for comparison.
    QTRY_COMPARE(gauge.circle()->text(), Temperature::circleText(46, gauge.naturalSide()));
    const int naturalPixels = shownText(gauge.circle()).second;

    gauge.resize(side, side);
    QCOMPARE(gauge.circle()->width(), side);
    QCOMPARE(gauge.circle()->text(), Temperature::circleText(46, side));
    // Compared as plain text, without the font tag, to see what the user sees: "46℃" at 20 pixels,
    // "46" at 19.
    QCOMPARE(shownText(gauge.circle()).first, unit ? QStringLiteral("46℃") : QStringLiteral("46"));
    QVERIFY(shownText(gauge.circle()).second <= naturalPixels);
    // A new reading at that size looks the same.
    writeFile(dir, "47000\n");
    // Asks for a read now instead of waiting for the next periodic one.
    gauge.reflashTemperature();
    QTRY_COMPARE(gauge.circle()->text(), Temperature::circleText(47, side));

    // Only the height grows back. The width stays at, say, 16, and the text still returns to its
    // first look, so it is the height that decides.
    gauge.resize(side, 30);
    QCOMPARE(gauge.circle()->text(), Temperature::circleText(47, gauge.naturalSide()));
}

void TestTemperature::textInsideRing_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QByteArray>("file");
    // Six sides by six readings, with numbers of one, two and three digits, since the widest text
    // in the smallest ring is the tightest fit.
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

    // The text without a reading depends on the side too, so it is asked for at this side; any
    // other text means the reading has come.
    QTRY_VERIFY(gauge.circle()->text() != Temperature::noReadingText(side));
    const QString text = gauge.circle()->text();
    // Takes the pixel size, the number and the optional unit out of the circle's own text, so what
    // is measured below is what the gauge chose to show.
    const QRegularExpression format(
            QStringLiteral("^<font style='font-size:(\\d+)px;'>(\\d+)(℃?)$"));
    const QRegularExpressionMatch parts = format.match(text);
    QVERIFY2(parts.hasMatch(), qPrintable(text));
    QCOMPARE(parts.captured(2), QString::number(file.toInt() / 1000));
    QCOMPARE(!parts.captured(3).isEmpty(), side >= Temperature::compactBelow);
    QFont font;
    font.setPixelSize(parts.captured(1).toInt());
    QVERIFY(font.pixelSize() >= 5);
    // The tight rectangle covers the drawn glyphs only, without the line's spacing above and
    // below, which would make the text seem taller than it is.
    const QSize ink
            = QFontMetrics(font).tightBoundingRect(parts.captured(2) + parts.captured(3)).size();
    const double radius = side / 2.0 - gauge.circle()->lineWidth();
    // A centred rectangle lies inside a circle when its corner does, and the corner is half the
    // diagonal away from the centre. Ink of 16x8 reaches hypot(8, 4), about 8.9 pixels, so it
    // needs a radius above that.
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

void TestTemperature::tipNamesTheSensor()
{
    QTemporaryDir root;
    // The tree offers two sensors, a thermal zone at 27.8 degrees and a hwmon chip at 54; the
    // gauge is expected to take the chip and to name its label in the tip.
    writeTree(root, zone(0, "acpitz", "27800") + hwmon(1, "k10temp", {{"Tctl", "54000"}}));
    QWidget parent;
    Temperature gauge(&parent, root.path());
    QTRY_COMPARE(gauge.toolTip(), QStringLiteral("k10temp Tctl"));
    QCOMPARE(gauge.circle()->value(), 54);

    // The sensor vanishes (see TestTemperatureReader): the next refresh reads another.
    writeTestFile(root.filePath(QStringLiteral("class/hwmon/hwmon1/temp1_input")), "");
    // A deleted file can still be read through a descriptor that is already open. Emptied first,
    // it gives no temperature that way either.
    QVERIFY(QDir(root.filePath(QStringLiteral("class/hwmon/hwmon1"))).removeRecursively());
    gauge.reflashTemperature();
    QTRY_COMPARE(gauge.toolTip(), QStringLiteral("thermal zone 0"));
    QCOMPARE(gauge.circle()->value(), 27);
}

void TestTemperature::slowSensorDoesNotStopTheGauge()
{
    // Declared before the gauge and so destroyed after it: the sensor outlives its reader.
    SensorFs sensor;
    // mount() returns why it failed, or an empty string. A machine where it cannot work skips the
    // test instead of failing it.
    const QString why = sensor.mount(3);
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    QWidget parent;
    Temperature gauge(&parent, sensor.temp());
    // Built, with the read still waiting for the sensor: shown when it comes.
    QVERIFY2(gauge.toolTip().isEmpty(), "the gauge waited for the sensor");
    QCOMPARE(gauge.circle()->text(), Temperature::noReadingText());
    // Waits until the read has reached the sensor, so that letGo() releases a read that is really
    // under way.
    QTRY_COMPARE(sensor.reads(), 1);
    sensor.letGo();
    QTRY_COMPARE(gauge.circle()->value(), 45);
    QCOMPARE(gauge.toolTip(), sensor.temp());
}

void TestTemperature::wedgedSensorShowsNoReading()
{
    SensorFs sensor;
    const QString why = sensor.mount(20);
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
    QWidget parent;
    // On the heap because the test deletes it by hand while a read hangs; if a check fails
    // earlier, the parent deletes it.
    auto *gauge = new Temperature(&parent, sensor.temp());
    const QString noAnswer
            = QStringLiteral("temperature sensor: no reading, it did not answer within 1 s");
    QTRY_COMPARE_WITH_TIMEOUT(gauge->toolTip(), noAnswer, 3000);
    QCOMPARE(gauge->circle()->text(), Temperature::noReadingText());
    QCOMPARE(gauge->circle()->value(), 0);
    for (int tick = 0; tick < 3; ++tick)
        gauge->reflashTemperature(); // refreshes while it hangs ask nothing more
    // Gives a wrongly queued read time to reach the sensor before the count is checked: still the
    // one that hangs.
    QTest::qWait(100);
    QCOMPARE(sensor.reads(), 1);

    sensor.letGo(); // it answers again
    QTRY_COMPARE(gauge->circle()->value(), 45);
    QCOMPARE(gauge->toolTip(), sensor.temp());

    // Wedged again, and the gauge goes (the plugin switched off or unloaded): going does not
    // wait for the read.
    const int before = sensor.reads();
    sensor.hold();
    // Each try asks for a refresh and then compares the count, so the loop ends once a new read
    // has begun. Asking repeatedly is harmless, since requests made during a hanging read start no
    // other.
    QTRY_VERIFY((gauge->reflashTemperature(), sensor.reads() > before));
    // Has to be registered before the delete that logs it. It also makes the test fail if the
    // warning does not come.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("temperature: leaving a read that has not "
                                                   "returned, of ")
                                    + sensor.temp()));
    QElapsedTimer going;
    going.start();
    delete gauge;
    QVERIFY2(going.elapsed() < 5000, "going waited for the wedged read");
}

// The gauges are widgets and need a QApplication, which this macro creates; the guiless variant
// would not do.
QTEST_MAIN(TestTemperature)
#include "tst_temperature.moc"
