// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settingsstore.h"
#include "testfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The tiny filesystem the full-disk test fills. /sys is a mount point everywhere (/ is not,
// in a chroot), so it is the one made private; the tmpfs covers it in this process only.
const char smallDisk[] = "/sys";

// Runs before QCoreApplication, while the process has one thread: a mount namespace of its
// own for the full-disk test, so that nothing it mounts is seen outside.
QString enterMountNamespace()
{
    if (unshare(CLONE_NEWNS) != 0)
        return QStringLiteral("unshare: ") + QString::fromLocal8Bit(strerror(errno));
    if (mount("none", smallDisk, nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("making /sys private: ") + QString::fromLocal8Bit(strerror(errno));
    return {};
}

// Writes to `path` until the filesystem has no room left.
bool fillUp(const QString &path)
{
    const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'x');
    while (write(fd, block.constData(), block.size()) > 0) { }
    const bool full = errno == ENOSPC;
    close(fd);
    return full;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSettingsStore : public QObject
{
    Q_OBJECT

public:
    explicit TestSettingsStore(const QString &namespaceError) : namespaceError(namespaceError) { }

private slots:
    void missingFileGivesDefaults();
    void survivesRestart();
    void pluginsKeptApart();
    void corruptFileSetAside_data();
    void corruptFileSetAside();
    void secondCorruptFileKeepsTheFirst();
    void nonBooleanDisabledNotStored_data();
    void nonBooleanDisabledNotStored();
    void leftoverSaveFilesRemoved();
    void fullDiskKeepsTheOldFile();

private:
    const QString namespaceError;
};

void TestSettingsStore::missingFileGivesDefaults()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/settings.json"));
    SettingsStore store(path);
    QCOMPARE(store.value("selvar", "disabled", false), QVariant(false));
    QCOMPARE(store.warnings(), QStringList());
    QVERIFY(!QFile::exists(path)); // nothing written until something is stored
}

void TestSettingsStore::survivesRestart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/settings.json"));
    {
        SettingsStore store(path);
        store.setValue("selvar", "disabled", true);
        QCOMPARE(store.value("selvar", "disabled", false), QVariant(true));
    }
    SettingsStore again(path);
    QCOMPARE(again.value("selvar", "disabled", false), QVariant(true));
    QCOMPARE(again.value("selvar", "disabled", false).userType(), int(QMetaType::Bool));
    again.setValue("selvar", "disabled", false);
    QCOMPARE(SettingsStore(path).value("selvar", "disabled", true), QVariant(false));
    QCOMPARE(QDir(dir.filePath("sub")).entryList(QDir::Files), QStringList {"settings.json"});
}

void TestSettingsStore::pluginsKeptApart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    SettingsStore store(path);
    store.setValue("selvar", "disabled", true);
    store.setValue("other", "disabled", false);
    store.setValue("other", "size", 3);
    SettingsStore again(path);
    QCOMPARE(again.value("selvar", "disabled", false), QVariant(true));
    QCOMPARE(again.value("other", "disabled", true), QVariant(false));
    QCOMPARE(again.value("other", "size", 0).toInt(), 3);
    QCOMPARE(again.value("selvar", "size", 5).toInt(), 5);
}

void TestSettingsStore::corruptFileSetAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("truncated") << QByteArray("{\"selvar\": {\"disab") << "not JSON";
    QTest::newRow("binary") << QByteArray("\x00\xff\x10", 3) << "not JSON";
    QTest::newRow("array") << QByteArray("[true]") << "not a JSON object";
    QTest::newRow("plugin-not-object")
            << QByteArray("{\"selvar\": true}") << "a plugin's settings are not a JSON object";
}

void TestSettingsStore::corruptFileSetAside()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    writeTestFile(path, content);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept as")));
    SettingsStore store(path);
    QCOMPARE(store.warnings().size(), 1);
    QVERIFY2(store.warnings().first().contains(reason), qPrintable(store.warnings().first()));
    QCOMPARE(store.value("selvar", "disabled", false), QVariant(false));

    // The corrupt file is kept, untouched, under a name of its own.
    const QStringList aside = QDir(dir.path()).entryList({"settings.json.corrupt-*"});
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readFile(dir.filePath(aside.first())), content);
    QVERIFY(store.warnings().first().contains(aside.first()));

    store.setValue("selvar", "disabled", true);
    QCOMPARE(SettingsStore(path).value("selvar", "disabled", false), QVariant(true));
    QCOMPARE(readFile(dir.filePath(aside.first())), content);
}

void TestSettingsStore::secondCorruptFileKeepsTheFirst()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept as")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept as")));
    writeTestFile(path, "first");
    SettingsStore first(path);
    writeTestFile(path, "second");
    SettingsStore second(path);

    QStringList contents;
    for (const QString &name : QDir(dir.path()).entryList({"settings.json.corrupt-*"}))
        contents << QString::fromLatin1(readFile(dir.filePath(name)));
    contents.sort();
    QCOMPARE(contents, (QStringList {"first", "second"}));
}

void TestSettingsStore::nonBooleanDisabledNotStored_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("string-no") << QByteArray(R"("no")");
    QTest::newRow("string-off") << QByteArray(R"("off")");
    QTest::newRow("one") << QByteArray("1");
    QTest::newRow("fraction") << QByteArray("2.5");
    QTest::newRow("string-false") << QByteArray(R"("false")");
    QTest::newRow("string-zero") << QByteArray(R"("0")");
    QTest::newRow("null") << QByteArray("null");
    QTest::newRow("empty-array") << QByteArray("[]");
    QTest::newRow("empty-object") << QByteArray("{}");
}

void TestSettingsStore::nonBooleanDisabledNotStored()
{
    QFETCH(QByteArray, stored);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    const QByteArray content = R"({"selvar": {"disabled": )" + stored + R"(, "size": 3}})";
    writeTestFile(path, content);

    const QString line = QStringLiteral("settings %1: \"disabled\" of plugin selvar is %2, not "
                                        "true or false; taken as not stored")
                                 .arg(path, QString::fromUtf8(stored));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
    SettingsStore store(path);
    QCOMPARE(store.warnings(), QStringList {line});
    // The plugin's own fallback applies, whichever it is.
    QCOMPARE(store.value("selvar", "disabled", false), QVariant(false));
    QCOMPARE(store.value("selvar", "disabled", true), QVariant(true));
    QCOMPARE(store.value("selvar", "size", 0).toInt(), 3);
    QCOMPARE(readFile(path), content);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {"settings.json"});
}

void TestSettingsStore::leftoverSaveFilesRemoved()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    writeTestFile(path, R"({"selvar": {"disabled": true}})");
    const QStringList leftovers = {"settings.json.sYvGFP", "settings.json.abcdef"};
    const QStringList others
            = {"settings.json.corrupt-20261218-120000", "settings.json.abcde",
               "settings.json.abcdefg", "settings.json.abc123", "other.json.sYvGFP"};
    for (const QString &name : leftovers + others)
        writeTestFile(dir.filePath(name), "{\"selvar\": {\"disab");

    for (const QString &name : leftovers)
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("settings %1: removed %2, "
                                                       "left by a save that was "
                                                       "cut short")
                                                .arg(path, name)));
    SettingsStore store(path);
    QCOMPARE(store.warnings().size(), leftovers.size());
    QCOMPARE(store.value("selvar", "disabled", false), QVariant(true));
    QStringList expected = others + QStringList {"settings.json"};
    expected.sort();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
}

void TestSettingsStore::fullDiskKeepsTheOldFile()
{
    if (geteuid() != 0)
        QSKIP("needs root to mount a small tmpfs in a mount namespace of its own");
    QVERIFY2(namespaceError.isEmpty(), qPrintable(namespaceError));
    QVERIFY2(mount("tmpfs", smallDisk, "tmpfs", 0, "size=16k,mode=0700") == 0, strerror(errno));
    const auto unmount = qScopeGuard([] { umount(smallDisk); });

    const QString path = QString::fromLatin1(smallDisk) + QStringLiteral("/settings.json");
    SettingsStore(path).setValue("selvar", "disabled", true);
    const QByteArray old = readFile(path);
    QVERIFY(!old.isEmpty());
    QVERIFY(fillUp(QString::fromLatin1(smallDisk) + QStringLiteral("/filler")));

    const QString line = QStringLiteral("selvar-dock: cannot save %1: %2")
                                 .arg(path, QString::fromLocal8Bit(strerror(ENOSPC)));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
    SettingsStore store(path);
    store.setValue("selvar", "disabled", false);
    QCOMPARE(readFile(path), old);
    QCOMPARE(store.warnings(), QStringList {line});
    QCOMPARE(store.value("selvar", "disabled", true), QVariant(false)); // kept in memory
    QCOMPARE(QDir(QString::fromLatin1(smallDisk)).entryList(QDir::Files | QDir::Hidden),
             (QStringList {"filler", "settings.json"}));
}

int main(int argc, char **argv)
{
    const QString namespaceError = geteuid() == 0 ? enterMountNamespace() : QString();
    QCoreApplication app(argc, argv);
    TestSettingsStore test(namespaceError);
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settingsstore.moc"
