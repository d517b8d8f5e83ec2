// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "detailpanel.h"
#include "graphwidget.h"
#include "netdevtext.h"
#include "speedsampler.h"
#include "temperature.h"
#include "testfile.h"

#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

qint64 fakeNow = 0;

qint64 fakeClock()
{
    return fakeNow;
}

// A panel over a sampler of a counter file the test writes, on the fake clock, and a gauge
// reading a temperature file.
struct Fixture
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dev"));
    const QString sensorPath = writeTestFile(dir.filePath(QStringLiteral("temp")), "46000\n");
    SpeedSampler sampler {path, fakeClock};
    QWidget item;
    Temperature *gauge = new Temperature(&item, sensorPath);
    DetailPanel panel {&sampler, gauge};
    unsigned long long download = 1000000;
    unsigned long long upload = 500000;

    Fixture() { write(); }
    void write() const
    {
        writeTestFile(path, netDevText({{"lo", 5, 5}, {"eth0", download, upload}, {"eth1", 7, 7}}));
    }
    // Another tick, 1500 ms after the last, with `down` and `up` bytes more on eth0.
    void tick(unsigned long long down = 3000, unsigned long long up = 1500)
    {
        download += down;
        upload += up;
        write();
        fakeNow += SpeedSampler::intervalMs;
        QMetaObject::invokeMethod(sampler.findChild<QTimer *>(), "timeout");
    }
};

} // namespace

class TestDetailPanel : public QObject
{
    Q_OBJECT

private slots:
    void closedPanelOnlyStores();
    void shownPanelAgreesWithTheItem();
    void switchedOnStartsOver();
    void sizeStaysAsSamplesCome();
    void sensorInTheGaugesWords();
    void outlivesItsItem();
    void popupKeptOnScreen();
};

void TestDetailPanel::closedPanelOnlyStores()
{
    Fixture f;
    f.sampler.start();
    for (int i = 0; i < 3; ++i)
        f.tick();
    QCOMPARE(f.panel.history().size(), 3);
    QCOMPARE(f.panel.history().at(2).download, 2000ULL);
    QCOMPARE(f.panel.history().at(2).upload, 1000ULL);
    QVERIFY(f.panel.interfaceRows().rows().isEmpty()); // nothing read for it while closed
}

void TestDetailPanel::shownPanelAgreesWithTheItem()
{
    Fixture f;
    f.sampler.start();
    f.tick();
    f.panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
    f.tick(6000, 3000); // the rows' baseline
    f.tick(9000, 4500);
    const QVector<InterfaceRows::Row> &rows = f.panel.interfaceRows().rows();
    QCOMPARE(rows.size(), 2);
    unsigned long long download = 0, upload = 0;
    for (const InterfaceRows::Row &row : rows) {
        QVERIFY(row.rated);
        QVERIFY(row.counted); // not the kernel's file: every interface but lo counts
        download += row.download;
        upload += row.upload;
    }
    const SampleRing::Sample &newest = f.panel.history().at(f.panel.history().size() - 1);
    QCOMPARE(download, newest.download);
    QCOMPARE(upload, newest.upload);
    QCOMPARE(newest.download, 6000ULL);
    // The totals: every byte since the start (9000 up, 18000 down), in whole kilobytes as
    // the item writes them.
    QCOMPARE(f.panel.totalsLines().value(0), QStringLiteral("Since switched on: ↑ 8 K  ↓ 17 K"));
    f.panel.hide();
    f.tick();
    QCOMPARE(f.panel.history().size(), 4);
}

void TestDetailPanel::switchedOnStartsOver()
{
    Fixture f;
    f.sampler.start();
    f.tick();
    f.tick();
    f.sampler.stop(); // switched off
    f.download += 1 << 30; // what passed while off counts nowhere
    f.write();
    f.sampler.start();
    QCOMPARE(f.panel.history().size(), 0);
    QCOMPARE(f.panel.totalsLines().value(0), QStringLiteral("Since switched on: ↑ 0 K  ↓ 0 K"));
    f.tick();
    QCOMPARE(f.panel.history().size(), 1);
    QCOMPARE(f.panel.history().at(0).download, 2000ULL);
}

void TestDetailPanel::sizeStaysAsSamplesCome()
{
    Fixture f;
    const QSize size = f.panel.size();
    QCOMPARE(f.panel.minimumSize(), f.panel.maximumSize());
    f.panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
    f.sampler.start();
    for (unsigned long long bytes : {0ULL, 1ULL << 20, 1ULL << 34, 5ULL})
        f.tick(bytes, bytes);
    QCOMPARE(f.panel.size(), size);
    QVERIFY(f.panel.rect().contains(f.panel.graph()->geometry()));
    QVERIFY(f.panel.width() <= DetailPanel::widestPopup);
    // A larger font makes a higher panel, never one wider than a dock shows whole.
    QFont font = f.panel.font();
    font.setPointSizeF(font.pointSizeF() * 2);
    f.panel.setFont(font);
    QVERIFY(f.panel.height() > size.height());
    QCOMPARE(f.panel.width(), DetailPanel::widestPopup);
    QVERIFY(f.panel.rect().contains(f.panel.graph()->geometry()));
}

void TestDetailPanel::sensorInTheGaugesWords()
{
    Fixture f;
    QTRY_COMPARE(f.panel.sensorLine(),
                 QStringLiteral("Sensor: ") + f.sensorPath + QStringLiteral(", 46 ℃"));
    f.sampler.start();
    f.tick();
    QCOMPARE(f.panel.history().at(0).temperature, 46);
    writeTestFile(f.sensorPath, "hot\n");
    f.gauge->reflashTemperature();
    QTRY_COMPARE(f.panel.sensorLine(),
                 QStringLiteral("Sensor: ") + f.sensorPath
                         + QStringLiteral(": no reading, the file holds no temperature"));
    f.tick();
    QCOMPARE(f.panel.history().at(1).temperature, SampleRing::noTemperature);
}

void TestDetailPanel::outlivesItsItem()
{
    // The dock may hold the panel longer than the item: it shows nothing then, and crashes
    // nowhere.
    auto *sampler = new SpeedSampler(QStringLiteral("/nonexistent"));
    auto *gauge = new Temperature(nullptr, QStringLiteral("/nonexistent"), false);
    DetailPanel panel(sampler, gauge);
    panel.show();
    delete sampler;
    delete gauge;
    panel.repaint();
    QVERIFY(panel.totalsLines().isEmpty());
    QVERIFY(panel.sensorLine().isEmpty());
}

void TestDetailPanel::popupKeptOnScreen()
{
    // A dock's popup placed so that the panel hangs below the screen moves up onto it.
    Fixture f;
    QFont small = f.panel.font();
    small.setPixelSize(8); // a panel lower than the offscreen screen
    f.panel.setFont(small);
    QWidget popup(nullptr, Qt::FramelessWindowHint);
    f.panel.setParent(&popup);
    popup.resize(f.panel.size());
    const QRect screen = popup.screen()->geometry();
    popup.move(screen.left() + 10, screen.bottom() - 50);
    popup.show();
    QTRY_VERIFY(screen.contains(popup.frameGeometry()));
    QCOMPARE(popup.x(), screen.left() + 10); // only as far as it stuck out
    f.panel.setParent(nullptr);
}

QTEST_MAIN(TestDetailPanel)
#include "tst_detailpanel.moc"
