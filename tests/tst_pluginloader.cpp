// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pluginloader.h"
#include "pluginprobe.h"
#include "pluginsiteminterface.h"
#include "testfile.h"

#include <elf.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// Where a 64-bit ELF file's loadable segments end: all that the system's loader maps.
qint64 loadableEnd(const QByteArray &elf)
{
    Elf64_Ehdr header;
    std::memcpy(&header, elf.constData(), sizeof header);
    qint64 end = 0;
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        std::memcpy(&segment, elf.constData() + header.e_phoff + i * header.e_phentsize,
                    sizeof segment);
        if (segment.p_type == PT_LOAD)
            end = qMax(end, qint64(segment.p_offset + segment.p_filesz));
    }
    return end;
}

} // namespace

class TestPluginLoader : public QObject
{
    Q_OBJECT

private slots:
    void refuses_data();
    void refuses();
    void loadsTheDockPlugin();
    void hostileTrial_data();
    void hostileTrial();
};

void TestPluginLoader::refuses_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");

    static QTemporaryDir dir;
    QTest::newRow("missing-file") << dir.filePath(QStringLiteral("missing.so")) << "no such file";
    QTest::newRow("directory") << dir.path() << "not a file";
    QTest::newRow("plain-shared-library") << NOT_A_PLUGIN_PATH << "not a Qt plugin";
    QTest::newRow("other-interface")
            << OTHER_PLUGIN_PATH << "plugin of another interface \"org.example.OtherInterface\"";
    QTest::newRow("api-2") << API2_PLUGIN_PATH << "api \"2.0.0\" is not of major version 1";
    QTest::newRow("instance-without-interface")
            << NO_CAST_PLUGIN_PATH << "its instance is not a PluginsItemInterface";

    // Copies of the dock plugin, damaged where the system's loader trusts the file.
    const QByteArray plugin = readTestFile(SELVAR_PLUGIN_PATH);
    const auto copy = [](const char *name, const QByteArray &content) {
        return writeTestFile(dir.filePath(QString::fromLatin1(name)), content);
    };
    QTest::newRow("not-elf") << copy("text.so", "#!/bin/sh\n") << "not an ELF file";
    QTest::newRow("truncated-header")
            << copy("stub.so", plugin.left(40)) << "damaged ELF file: cut short inside its header";
    // Half of what is mapped: debugging sections after the code would make half the file
    // whole enough to load.
    QTest::newRow("truncated") << copy("half.so", plugin.left(loadableEnd(plugin) / 2))
                               << "not a Qt plugin";
    QTest::newRow("32-bit") << copy("class.so", QByteArray(plugin).replace(EI_CLASS, 1, "\x01"))
                            << "an ELF file of another word size";
    // The program header table starts 8 bytes before the end of the file, whatever the build's
    // size. Qt 6 reads the program headers itself when it looks for the metadata; Qt 5 leaves
    // them to the system's loader.
    const int phoff = offsetof(Elf64_Ehdr, e_phoff);
    const quint64 pastEnd = qToLittleEndian(quint64(plugin.size()) - 8);
    QTest::newRow("program-header-table-past-the-end")
            << copy("phoff.so",
                    QByteArray(plugin).replace(
                            phoff, 8, QByteArray(reinterpret_cast<const char *>(&pastEnd), 8)))
            << (QT_VERSION >= QT_VERSION_CHECK(6, 0, 0) ? "not a Qt plugin" : "cannot load it");
    QTest::newRow("damaged-program-header-table")
            << copy("phdr.so", QByteArray(plugin).replace(64, 4, "\xff\xff\xff\xff"))
            << "refused: loading it crashed (SIGSEGV)";
}

void TestPluginLoader::refuses()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);

    PluginLoader loader(SELVAR_DOCK_PATH);
    QCOMPARE(loader.load(file), nullptr);
    QVERIFY2(loader.errorString().startsWith(file + QStringLiteral(": ") + reason),
             qPrintable(loader.errorString()));
    QVERIFY(!loader.errorString().contains(QLatin1Char('\n')));
}

void TestPluginLoader::loadsTheDockPlugin()
{
    PluginLoader loader(SELVAR_DOCK_PATH);
    PluginsItemInterface *plugin = loader.load(SELVAR_PLUGIN_PATH);
    QVERIFY2(plugin, qPrintable(loader.errorString()));
    QCOMPARE(plugin->pluginName(), "selvar");
    QCOMPARE(loader.errorString(), QString());
}

void TestPluginLoader::hostileTrial_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason"); // empty: it loads
    QTest::addColumn<QString>("warning"); // a pattern of what the host warns, if anything
    QTest::newRow("floods-stdout") << FLOOD_PLUGIN_PATH << QString() << QString();
    QTest::newRow("hangs") << HANG_PLUGIN_PATH << "refused: loading it did not finish within 5 s"
                           << QString();
    QTest::newRow("hangs-with-a-helper-process")
            << HANGWITHHELPER_PLUGIN_PATH << "refused: loading it did not finish within 5 s"
            << QString();
    // After the trial made its settings.
    QTest::newRow("crashes") << INITSEGFAULT_PLUGIN_PATH << "refused: starting it crashed (SIGSEGV)"
                             << QString();
    // In a read no signal ends: the host does not wait for the child to go.
    QTest::newRow("wedged-in-the-kernel")
            << READFILE_PLUGIN_PATH << "refused: loading it did not finish within 5 s" << QString();
    // A read left in a thread of the plugin's, as a sensor that never answers leaves it: all
    // went well but the exit, which the kernel holds. The main thread held while unloading
    // is a hang of the plugin's own.
    QTest::newRow("read-held-past-the-exit")
            << READFILEINTHREAD_PLUGIN_PATH << QString()
            << "^selvar-dock: .*: its trial loaded, started and deleted it, but cannot exit: a "
               "read in thread [0-9]+ is held by the kernel$";
    QTest::newRow("read-held-while-unloading")
            << READFILEATEXIT_PLUGIN_PATH << "refused: unloading it did not finish within 5 s"
            << QString();
}

void TestPluginLoader::hostileTrial()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QFETCH(QString, warning);

    // The trial's temporary folders go in a folder of this test's own; Qt's runtime folder
    // elsewhere.
    QTemporaryDir own;
    QTemporaryDir temporary;
    const QByteArray formerTemporary = qgetenv("TMPDIR");
    const QByteArray formerRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(own.path()));
    const QString pidFile = own.filePath(QStringLiteral("helper.pid"));
    qputenv("SELVAR_TEST_PID_FILE", QFile::encodeName(pidFile));
    const auto restore = qScopeGuard([&] {
        qputenv("TMPDIR", formerTemporary);
        if (formerRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", formerRuntime);
        qunsetenv("SELVAR_TEST_PID_FILE");
        qunsetenv("SELVAR_TEST_READ_FILE");
    });
    QProcess wedged;
    const auto unwedge = qScopeGuard([&wedged, &own] {
        if (wedged.state() == QProcess::NotRunning)
            return;
        umount2(QFile::encodeName(own.filePath("wedged")).constData(), MNT_DETACH);
        wedged.kill(); // the reader's wait ends with the file system
        wedged.waitForFinished();
    });
    if (file == READFILE_PLUGIN_PATH || file == READFILEINTHREAD_PLUGIN_PATH
        || file == READFILEATEXIT_PLUGIN_PATH) {
        if (geteuid() != 0)
            QSKIP("needs root to mount a FUSE file system whose read never returns");
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {"-c", "import fusepy"}) != 0)
            QSKIP("needs python3-fusepy for a FUSE file system whose read never returns");
        QVERIFY(QDir(own.path()).mkdir("wedged"));
        wedged.start(QStringLiteral("/usr/bin/python3"), {WEDGED_FS, own.filePath("wedged")});
        const QString sensor = own.filePath("wedged/temp1_input");
        for (int i = 0; i < 100 && !QFileInfo::exists(sensor); ++i)
            QTest::qWait(50);
        QVERIFY2(QFileInfo::exists(sensor), "the FUSE file system did not come up");
        qputenv("SELVAR_TEST_READ_FILE", QFile::encodeName(sensor));
    }
    struct rusage before;
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer timer;
    timer.start();

    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    PluginLoader loader(SELVAR_DOCK_PATH);
    PluginsItemInterface *plugin = loader.load(file);
    const qint64 elapsed = timer.elapsed();
    if (reason.isEmpty())
        QVERIFY2(plugin, qPrintable(loader.errorString()));
    else
        QCOMPARE(loader.errorString(), file + QStringLiteral(": ") + reason);

    // Within the time limit and a second to reap a killed child, in a few MiB of memory,
    // with nothing left behind.
    QVERIFY2(elapsed < PluginProbe::timeLimit + PluginProbe::reapLimit,
             qPrintable(QString::number(elapsed)));
    struct rusage after;
    getrusage(RUSAGE_SELF, &after);
    QVERIFY2(after.ru_maxrss - before.ru_maxrss < 64 * 1024,
             qPrintable(QStringLiteral("%1 KiB more").arg(after.ru_maxrss - before.ru_maxrss)));
    QCOMPARE(QDir(temporary.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    if (QFile::exists(pidFile)) {
        const QString helper = QString::fromLatin1(readTestFile(pidFile)).trimmed();
        // Gone, or a zombie waiting for a parent that does not reap, once the kill sent to
        // its group has been delivered.
        const auto status = [&helper] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(helper));
            return stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
        };
        QTRY_VERIFY_WITH_TIMEOUT(status().isEmpty() || status().contains(") Z "), 1000);
    }
}

QTEST_MAIN(TestPluginLoader)
#include "tst_pluginloader.moc"
