// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDBusConnection>
#include <QObject>

#include <optional>

class QDBusMessage;

/// The newest dock's size across it, which its loader passes on only to plugins of the newer
/// interface: the dock publishes it as the property WindowSizeEfficient of
/// org.deepin.dde.daemon.Dock1 and announces each change (WindowSizeEfficientChanged). The
/// watcher asks for it once and follows the changes, without waiting for the dock.
class DockSizeWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *service = "org.deepin.dde.daemon.Dock1";
    static constexpr const char *path = "/org/deepin/dde/daemon/Dock1";
    static constexpr const char *interface = "org.deepin.dde.daemon.Dock1";
    /// Sizes outside these are no dock's: they are ignored.
    static constexpr int smallestSize = 16;
    static constexpr int largestSize = 512;

    explicit DockSizeWatcher(const QDBusConnection &bus, QObject *parent = nullptr);

    /// The last size the dock told; 0 before it told one.
    int size() const { return dockSize; }

    /// The size in an answer to the property's Get; nothing where the answer holds none
    /// that a dock could have.
    static std::optional<int> sizeIn(const QDBusMessage &reply);

signals:
    void sizeChanged(int size);

private slots:
    void windowSizeChanged(uint size);

private:
    void setSize(qint64 size);

    int dockSize = 0;
};
