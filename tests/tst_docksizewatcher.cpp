// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The newest dock's size, as its property says at the start and its signal after each change,
// over a peer connection that plays the dock.

#include "docksizewatcher.h"
#include "peerdock.h"

#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString daemonInterface = QStringLiteral("org.deepin.dde.daemon.Dock1");
const QString daemonPath = QStringLiteral("/org/deepin/dde/daemon/Dock1");

} // namespace

class TestDockSizeWatcher : public QObject
{
    Q_OBJECT

private slots:
    void sizeAtStart_data();
    void sizeAtStart();
    void changes();
};

void TestDockSizeWatcher::sizeAtStart_data()
{
    QTest::addColumn<QVariant>("property"); // invalid: the call fails
    QTest::addColumn<int>("size");
    QTest::newRow("56") << QVariant(uint(56)) << 56;
    QTest::newRow("37") << QVariant(uint(37)) << 37;
    QTest::newRow("100") << QVariant(uint(100)) << 100;
    QTest::newRow("signed") << QVariant(int(72)) << 72;
    // No size a dock has, or none at all: untold.
    QTest::newRow("0") << QVariant(uint(0)) << 0;
    QTest::newRow("huge") << QVariant(uint(4000000000u)) << 0;
    QTest::newRow("text") << QVariant(QStringLiteral("56")) << 0;
    QTest::newRow("error") << QVariant() << 0;
}

void TestDockSizeWatcher::sizeAtStart()
{
    QFETCH(QVariant, property);
    QFETCH(int, size);
    PeerDock dock(daemonPath);
    QVERIFY(dock.connected());
    if (property.isValid()) {
        dock.answer = [property](const QDBusMessage &call) {
            const bool get = call.interface() == QLatin1String("org.freedesktop.DBus.Properties")
                    && call.member() == QLatin1String("Get")
                    && call.arguments()
                            == QList<QVariant> {daemonInterface,
                                                QStringLiteral("WindowSizeEfficient")};
            return get ? call.createReply(QVariant::fromValue(QDBusVariant(property)))
                       : QDBusMessage();
        };
    }
    DockSizeWatcher watcher(dock.plugin());
    QSignalSpy changed(&watcher, &DockSizeWatcher::sizeChanged);
    QTRY_COMPARE(dock.calls.size(), 1);
    QTest::qWait(50);
    QCOMPARE(watcher.size(), size);
    QCOMPARE(changed.size(), size ? 1 : 0);
}

void TestDockSizeWatcher::changes()
{
    PeerDock dock(daemonPath);
    QVERIFY(dock.connected());
    DockSizeWatcher watcher(dock.plugin());
    QSignalSpy changed(&watcher, &DockSizeWatcher::sizeChanged);
    const auto say = [&dock](const QVariant &size) {
        dock.send(daemonInterface, QStringLiteral("WindowSizeEfficientChanged"), {size});
    };
    say(uint(100));
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(watcher.size(), 100);
    // A size no dock has is ignored; the same size again is no change.
    say(uint(3));
    say(uint(100));
    say(uint(40));
    QTRY_COMPARE(changed.size(), 2);
    QCOMPARE(changed.constLast().constFirst().toInt(), 40);
    QCOMPARE(watcher.size(), 40);
}

QTEST_GUILESS_MAIN(TestDockSizeWatcher)
#include "tst_docksizewatcher.moc"
