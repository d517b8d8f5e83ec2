// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pluginprobe.h"

#include "dockproxy.h"
#include "panel.h"
#include "pluginloader.h"
#include "pluginsiteminterface.h"
#include "settingsstore.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// The child's lines: what it is doing now, and at the end the outcome.
const QByteArray phasePrefix = "phase: ";
const QByteArray loadedLine = "loaded";
const QByteArray refusedPrefix = "refused: ";

// One line to the parent, out at once: the next step may end the process.
void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// "SIGSEGV" for SIGSEGV, as people write it.
QString signalName(int number)
{
    if (const char *abbreviation = sigabbrev_np(number))
        return QStringLiteral("SIG") + QLatin1String(abbreviation);
    return QStringLiteral("signal %1").arg(number);
}

// Runs the plugin's life as the host does, shortly: starts it with its items in a panel,
// draws the panel once, then deletes the plugin and the panel with the items in it. Damaged
// code or data in a plugin shows there first.
void tryOut(PluginsItemInterface *plugin, const QString &api)
{
    // A settings file of the trial's own: it changes none of the user's.
    const QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
    Panel panel(40);
    DockProxy proxy(panel, settings, {}, api);
    qApp->setProperty("DisplayMode", QVariant::fromValue(Dock::Full));
    say(phasePrefix + "starting");
    plugin->init(&proxy);
    panel.show();
    panel.grab();
    say(phasePrefix + "deleting");
    delete plugin;
}

// What the child said: its last line, and the last step it began ("loading" at first).
struct Said
{
    QByteArray last;
    QString phase = QStringLiteral("loading");
};
Said said(const QByteArray &output)
{
    Said child;
    for (const QByteArray &line : output.split('\n')) {
        if (line.isEmpty())
            continue;
        child.last = line;
        if (line.startsWith(phasePrefix))
            child.phase = QString::fromUtf8(line.mid(phasePrefix.size()));
    }
    return child;
}

} // namespace

PluginProbe::PluginProbe(const QString &program) : program(program) { }

QString PluginProbe::problem(const QString &fileName) const
{
    QProcess child;
    child.setProgram(program);
    child.setArguments({QLatin1String(childOption), fileName});
    // The child shows nothing, and a crash in it is the plugin's to report here: a sanitizer
    // in the host must let the signal end the child rather than turn it into an exit status.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizer
                               + QStringLiteral(":handle_segv=0:handle_sigbus=0:handle_sigill=0:"
                                                "handle_sigfpe=0:handle_abort=0:detect_leaks=0"));
    child.setProcessEnvironment(environment);
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start();
    if (!child.waitForStarted())
        return QStringLiteral("refused: cannot start %1 to try it (%2)")
                .arg(program, child.errorString());
    const bool finished = child.waitForFinished(timeLimit);
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    const Said outcome = said(child.readAllStandardOutput());
    if (!finished)
        return QStringLiteral("refused: %1 it did not finish within %2 s")
                .arg(outcome.phase)
                .arg(timeLimit / 1000);
    // QProcess gives the signal's number as the exit code of a crashed child.
    if (child.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("refused: %1 it crashed (%2)")
                .arg(outcome.phase, signalName(child.exitCode()));
    if (child.exitCode() == 0 && outcome.last == loadedLine)
        return {};
    if (child.exitCode() == 1 && outcome.last.startsWith(refusedPrefix))
        return QString::fromUtf8(outcome.last.mid(refusedPrefix.size()));
    return QStringLiteral("refused: %1 it ended the process with status %2")
            .arg(outcome.phase)
            .arg(child.exitCode());
}

int PluginProbe::runChild(int argc, char **argv)
{
    // A crash here is expected now and then, and reported by the parent: no core dump.
    prctl(PR_SET_DUMPABLE, 0);
    // As in the dock, the plugin is made inside a running GUI application.
    QApplication app(argc, argv);
    PluginLoader loader({});
    PluginsItemInterface *plugin = loader.load(QString::fromLocal8Bit(argv[argc - 1]));
    const bool loaded = plugin != nullptr;
    if (plugin)
        tryOut(plugin, loader.api());
    // The library's own destructors run at the exit, as they do at the host's.
    if (loaded)
        say(phasePrefix + "unloading");
    say(loaded ? loadedLine : refusedPrefix + loader.reason().toUtf8().replace('\n', ' '));
    return loaded ? 0 : 1;
}
