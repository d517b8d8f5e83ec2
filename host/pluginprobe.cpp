// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pluginprobe.h"

#include "pluginloader.h"

#include <QApplication>
#include <QProcess>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

const QByteArray loadedLine = "loaded";
const QByteArray refusedPrefix = "refused: ";

// "SIGSEGV" for SIGSEGV, as people write it.
QString signalName(int number)
{
    if (const char *abbreviation = sigabbrev_np(number))
        return QStringLiteral("SIG") + QLatin1String(abbreviation);
    return QStringLiteral("signal %1").arg(number);
}

QByteArray lastLine(const QByteArray &output)
{
    const QList<QByteArray> lines = output.trimmed().split('\n');
    return lines.isEmpty() ? QByteArray() : lines.last().trimmed();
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
    if (!child.waitForFinished(timeLimit)) {
        child.kill();
        child.waitForFinished();
        return QStringLiteral("refused: loading it did not finish within %1 s")
                .arg(timeLimit / 1000);
    }
    // QProcess gives the signal's number as the exit code of a crashed child.
    if (child.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("refused: loading it crashed (%1)").arg(signalName(child.exitCode()));
    const QByteArray outcome = lastLine(child.readAllStandardOutput());
    if (child.exitCode() == 0 && outcome == loadedLine)
        return {};
    if (child.exitCode() == 1 && outcome.startsWith(refusedPrefix))
        return QString::fromUtf8(outcome.mid(refusedPrefix.size()));
    return QStringLiteral("refused: loading it ended the process with status %1")
            .arg(child.exitCode());
}

int PluginProbe::runChild(int argc, char **argv)
{
    // A crash here is expected now and then, and reported by the parent: no core dump.
    prctl(PR_SET_DUMPABLE, 0);
    // As in the dock, the plugin is made inside a running GUI application.
    QApplication app(argc, argv);
    PluginLoader loader({});
    const bool loaded = loader.load(QString::fromLocal8Bit(argv[argc - 1])) != nullptr;
    const QByteArray outcome
            = loaded ? loadedLine : refusedPrefix + loader.reason().toUtf8().replace('\n', ' ');
    std::fwrite(outcome.constData(), 1, outcome.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // Without the plugin's destructors or any exit handler: the outcome is known.
    _exit(loaded ? 0 : 1);
}
