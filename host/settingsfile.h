// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>

/// The file a settings store keeps its bytes in.
///
/// It touches no file it did not make. Its folder is reached from / one name at a time, and
/// nothing on the way is followed that another user owns or could change: each folder must be
/// the user's or root's and writable by no one else (unless sticky), each link the user's or
/// root's. A symbolic link at the file's name is followed only when the link, the file it
/// points to and that file's folder all belong to the user running the host (root too); a
/// link to nothing is followed only to a new file in the link's own folder. Then the bytes
/// are read from and written to the link's target, and the link stays. Nothing is created
/// outside the folder the file is in. The file is read without blocking (a FIFO,
/// socket or device in its place is reported, never opened), and written atomically through
/// a temporary file beside it whose name only this class makes: ".<name>.selvar-save-XXXXXX".
class SettingsFile
{
public:
    explicit SettingsFile(const QString &fileName);

    /// The lock file the writers of this file share, beside it; empty when a link to it is
    /// not followed.
    QString lockFile() const;
    /// Why the lock file cannot be used (it is no regular file, or a link), or empty.
    QString lockProblem() const;
    /// Makes the settings file's own folder when it is missing. Empty on success, else why.
    QString makeFolder() const;

    struct Content
    {
        bool exists = false;
        QByteArray bytes;
        QString problem; // why it could not be read; empty when it was
        /// Whether setAside() may rename it: a regular file of the user's with one name, in
        /// the settings file's own folder.
        bool mayBeSetAside = false;
        /// When it last changed, in nanoseconds since the epoch, with its inode: two reads of
        /// one unchanged file give the same.
        QPair<qint64, quint64> version;
    };
    Content read() const;

    /// Replaces the content by `bytes`: all of them or, on failure, none. Empty on success,
    /// else the reason.
    QString write(const QByteArray &bytes) const;

    /// Renames the file aside to "<name>.corrupt-<time>" so that nothing of it is lost, when
    /// read() said it may be. The new name, or empty when it is not renamed.
    QString setAside() const;

    /// Removes the temporary files of saves that were cut short: only regular files of the
    /// user's, with one name, of the form write() makes, and older than a running save could
    /// be. The caller holds the lock, so that no save of another host runs meanwhile. The names
    /// removed.
    QStringList removeLeftovers() const;

private:
    // The folder and name the bytes are in, with a link followed where it may be.
    struct Place
    {
        QString folder;
        QString name;
        QString problem; // why the file is not used at all; empty when it is
        bool beside = true; // in the settings file's own folder
    };
    Place place() const;

    const QString fileName;
};
