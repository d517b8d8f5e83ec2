// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A slow or wedged sensor file for the root-only tests.

#include "testfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

// A sensor file that answers when let go, or after a delay (tests/fixtures/sensorfs.py): a
// FUSE file system, which needs root, /dev/fuse and Debian's python3-fusepy.
class SensorFs
{
public:
    // Empty when mounted, else why not.
    QString mount(int limitSeconds)
    {
        // Each check returns its reason before the server is started, so `mounted` stays false and
        // the destructor has nothing to unmount.
        if (geteuid() != 0)
            return QStringLiteral("a FUSE sensor needs root");
        if (access("/dev/fuse", R_OK | W_OK) != 0)
            return QStringLiteral("no /dev/fuse");
        // A python3 that cannot be run also ends here: execute() then returns a negative code, not
        // 0.
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"), QStringLiteral("import fusepy")})
            != 0)
            return QStringLiteral("python3-fusepy is not installed");
        // Both folders come first: control() writes nothing while the control folder is missing.
        QDir(dir.path()).mkpath(QStringLiteral("mount"));
        QDir(dir.path()).mkpath(QStringLiteral("control"));
        // Written before the server starts, so that the limit is there from its first moment.
        control(QStringLiteral("limit"), QByteArray::number(limitSeconds));
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(SENSORFS), dir.filePath(QStringLiteral("mount")),
                      dir.filePath(QStringLiteral("control"))});
        // Waits at most 500 × 10 ms = 5 s. Only the file is watched, so a server that failed to
        // start costs the whole wait.
        for (int i = 0; i < 500 && !QFile::exists(controlPath(QStringLiteral("ready"))); ++i)
            QThread::msleep(10);
        mounted = QFile::exists(controlPath(QStringLiteral("ready")));
        return mounted ? QString() : QStringLiteral("the FUSE sensor did not mount");
    }
    ~SensorFs()
    {
        // A held read is released first, so that the server can answer it and finish.
        letGo();
        // The lazy unmount detaches the tree even while a file in it is still open.
        if (mounted)
            QProcess::execute(QStringLiteral("umount"),
                              {QStringLiteral("-l"), dir.filePath(QStringLiteral("mount"))});
        // Three seconds to end by itself, then it is killed and given one more to be reaped.
        if (!server.waitForFinished(3000))
            server.kill();
        server.waitForFinished(1000);
    }
    QString temp() const { return dir.filePath(QStringLiteral("mount/temp")); }
    void letGo() { control(QStringLiteral("release"), {}); }
    void hold() { QFile::remove(controlPath(QStringLiteral("release"))); }
    // One line in the control file for each read; 0 while there is no such file.
    int reads() const
    {
        QFile file(controlPath(QStringLiteral("reads")));
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    }

private:
    QString controlPath(const QString &name) const
    {
        return dir.filePath(QStringLiteral("control/") + name);
    }
    void control(const QString &name, const QByteArray &text)
    {
        // Without the folder, as when mount() gave up early, writeTestFile() would end the test
        // run; the destructor's letGo() comes here even then.
        if (QFile::exists(dir.filePath(QStringLiteral("control"))))
            writeTestFile(controlPath(name), text);
    }

    // Declared before the server, so destroyed after it: the folder outlives the process that uses
    // it.
    QTemporaryDir dir;
    QProcess server;
    bool mounted = false;
};
