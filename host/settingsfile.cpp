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
#include <utility>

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
    explicit Descriptor(int fd = -1) : fd(fd) { }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(Descriptor &&other) noexcept : fd(std::exchange(other.fd, -1)) { }
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        std::swap(fd, other.fd);
        return *this;
    }
    operator int() const { return fd; }

private:
    int fd;
};

// Links on one path, as many as the kernel follows.
constexpr int maxLinks = 40;

// Where the link `name` in `folder` points, or empty when that cannot be read.
QString linkTarget(int folder, const QByteArray &name)
{
    char target[PATH_MAX];
    const ssize_t size = ::readlinkat(folder, name.constData(), target, sizeof target);
    if (size <= 0 || size_t(size) >= sizeof target)
        return {};
    return QFile::decodeName(QByteArray(target, int(size)));
}

// Why nobody but the user and root may be trusted with what the folder `status` describes
// holds, or empty: it must be theirs, and no one else may add, remove or rename names in it
// (a sticky folder lets others add only names of their own, which are not followed).
QString untrusted(const struct stat &status, const QString &path)
{
    if (status.st_uid != ::geteuid() && status.st_uid != 0)
        return QStringLiteral("%1 is a folder of another user's (uid %2), not followed")
                .arg(path)
                .arg(status.st_uid);
    const bool othersWrite = (status.st_mode & S_IWOTH)
            || ((status.st_mode & S_IWGRP) && status.st_gid != ::getegid());
    if (othersWrite && !(status.st_mode & S_ISVTX))
        return QStringLiteral("%1 is a folder others may change, not followed").arg(path);
    return {};
}

// A folder reached from / one name at a time: each folder on the way is opened without
// following a link, and each is trusted (untrusted()) before the next name is looked up in
// it. A link is followed only when it is the user's or root's; it is in a trusted folder.
struct Walked
{
    Descriptor fd; // the last folder reached
    QString path; // its path, links resolved
    QStringList missing; // the names after it that do not exist
    QString problem; // why the walk stopped short of a name that exists; empty when it did not
};

Walked walk(const QString &folder)
{
    Walked walked;
    QStringList reached;
    const auto pathOf = [&reached](const QString &name = {}) {
        const QStringList names = name.isEmpty() ? reached : reached + QStringList {name};
        return QLatin1Char('/') + names.join(QLatin1Char('/'));
    };
    const auto fail = [&walked](const QString &problem) {
        walked.problem = problem;
        return std::move(walked);
    };
    walked.fd = Descriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat status;
    if (walked.fd < 0 || ::fstat(walked.fd, &status) != 0)
        return fail(QStringLiteral("cannot open / (%1)").arg(lastError()));
    if (const QString problem = untrusted(status, pathOf()); !problem.isEmpty())
        return fail(problem);
    QStringList names = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int links = 0; !names.isEmpty();) {
        const QString name = names.takeFirst();
        if (name == QLatin1String("."))
            continue;
        const QByteArray entry = encoded(name);
        if (::fstatat(walked.fd, entry.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return fail(QStringLiteral("cannot reach %1 (%2)").arg(pathOf(name), lastError()));
            walked.missing = QStringList {name} + names;
            break;
        }
        if (S_ISLNK(status.st_mode)) {
            if (status.st_uid != ::geteuid() && status.st_uid != 0)
                return fail(QStringLiteral("%1 is a link of another user's (uid %2), not followed")
                                    .arg(pathOf(name))
                                    .arg(status.st_uid));
            const QString to = linkTarget(walked.fd, entry);
            if (++links > maxLinks || to.isEmpty())
                return fail(QStringLiteral("cannot follow the link %1").arg(pathOf(name)));
            names = to.split(QLatin1Char('/'), Qt::SkipEmptyParts) + names;
            if (to.startsWith(QLatin1Char('/'))) {
                walked.fd = Descriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                reached.clear();
            }
            continue;
        }
        if (!S_ISDIR(status.st_mode))
            return fail(QStringLiteral("%1 is not a folder").arg(pathOf(name)));
        Descriptor next(::openat(walked.fd, entry.constData(),
                                 O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next < 0 || ::fstat(next, &status) != 0)
            return fail(QStringLiteral("cannot reach %1 (%2)").arg(pathOf(name), lastError()));
        if (name != QLatin1String(".."))
            reached << name;
        else if (!reached.isEmpty())
            reached.removeLast();
        if (const QString problem = untrusted(status, pathOf()); !problem.isEmpty())
            return fail(problem);
        walked.fd = std::move(next);
    }
    walked.path = pathOf();
    return walked;
}

// The folder, reached safely, or -1 with errno set: ENOENT when it does not exist.
Descriptor openFolder(const QString &folder)
{
    Walked walked = walk(folder);
    if (!walked.problem.isEmpty() || !walked.missing.isEmpty()) {
        errno = walked.problem.isEmpty() ? ENOENT : EACCES;
        return Descriptor();
    }
    return std::move(walked.fd);
}

QString fileNameOf(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

QString folderOf(const QString &path)
{
    const QString folder = path.section(QLatin1Char('/'), 0, -2);
    return folder.isEmpty() ? QStringLiteral("/") : folder;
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

SettingsFile::Place SettingsFile::place() const
{
    const QString path = QFileInfo(fileName).absoluteFilePath();
    QString name = fileNameOf(path);
    const auto refused = [&name](const QString &problem) {
        return Place {{}, name, problem, true};
    };
    Walked folder = walk(folderOf(path));
    if (!folder.problem.isEmpty())
        return refused(folder.problem);
    if (!folder.missing.isEmpty())
        return {folder.path + QLatin1Char('/') + folder.missing.join(QLatin1Char('/')),
                name,
                {},
                true};

    // A link: followed only where it leads to the user's own file in the user's own folder,
    // so that a link someone else planted, or one to a system file, leaves that file alone.
    const QString own = folder.path;
    const uid_t user = ::geteuid();
    struct stat status;
    for (int links = 0;; ++links) {
        const QByteArray entry = encoded(name);
        const bool exists
                = ::fstatat(folder.fd, entry.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
        const bool missing = !exists && errno == ENOENT;
        const QString at = folder.path + QLatin1Char('/') + name;
        if (!exists || !S_ISLNK(status.st_mode)) {
            if (links == 0 || (missing && folder.path == own))
                return {folder.path, name, {}, folder.path == own}; // a new file may be made there
            if (!exists)
                return refused(
                        QStringLiteral("a link to nothing outside its folder (%1), not followed")
                                .arg(at));
            if (status.st_uid != user)
                return refused(QStringLiteral("a link to %1, a file of another user's (uid %2), "
                                              "not followed")
                                       .arg(at)
                                       .arg(status.st_uid));
            return {folder.path, name, {}, folder.path == own};
        }
        if (status.st_uid != user)
            return refused(QStringLiteral("a link of another user's (uid %1), not followed")
                                   .arg(status.st_uid));
        const QString to = linkTarget(folder.fd, entry);
        if (links >= maxLinks || to.isEmpty())
            return refused(QStringLiteral("a link that cannot be followed (%1)").arg(at));
        const QString target
                = to.startsWith(QLatin1Char('/')) ? to : folder.path + QLatin1Char('/') + to;
        name = fileNameOf(target);
        folder = walk(folderOf(target));
        if (!folder.problem.isEmpty())
            return refused(QStringLiteral("a link to %1, where %2").arg(target, folder.problem));
        if (!folder.missing.isEmpty())
            return refused(QStringLiteral("a link to nothing outside its folder (%1), not followed")
                                   .arg(target));
        if (::fstat(folder.fd, &status) == 0 && status.st_uid != user)
            return refused(QStringLiteral("a link into %1, a folder of another user's (uid %2), "
                                          "not followed")
                                   .arg(folder.path)
                                   .arg(status.st_uid));
    }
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
    // Only the settings file's own folder, from the last of it that exists: one a link leads
    // to exists already.
    Walked walked = walk(place.folder);
    if (!walked.problem.isEmpty())
        return walked.problem;
    for (const QString &name : std::as_const(walked.missing)) {
        const QByteArray entry = encoded(name);
        if (::mkdirat(walked.fd, entry.constData(), 0777) != 0 && errno != EEXIST)
            return QStringLiteral("cannot make the folder %1 (%2)").arg(place.folder, lastError());
        Descriptor next(::openat(walked.fd, entry.constData(),
                                 O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat status;
        if (next < 0 || ::fstat(next, &status) != 0)
            return QStringLiteral("cannot make the folder %1 (%2)").arg(place.folder, lastError());
        if (const QString problem = untrusted(status, place.folder); !problem.isEmpty())
            return problem;
        walked.fd = std::move(next);
    }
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
