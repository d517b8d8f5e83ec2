// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

/// The file a settings store keeps its bytes in.
///
/// A symbolic link is followed: the bytes are read from and written to its target, and the
/// link stays. The file is read without blocking (a FIFO, socket or device in its place is
/// reported, never opened), and written atomically through a temporary file beside the target
/// whose name only this class makes: ".<name>.selvar-save-XXXXXX".
class SettingsFile
{
public:
    explicit SettingsFile(const QString &fileName);

    /// Where the bytes are: the file name with every symbolic link followed, as it is now.
    QString target() const;
    /// The lock file the writers of this file share, beside the target.
    QString lockFile() const;

    struct Content
    {
        bool exists = false;
        QByteArray bytes;
        QString problem; // why it could not be read; empty when it was
    };
    Content read() const;

    /// Replaces the content by `bytes`: all of them or, on failure, none. Empty on success,
    /// else the reason.
    QString write(const QByteArray &bytes) const;

    /// Renames the file aside to "<name>.corrupt-<time>" so that nothing of it is lost: the
    /// target, or the link itself when what it points to is no regular file. The new name, or
    /// empty when it cannot be renamed.
    QString setAside() const;

    /// Removes the temporary files of saves that were cut short: only names of the form
    /// write() makes, and only files older than a running save could be. The names removed.
    QStringList removeLeftovers() const;

private:
    QString temporaryPrefix() const; // ".<target name>.selvar-save-"

    const QString fileName;
};
