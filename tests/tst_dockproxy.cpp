// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The host's proxy and panel with the real plugin loaded, as selvar-dock wires them.

#include "dockproxy.h"
#include "panel.h"
#include "pluginloader.h"
#include "pluginsiteminterface.h"
#include "settingsstore.h"

#include <QContextMenuEvent>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestDockProxy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void announceSwitchAndRestart();
    void tipsWhenPointerRests();
    void contextMenuFromItem_data();
    void contextMenuFromItem();

private:
    PluginLoader loader;
    PluginsItemInterface *plugin = nullptr;
    QTemporaryDir dir;
    QString settingsFile;
};

void TestDockProxy::initTestCase()
{
    plugin = loader.load(SELVAR_PLUGIN_PATH);
    QVERIFY2(plugin, qPrintable(loader.errorString()));
    settingsFile = dir.filePath(QStringLiteral("settings.json"));
}

void TestDockProxy::announceSwitchAndRestart()
{
    SettingsStore settings(settingsFile);
    Panel panel(46);
    QStringList events;
    DockProxy proxy(panel, settings, [&events](const QString &event) { events << event; });
    plugin->init(&proxy);
    QCOMPARE(panel.itemKeys(), QStringList {"selvar"});
    QWidget *item = plugin->itemWidget("selvar");
    QCOMPARE(item->parentWidget(), &panel);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QVERIFY(item->isVisible());
    QCOMPARE(item->height(), 46); // the panel's height

    plugin->pluginStateSwitched();
    QCOMPARE(panel.itemKeys(), QStringList());
    QVERIFY(!item->isVisible());
    QCOMPARE(events, (QStringList {"item added: selvar", "item removed: selvar"}));

    // Stored, so the next start of the dock finds the plugin switched off.
    QCOMPARE(SettingsStore(settingsFile).value("selvar", "disabled", false), QVariant(true));
    plugin->pluginStateSwitched();
    QCOMPARE(panel.itemKeys(), QStringList {"selvar"});
    QVERIFY(item->isVisible());
    QCOMPARE(SettingsStore(settingsFile).value("selvar", "disabled", true), QVariant(false));
    item->setParent(nullptr); // the panel goes first; the test keeps the item for the others
}

void TestDockProxy::tipsWhenPointerRests()
{
    SettingsStore settings(settingsFile);
    Panel panel(46);
    DockProxy proxy(panel, settings);
    proxy.announceItem(plugin, "selvar");
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QWidget *item = plugin->itemWidget("selvar");
    QWidget *tips = plugin->itemTipsWidget("selvar");

    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(item, &enter);
    QVERIFY(!tips->isVisible()); // only once the pointer rests
    QTRY_VERIFY(tips->isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(item, &leave);
    QVERIFY(!tips->isVisible());
    item->setParent(nullptr);
}

void TestDockProxy::contextMenuFromItem_data()
{
    QTest::addColumn<bool>("click");
    QTest::newRow("context-menu-event") << false;
    // Through the window, as the user clicks: the item's child under the pointer gets it first.
    QTest::newRow("right-click") << true;
}

void TestDockProxy::contextMenuFromItem()
{
    QFETCH(bool, click);

    SettingsStore settings(settingsFile);
    Panel panel(46);
    DockProxy proxy(panel, settings);
    proxy.announceItem(plugin, "selvar");
    QWidget *item = plugin->itemWidget("selvar");
    // The panel goes first, even when a check fails; the test keeps the item for the others.
    const auto keepItem = qScopeGuard([item] { item->setParent(nullptr); });
    QSignalSpy requests(&panel, &Panel::contextMenuRequested);
    QPoint at(103, 503);
    if (click) {
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QPoint inPanel = item->mapTo(&panel, item->rect().center());
        at = panel.mapToGlobal(inPanel);
        QTest::mouseClick(panel.windowHandle(), Qt::RightButton, {}, inPanel);
    } else {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3), at);
        QCoreApplication::sendEvent(item, &event);
    }
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().first().toPoint(), at);
}

QTEST_MAIN(TestDockProxy)
#include "tst_dockproxy.moc"
