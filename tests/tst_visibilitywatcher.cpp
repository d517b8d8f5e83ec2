// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The newest dock's word on whether it shows the item: its list at the start and after each
// change of it, and its signal, over a peer connection that plays the dock.

#include "dockitementry.h"
#include "peerdock.h"
#include "visibilitywatcher.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString dockInterface = QStringLiteral("org.deepin.dde.Dock1");

DockItemEntry entry(const QString &key, bool visible)
{
    return {key,
            key + QStringLiteral(" name"),
            key,
            QStringLiteral("Dock_Quick_Plugins"),
            QStringLiteral("/usr/share/dde-dock/icons/dcc-setting/") + key + QStringLiteral(".svg"),
            visible};
}

// What plugins() answers with `arguments`.
std::function<QDBusMessage(const QDBusMessage &)> answering(const QList<QVariant> &arguments)
{
    return [arguments](const QDBusMessage &call) {
        if (call.member() != QLatin1String("plugins"))
            return QDBusMessage();
        return call.createReply(arguments);
    };
}

} // namespace

Q_DECLARE_METATYPE(QList<QVariant>)

class TestVisibilityWatcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { DockItemEntry::registerType(); }
    void listAtStart_data();
    void listAtStart();
    void signalSwitches();
    void listAskedAgainOnChange();
};

void TestVisibilityWatcher::listAtStart_data()
{
    QTest::addColumn<QList<QVariant>>("answer");
    QTest::addColumn<bool>("visible");
    const auto list = [](const DockItemEntries &entries) {
        return QList<QVariant> {QVariant::fromValue(entries)};
    };
    QTest::newRow("removed") << list({entry("other", true), entry("selvar", false)}) << false;
    QTest::newRow("shown") << list({entry("selvar", true)}) << true;
    // Before the dock has the item's surface it does not list it: shown, as a new item is.
    QTest::newRow("not-listed") << list({entry("other", false)}) << true;
    QTest::newRow("empty-list") << list({}) << true;
    // Answers of another shape are not read.
    QTest::newRow("strings") << QList<QVariant> {QStringList {QStringLiteral("selvar"),
                                                              QStringLiteral("false")}}
                             << true;
    QTest::newRow("no-argument") << QList<QVariant>() << true;
    QTest::newRow("two-arguments")
            << QList<QVariant> {QVariant::fromValue(DockItemEntries {entry("selvar", false)}),
                                QVariant(1)}
            << true;
    QTest::newRow("error") << QList<QVariant> {QVariant()} << true;
}

void TestVisibilityWatcher::listAtStart()
{
    QFETCH(QList<QVariant>, answer);
    QFETCH(bool, visible);
    PeerDock dock(QStringLiteral("/org/deepin/dde/Dock1"));
    QVERIFY(dock.connected());
    if (answer != QList<QVariant> {QVariant()})
        dock.answer = answering(answer);
    VisibilityWatcher watcher(QStringLiteral("selvar"), dock.plugin());
    QSignalSpy changed(&watcher, &VisibilityWatcher::visibleChanged);
    QTRY_COMPARE(dock.calls.size(), 1);
    QCOMPARE(dock.calls.constFirst().interface(), dockInterface);
    // The answer has come back once a second call's has.
    dock.send(dockInterface, QStringLiteral("pluginsChanged"), {});
    QTRY_COMPARE(dock.calls.size(), 2);
    QTest::qWait(50);
    QCOMPARE(watcher.isVisible(), visible);
    QCOMPARE(changed.size(), visible ? 0 : 1);
}

void TestVisibilityWatcher::signalSwitches()
{
    PeerDock dock(QStringLiteral("/org/deepin/dde/Dock1"));
    QVERIFY(dock.connected());
    VisibilityWatcher watcher(QStringLiteral("selvar"), dock.plugin());
    QSignalSpy changed(&watcher, &VisibilityWatcher::visibleChanged);
    const auto say = [&dock](const QString &key, bool visible) {
        dock.send(dockInterface, QStringLiteral("pluginVisibleChanged"), {key, visible});
    };
    say(QStringLiteral("selvar"), false);
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(changed.constLast().constFirst().toBool(), false);
    // Another item's word, and the same word again, change nothing.
    say(QStringLiteral("other"), true);
    say(QStringLiteral("selvar"), false);
    say(QStringLiteral("selvar"), true);
    QTRY_COMPARE(changed.size(), 2);
    QCOMPARE(changed.constLast().constFirst().toBool(), true);
    QVERIFY(watcher.isVisible());
    // A signal of another shape reaches no slot.
    dock.send(dockInterface, QStringLiteral("pluginVisibleChanged"),
              {QStringLiteral("selvar"), QStringLiteral("false")});
    QTest::qWait(100);
    QCOMPARE(changed.size(), 2);
}

void TestVisibilityWatcher::listAskedAgainOnChange()
{
    PeerDock dock(QStringLiteral("/org/deepin/dde/Dock1"));
    QVERIFY(dock.connected());
    bool listed = false;
    dock.answer = [&listed](const QDBusMessage &call) {
        DockItemEntries entries;
        if (listed)
            entries << entry("selvar", false);
        return call.createReply(QVariant::fromValue(entries));
    };
    VisibilityWatcher watcher(QStringLiteral("selvar"), dock.plugin());
    QTRY_COMPARE(dock.calls.size(), 1);
    QTest::qWait(50);
    QVERIFY(watcher.isVisible());
    // The dock has taken the item's surface, stored as removed in an earlier session.
    listed = true;
    dock.send(dockInterface, QStringLiteral("pluginsChanged"), {});
    QTRY_VERIFY(!watcher.isVisible());
}

QTEST_GUILESS_MAIN(TestVisibilityWatcher)
#include "tst_visibilitywatcher.moc"
