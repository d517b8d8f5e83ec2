// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settingsfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// A save writes a few hundred bytes under its lock; one that started this long ago has ended,
// by a rename or by its process's death.
constexpr qint64 leftoverAgeSeconds = 600;
// write() builds its temporary names with this mark and removeLeftovers() matches them by it; the
// pattern there repeats the alphabet below and the suffix length of six, so these must change
// together.
const QString temporaryMark = QStringLiteral(".selvar-save-");
const QLatin1String letters("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");

// Reads errno, so it has to run right after the failing call, before another call can overwrite
// it.
QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QByteArray encoded(const QString &name)
{
    return QFile::encodeName(name);
}

// A file descriptor closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd(fd) { }
    // A negative descriptor is skipped, so the result of a failed open can be held here and tested
    // afterwards.
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same number twice, the second time perhaps hitting a file opened
    // since.
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    operator int() const { return fd; }

private:
    const int fd;
};

// Returns -1 with errno set on failure, also when the path is no folder. Callers pass the
// descriptor to the *at() calls, which then keep working in this one folder even if its path is
// renamed or replaced meanwhile.
int openFolder(const QString &folder)
{
    return ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

QString kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    return QStringLiteral("no regular file");
}

// Resolves the links in the folder part alone and leaves the last component as it is. A folder
// that does not exist has no canonical path, so its plain absolute path is returned.
QString canonicalFolder(const QString &path)
{
    const QString canonical = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absolutePath() : canonical;
}

// write() may take only part: with 300 bytes of which 100 are taken, the next round starts at
// offset 100 with 200 left. An interrupted call is repeated, a result of zero counts as failure so
// that the loop ends, and empty input succeeds without a call.
bool writeAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

SettingsFile::SettingsFile(const QString &fileName) : fileName(fileName) { }

// Worked out anew for each operation, so that a link changed since the last one is noticed. When
// `problem` is set, the folder and name are still those of the link itself, so callers must test
// it before using them.
SettingsFile::Place SettingsFile::place() const
{
    const QString path = QFileInfo(fileName).absoluteFilePath();
    Place place {QFileInfo(path).absolutePath(), QFileInfo(path).fileName(), {}, true};
    struct stat link;
    // A missing file ends here too, with its own path as the place, which lets write() create it.
    if (::lstat(encoded(path).constData(), &link) != 0 || !S_ISLNK(link.st_mode))
        return place;

    // A link: followed only where it leads to the user's own file in the user's own folder,
    // so that a link someone else planted, or one to a system file, leaves that file alone.
    const uid_t user = ::geteuid();
    if (link.st_uid != user) {
        place.problem = QStringLiteral("a link of another user's (uid %1), not followed")
                                .arg(link.st_uid);
        return place;
    }
    const QString own = canonicalFolder(path);
    char resolved[PATH_MAX];
    if (!::realpath(encoded(path).constData(), resolved)) {
        // A link to nothing: a new file may be made where it points only inside its folder.
        const bool nothing = errno == ENOENT;
        // The Qt calls from here on may change errno, which is why realpath()'s result was kept in
        // `nothing` first.
        const QString to = QFileInfo(path).symLinkTarget();
        struct stat status;
        // With a link in /c, a target /c/new.json that does not exist yet is accepted, while
        // /tmp/new.json is refused. lstat() has to find nothing at all: a target that is itself a
        // dangling link is refused as well.
        if (nothing && canonicalFolder(to) == own && ::lstat(encoded(to).constData(), &status) != 0
            && errno == ENOENT)
            return {own, QFileInfo(to).fileName(), {}, true};
        place.problem
                = QStringLiteral("a link to nothing outside its folder (%1), not followed").arg(to);
        return place;
    }
    const QString target = QFile::decodeName(resolved);
    const QString folder = QFileInfo(target).absolutePath();
    struct stat status;
    if (::stat(resolved, &status) == 0 && status.st_uid != user) {
        place.problem = QStringLiteral("a link to %1, a file of another user's (uid %2), not "
                                       "followed")
                                .arg(target)
                                .arg(status.st_uid);
        return place;
    }
    if (::stat(encoded(folder).constData(), &status) == 0 && status.st_uid != user) {
        place.problem = QStringLiteral("a link into %1, a folder of another user's (uid %2), "
                                       "not followed")
                                .arg(folder)
                                .arg(status.st_uid);
        return place;
    }
    // Both folders are canonical, so one reached through a linked parent still compares equal.
    // When they differ, `beside` is false, which keeps setAside() from renaming files in the other
    // folder.
    return {folder, QFileInfo(target).fileName(), {}, folder == own};
}

// Named after the resolved file, so that a host using a link and one using its target share one
// lock: "s.json" in /c gives "/c/.s.json.selvar-lock".
QString SettingsFile::lockFile() const
{
    const Place place = this->place();
    if (!place.problem.isEmpty())
        return {};
    return place.folder + QStringLiteral("/.") + place.name + QStringLiteral(".selvar-lock");
}

QString SettingsFile::lockProblem() const
{
    const QString lock = lockFile();
    struct stat status;
    // QLockFile would open a FIFO there and wait for a writer for good.
    if (lock.isEmpty() || ::lstat(encoded(lock).constData(), &status) != 0
        || S_ISREG(status.st_mode))
        return {};
    return QStringLiteral("the lock file %1 is %2").arg(lock, kindOf(status.st_mode));
}

QString SettingsFile::makeFolder() const
{
    const Place place = this->place();
    if (!place.problem.isEmpty())
        return place.problem;
    // Only the settings file's own folder: one a link leads to exists already.
    if (!QDir().mkpath(place.folder))
        return QStringLiteral("cannot make the folder %1").arg(place.folder);
    return {};
}

// A missing file gives `exists` false and no problem; whatever else prevents reading sets both, so
// that the caller does not take it for a first start.
SettingsFile::Content SettingsFile::read() const
{
    Content content;
    const Place place = this->place();
    if (!place.problem.isEmpty()) {
        content.exists = true;
        content.problem = place.problem;
        return content;
    }
    const Descriptor folder(openFolder(place.folder));
    if (folder < 0) {
        // These two errors mean there is no such folder and hence no file. Another one, such as a
        // denied permission, leaves that open and is reported.
        content.exists = errno != ENOENT && errno != ENOTDIR;
        if (content.exists)
            content.problem = QStringLiteral("cannot read it (%1)").arg(lastError());
        return content;
    }
    const QByteArray name = encoded(place.name);
    struct stat status;
    // place() has already followed a permitted link, so one met here appeared since and is
    // reported as no regular file.
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        content.exists = errno != ENOENT;
        if (content.exists)
            content.problem = QStringLiteral("cannot read it (%1)").arg(lastError());
        return content;
    }
    content.exists = true;
    // Opening a FIFO would wait for a writer, and opening a device can act on it.
    if (!S_ISREG(status.st_mode)) {
        content.problem = QStringLiteral("not a regular file but %1").arg(kindOf(status.st_mode));
        return content;
    }
    // Non-blocking and not through a link all the same, in case something took its place.
    const int fd = ::openat(folder, name.constData(),
                            O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) {
        content.problem = QStringLiteral("cannot read it (%1)").arg(lastError());
        return content;
    }
    // The name may have been given to another file between fstatat() and openat(). From here
    // `status` describes the very file whose bytes are read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        content.problem = QStringLiteral("not a regular file but %1").arg(kindOf(status.st_mode));
        ::close(fd);
        return content;
    }
    content.mayBeSetAside = place.beside && status.st_uid == ::geteuid() && status.st_nlink == 1;
    // Seconds and nanoseconds make one number: 2 s and 5 ns give 2000000005. The inode also tells
    // apart a file replaced by a rename.
    content.version = {qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
                       quint64(status.st_ino)};
    QFile file;
    // Once this succeeds, QFile owns the descriptor and closes it; until then each early return
    // has to, so it is not held in a Descriptor.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        content.problem = QStringLiteral("cannot read it (%1)").arg(file.errorString());
        return content;
    }
    content.bytes = file.readAll();
    // Bytes read before the error stay in `content.bytes`, so `problem` must be checked first.
    if (file.error() != QFileDevice::NoError)
        content.problem = QStringLiteral("cannot read it (%1)").arg(file.errorString());
    return content;
}

// The new bytes go to a temporary file in the same folder, which then takes the name in one
// rename, so a reader sees either the old content or the new.
QString SettingsFile::write(const QByteArray &bytes) const
{
    const Place place = this->place();
    if (!place.problem.isEmpty())
        return place.problem;
    const Descriptor folder(openFolder(place.folder));
    if (folder < 0)
        return lastError();
    const QByteArray name = encoded(place.name);
    struct stat status;
    const bool existed = ::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (existed && !S_ISREG(status.st_mode))
        return QStringLiteral("not a regular file but %1").arg(kindOf(status.st_mode));

    // Created exclusively, under a name no person would give a file.
    QByteArray temporary;
    int fd = -1;
    // Only a name already taken leads to another attempt; other errors would repeat and end the
    // save at once.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i)
            suffix += letters[int(QRandomGenerator::global()->bounded(int(letters.size())))];
        temporary = encoded(QStringLiteral(".") + place.name + temporaryMark + suffix);
        fd = ::openat(folder, temporary.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST)
            return lastError();
    }
    if (fd < 0)
        return lastError();

    // The file keeps the permissions its owner gave it, and as root its owner too (or, where
    // that fails, becomes root's).
    if (existed) {
        ::fchmod(fd, status.st_mode & 07777);
        if (::geteuid() == 0 && ::fchown(fd, status.st_uid, status.st_gid) != 0) { }
    }
    // Flushed before the rename; otherwise a crash could leave the final name on a file whose data
    // never reached the disk.
    bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    QString error = written ? QString() : lastError();
    // close() can still report a failed write on some file systems. After an earlier failure its
    // result is ignored, so the first error is the one returned.
    if (::close(fd) != 0 && written) {
        written = false;
        error = lastError();
    }
    if (written && ::renameat(folder, temporary.constData(), folder, name.constData()) == 0)
        return {};
    // Taken before unlinkat(), which may set errno itself.
    if (written)
        error = lastError();
    ::unlinkat(folder, temporary.constData(), 0);
    return error;
}

QString SettingsFile::setAside() const
{
    const Place place = this->place();
    if (!place.problem.isEmpty() || !place.beside)
        return {};
    const Descriptor folder(openFolder(place.folder));
    const QByteArray name = encoded(place.name);
    struct stat status;
    // Repeats the tests behind `mayBeSetAside`, because the file may have changed since read().
    if (folder < 0 || ::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || status.st_nlink != 1)
        return {};

    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    // The stamp counts whole seconds, so names can collide: if the first two for "s.json" are
    // taken, the third try ends in "-3".
    for (int n = 1; n < 1000; ++n) {
        QString aside = QStringLiteral("%1.corrupt-%2").arg(place.name, stamp);
        if (n > 1)
            aside += QStringLiteral("-%1").arg(n);
        // Never over a file that is there.
        if (::renameat2(folder, name.constData(), folder, encoded(aside).constData(),
                        RENAME_NOREPLACE)
            == 0)
            return place.folder + QLatin1Char('/') + aside;
        // Other errors, such as a file system without RENAME_NOREPLACE, give up and leave the file
        // under its name.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

QStringList SettingsFile::removeLeftovers() const
{
    const Place place = this->place();
    if (!place.problem.isEmpty())
        return {};
    // The name is escaped because its dots would match other characters. For "s.json",
    // ".s.json.selvar-save-Ab3xY9" matches; a suffix of seven letters does not.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(QStringLiteral(".") + place.name + temporaryMark)
            + QStringLiteral("[A-Za-z0-9]{6}")));
    const Descriptor folder(openFolder(place.folder));
    if (folder < 0)
        return {};
    // At second 10000 the limit is 9400: a file last changed at 9400 is removed, one changed at
    // 9401 stays.
    const qint64 before = QDateTime::currentSecsSinceEpoch() - leftoverAgeSeconds;
    QStringList removed;
    // The temporary names begin with a dot, so without QDir::Hidden the listing would leave them
    // out.
    const QDir::Filters all = QDir::Files | QDir::Hidden | QDir::System;
    for (const QString &name : QDir(place.folder).entryList(all)) {
        if (!pattern.match(name).hasMatch())
            continue;
        // Only what write() leaves: a regular file of the user's, readable by its owner, with
        // no other name.
        const QByteArray entry = encoded(name);
        struct stat status;
        if (::fstatat(folder, entry.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || status.st_nlink != 1
            || !(status.st_mode & S_IRUSR) || status.st_mtime > before)
            continue;
        // A file that cannot be removed is left out of the result without an error.
        if (::unlinkat(folder, entry.constData(), 0) == 0)
            removed << name;
    }
    return removed;
}
