// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The stand-in dock program asked to end by signals, and crashing, as a user meets it: it
// always ends, with the status the first signal asks for, or with one line saying why.

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

// The dock started with `plugin`, in a process group of its own (setsid makes the dock its
// leader without a fork), so that the group can be signalled as a terminal does.
void start(QProcess &dock, const QTemporaryDir &dir, const QString &plugin,
           const QStringList &more = {})
{
    dock.start(QStringLiteral("setsid"),
               QStringList {SELVAR_DOCK_PATH, "--plugin", plugin, "--settings",
                            dir.filePath("settings.json"), "--quit-after", "60000"}
                       + more);
}

// An X display that takes connections and never answers them: an application made on it
// waits in its start for good.
class SilentDisplay
{
public:
    SilentDisplay()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        for (int number = 100; fd >= 0 && number < 200; ++number) {
            struct sockaddr_in address = {};
            address.sin_family = AF_INET;
            address.sin_port = htons(quint16(6000 + number));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
                && ::listen(fd, 8) == 0) {
                name = QStringLiteral("127.0.0.1:%1").arg(number);
                return;
            }
        }
    }
    ~SilentDisplay()
    {
        if (fd >= 0)
            ::close(fd);
    }
    QString name; // empty when no port was free

private:
    int fd = -1;
};

// Waits for the line `prefix` begins on the dock's stdout.
bool waitForLine(QProcess &dock, const QByteArray &prefix)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000) {
        while (dock.canReadLine()) {
            if (dock.readLine().startsWith(prefix))
                return true;
        }
        dock.waitForReadyRead(100);
    }
    return false;
}

} // namespace

class TestUnixSignals : public QObject
{
    Q_OBJECT

private slots:
    void ends_data();
    void ends();
    void endsOnStdoutClosed();
    void crashInAThread_data();
    void crashInAThread();
};

void TestUnixSignals::ends_data()
{
    QTest::addColumn<QString>("plugin");
    // "hanging": the plugin hangs in the host after it says so; "loaded": the dock plugin
    // runs; "trial": the plugin hangs in its trial load, and the signals go to the group;
    // "start": the application object waits for a display that does not answer.
    QTest::addColumn<QString>("when");
    QTest::addColumn<QList<int>>("signalNumbers");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("leastMs"); // how long it takes to end at least, and at most
    QTest::addColumn<int>("mostMs");
    const int grace = 2000;
    QTest::newRow("second-term-ends-a-hung-host-at-once")
            << HOSTHANG_PLUGIN_PATH << "hanging" << QList<int> {SIGTERM, SIGTERM} << 0 << 0 << 1000;
    QTest::newRow("first-term-ends-a-hung-host-after-the-grace-period")
            << HOSTHANG_PLUGIN_PATH << "hanging" << QList<int> {SIGTERM} << 0 << grace - 100
            << grace + 1000;
    QTest::newRow("second-int-ends-a-hung-host-at-once")
            << HOSTHANG_PLUGIN_PATH << "hanging" << QList<int> {SIGINT, SIGINT} << 0 << 0 << 1000;
    QTest::newRow("the-first-decides-term-then-hup")
            << HOSTHANG_PLUGIN_PATH << "hanging" << QList<int> {SIGTERM, SIGHUP} << 0 << 0 << 1000;
    QTest::newRow("the-first-decides-hup-then-term")
            << HOSTHANG_PLUGIN_PATH << "hanging" << QList<int> {SIGHUP, SIGTERM} << 128 + SIGHUP
            << 0 << 1000;
    QList<int> hundred;
    for (int i = 0; i < 100; ++i)
        hundred << SIGTERM;
    QTest::newRow("hundred-terms") << SELVAR_PLUGIN_PATH << "loaded" << hundred << 0 << 0 << 1000;
    QTest::newRow("term-then-hup-while-running")
            << SELVAR_PLUGIN_PATH << "loaded" << QList<int> {SIGTERM, SIGHUP} << 0 << 0 << 1000;
    // Ctrl-C in a terminal: the trial's child hears none of it; the host ends the trial.
    QTest::newRow("group-int-during-the-trial")
            << HANG_PLUGIN_PATH << "trial" << QList<int> {SIGINT} << 0 << 0 << 1500;
    QTest::newRow("group-term-during-the-trial")
            << HANG_PLUGIN_PATH << "trial" << QList<int> {SIGTERM} << 0 << 0 << 1500;
    // Caught from the start: the host ends with the status asked for, after the grace period
    // as the start does not return.
    QTest::newRow("term-while-the-application-starts")
            << SELVAR_PLUGIN_PATH << "start" << QList<int> {SIGTERM} << 0 << grace - 100
            << grace + 1000;
    QTest::newRow("hup-while-the-application-starts")
            << SELVAR_PLUGIN_PATH << "start" << QList<int> {SIGHUP} << 128 + SIGHUP << grace - 100
            << grace + 1000;
}

void TestUnixSignals::ends()
{
    QFETCH(QString, plugin);
    QFETCH(QString, when);
    QFETCH(QList<int>, signalNumbers);
    QFETCH(int, status);
    QFETCH(int, leastMs);
    QFETCH(int, mostMs);

    QTemporaryDir dir;
    QProcess dock;
    SilentDisplay display;
    if (when == "start") {
        QVERIFY2(!display.name.isEmpty(), "no free port for a display");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display.name);
        dock.setProcessEnvironment(environment);
    }
    start(dock, dir, plugin, {"--print"});
    QVERIFY(dock.waitForStarted());
    if (when == "start")
        QTest::qWait(300); // connected, and waiting for the display's first answer
    if (when == "hanging")
        QVERIFY2(waitForLine(dock, "hanging"), "the plugin did not start hanging");
    if (when == "loaded")
        QVERIFY2(waitForLine(dock, "item added: selvar"), "the dock announced no item");
    if (when == "trial")
        QTest::qWait(1000); // the trial takes 5 s to give up on it
    const pid_t pid = pid_t(dock.processId());
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < signalNumbers.size(); ++i) {
        // One signal is seen before the next is sent, as when a user presses Ctrl-C twice:
        // two of one kind pending at once are one, and of two kinds the lower number comes
        // first. A hundred come as from a shell loop, into the host's shutdown and past it.
        if (i > 0)
            QTest::qWait(signalNumbers.size() <= 2 ? 100 : 2);
        const int number = signalNumbers.at(i);
        const int sent = when == "trial" ? ::kill(-pid, number) : ::kill(pid, number);
        QVERIFY(sent == 0 || (i > 0 && errno == ESRCH)); // or it ended at the first already
    }
    const bool finished
            = dock.state() == QProcess::NotRunning || dock.waitForFinished(mostMs + 2000);
    const qint64 elapsed = timer.elapsed();
    if (!finished) {
        dock.kill();
        dock.waitForFinished();
    }
    QVERIFY2(finished, "the dock did not end");
    QCOMPARE(dock.exitStatus(), QProcess::NormalExit);
    QCOMPARE(dock.exitCode(), status);
    QVERIFY2(elapsed >= leastMs && elapsed <= mostMs, qPrintable(QString::number(elapsed)));
    const QString err = QString::fromUtf8(dock.readAllStandardError());
    QVERIFY2(!err.contains("selvar-dock:"), qPrintable(err));
}

void TestUnixSignals::endsOnStdoutClosed()
{
    QTemporaryDir dir;
    QProcess shell;
    shell.start(QStringLiteral("bash"),
                {"-c",
                 "\"$0\" --settings \"$1\" --print --quit-after 20000 | head -1; exit "
                 "${PIPESTATUS[0]}",
                 SELVAR_DOCK_PATH, dir.filePath("settings.json")});
    QVERIFY(shell.waitForFinished(20000));
    QCOMPARE(shell.exitStatus(), QProcess::NormalExit);
    QCOMPARE(shell.exitCode(), 0); // the dock's, not 128 + SIGPIPE
    QVERIFY(shell.readAllStandardOutput().startsWith("item added: selvar"));
}

void TestUnixSignals::crashInAThread_data()
{
    QTest::addColumn<QString>("plugin");
    QTest::newRow("segfault") << HOSTTHREADSEGFAULT_PLUGIN_PATH;
    QTest::newRow("stack-overflow") << HOSTTHREADOVERFLOW_PLUGIN_PATH;
}

void TestUnixSignals::crashInAThread()
{
    QFETCH(QString, plugin);

    QTemporaryDir dir;
    QProcess dock;
    start(dock, dir, plugin);
    QVERIFY(dock.waitForFinished(20000));
    QCOMPARE(dock.exitStatus(), QProcess::NormalExit);
    QCOMPARE(dock.exitCode(), 2);
    const QStringList lines = QString::fromUtf8(dock.readAllStandardError())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                      .filter(QRegularExpression("^selvar-dock: "));
    QCOMPARE(lines,
             QStringList {"selvar-dock: " + plugin + ": refused: starting it crashed (SIGSEGV)"});
}

QTEST_GUILESS_MAIN(TestUnixSignals)
#include "tst_unixsignals.moc"
