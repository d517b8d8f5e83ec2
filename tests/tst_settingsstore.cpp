// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settingsstore.h"
#include "testfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// The tiny filesystem the full-disk test fills. /sys is a mount point everywhere (/ is not,
// in a chroot), so it is the one made private; the tmpfs covers it in this process only.
const char smallDisk[] = "/sys";

// Runs before QCoreApplication, while the process has one thread: a mount namespace of its
// own for the full-disk test, so that nothing it mounts is seen outside.
QString enterMountNamespace()
{
    // On Linux this moves the calling thread alone, so it has to come before any other thread
    // exists; threads and child processes started later inherit the new namespace. A failure goes
    // back to main() as text instead of ending the program, so the tests that mount nothing still
    // run.
    if (unshare(CLONE_NEWNS) != 0)
        return QStringLiteral("unshare: ") + QString::fromLocal8Bit(strerror(errno));
    // A new mount namespace copies the propagation type of the old mounts. If /sys is shared, a
    // tmpfs mounted on it here would still appear outside; MS_PRIVATE cuts that tie, and MS_REC
    // does the same for the mounts below /sys.
    if (mount("none", smallDisk, nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("making /sys private: ") + QString::fromLocal8Bit(strerror(errno));
    // An empty string means success, and the tests that mount check it with isEmpty().
    return {};
}

// Writes to `path` until the filesystem has no room left.
bool fillUp(const QString &path)
{
    const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0)
        return false;
    // With 4 KiB pages a tmpfs of 16k has room for four such blocks, and the settings file already
    // there takes one of them, so the loop is over after a few writes.
    const QByteArray block(4096, 'x');
    // A short write still counts as progress. The write after it gets no room at all, and that one
    // ends the loop and sets errno.
    while (write(fd, block.constData(), block.size()) > 0) { }
    // Read before close(), which may set errno itself. Any other error than a full filesystem
    // makes the fixture count as not ready.
    const bool full = errno == ENOSPC;
    close(fd);
    return full;
}

// A file that cannot be opened gives the same empty array as an empty file, so a caller that
// compares two results has to know that the first was not empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes `path` a file last modified `seconds` ago.
void age(const QString &path, int seconds)
{
    // setFileTime() needs an open file. ReadWrite keeps the content, where WriteOnly alone would
    // cut it to nothing. Since the file is opened for writing, a fixture is aged before its mode
    // or owner is changed.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)
        || !file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds),
                             QFileDevice::FileModificationTime))
        qFatal("cannot age the fixture %s", qPrintable(path));
}

// A Unix socket bound at `path`, left there when the socket is closed.
bool bindSocket(const QString &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The name has to be shorter than the array, not equal to it, so that one zero from the
    // initialiser stays as its end: an array of 108 bytes takes a path of at most 107.
    if (fd < 0 || size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), name.size());
    // bind() is what makes the node in the folder. Closing the descriptor afterwards does not
    // remove it, so the test finds a socket nobody listens on.
    const bool bound = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    close(fd);
    return bound;
}

// The second process of the two-writers test: `count` stores of values of its own.
const char storeManyOption[] = "--store-many";
// This test program, for the writers it starts; taken before it enters a mount namespace of its
// own, where inside a chroot /proc/self/exe no longer names it by the chroot's paths.
QString selfPath;
// Runs in a child process that main() turns into a writer. The value of each key is its own index,
// k0 = 0 up to k199 = 199 for a count of 200, so the parent can check the result without hearing
// from the child. One warning, from the start or from a save, makes the exit code 1.
int storeMany(const QString &path, const QString &plugin, int count)
{
    SettingsStore store(path);
    for (int i = 0; i < count; ++i)
        store.setValue(plugin, QStringLiteral("k%1").arg(i), i);
    return store.warnings().isEmpty() ? 0 : 1;
}

} // namespace

// The tests put a fixture at a path, open a SettingsStore on it and compare three things: what
// value() gives, what warnings() lists, and which names and bytes are on disk. A second store on
// the same path stands for a restart, since it can know only what was saved.
// QTest::ignoreMessage() comes before the call that logs and is a check as well: a message
// announced but not seen fails the test. Qt Test runs a slot once for each row of the slot with
// the same name and _data.
class TestSettingsStore : public QObject
{
    Q_OBJECT

public:
    // The error is passed in because the namespace has to be entered in main(), before the
    // application object and this one exist.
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
    void startUpCleanup_data();
    void startUpCleanup();
    void symlinkWrittenThrough();
    void ownLinkOnThePathFollowed();
    void saveAsRootKeepsTheOwner();
    void corruptTargetOfSymlinkSetAside();
    void twoStoresKeepBothValues();
    void laterValueOfTheOtherStoreKept();
    void twoProcessesKeepBothValues();
    void hostilePathLeftAlone_data();
    void hostilePathLeftAlone();
    void nonRegularFileLeftAlone_data();
    void nonRegularFileLeftAlone();
    void lockFileNotARegularFile();
    void fileRewrittenInPlaceNotSetAside();
    void unwritableStoreSaysSoEachTime();
    void fullDiskKeepsTheOldFile();

private:
    // Also empty when the program does not run as root, since main() does not try then. Empty
    // alone therefore does not prove a private namespace: a test looks at the user id first.
    const QString namespaceError;
};

void TestSettingsStore::missingFileGivesDefaults()
{
    QTemporaryDir dir;
    // The folder "sub" does not exist either, so the store has to take a missing folder as quietly
    // as a missing file.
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
    // The first store is gone by now, so this one can have the value only from the file.
    SettingsStore again(path);
    QCOMPARE(again.value("selvar", "disabled", false), QVariant(true));
    // Two QVariants can compare equal across types, so the type is checked on its own: a switch
    // has to come back from JSON as a bool.
    QCOMPARE(again.value("selvar", "disabled", false).userType(), int(QMetaType::Bool));
    again.setValue("selvar", "disabled", false);
    // The fallback is the opposite of the value stored. With false as fallback the check would
    // pass even if nothing had been saved.
    QCOMPARE(SettingsStore(path).value("selvar", "disabled", true), QVariant(false));
    // QDir::Files without QDir::Hidden skips names that begin with a dot, so this speaks of
    // visible files only, not of the store's lock or temporary files.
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
    // "size" was stored for the other plugin alone. The fallback 5 shows that the 3 stored there
    // does not leak into this plugin.
    QCOMPARE(again.value("selvar", "size", 5).toInt(), 5);
}

void TestSettingsStore::corruptFileSetAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    // Cut in the middle of a key, as a write that stopped halfway would leave it.
    QTest::newRow("truncated") << QByteArray("{\"selvar\": {\"disab") << "not JSON";
    QTest::newRow("indented-truncated") << QByteArray("\n  {\"selvar\": {") << "not JSON";
    // This one is valid JSON with an object at the top; only the level below has the wrong shape.
    // A top level that is no object, as in the "array" row of hostilePathLeftAlone, is expected to
    // be left where it is instead.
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
    // Exactly one copy with the old bytes, and the warning has to name it, so that a person can
    // find the settings again.
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readFile(dir.filePath(aside.first())), content);
    QVERIFY(store.warnings().first().contains(aside.first()));

    // The path is free once the damaged file has its new name. The save makes a fresh file there
    // and must not touch the copy.
    store.setValue("selvar", "disabled", true);
    QCOMPARE(SettingsStore(path).value("selvar", "disabled", false), QVariant(true));
    QCOMPARE(readFile(dir.filePath(aside.first())), content);
}

void TestSettingsStore::secondCorruptFileKeepsTheFirst()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    // Each ignoreMessage() takes one message, so the two starts need two of them.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept as")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept as")));
    writeTestFile(path, "{first");
    SettingsStore first(path);
    writeTestFile(path, "{second");
    // The second start follows the first at once. A name made from the time in whole seconds alone
    // could be the same for both copies, and the second would then replace the first.
    SettingsStore second(path);

    QStringList contents;
    for (const QString &name : QDir(dir.path()).entryList({"settings.json.corrupt-*"}))
        contents << QString::fromLatin1(readFile(dir.filePath(name)));
    // The listing follows the names of the copies, which need not put "{first" first, so the
    // contents are sorted before they are compared.
    contents.sort();
    QCOMPARE(contents, (QStringList {"{first", "{second"}));
}

void TestSettingsStore::nonBooleanDisabledNotStored_data()
{
    QTest::addColumn<QByteArray>("stored");
    // The strings are values that a plain conversion would accept. QVariant::toBool() takes "no"
    // and "off" as true, as it does any string but an empty one, "0" and "false"; the rows below
    // with those two would quietly become false.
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
    // The row's text goes in as raw JSON: "2.5" gives {"selvar": {"disabled": 2.5, "size": 3}}.
    // The file is valid as a whole, so only this one value is dropped and "size" still counts.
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
    // Asked with both fallbacks, because a value converted by mistake would agree with one of them
    // by chance.
    QCOMPARE(store.value("selvar", "disabled", true), QVariant(true));
    QCOMPARE(store.value("selvar", "size", 0).toInt(), 3);
    // Ignoring a value is no reason to write: the start leaves the file byte for byte as it was
    // and makes no copy.
    QCOMPARE(readFile(path), content);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {"settings.json"});
}

void TestSettingsStore::startUpCleanup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");
    // A person's files beside the settings, however old.
    const int hour = 3600;
    // None of these has the leading dot and the ".selvar-save-" part of the store's own names.
    // "sYvGFP" is as long as the ending of such a name, which is not enough to have the file
    // removed.
    for (const char *suffix :
         {"backup", "before", "broken", "manual", "OldOne", "rpmnew", "sYvGFP"})
        QTest::newRow(suffix) << QStringLiteral("settings.json.") + QLatin1String(suffix) << hour
                              << "file" << false;
    QTest::newRow("corrupt-copy") << "settings.json.corrupt-20261218-120000" << hour << "file"
                                  << false;
    // The store's own temporary files: only those of a save that cannot be running any more.
    const QString own = QStringLiteral(".settings.json.selvar-save-a1B2c3");
    // This row and the next differ in age alone: an hour old is removed, just written is kept,
    // since a save in another process may still be using it.
    QTest::newRow("save-cut-short") << own << hour << "file" << true;
    QTest::newRow("save-running") << own << 0 << "file" << false;
    QTest::newRow("save-of-another-file")
            << ".other.json.selvar-save-a1B2c3" << hour << "file" << false;
    // The ending of a temporary name has exactly six characters, as in a1B2c3. Five here and seven
    // in the next row are both taken as somebody else's file.
    QTest::newRow("suffix-too-short")
            << ".settings.json.selvar-save-abcde" << hour << "file" << false;
    QTest::newRow("suffix-too-long")
            << ".settings.json.selvar-save-abcdefg" << hour << "file" << false;
    QTest::newRow("without-the-dot")
            << "settings.json.selvar-save-abcdef" << hour << "file" << false;
    // Look-alikes this host's saves do not leave.
    QTest::newRow("another-users") << own << hour << "another-users" << false;
    // From here on name and age are those of the row that is removed; only the mode, the number of
    // names, the type or the lock differs, so each of them has to be enough to keep the file.
    QTest::newRow("mode-000") << own << hour << "mode-000" << false;
    QTest::newRow("one-of-two-names") << own << hour << "hard-link" << false;
    QTest::newRow("link") << own << hour << "link" << false;
    // A save holds the lock: its file stays, however old it looks (a clock set back).
    QTest::newRow("save-under-the-lock") << own << hour << "locked" << false;
}

void TestSettingsStore::startUpCleanup()
{
    QFETCH(QString, name);
    QFETCH(int, ageSeconds);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    if (kind == "another-users" && geteuid() != 0)
        QSKIP("needs root to give a file to another user (nobody, uid 65534)");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    writeTestFile(path, R"({"selvar": {"disabled": true}})");
    const QString leftover = dir.filePath(name);
    // In the "link" row the old file lies at "elsewhere" and the leftover name only points to it.
    // In the other rows both are the same file.
    const QString content = kind == "link" ? dir.filePath("elsewhere") : leftover;
    // Done before the mode and owner change below, because age() has to open the file for writing.
    age(writeTestFile(content, "{\"selvar\": {\"disab"), ageSeconds);
    const QByteArray encoded = QFile::encodeName(leftover);
    if (kind == "link")
        QVERIFY(QFile::link(content, leftover));
    if (kind == "another-users")
        QVERIFY(::chown(encoded.constData(), 65534, 65534) == 0);
    if (kind == "mode-000")
        QVERIFY(::chmod(encoded.constData(), 0) == 0);
    // A second name raises the link count to 2. Removing the leftover would not free the content
    // then, and the file is kept.
    if (kind == "hard-link")
        QVERIFY(::link(encoded.constData(), QFile::encodeName(dir.filePath("kept")).constData())
                == 0);
    // The same name as the store's own lock. Making the object creates no file; only tryLock()
    // does, so in the other rows the lock is free for the store.
    QLockFile lock(dir.filePath(".settings.json.selvar-lock"));
    if (kind == "locked")
        QVERIFY(lock.tryLock(0));

    const QString line
            = QStringLiteral("settings %1: removed %2, left by a save that was cut short")
                      .arg(path, name);
    if (removed)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
    SettingsStore store(path);
    QCOMPARE(store.warnings(), removed ? QStringList {line} : QStringList());
    // exists() follows a link and would miss one whose target is gone; isSymLink() looks at the
    // link itself.
    QCOMPARE(QFileInfo(leftover).exists() || QFileInfo(leftover).isSymLink(), !removed);
    QCOMPARE(store.value("selvar", "disabled", false), QVariant(true));
}

void TestSettingsStore::symlinkWrittenThrough()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("real") && QDir(dir.path()).mkpath("link"));
    const QString target = dir.filePath(QStringLiteral("real/target.json"));
    const QString path = dir.filePath(QStringLiteral("link/settings.json"));
    writeTestFile(target, R"({"selvar": {"size": 1}})");
    // The target is relative to the folder of the link, not to the working directory, so the store
    // has to resolve it from "link/".
    QVERIFY(QFile::link(QStringLiteral("../real/target.json"), path));
    // A save of the target's that was cut short lies beside the target, not the link.
    const QString leftover = QStringLiteral(".target.json.selvar-save-Xy12Zw");
    // The temporary name is built from target.json, not settings.json. A clean-up that looked only
    // for the name of the link would not find it.
    age(writeTestFile(dir.filePath("real/" + leftover), "{"), 3600);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("removed " + leftover));
    SettingsStore store(path);
    QCOMPARE(store.warnings().size(), 1);
    store.setValue("selvar", "disabled", true);

    // Renaming a new file over the path would replace the link with a plain file and leave the
    // target with the old values. The link has to stay and the target has to change.
    QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(QFileInfo(path).symLinkTarget(), QFileInfo(target).absoluteFilePath());
    const SettingsStore again(target);
    QCOMPARE(again.value("selvar", "disabled", false), QVariant(true));
    QCOMPARE(again.value("selvar", "size", 0).toInt(), 1);
    // Hidden entries are listed here, so this also shows that neither a temporary file nor the
    // lock is left in either folder.
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QCOMPARE(QDir(dir.filePath("real")).entryList(all), QStringList {"target.json"});
    QCOMPARE(QDir(dir.filePath("link")).entryList(all), QStringList {"settings.json"});
}

void TestSettingsStore::ownLinkOnThePathFollowed()
{
    // A config folder that is a link of the user's, as to a folder of dotfiles: the missing
    // folder is made where it leads, and the settings are kept there.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("dotfiles"));
    QVERIFY(QFile::link(dir.filePath("dotfiles"), dir.filePath("config")));
    // "config" exists as a link, "selvar-dock" below it does not. The store makes the folder
    // through the link, so it ends up in "dotfiles".
    const QString path = dir.filePath(QStringLiteral("config/selvar-dock/settings.json"));
    SettingsStore store(path);
    store.setValue("selvar", "disabled", true);
    QCOMPARE(store.warnings(), QStringList());
    QVERIFY(QFileInfo(dir.filePath("config")).isSymLink());
    QVERIFY(QFileInfo(dir.filePath("dotfiles/selvar-dock/settings.json")).isFile());
    QCOMPARE(SettingsStore(path).value("selvar", "disabled", false), QVariant(true));
}

void TestSettingsStore::saveAsRootKeepsTheOwner()
{
    if (geteuid() != 0)
        QSKIP("needs root to save a file of another user's (nobody, uid 65534)");
    // A user's settings in a folder of root's, saved by the stand-in run as root.
    QTemporaryDir dir;
    const QString path = writeTestFile(dir.filePath("settings.json"), R"({"selvar": {"size": 1}})");
    const QByteArray encoded = QFile::encodeName(path);
    const uid_t nobody = 65534;
    QVERIFY(::chown(encoded.constData(), nobody, nobody) == 0);
    QVERIFY(::chmod(encoded.constData(), 0640) == 0);

    SettingsStore store(path);
    store.setValue("selvar", "disabled", true);
    QCOMPARE(store.warnings(), QStringList());
    struct stat status;
    QVERIFY(::stat(encoded.constData(), &status) == 0);
    // A file that root creates belongs to root. A save that puts a new file in place of the old
    // one has to carry owner, group and mode over, or the user could lose access to their own
    // settings.
    QCOMPARE(status.st_uid, nobody);
    QCOMPARE(status.st_gid, gid_t(nobody));
    // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky,
    // so the mode has to be exactly 0640.
    QCOMPARE(status.st_mode & 07777, mode_t(0640));
    const SettingsStore again(path);
    QCOMPARE(again.value("selvar", "disabled", false), QVariant(true));
    QCOMPARE(again.value("selvar", "size", 0).toInt(), 1);
}

void TestSettingsStore::corruptTargetOfSymlinkSetAside()
{
    // A link to a file beside it: the damaged file is the host's, in the settings' folder.
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target.json"));
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    writeTestFile(target, "{ not json");
    QVERIFY(QFile::link(QStringLiteral("target.json"), path));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept as")));
    SettingsStore store(path);
    QCOMPARE(store.warnings().size(), 1);
    // The copy is named after the file the link leads to, because that file is renamed and not the
    // link.
    const QStringList aside = QDir(dir.path()).entryList({"target.json.corrupt-*"});
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readFile(dir.filePath(aside.first())), "{ not json");

    // The link points to nothing now, in its own folder: the save makes the file there.
    store.setValue("selvar", "disabled", true);
    // Still only the warning from the start: a link to nothing within the settings' own folder can
    // be saved through, while one that leads out of the folder is refused in hostilePathLeftAlone.
    QCOMPARE(store.warnings().size(), 1);
    QVERIFY(QFileInfo(path).isSymLink());
    QVERIFY(QFileInfo(target).isFile() && !QFileInfo(target).isSymLink());
    QCOMPARE(SettingsStore(target).value("selvar", "disabled", false), QVariant(true));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList {"settings.json", "target.json", aside.first()}));
}

void TestSettingsStore::hostilePathLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // Rows with asRoot set need files that belong to another user, which only root can make. Run
    // by anyone else they are skipped and not counted as passed.
    QTest::addColumn<bool>("asRoot");
    // Files at the settings path that this host did not write.
    QTest::newRow("binary") << "binary"
                            << "not JSON" << false;
    QTest::newRow("array") << "array"
                           << "not a JSON object" << false;
    QTest::newRow("passwd-text") << "passwd"
                                 << "not JSON" << false;
    // The text starts like settings and is cut short, which alone would have it set aside. The
    // second name is what makes the store leave it alone.
    QTest::newRow("damaged-with-a-second-name") << "hard-link"
                                                << "not JSON" << false;
    // Links out of the settings' folder.
    QTest::newRow("link-to-a-file-elsewhere") << "link-out"
                                              << "not JSON" << false;
    QTest::newRow("link-to-nothing-elsewhere") << "dangling-out"
                                               << "a link to nothing outside its folder" << false;
    QTest::newRow("link-to-another-users-file")
            << "link-to-others-file"
            << "a file of another user's (uid 65534), not followed" << true;
    QTest::newRow("link-of-another-user-in-a-sticky-folder")
            << "others-link"
            << "a link of another user's (uid 65534), not followed" << true;
    QTest::newRow("link-into-another-users-folder")
            << "link-to-others-folder"
            << "a folder of another user's (uid 65534), not followed" << true;
    // Folders above the settings' own that another user could turn to a folder of the user's:
    // the user's damaged file there is not renamed, nor one written beside it.
    QTest::newRow("in-another-users-folder-by-a-link-to-ones-own")
            << "in-others-folder"
            << "/others is a folder of another user's (uid 65534), not followed" << true;
    QTest::newRow("through-another-users-link-in-a-sticky-folder")
            << "through-others-link"
            << "/cfg is a link of another user's (uid 65534), not followed" << true;
    QTest::newRow("in-a-folder-others-may-change")
            << "in-open-folder"
            << "/open is a folder others may change, not followed" << false;
}

namespace {

// Every file and folder under `root` with what it holds (a link: where it points).
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> files;
    // The iterator does not go into folders behind links. "own", reached a second time through
    // others/cfg, is therefore recorded once as files and once as a link.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // The lock beside the settings is the host's own.
        if (info.fileName().endsWith(QLatin1String(".selvar-lock")))
            continue;
        // The link test comes first because isFile() follows links. The owner's id is added to the
        // bytes, so a file written again with the same text under another owner still shows as a
        // change.
        files[path] = info.isSymLink() ? info.symLinkTarget().toUtf8()
                : info.isFile()        ? readFile(path) + QByteArray::number(info.ownerId())
                                       : QByteArray("folder");
    }
    return files;
}

} // namespace

void TestSettingsStore::hostilePathLeftAlone()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QFETCH(bool, asRoot);
    if (asRoot && geteuid() != 0)
        QSKIP("needs root to give files to another user (nobody, uid 65534)");

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("settings.json"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    const QByteArray passwd = "root:x:0:0:root:/root:/bin/bash\n";
    const QString target = writeTestFile(elsewhere + QStringLiteral("/passwd"), passwd);
    const uid_t nobody = 65534;
    if (kind == "binary")
        writeTestFile(path, QByteArray("\x00\xff\x10", 3));
    if (kind == "array")
        writeTestFile(path, "[true]");
    if (kind == "passwd")
        writeTestFile(path, passwd);
    if (kind == "hard-link") {
        writeTestFile(path, "{\"selvar\": {");
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(dir.filePath("other-name")).constData())
                == 0);
    }
    // These four rows start from the same link to elsewhere/passwd. What sets them apart is done
    // below: who owns the target, its folder or the link itself.
    if (kind == "link-out" || kind == "link-to-others-file" || kind == "link-to-others-folder"
        || kind == "others-link")
        QVERIFY(QFile::link(target, path));
    if (kind == "dangling-out")
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/new/x.json"), path));
    if (kind == "link-to-others-file")
        QVERIFY(::chown(QFile::encodeName(target).constData(), nobody, nobody) == 0);
    if (kind == "link-to-others-folder")
        QVERIFY(::chown(QFile::encodeName(elsewhere).constData(), nobody, nobody) == 0);
    if (kind == "others-link") {
        // 01777 is the mode usual for /tmp: everyone may add entries, but only an entry's owner,
        // the folder's owner or root may rename or remove it. A link found there may thus have
        // been placed by another user.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 01777) == 0);
        // lchown() changes the link itself; chown() would follow it and give the target away
        // instead.
        QVERIFY(::lchown(QFile::encodeName(path).constData(), nobody, nobody) == 0);
    }
    // The user's own damaged settings, which a start would set aside if it reached them.
    if (kind == "in-others-folder" || kind == "through-others-link") {
        QVERIFY(QDir(dir.path()).mkpath("own"));
        writeTestFile(dir.filePath("own/settings.json"), "{ not json");
    }
    if (kind == "in-others-folder") {
        QVERIFY(QDir(dir.path()).mkpath("others"));
        QVERIFY(QFile::link(dir.filePath("own"), dir.filePath("others/cfg")));
        // Only "others" changes hands. "own" and the settings in it stay with the user who runs
        // the test, so the refusal has to come from a folder on the way and not from the file.
        QVERIFY(::chown(QFile::encodeName(dir.filePath("others")).constData(), nobody, nobody)
                == 0);
        path = dir.filePath("others/cfg/settings.json");
    }
    if (kind == "through-others-link") {
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 01777) == 0);
        QVERIFY(QFile::link(dir.filePath("own"), dir.filePath("cfg")));
        QVERIFY(::lchown(QFile::encodeName(dir.filePath("cfg")).constData(), nobody, nobody) == 0);
        path = dir.filePath("cfg/settings.json");
    }
    if (kind == "in-open-folder") {
        QVERIFY(QDir(dir.path()).mkpath("open/own"));
        path = writeTestFile(dir.filePath("open/own/settings.json"), "{ not json");
        // Without the sticky bit anyone may rename "own" and put another folder in its place, even
        // though "own" and the file in it belong to the user.
        QVERIFY(::chmod(QFile::encodeName(dir.filePath("open")).constData(), 0777) == 0);
    }
    // Taken after the last change to the fixture. The comparison at the end covers the start and
    // the failed save together.
    const QMap<QString, QByteArray> before = snapshot(dir.path());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("left alone")));
    SettingsStore store(path);
    QCOMPARE(store.warnings().size(), 1);
    QVERIFY2(store.warnings().first().contains(reason), qPrintable(store.warnings().first()));
    QCOMPARE(store.value("selvar", "disabled", false), QVariant(false));

    // A switch is not saved over it, and says so.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^selvar-dock: cannot save "));
    store.setValue("selvar", "disabled", true);
    // One warning from the start and one from the save. The path is refused again at the save, not
    // only when it is first read.
    QCOMPARE(store.warnings().size(), 2);
    QCOMPARE(store.value("selvar", "disabled", false), QVariant(true)); // kept in memory
    QCOMPARE(snapshot(dir.path()), before);
}
void TestSettingsStore::twoStoresKeepBothValues()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    SettingsStore first(path);
    // Both stores open before the file exists, so neither has read anything of the other's. A save
    // that wrote only what its own store knows would drop the other's value.
    SettingsStore second(path);
    first.setValue("selvar", "disabled", true);
    second.setValue("selvar", "size", 3);
    for (int i = 0; i < 50; ++i) {
        // The order decides what the last check may expect. In the final round this store saves
        // its k49 before the other stores its own, so by then it can have read the other's keys
        // only up to k48.
        first.setValue("first", QStringLiteral("k%1").arg(i), i);
        second.setValue("second", QStringLiteral("k%1").arg(i), i);
    }
    const SettingsStore again(path);
    QCOMPARE(again.value("selvar", "disabled", false), QVariant(true));
    QCOMPARE(again.value("selvar", "size", 0).toInt(), 3);
    for (int i = 0; i < 50; ++i) {
        QCOMPARE(again.value("first", QStringLiteral("k%1").arg(i), -1).toInt(), i);
        QCOMPARE(again.value("second", QStringLiteral("k%1").arg(i), -1).toInt(), i);
    }
    // What the other store saved shows in this one after its next save.
    QCOMPARE(first.value("second", "k48", -1).toInt(), 48);
}

// A value saved is no longer this store's to write again: the other store's later value of the
// same key stays through this store's next save.
void TestSettingsStore::laterValueOfTheOtherStoreKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    SettingsStore first(path);
    SettingsStore second(path);
    first.setValue("selvar", "disabled", true);
    second.setValue("selvar", "disabled", false);
    // A save for an unrelated key. It has to take "disabled" = false from the file; writing this
    // store's earlier true again would undo the other's later change.
    first.setValue("other", "size", 3);
    QCOMPARE(SettingsStore(path).value("selvar", "disabled", true), QVariant(false));
    QCOMPARE(first.value("selvar", "disabled", true), QVariant(false));
    QCOMPARE(SettingsStore(path).value("other", "size", 0).toInt(), 3);
}

void TestSettingsStore::twoProcessesKeepBothValues()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    const int count = 200;
    QProcess writers[2];
    const char *plugins[2] = {"first", "second"};
    // start() returns without waiting for the child to finish, and both are started before either
    // is waited for, so their saves can overlap. Waiting inside this loop would run them one after
    // the other and test nothing.
    for (int i = 0; i < 2; ++i)
        writers[i].start(selfPath, {storeManyOption, path, plugins[i], QString::number(count)});
    for (QProcess &writer : writers) {
        QVERIFY(writer.waitForFinished(60000));
        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        QVERIFY2(writer.exitCode() == 0, writer.readAllStandardError().constData());
    }
    const SettingsStore again(path);
    for (const char *plugin : plugins) {
        // The stored values run from 0 to 199, so the fallback -1 can only mean that a save of one
        // process threw away a key of the other.
        for (int i = 0; i < count; ++i)
            QCOMPARE(again.value(plugin, QStringLiteral("k%1").arg(i), -1).toInt(), i);
    }
}

void TestSettingsStore::nonRegularFileLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // Opening a FIFO for reading normally waits until somebody opens it for writing, so the store
    // has to learn the type before it opens the path.
    QTest::newRow("fifo") << "fifo"
                          << "not a regular file but a FIFO";
    QTest::newRow("socket") << "socket"
                            << "not a regular file but a socket";
    QTest::newRow("character-device") << "device"
                                      << "not a regular file but a character device";
    // Root's own link to root's /dev/null is followed; anyone else's is not.
    QTest::newRow("link-to-dev-null")
            << "link"
            << (geteuid() == 0 ? "not a regular file but a character device"
                               : "a link to /dev/null, a file of another user's (uid 0)");
}

void TestSettingsStore::nonRegularFileLeftAlone()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    const QByteArray name = QFile::encodeName(path);
    if (kind == "fifo")
        QVERIFY(mkfifo(name.constData(), 0600) == 0);
    if (kind == "socket")
        QVERIFY(bindSocket(path));
    if (kind == "device") {
        if (geteuid() != 0)
            QSKIP("needs root to make a device node");
        QVERIFY(mknod(name.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0);
    }
    if (kind == "link")
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    struct stat node;
    // lstat() describes the entry itself. In the "link" row that is the link, not /dev/null behind
    // it.
    QVERIFY(lstat(name.constData(), &node) == 0);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("left alone")));
    SettingsStore store(path); // returns: nothing was opened for reading
    QCOMPARE(store.warnings().size(), 1);
    QVERIFY2(store.warnings().first().contains(reason), qPrintable(store.warnings().first()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^selvar-dock: cannot save "));
    store.setValue("selvar", "disabled", true);
    QCOMPARE(store.warnings().size(), 2);

    // Nothing renamed, nothing put in its place.
    struct stat after;
    QVERIFY(lstat(name.constData(), &after) == 0);
    // A file renamed into this place would bring an inode number of its own, so the same number
    // means the entry was not replaced.
    QCOMPARE(after.st_ino, node.st_ino);
    // QDir lists FIFOs, sockets and device nodes only when QDir::System is given; without it a
    // renamed one would go unnoticed.
    QCOMPARE(QDir(dir.path()).entryList({"settings.json.corrupt-*"}, QDir::System), QStringList());
    // Matters when root runs the "link" row: renaming what the link leads to would take /dev/null
    // away from the whole system.
    QVERIFY(QFileInfo(QStringLiteral("/dev/null")).exists());
}

void TestSettingsStore::lockFileNotARegularFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    const QString lock = dir.filePath(QStringLiteral(".settings.json.selvar-lock"));
    QVERIFY(mkfifo(QFile::encodeName(lock).constData(), 0600) == 0);
    // Opening the FIFO would wait for a writer for good: this ends the test run instead.
    alarm(20);
    // A failed QCOMPARE returns from the function at once. The guard cancels the alarm on that way
    // too, or it would end the program during a later test.
    const auto disarm = qScopeGuard([] { alarm(0); });

    SettingsStore store(path);
    const QString line = QStringLiteral("selvar-dock: cannot save %1: the lock file %2 is a FIFO")
                                 .arg(path, lock);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
    store.setValue("selvar", "disabled", true);
    // The list holds this line alone, so the start itself gave no warning. Without the lock
    // nothing is written, and the settings file is not even created.
    QCOMPARE(store.warnings(), QStringList {line});
    QVERIFY(!QFileInfo::exists(path));
}

void TestSettingsStore::fileRewrittenInPlaceNotSetAside()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    const QByteArray whole = R"({"selvar": {"disabled": true, "size": 3}})";
    writeTestFile(path, whole);
    // Another program writes the file in place 200 times a second, each time in two halves.
    std::atomic<bool> stop {false};
    std::thread rewriter([&] {
        const QByteArray name = QFile::encodeName(path);
        while (!stop) {
            // O_TRUNC keeps the inode but empties the file, so a reader can find it empty, half
            // written or whole. About 1 ms of each 5 ms round has only the first half.
            const int fd = open(name.constData(), O_WRONLY | O_TRUNC);
            if (fd < 0)
                return;
            // The text has 41 bytes, so the first write puts down 20 of them: {"selvar":
            // {"disable. That looks just like the cut-short files which corruptFileSetAside
            // expects to be moved.
            const int half = whole.size() / 2;
            [[maybe_unused]] ssize_t written = write(fd, whole.constData(), half);
            usleep(1000);
            written = write(fd, whole.constData() + half, whole.size() - half);
            close(fd);
            usleep(4000);
        }
    });
    // Declared after the thread so that it runs before the thread is destroyed, also when a
    // QCOMPARE returns early. Destroying a std::thread that was not joined ends the program.
    const auto join = qScopeGuard([&] {
        stop = true;
        rewriter.join();
    });

    // Forty starts at no fixed point of the 5 ms round, so that some are likely to meet a
    // half-written file. "size" stands in the second half, so a 3 means the whole text was read.
    for (int i = 0; i < 40; ++i) {
        const SettingsStore store(path);
        QCOMPARE(store.warnings(), QStringList());
        QCOMPARE(store.value("selvar", "size", 0).toInt(), 3);
    }
    QCOMPARE(QDir(dir.path()).entryList({"settings.json.corrupt-*"}), QStringList());
}

void TestSettingsStore::unwritableStoreSaysSoEachTime()
{
    // As root a read-only filesystem, since root writes in any folder; otherwise one.
    QTemporaryDir own;
    QString folder = own.path();
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        // Checked before anything is mounted: without the private namespace the tmpfs would cover
        // /sys for the rest of the system.
        QVERIFY2(namespaceError.isEmpty(), qPrintable(namespaceError));
        QVERIFY2(mount("tmpfs", smallDisk, "tmpfs", 0, "size=16k,mode=0700") == 0, strerror(errno));
        folder = QString::fromLatin1(smallDisk);
    }
    const auto unmount = qScopeGuard([asRoot] {
        if (asRoot)
            umount(smallDisk);
    });
    const QString path = folder + QStringLiteral("/settings.json");
    // Written while the folder still takes files. Only afterwards is the filesystem or the folder
    // made read-only.
    writeTestFile(path, "{ not json");
    if (asRoot)
        QVERIFY2(mount("none", smallDisk, nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0,
                 strerror(errno));
    else
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    // Guards run in reverse order, and the temporary folder, declared first, goes last. By then it
    // can be written in again, which removing its content requires.
    const auto writable = qScopeGuard([&folder] {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be set aside")));
    SettingsStore store(path);
    QCOMPARE(store.warnings().size(), 1);
    for (int i = 1; i <= 3; ++i) {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^selvar-dock: cannot save "
                                                + QRegularExpression::escape(path) + ": "));
        store.setValue("selvar", "size", i);
        // One warning from the start plus one for each save so far, so 4 after the third. Saying
        // it only once would leave the user believing that a later change was kept.
        QCOMPARE(store.warnings().size(), 1 + i);
        QCOMPARE(store.value("selvar", "size", 0).toInt(), i); // kept in memory
    }
    QCOMPARE(readFile(path), "{ not json");
}

void TestSettingsStore::fullDiskKeepsTheOldFile()
{
    if (geteuid() != 0)
        QSKIP("needs root to mount a small tmpfs in a mount namespace of its own");
    QVERIFY2(namespaceError.isEmpty(), qPrintable(namespaceError));
    QVERIFY2(mount("tmpfs", smallDisk, "tmpfs", 0, "size=16k,mode=0700") == 0, strerror(errno));
    const auto unmount = qScopeGuard([] { umount(smallDisk); });

    const QString path = QString::fromLatin1(smallDisk) + QStringLiteral("/settings.json");
    // Saved while there is still room, by a store that is gone at the end of the line. This is the
    // file the failed save must not harm.
    SettingsStore(path).setValue("selvar", "disabled", true);
    const QByteArray old = readFile(path);
    // readFile() gives an empty array on failure. Without this check two failed reads would
    // compare as equal further down.
    QVERIFY(!old.isEmpty());
    QVERIFY(fillUp(QString::fromLatin1(smallDisk) + QStringLiteral("/filler")));

    const QString line = QStringLiteral("selvar-dock: cannot save %1: %2")
                                 .arg(path, QString::fromLocal8Bit(strerror(ENOSPC)));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
    SettingsStore store(path);
    store.setValue("selvar", "disabled", false);
    // Writing in place would cut the old file before finding that there is no room. The old bytes
    // have to be there in full after the failed save.
    QCOMPARE(readFile(path), old);
    QCOMPARE(store.warnings(), QStringList {line});
    QCOMPARE(store.value("selvar", "disabled", true), QVariant(false)); // kept in memory
    // Hidden files are listed too, so a temporary file left by the failed save or a lock still
    // lying there would show. Either would also hold on to room on a disk that has none.
    QCOMPARE(QDir(QString::fromLatin1(smallDisk)).entryList(QDir::Files | QDir::Hidden),
             (QStringList {"filler", "settings.json"}));
}

int main(int argc, char **argv)
{
    // Five arguments: the program, the option, the path, the plugin and the count. It is handled
    // before Qt Test sees the command line, which would not know the option, and the child stops
    // here without running any test.
    if (argc == 5 && std::strcmp(argv[1], storeManyOption) == 0)
        return storeMany(QString::fromLocal8Bit(argv[2]), QString::fromLatin1(argv[3]),
                         std::atoi(argv[4]));
    // argv[0] may be relative to the working directory, so it is made absolute here for the child
    // processes.
    selfPath = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    // Only root tries, since a new mount namespace needs that privilege. For others the string
    // stays empty, and the tests that mount skip or take another way by the user id.
    const QString namespaceError = geteuid() == 0 ? enterMountNamespace() : QString();
    QCoreApplication app(argc, argv);
    TestSettingsStore test(namespaceError);
    // qExec() returns the number of failed tests, so the exit code is 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settingsstore.moc"
