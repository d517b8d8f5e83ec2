// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pluginprobe.h"

#include "dockproxy.h"
#include "panel.h"
#include "pluginloader.h"
#include "pluginsiteminterface.h"
#include "settingsstore.h"

#include "unixsignals.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

namespace {

// The child's lines: what it is doing now, and at the end the outcome.
const QByteArray phasePrefix = "phase: ";
const QByteArray loadedLine = "loaded";
const QByteArray refusedPrefix = "refused: ";
// The child's lines come on this descriptor, named to it by the first variable; its settings
// go in the folder the second names.
constexpr int childLineFd = 3;
const char linesVariable[] = "SELVAR_PROBE_LINES_FD";
const char folderVariable[] = "SELVAR_PROBE_FOLDER";

// Where the child's lines go: a pipe of their own, so that what the plugin prints cannot
// hide them; stdout when the child is run by hand.
int lineFd = STDOUT_FILENO;

// One line to the parent, out at once: the next step may end the process.
void say(QByteArray line)
{
    line += '\n';
    for (qsizetype done = 0; done < line.size();) {
        const ssize_t written
                = ::write(lineFd, line.constData() + done, size_t(line.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += written;
    }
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
void tryOut(PluginsItemInterface *plugin, const QString &api, const QString &folder)
{
    // A settings file of the trial's own, in the folder the parent removes: it changes none
    // of the user's, and a crash leaves nothing behind.
    std::optional<QTemporaryDir> own;
    const QString dir = !folder.isEmpty() ? folder : own.emplace().path();
    SettingsStore settings(dir + QStringLiteral("/settings.json"));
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

// What the child says, read as it comes: its last line, and the last step it began
// ("loading" at first). It keeps one line at a time, and of a line the first few KiB.
class Said
{
public:
    QByteArray last;
    QString phase = QStringLiteral("loading");

    void take(const char *bytes, qsizetype size)
    {
        for (qsizetype i = 0; i < size; ++i) {
            if (bytes[i] == '\n')
                endLine();
            else if (line.size() < maxLine)
                line += bytes[i];
        }
    }
    void endLine()
    {
        if (line.isEmpty())
            return;
        last = line;
        if (line.startsWith(phasePrefix))
            phase = QString::fromUtf8(line.mid(phasePrefix.size()));
        line.clear();
    }

private:
    static constexpr qsizetype maxLine = 4096;
    QByteArray line;
};

// Reads what is there to read now; false at the end of the output.
bool readSome(int fd, Said &said)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            said.take(buffer, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return got < 0 && errno == EAGAIN;
    }
}

qint64 now()
{
    struct timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

// Whether the child `pid` has ended, leaving it unreaped: its process group may still be
// killed without hitting another process that took its number.
bool ended(pid_t pid)
{
    siginfo_t info = {};
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0
            && info.si_pid == pid;
}

// Kills what is left of the trial, the child and whatever it started, and reaps the child
// if it goes by `until`; one wedged in the kernel is left to end by itself.
int finish(pid_t pid, qint64 until)
{
    ::kill(-pid, SIGKILL);
    for (;;) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return status;
        if (now() >= until)
            return -1;
        ::usleep(5000);
    }
}

// A thread of `pid`'s held in the kernel while the process exits: the main thread has ended
// and all that are left wait uninterruptibly (state D), as in a read of a file that does not
// answer. Such a process cannot end until the kernel lets go. The first such thread, or 0.
long heldThread(pid_t pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    long held = 0;
    const QStringList threads = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &thread : threads) {
        QFile stat(tasks + QLatin1Char('/') + thread + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        // "tid (name) S ...": the name may hold anything, the state follows its last ")".
        const QByteArray line = stat.read(512);
        const qsizetype close = line.lastIndexOf(')');
        const char state = close >= 0 && close + 2 < line.size() ? line.at(close + 2) : '?';
        const long tid = thread.toLong();
        if (tid == pid && state != 'Z')
            return 0; // not exiting
        if (tid != pid && state != 'D' && state != 'Z')
            return 0; // a thread that can still end
        if (tid != pid && state == 'D' && held == 0)
            held = tid;
    }
    return held;
}

std::vector<QByteArray> environmentFor(const QString &folder)
{
    // The child shows nothing, and a crash in it is the plugin's to report here: a sanitizer
    // in the host must let the signal end the child rather than turn it into an exit status.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizer
                               + QStringLiteral(":handle_segv=0:handle_sigbus=0:handle_sigill=0:"
                                                "handle_sigfpe=0:handle_abort=0:detect_leaks=0"));
    environment.insert(QLatin1String(linesVariable), QString::number(childLineFd));
    environment.insert(QLatin1String(folderVariable), folder);
    std::vector<QByteArray> variables;
    for (const QString &variable : environment.toStringList())
        variables.push_back(QFile::encodeName(variable));
    return variables;
}

} // namespace

PluginProbe::PluginProbe(const QString &program) : program(program) { }

QString PluginProbe::problem(const QString &fileName) const
{
    const QTemporaryDir folder;
    int lines[2];
    if (::pipe2(lines, O_CLOEXEC | O_NONBLOCK) != 0)
        return QStringLiteral("refused: cannot try it (%1)")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
    // Above the descriptor it becomes in the child, so that making it that one clears its
    // close-on-exec flag.
    int writeEnd = ::fcntl(lines[1], F_DUPFD_CLOEXEC, childLineFd + 1);
    ::close(lines[1]);
    const auto closeLines = qScopeGuard([&] {
        ::close(lines[0]);
        if (writeEnd >= 0)
            ::close(writeEnd);
    });
    ::fcntl(writeEnd, F_SETFL, 0);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // What the plugin prints goes nowhere: the host reads only the child's own lines.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, childLineFd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A process group of its own: the terminal's Ctrl-C is the host's to hear, not the
    // plugin's to die of, and all the child starts can be killed with it.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigmask(&attributes, &mask);
    sigfillset(&mask);
    posix_spawnattr_setsigdefault(&attributes, &mask);
    posix_spawnattr_setflags(
            &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const QByteArray programName = QFile::encodeName(program);
    const QByteArray option = childOption;
    const QByteArray file = QFile::encodeName(fileName);
    char *arguments[]
            = {const_cast<char *>(programName.constData()), const_cast<char *>(option.constData()),
               const_cast<char *>(file.constData()), nullptr};
    std::vector<QByteArray> variables = environmentFor(folder.path());
    std::vector<char *> environment;
    for (QByteArray &variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, programName.constData(), &actions, &attributes, arguments,
                                    environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return QStringLiteral("refused: cannot start %1 to try it (%2)")
                .arg(program, QString::fromLocal8Bit(std::strerror(spawned)));
    ::close(writeEnd);
    writeEnd = -1;

    // The child's lines as they come, until it ends, runs out of time, or the host is asked
    // to end; or until it has loaded the plugin and cannot exit, held by the kernel.
    Said outcome;
    bool open = true;
    const qint64 deadline = now() + timeLimit;
    qint64 loadedAt = 0;
    long held = 0;
    while (!ended(pid) && now() < deadline && !UnixSignals::first()) {
        struct pollfd ready = {lines[0], POLLIN, 0};
        // Short, so that the child's end and a signal caught on another thread are seen soon.
        if (open && ::poll(&ready, 1, 20) > 0)
            open = readSome(lines[0], outcome);
        else if (!open)
            ::usleep(20000);
        if (outcome.last == loadedLine && loadedAt == 0)
            loadedAt = now();
        // A held thread, once the exit has had its time: the kernel decides when it goes.
        if (loadedAt != 0 && now() - loadedAt >= exitLimit && (held = heldThread(pid)) != 0)
            break;
    }
    const bool finished = ended(pid);
    if (open)
        readSome(lines[0], outcome);
    outcome.endLine();
    // The refusal comes within the time limit and the reap limit, whatever the child does. A
    // held child is left to end when its read does.
    const int status = finish(pid, held != 0 ? now() : qMin(now(), deadline) + reapLimit - 100);
    if (held != 0 && !finished && outcome.last == loadedLine) {
        qWarning().noquote() << QStringLiteral("selvar-dock: %1: its trial loaded, started and "
                                               "deleted it, but cannot exit: a read in thread "
                                               "%2 is held by the kernel")
                                        .arg(fileName)
                                        .arg(held);
        return {};
    }
    if (const int number = UnixSignals::first(); number && !finished)
        return QStringLiteral("refused: the host was asked to end (%1) while %2 it")
                .arg(signalName(number), outcome.phase);
    if (!finished)
        return QStringLiteral("refused: %1 it did not finish within %2 s")
                .arg(outcome.phase)
                .arg(timeLimit / 1000);
    if (WIFSIGNALED(status))
        return QStringLiteral("refused: %1 it crashed (%2)")
                .arg(outcome.phase, signalName(WTERMSIG(status)));
    const int code = WEXITSTATUS(status);
    if (code == 0 && outcome.last == loadedLine)
        return {};
    if (code == 1 && outcome.last.startsWith(refusedPrefix))
        return QString::fromUtf8(outcome.last.mid(refusedPrefix.size()));
    return QStringLiteral("refused: %1 it ended the process with status %2")
            .arg(outcome.phase)
            .arg(code);
}

int PluginProbe::runChild(int argc, char **argv)
{
    // A crash here is expected now and then, and reported by the parent: no core dump. A
    // child whose parent is gone has no one to report to.
    prctl(PR_SET_DUMPABLE, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const QString folder = qEnvironmentVariable(folderVariable);
    if (qEnvironmentVariableIsSet(linesVariable)) {
        lineFd = qEnvironmentVariableIntValue(linesVariable);
        // Not for what the plugin starts, nor for the plugin to see.
        ::fcntl(lineFd, F_SETFD, FD_CLOEXEC);
        qunsetenv(linesVariable);
        qunsetenv(folderVariable);
    }
    // As in the dock, the plugin is made inside a running GUI application.
    QApplication app(argc, argv);
    PluginLoader loader({});
    PluginsItemInterface *plugin = loader.load(QString::fromLocal8Bit(argv[argc - 1]));
    const bool loaded = plugin != nullptr;
    if (plugin)
        tryOut(plugin, loader.api(), folder);
    // The library's own destructors run at the exit, as they do at the host's.
    if (loaded)
        say(phasePrefix + "unloading");
    say(loaded ? loadedLine : refusedPrefix + loader.reason().toUtf8().replace('\n', ' '));
    return loaded ? 0 : 1;
}
