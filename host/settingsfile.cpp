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
#include <cstring>

namespace {

// A save writes a few hundred bytes under its lock; one that started this long ago has ended,
// by a rename or by its process's death.
constexpr qint64 leftoverAgeSeconds = 600;
// As many links as the kernel follows.
constexpr int maxLinks = 40;
const QString temporaryMark = QStringLiteral(".selvar-save-");
const QLatin1String letters("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The file name with every symbolic link followed; the name itself where the links loop.
QString followLinks(const QString &fileName)
{
    QString path = QFileInfo(fileName).absoluteFilePath();
    for (int links = 0; links < maxLinks; ++links) {
        const QFileInfo info(path);
        if (!info.isSymLink())
            return path;
        path = info.symLinkTarget();
    }
    return QFileInfo(fileName).absoluteFilePath();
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
    return QStringLiteral("no regular file");
}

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

QString SettingsFile::target() const
{
    return followLinks(fileName);
}

QString SettingsFile::lockFile() const
{
    const QFileInfo info(target());
    return info.absolutePath() + QStringLiteral("/.") + info.fileName()
            + QStringLiteral(".selvar-lock");
}

QString SettingsFile::temporaryPrefix() const
{
    return QStringLiteral(".") + QFileInfo(target()).fileName() + temporaryMark;
}

SettingsFile::Content SettingsFile::read() const
{
    Content content;
    const QByteArray path = QFile::encodeName(target());
    struct stat status;
    if (::stat(path.constData(), &status) != 0) {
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
    // Non-blocking all the same, in case a FIFO took the file's place since.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        content.problem = QStringLiteral("cannot read it (%1)").arg(lastError());
        return content;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        content.problem = QStringLiteral("not a regular file but %1").arg(kindOf(status.st_mode));
        ::close(fd);
        return content;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        content.problem = QStringLiteral("cannot read it (%1)").arg(file.errorString());
        return content;
    }
    content.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        content.problem = QStringLiteral("cannot read it (%1)").arg(file.errorString());
    return content;
}

QString SettingsFile::write(const QByteArray &bytes) const
{
    const QString targetPath = target();
    const QFileInfo info(targetPath);
    QDir().mkpath(info.absolutePath());
    // Created exclusively, under a name no person would give a file.
    QString temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i)
            suffix += letters[int(QRandomGenerator::global()->bounded(int(letters.size())))];
        temporary = info.absolutePath() + QLatin1Char('/') + temporaryPrefix() + suffix;
        fd = ::open(QFile::encodeName(temporary).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return lastError();
    }
    if (fd < 0)
        return lastError();

    // The file keeps the permissions its owner gave it.
    struct stat status;
    if (::stat(QFile::encodeName(targetPath).constData(), &status) == 0)
        ::fchmod(fd, status.st_mode & 07777);
    bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    QString error = written ? QString() : lastError();
    if (::close(fd) != 0 && written) {
        written = false;
        error = lastError();
    }
    if (written
        && ::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(targetPath).constData())
                == 0)
        return {};
    if (written)
        error = lastError();
    ::unlink(QFile::encodeName(temporary).constData());
    return error;
}

QString SettingsFile::setAside() const
{
    // What a link points to is only set aside when it is a file of the settings' own kind: a
    // link to a device or FIFO is set aside itself, and what it points to left alone.
    const QString targetPath = target();
    struct stat status;
    const bool regular = ::stat(QFile::encodeName(targetPath).constData(), &status) == 0
            && S_ISREG(status.st_mode);
    const QString file = regular ? targetPath : QFileInfo(fileName).absoluteFilePath();

    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = QStringLiteral("%1.corrupt-%2").arg(file, stamp);
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = QStringLiteral("%1.corrupt-%2-%3").arg(file, stamp, QString::number(n));
    return ::rename(QFile::encodeName(file).constData(), QFile::encodeName(aside).constData()) == 0
            ? aside
            : QString();
}

QStringList SettingsFile::removeLeftovers() const
{
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(temporaryPrefix()) + QStringLiteral("[A-Za-z0-9]{6}")));
    const QDir dir = QFileInfo(target()).absoluteDir();
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-leftoverAgeSeconds);
    QStringList removed;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QFileInfo info(dir.filePath(name));
        if (info.isSymLink() || !info.isFile() || info.lastModified().toUTC() > before)
            continue;
        if (QFile::remove(info.filePath()))
            removed << name;
    }
    return removed;
}
