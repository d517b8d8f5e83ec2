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

#include <dlfcn.h>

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
    void hold()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        open = false;
    }
};

SensorThread::Read gated(const std::shared_ptr<Gate> &gate, unsigned int degrees = 45,
                         const QString &name = QStringLiteral("gated"))
{
    QThread *asking = QThread::currentThread();
    return [gate, degrees, asking, name] {
        ++gate->reads;
        gate->onAskingThread = gate->onAskingThread || QThread::currentThread() == asking;
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->opened.wait(lock, [&] { return gate->open; });
        return SensorThread::Reading {degrees, name, QString()};
    };
}

SensorThread::Reading readingAt(const QSignalSpy &spy, int i)
{
    return spy.at(i).at(0).value<SensorThread::Reading>();
}

// This process's threads.
int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task"))
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
            .size();
}

// This process's open descriptors.
int descriptorCount()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
}

const char *const lateWarning = "temperature: CPU package: it did not answer within 0.1 s";

// A reading of the CPU package posted (or still shown), then a read that hangs past the 100 ms
// deadline and its notice; `spy` has both.
void readThenHang(SensorThread &sensor, Gate &gate, QSignalSpy &spy)
{
    const int posted = spy.count();
    gate.letGo();
    QTRY_VERIFY(!sensor.waiting()); // a read that hung has returned
    sensor.request();
    QTRY_VERIFY(!sensor.waiting());
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), posted + 1); // the reading, once
    QCOMPARE(readingAt(spy, posted).degrees, std::make_optional(45u));
    const int reads = gate.reads;
    gate.hold();
    sensor.request();
    QTRY_COMPARE(gate.reads.load(), reads + 1);
    QTest::qWait(150);
    QTest::ignoreMessage(QtWarningMsg, lateWarning);
    sensor.request();
    QCOMPARE(spy.count(), posted + 2);
    QVERIFY(!readingAt(spy, posted + 1).degrees);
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
    void lateNoticeNamesTheSensor();
    void readingAfterALateOneIsPosted();
    void everyHangIsReported();
    void pacesItsReads();
    void pacedReadPastTheDeadline();
    void restsWhileNothingCanBeRead();
    void oneHungReadPerFile();
    void libraryStaysWhileItsReadHangs();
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
        return degrees < 0
                ? SensorThread::Reading {std::nullopt, QStringLiteral("zone"),
                                         QStringLiteral("the file cannot be read")}
                : SensorThread::Reading {unsigned(degrees), QStringLiteral("zone"), QString()};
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

void TestSensorThread::lateNoticeNamesTheSensor()
{
    auto gate = std::make_shared<Gate>();
    SensorThread sensor(gated(gate, 45, QStringLiteral("CPU package")), nullptr, 100);
    QSignalSpy spy(&sensor, &SensorThread::readingReady);
    readThenHang(sensor, *gate, spy);
    // The tip says which sensor did not answer: the one last read.
    QCOMPARE(readingAt(spy, 1).sensor, QStringLiteral("CPU package"));
    QCOMPARE(readingAt(spy, 1).problem, QStringLiteral("it did not answer within 0.1 s"));
    gate->letGo();
    QTRY_COMPARE(spy.count(), 3);
}

void TestSensorThread::readingAfterALateOneIsPosted()
{
    auto gate = std::make_shared<Gate>();
    SensorThread sensor(gated(gate, 45, QStringLiteral("CPU package")), nullptr, 100);
    QSignalSpy spy(&sensor, &SensorThread::readingReady);
    readThenHang(sensor, *gate, spy);
    // What comes at last equals what was posted before the notice, and the owner shows the
    // notice now: it is posted, or "--" would stay.
    gate->letGo();
    QTRY_COMPARE(spy.count(), 3);
    QCOMPARE(readingAt(spy, 2).degrees, std::make_optional(45u));
}

void TestSensorThread::everyHangIsReported()
{
    auto gate = std::make_shared<Gate>();
    SensorThread sensor(gated(gate, 45, QStringLiteral("CPU package")), nullptr, 100);
    QSignalSpy spy(&sensor, &SensorThread::readingReady);
    readThenHang(sensor, *gate, spy);
    readThenHang(sensor, *gate, spy); // answers, then hangs again: said again
    QCOMPARE(spy.count(), 4);
    gate->letGo();
    QTRY_COMPARE(spy.count(), 5);
}

void TestSensorThread::pacesItsReads()
{
    std::atomic<int> reads {0};
    SensorThread sensor([&reads] {
        ++reads;
        return SensorThread::Reading {45u, QStringLiteral("zone"), QString()};
    });
    QSignalSpy spy(&sensor, &SensorThread::readingReady);
    QVERIFY(!sensor.started());
    sensor.start(50);
    QVERIFY(sensor.started());
    QVERIFY(sensor.waiting() || reads > 0); // the first at once
    QTRY_VERIFY(reads >= 4);
    // Unchanged: posted once, so this thread was woken once.
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 1);

    sensor.stop();
    QVERIFY(!sensor.started());
    QTRY_VERIFY(!sensor.waiting());
    const int stoppedAt = reads;
    QTest::qWait(200);
    QCOMPARE(reads.load(), stoppedAt);
    sensor.start(50); // and again
    QTRY_VERIFY(reads > stoppedAt);
}

void TestSensorThread::restsWhileNothingCanBeRead()
{
    // No sensor to read until the next search: the paced reads wait for it.
    std::atomic<int> reads {0};
    SensorThread sensor([&reads] {
        ++reads;
        return SensorThread::Reading {std::nullopt, QStringLiteral("thermal zone 0"),
                                      QStringLiteral("the file cannot be read"),
                                      std::chrono::milliseconds(reads == 1 ? 400 : 0)};
    });
    sensor.start(50);
    QTest::qWait(300);
    QCOMPARE(reads.load(), 1);
    QTRY_VERIFY(reads >= 3); // paced again once the rest is over
}

void TestSensorThread::pacedReadPastTheDeadline()
{
    // Nobody asks but the pacing thread: it tells of a read that hangs all the same.
    auto gate = std::make_shared<Gate>();
    SensorThread sensor(gated(gate), nullptr, 100);
    QSignalSpy spy(&sensor, &SensorThread::readingReady);
    QTest::ignoreMessage(QtWarningMsg, "temperature: the sensor: it did not answer within 0.1 s");
    sensor.start(50);
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(readingAt(spy, 0).problem, QStringLiteral("it did not answer within 0.1 s"));
    QTest::qWait(200);
    QCOMPARE(spy.count(), 1); // once
    QCOMPARE(gate->reads.load(), 1);
    gate->letGo();
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE(readingAt(spy, 1).degrees, std::make_optional(45u));
}

void TestSensorThread::oneHungReadPerFile()
{
    // A read of the file hangs and its sensor goes, as a dock that unloads the plugin.
    auto gate = std::make_shared<Gate>();
    const QString file = QStringLiteral("/sys/class/hwmon/hwmon9/temp1_input");
    auto *first = new SensorThread(gated(gate), file, nullptr, 100);
    first->request();
    QTRY_COMPARE(gate->reads.load(), 1);
    QTest::ignoreMessage(QtWarningMsg,
                         "temperature: leaving a read that has not returned, of the sensor");
    delete first;

    // Loaded, initialised and unloaded again and again while it hangs: each new sensor waits
    // for the read in progress instead of starting one more, and goes without leaving one.
    const int threads = threadCount();
    for (int cycle = 0; cycle < 20; ++cycle) {
        SensorThread again(gated(gate), file, nullptr, 100);
        QSignalSpy spy(&again, &SensorThread::readingReady);
        again.start(50);
        QVERIFY(again.waiting());
        if (cycle == 0) { // it says so past the deadline, as if it were its own
            QTest::ignoreMessage(QtWarningMsg,
                                 "temperature: the sensor: it did not answer within 0.1 s");
            QTRY_COMPARE(spy.count(), 1);
        }
    }
    QCOMPARE(threadCount(), threads);
    QCOMPARE(gate->reads.load(), 1);

    // Another file is read at once.
    auto other = std::make_shared<Gate>();
    other->letGo();
    SensorThread elsewhere(gated(other), file + QStringLiteral("x"));
    QSignalSpy elsewhereSpy(&elsewhere, &SensorThread::readingReady);
    elsewhere.request();
    QTRY_COMPARE(elsewhereSpy.count(), 1);

    // Once the hung read returns, the next sensor of the file reads it.
    SensorThread next(gated(gate), file, nullptr, 100);
    QSignalSpy spy(&next, &SensorThread::readingReady);
    next.request();
    QTest::qWait(50);
    QCOMPARE(gate->reads.load(), 1);
    gate->letGo();
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(gate->reads.load(), 2);
    QCOMPARE(readingAt(spy, 0).degrees, std::make_optional(45u));
}

void TestSensorThread::libraryStaysWhileItsReadHangs()
{
    const QByteArray path = HANGING_SENSOR_PATH;
    // Nothing else holds the library: without a read that hangs it is unloaded for real.
    void *library = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(library, dlerror());
    QCOMPARE(dlclose(library), 0);
    QVERIFY2(!dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD), "the library stayed loaded");

    library = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(library, dlerror());
    auto leave = reinterpret_cast<void (*)()>(dlsym(library, "hangingSensorLeave"));
    auto letGo = reinterpret_cast<void (*)()>(dlsym(library, "hangingSensorLetGo"));
    QVERIFY(leave && letGo);
    QTest::ignoreMessage(QtWarningMsg,
                         "temperature: leaving a read that has not returned, of the sensor");
    leave();
    QCOMPARE(dlclose(library), 0);
    // Its thread waits in its code: the library stays, with nothing left to drop it.
    void *still = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
    QVERIFY2(still, "unloaded under a thread that runs its code");
    dlclose(still);
    letGo(); // the thread goes on in the library's code, and ends
    QTest::qWait(100);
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
        const int readsWhileHung = sensor.reads();
        sensor.letGo();
        QVERIFY(copy.waitForFinished(15000));
        output += copy.readAll();
        QVERIFY2(copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0
                         && output.contains(" 0 failed, 0 skipped"),
                 output.constData());
        QCOMPARE(readsWhileHung, 1); // one read of the hung file in all those cycles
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

        // As the docks go: the plugin object, then the widgets it handed over; then the library.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("leaving a read that has not returned"));
    const auto unload = [&] {
        QWidget *tips = plugin->itemTipsWidget(plugin->pluginName());
        QWidget *panel = plugin->itemPopupApplet(plugin->pluginName());
        delete plugin;
        delete item;
        delete tips;
        delete panel;
        return loader.unload();
    };
    QVERIFY(unload());

    // Loaded, initialised and unloaded again while the read hangs: no thread, descriptor or
    // read more for each time.
    const int threads = threadCount();
    const int descriptors = descriptorCount();
    for (int cycle = 0; cycle < 20; ++cycle) {
        plugin = qobject_cast<PluginsItemInterface *>(loader.instance());
        QVERIFY(plugin);
        plugin->init(&proxy);
        item = plugin->itemWidget(plugin->pluginName());
        QTest::qWait(50); // its reading thread has been asked
        QVERIFY(unload());
    }
    QCOMPARE(threadCount(), threads);
    QCOMPARE(descriptorCount(), descriptors);
    std::printf("unloaded\n");
    std::fflush(stdout);
    // The read returns into the plugin's code, which must still be there.
    QTest::qWait(1500);
}

QTEST_MAIN(TestSensorThread)
#include "tst_sensorthread.moc"
