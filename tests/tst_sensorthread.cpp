// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gaugeof.h"
#include "pluginproxyinterface.h"
#include "pluginsiteminterface.h"
#include "sensorfs.h"
#include "sensorthread.h"

#include <QPluginLoader>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

Q_DECLARE_METATYPE(SensorThread::Reading)

namespace {

// A sensor whose reads wait until it is let go: a bus that hangs, without root.
struct Gate
{
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> reads {0};
    std::atomic<bool> onAskingThread {false};

    void letGo()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        open = true;
        opened.notify_all();
    }
};

SensorThread::Read gated(const std::shared_ptr<Gate> &gate, unsigned int degrees = 45)
{
    QThread *asking = QThread::currentThread();
    return [gate, degrees, asking] {
        ++gate->reads;
        gate->onAskingThread = gate->onAskingThread || QThread::currentThread() == asking;
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->opened.wait(lock, [&] { return gate->open; });
        return SensorThread::Reading {degrees, QStringLiteral("gated"), QString()};
    };
}

SensorThread::Reading readingAt(const QSignalSpy &spy, int i)
{
    return spy.at(i).at(0).value<SensorThread::Reading>();
}

// A dock that keeps nothing.
class NullProxy final : public PluginProxyInterface
{
public:
    void announceItem(PluginsItemInterface *, const QString &) override { }
    void refreshItem(PluginsItemInterface *, const QString &) override { }
    void withdrawItem(PluginsItemInterface *, const QString &) override { }
    void holdDock(PluginsItemInterface *, const QString &, bool) override { }
    void refreshDockVisibility(PluginsItemInterface *, const QString &) override { }
    void setAppletVisible(PluginsItemInterface *, const QString &, bool) override { }
    void storeValue(PluginsItemInterface *, const QString &, const QVariant &) override { }
    QVariant readValue(PluginsItemInterface *, const QString &, const QVariant &fallback) override
    {
        return fallback;
    }
};

bool run(const QString &program, const QStringList &arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

// Set in the copy of this test that runs in a mount namespace of its own.
const char *const wedgedZone = "SELVAR_TEST_WEDGED_ZONE";

} // namespace

class TestSensorThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<SensorThread::Reading>(); }
    void readsOnAThreadOfItsOwn();
    void aReadIsNotDoubled();
    void postsOnlyChanges();
    void noReadingPastTheDeadline();
    void leavesAWedgedReadBehind();
    void readsTheSensor();
    void pluginUnloadedWhileItsReadHangs();
};

void TestSensorThread::readsOnAThreadOfItsOwn()
{
    auto gate = std::make_shared<Gate>();
    gate->letGo();
    SensorThread sensor(gated(gate));
    QSignalSpy spy(&sensor, &SensorThread::readingReady);
    QThread *delivered = nullptr;
    connect(&sensor, &SensorThread::readingReady, this,
            [&] { delivered = QThread::currentThread(); });
    QVERIFY(!sensor.waiting());
    sensor.request();
    QVERIFY(sensor.waiting());
    QTRY_COMPARE(spy.count(), 1);
    QVERIFY(!gate->onAskingThread);
    QCOMPARE(delivered, QThread::currentThread()); // posted back
    QCOMPARE(readingAt(spy, 0).degrees, std::make_optional(45u));
    QCOMPARE(readingAt(spy, 0).sensor, QStringLiteral("gated"));
    QVERIFY(!sensor.waiting());
}

void TestSensorThread::aReadIsNotDoubled()
{
    auto gate = std::make_shared<Gate>();
    SensorThread sensor(gated(gate), nullptr, 60000);
    QSignalSpy spy(&sensor, &SensorThread::readingReady);
    sensor.request();
    QTRY_COMPARE(gate->reads.load(), 1);
    for (int tick = 0; tick < 5; ++tick)
        sensor.request(); // refreshes that come while it hangs
    QTest::qWait(50);
    QCOMPARE(gate->reads.load(), 1);
    gate->letGo();
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(gate->reads.load(), 1);
    sensor.request(); // the next refresh reads again
    QTRY_COMPARE(gate->reads.load(), 2);
}

void TestSensorThread::postsOnlyChanges()
{
    // A sensor that gives 45, 45, 46, 46, then no reading twice, then 46.
    std::atomic<int> reads {0};
    SensorThread sensor([&reads] {
        static const int sequence[] = {45, 45, 46, 46, -1, -1, 46};
        const int degrees = sequence[qMin(reads++, 6)];
        return degrees < 0 ? SensorThread::Reading {std::nullopt, QStringLiteral("zone"),
                                                    QStringLiteral("the file cannot be read")}
                           : SensorThread::Reading {unsigned(degrees), QStringLiteral("zone"),
                                                    QString()};
    });
    QSignalSpy spy(&sensor, &SensorThread::readingReady);
    for (int tick = 1; tick <= 7; ++tick) {
        sensor.request();
        QTRY_COMPARE(reads.load(), tick);
        QTRY_VERIFY(!sensor.waiting());
        QCoreApplication::processEvents(); // what the read posted, if anything
    }
    QCOMPARE(spy.count(), 4); // 45, 46, none, 46
    QCOMPARE(readingAt(spy, 0).degrees, std::make_optional(45u));
    QCOMPARE(readingAt(spy, 1).degrees, std::make_optional(46u));
    QVERIFY(!readingAt(spy, 2).degrees);
    QCOMPARE(readingAt(spy, 2).problem, QStringLiteral("the file cannot be read"));
    QCOMPARE(readingAt(spy, 3).degrees, std::make_optional(46u));
}

void TestSensorThread::noReadingPastTheDeadline()
{
    auto gate = std::make_shared<Gate>();
    SensorThread sensor(gated(gate), nullptr, 100);
    QSignalSpy spy(&sensor, &SensorThread::readingReady);
    sensor.request();
    QTRY_COMPARE(gate->reads.load(), 1);
    sensor.request(); // a refresh before the deadline: it may still answer
    QCOMPARE(spy.count(), 0);
    QTest::qWait(150);
    QTest::ignoreMessage(QtWarningMsg, "temperature: the sensor: it did not answer within 0.1 s");
    sensor.request(); // the first refresh past it says so
    QCOMPARE(spy.count(), 1);
    QVERIFY(!readingAt(spy, 0).degrees);
    QCOMPARE(readingAt(spy, 0).problem, QStringLiteral("it did not answer within 0.1 s"));
    QVERIFY(sensor.waiting()); // and not asked again
    sensor.request();
    QTest::qWait(150);
    sensor.request();
    QCOMPARE(spy.count(), 1); // said once
    QCOMPARE(gate->reads.load(), 1);

    gate->letGo(); // the sensor answers at last
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE(readingAt(spy, 1).degrees, std::make_optional(45u));
    QVERIFY(!sensor.waiting());
}

void TestSensorThread::leavesAWedgedReadBehind()
{
    auto gate = std::make_shared<Gate>();
    std::weak_ptr<Gate> held = gate;
    auto *sensor = new SensorThread(gated(gate));
    sensor->request();
    QTRY_COMPARE(gate->reads.load(), 1);
    // Going does not wait for the read: a dock that quits or unloads the plugin goes on.
    QTest::ignoreMessage(QtWarningMsg,
                         "temperature: leaving a read that has not returned, of the sensor");
    delete sensor;
    QVERIFY(!held.expired()); // the thread still has it

    // When the read returns the thread ends by itself and lets its read go; nothing is posted
    // to the sensor that is gone (a sanitizer build would tell).
    gate->letGo();
    gate.reset();
    QTRY_VERIFY(held.expired());
    QCoreApplication::processEvents();
}

void TestSensorThread::readsTheSensor()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("temp"));
    SensorThread sensor(SensorThread::temperature(path));
    QSignalSpy spy(&sensor, &SensorThread::readingReady);
    sensor.request();
    QTRY_COMPARE(spy.count(), 1);
    QVERIFY(!readingAt(spy, 0).degrees);
    QCOMPARE(readingAt(spy, 0).problem, QStringLiteral("the file cannot be read"));

    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("201000\n");
    file.close();
    sensor.request();
    QTRY_COMPARE(spy.count(), 2);
    QVERIFY(!readingAt(spy, 1).degrees);
    QCOMPARE(readingAt(spy, 1).problem, QStringLiteral("the file holds no temperature"));
    QCOMPARE(readingAt(spy, 1).sensor, path);
}

void TestSensorThread::pluginUnloadedWhileItsReadHangs()
{
    // The plugin reads /sys: this test runs again in a mount namespace of its own, in which
    // thermal zone 0 is a FUSE file that does not answer.
    const QString zone = qEnvironmentVariable(wedgedZone);
    if (zone.isEmpty()) {
        SensorFs sensor;
        const QString why = sensor.mount(20);
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        if (!QFileInfo(QStringLiteral("/sys/class/thermal")).isDir())
            QSKIP("no /sys/class/thermal to mount over");
        QProcess copy;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(wedgedZone), sensor.temp());
        copy.setProcessEnvironment(environment);
        copy.setProcessChannelMode(QProcess::MergedChannels);
        copy.start(QStringLiteral("unshare"),
                   {QStringLiteral("--mount"), QStringLiteral("--propagation=private"),
                    QCoreApplication::applicationFilePath(),
                    QStringLiteral("pluginUnloadedWhileItsReadHangs")});
        // Let go once the copy has unloaded the plugin, so that the read returns into the
        // plugin's code after the unload.
        QVERIFY(copy.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += copy.readAll()).contains("unloaded")
                                         || copy.state() == QProcess::NotRunning,
                                 15000);
        sensor.letGo();
        QVERIFY(copy.waitForFinished(15000));
        output += copy.readAll();
        QVERIFY2(copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0
                         && output.contains(" 0 failed, 0 skipped"),
                 output.constData());
        return;
    }

    const QString thermal = QStringLiteral("/sys/class/thermal");
    QVERIFY(run(QStringLiteral("mount"),
                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("none"), thermal}));
    QVERIFY(QDir(thermal).mkpath(QStringLiteral("thermal_zone0")));
    writeTestFile(thermal + QStringLiteral("/thermal_zone0/type"), "x86_pkg_temp\n");
    writeTestFile(thermal + QStringLiteral("/thermal_zone0/temp"), "");
    QVERIFY(run(QStringLiteral("mount"),
                {QStringLiteral("--bind"), zone, thermal + QStringLiteral("/thermal_zone0/temp")}));

    QPluginLoader loader(QStringLiteral(SELVAR_PLUGIN_PATH));
    loader.setLoadHints({}); // unloaded for real where the platform allows
    auto *plugin = qobject_cast<PluginsItemInterface *>(loader.instance());
    QVERIFY(plugin);
    NullProxy proxy;
    plugin->init(&proxy); // the gauge asks for its first reading, which hangs
    QWidget *item = plugin->itemWidget(plugin->pluginName());
    QVERIFY(item);
    QWidget *gauge = gaugeOf(item);
    QVERIFY(gauge);
    QTRY_VERIFY_WITH_TIMEOUT(gauge->toolTip().contains(QLatin1String("did not answer")), 3000);

    // As the docks go: the plugin object, then its item; then the library.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("leaving a read that has not returned"));
    delete plugin;
    delete item;
    QVERIFY(loader.unload());
    std::printf("unloaded\n");
    std::fflush(stdout);
    // The read returns into the plugin's code, which must still be there.
    QTest::qWait(1500);
}

QTEST_MAIN(TestSensorThread)
#include "tst_sensorthread.moc"
