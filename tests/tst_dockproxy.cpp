// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The host's proxy and panel with the real plugin loaded, as selvar-dock wires them.

#include "cell.h"
#include "dockproxy.h"
#include "fakeplugin.h"
#include "panel.h"
#include "pluginloader.h"
#include "pluginsiteminterface.h"
#include "quickcell.h"
#include "quickpluginwindow.h"
#include "settingsstore.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QRegularExpression>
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
    void fixedItemFirst();
    void typeAskedOnStore();
    void cellSize_data();
    void cellSize();
    void systemCellHeight_data();
    void systemCellHeight();
    void quickArea();
    void quickAreaShownBeforeThePlugin();

private:
    PluginLoader loader {QStringLiteral(SELVAR_DOCK_PATH)};
    // Null until initTestCase() has loaded it. A failed load ends the run there, so the tests use
    // the pointer unchecked.
    PluginsItemInterface *plugin = nullptr;
    QTemporaryDir dir;
    // One file for the whole run, in a temporary directory that goes with the test object. What
    // one test stores is still there for the next.
    QString settingsFile;
};

void TestDockProxy::initTestCase()
{
    plugin = loader.load(SELVAR_PLUGIN_PATH);
    QVERIFY2(plugin, qPrintable(loader.errorString()));
    settingsFile = dir.filePath(QStringLiteral("settings.json"));
}

// Goes through the plugin's own init(), which announces the item to the proxy, where the later
// tests call announceItem() themselves.
void TestDockProxy::announceSwitchAndRestart()
{
    SettingsStore settings(settingsFile);
    Panel panel(46);
    QStringList events;
    DockProxy proxy(panel, settings, [&events](const QString &event) { events << event; });
    plugin->init(&proxy);
    QCOMPARE(panel.itemKeys(), QStringList {"selvar"});
    QWidget *item = plugin->itemWidget("selvar");
    QVERIFY(panel.isAncestorOf(item));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QVERIFY(item->isVisible());
    // An api 1.1.1 plugin gets the cell of the dock's choosing: 46 less 20 pixels high.
    QTRY_COMPARE(item->height(), 26);
    QCOMPARE(item->parentWidget()->height(), 26);

    // The first call switches the plugin off: the item leaves the row and is hidden, and the
    // second logged event is its removal.
    plugin->pluginStateSwitched();
    QCOMPARE(panel.itemKeys(), QStringList());
    QVERIFY(!item->isVisible());
    QCOMPARE(events.size(), 2);
    QVERIFY2(QRegularExpression("^item added: selvar \\(normal, custom size, cell \\d+x26\\)$")
                     .match(events.first())
                     .hasMatch(),
             qPrintable(events.first()));
    QCOMPARE(events.last(), "item removed: selvar");
    // The 5.x docks switch a plugin on whether its item is there or not.
    QVERIFY(proxy.canSwitch());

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
    // Announced directly, without init(), so the item appears whatever state the plugin has
    // stored.
    proxy.announceItem(plugin, "selvar");
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QWidget *item = plugin->itemWidget("selvar");
    QWidget *tips = plugin->itemTipsWidget("selvar");

    // Sent straight to the item, so the test does not depend on where the real pointer is.
    // sendEvent() returns after the event is handled, which makes the check right after it
    // meaningful.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(item, &enter);
    QVERIFY(!tips->isVisible()); // only once the pointer rests
    QTRY_VERIFY(tips->isVisible());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(item, &leave);
    // Checked without waiting: leaving has to hide the tips at once, unlike showing them.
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
    // Differs from the local position (3, 3) in the event below, so the check fails if the panel
    // passes on local coordinates instead of global ones.
    QPoint at(103, 503);
    if (click) {
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const QPoint inPanel = item->mapTo(&panel, item->rect().center());
        at = panel.mapToGlobal(inPanel);
        // The click goes to the window, not to the item, so Qt picks the widget under the pointer
        // itself. The panel is the top-level widget, so its coordinates are those of the window.
        QTest::mouseClick(panel.windowHandle(), Qt::RightButton, {}, inPanel);
    } else {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3), at);
        QCoreApplication::sendEvent(item, &event);
    }
    // Exactly one request: a right click may not be reported by both the item's child and a widget
    // around it.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().first().toPoint(), at);
}

void TestDockProxy::fixedItemFirst()
{
    SettingsStore settings(settingsFile);
    Panel panel(40);
    DockProxy proxy(panel, settings);
    FakePlugin first("first", PluginsItemInterface::Normal, PluginsItemInterface::System);
    FakePlugin fixed("fixed", PluginsItemInterface::Fixed, PluginsItemInterface::System);
    FakePlugin last("last", PluginsItemInterface::Normal, PluginsItemInterface::System);
    // The loop variable hides the member of the same name; the real plugin has no part in this
    // test.
    for (FakePlugin *plugin : {&first, &fixed, &last})
        proxy.announceItem(plugin, plugin->name);
    // The fixed item was announced second and still comes first, while the normal ones keep the
    // order they were announced in.
    QCOMPARE(panel.itemKeys(), (QStringList {"fixed", "first", "last"}));
    for (FakePlugin *plugin : {&first, &fixed, &last}) {
        // One announcement asks for the type and the size policy once each.
        QCOMPARE(plugin->typeCalls, 1);
        QCOMPARE(plugin->policyCalls, 1);
    }

    // Withdrawn and announced again, a normal item goes to the end of the row.
    proxy.withdrawItem(&first, "first");
    proxy.announceItem(&first, "first");
    QCOMPARE(panel.itemKeys(), (QStringList {"fixed", "last", "first"}));
    for (FakePlugin *plugin : {&first, &fixed, &last})
        plugin->item.setParent(nullptr);
}

// The type is asked again on each store, not remembered from the first: two stores, two calls. The
// later value replaces the earlier one under the same key.
void TestDockProxy::typeAskedOnStore()
{
    SettingsStore settings(settingsFile);
    Panel panel(40);
    DockProxy proxy(panel, settings);
    FakePlugin plugin("fake", PluginsItemInterface::Normal, PluginsItemInterface::System);
    proxy.storeValue(&plugin, "key", 1);
    proxy.storeValue(&plugin, "key", 2);
    QCOMPARE(plugin.typeCalls, 2);
    QCOMPARE(proxy.readValue(&plugin, "key", 0), QVariant(2));
}

void TestDockProxy::cellSize_data()
{
    QTest::addColumn<QString>("api");
    QTest::addColumn<int>("policy");
    QTest::addColumn<bool>("sizeHint");
    const int system = PluginsItemInterface::System;
    const int custom = PluginsItemInterface::Custom;
    QTest::newRow("1.1.1-custom") << "1.1.1" << custom << false;
    QTest::newRow("1.2.2-custom") << "1.2.2" << custom << false;
    QTest::newRow("1.2.3-custom") << "1.2.3" << custom << true;
    QTest::newRow("1.2.3-system") << "1.2.3" << system << false;
    QTest::newRow("1.10.0-custom") << "1.10.0" << custom << true;
    QTest::newRow("no-api-custom") << "" << custom << false;
}

void TestDockProxy::cellSize()
{
    QFETCH(QString, api);
    QFETCH(int, policy);
    QFETCH(bool, sizeHint);

    SettingsStore settings(settingsFile);
    Panel panel(54);
    QStringList events;
    DockProxy proxy(
            panel, settings, [&events](const QString &event) { events << event; }, api);
    FakePlugin plugin("fake", PluginsItemInterface::Normal,
                      PluginsItemInterface::PluginSizePolicy(policy));
    plugin.item.setText("a rather long text");
    proxy.announceItem(&plugin, "fake");
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QSize hint = plugin.item.sizeHint();
    // The width follows the hint in every row. Where the hint's height does not apply, the dock's
    // does: 54 less 20 is 34.
    const QSize cell = sizeHint ? hint : QSize(hint.width(), 34);
    QCOMPARE(plugin.item.parentWidget()->size(), cell);
    QCOMPARE(plugin.item.size(), cell);
    // The event names the policy the plugin asked for, even when its api is too old to be given
    // it: 1.1.1-custom is logged as custom with a cell 34 high.
    QCOMPARE(events,
             QStringList {QString("item added: fake (normal, %1 size, cell %2x%3)")
                                  .arg(policy == PluginsItemInterface::Custom ? "custom" : "system")
                                  .arg(cell.width())
                                  .arg(cell.height())});
    plugin.item.setParent(nullptr);
}

void TestDockProxy::systemCellHeight_data()
{
    QTest::addColumn<int>("dockHeight");
    QTest::addColumn<int>("cellHeight");
    // The dock's height less 20, held between 20 and 40: 41 gives 21 and 48 gives 28, while 16 is
    // raised to 20 and 80 cut to 40.
    const QList<QPair<int, int>> table
            = {{16, 20}, {40, 20}, {41, 21}, {48, 28}, {60, 40}, {80, 40}};
    for (const auto &row : table)
        QTest::addRow("%d", row.first) << row.first << row.second;
}

void TestDockProxy::systemCellHeight()
{
    QFETCH(int, dockHeight);
    QFETCH(int, cellHeight);
    QCOMPARE(Cell::systemThickness(dockHeight), cellHeight);
}

// The 6.0 dock shows its quick-plugin area before it starts a plugin: across a side edge as wide
// as the cells it will give the plugin's items, through changes of edge and display mode.
void TestDockProxy::quickAreaShownBeforeThePlugin()
{
    SettingsStore settings(settingsFile);
    Panel panel(60, Qt::Vertical);
    DockProxy proxy(panel, settings, {}, "1.1.1", DockProxy::Style::QuickArea);
    proxy.setPosition(Dock::Left);
    proxy.setDisplayMode(Dock::Compact);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QList<QuickPluginWindow *> areas = panel.findChildren<QuickPluginWindow *>();
    QCOMPARE(areas.size(), 1);
    QuickPluginWindow *area = areas.first();
    QVERIFY(area->isVisible());
    QCOMPARE(area->width(), 46); // the fashion-mode column of a 60 px dock
    QCOMPARE(area->width(), QuickCell::areaThickness(Dock::Left, Dock::Compact, 60));
    proxy.setDisplayMode(Dock::Full);
    QCOMPARE(area->width(), 60);
    proxy.setPosition(Dock::Right);
    proxy.setDisplayMode(Dock::Compact);
    QCOMPARE(area->width(), 46);

    // The other docks have none.
    DockProxy cells(panel, settings);
    QCOMPARE(panel.findChildren<QuickPluginWindow *>().size(), 1);
}

// The 6.0 dock's way: a picture first, then a quick cell that follows a display-mode change
// while the item keeps the size it was fixed at; taken out and back, the item is fixed anew.
void TestDockProxy::quickArea()
{
    SettingsStore settings(settingsFile);
    Panel panel(40);
    QStringList events;
    DockProxy proxy(
            panel, settings, [&events](const QString &event) { events << event; }, "1.1.1",
            DockProxy::Style::QuickArea);
    proxy.setPosition(Dock::Bottom);
    proxy.setDisplayMode(Dock::Full);
    FakePlugin fake("fake", PluginsItemInterface::Normal, PluginsItemInterface::Custom);
    const auto keepItem = qScopeGuard([&fake] { fake.item.setParent(nullptr); });
    fake.item.setText("a long first text");
    const QSize first = fake.item.sizeHint();
    proxy.announceItem(&fake, "fake");
    QCOMPARE(proxy.quickPicture().size() / proxy.quickPicture().devicePixelRatio(), QSize(24, 24));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto *cell = qobject_cast<QuickCell *>(fake.item.parentWidget()->parentWidget());
    QVERIFY(cell);
    QCOMPARE(fake.item.size(), first);
    QCOMPARE(cell->size(), QSize(first.width(), 40));
    QTRY_COMPARE(events.size(), 2);
    QCOMPARE(events.first(), "quick panel picture: fake 24x24");
    QCOMPARE(events.last(),
             QString("item added: fake (quick area, custom size, cell %1x40, box %1x%2, item "
                     "%1x%2)")
                     .arg(first.width())
                     .arg(first.height()));

    fake.item.setText("short");
    const QSize second = fake.item.sizeHint();
    proxy.setDisplayMode(Dock::Compact);
    QCOMPARE(cell->size(), QSize(qMax(second.width(), 30), 32)); // fashion mode's row at 40 px
    QCOMPARE(fake.item.size(), first);

    QVERIFY(proxy.canSwitch());
    proxy.withdrawItem(&fake, "fake");
    QCOMPARE(panel.itemKeys(), QStringList());
    // Nothing announced: the 6.0 dock finds no plugin to switch on.
    QVERIFY(!proxy.canSwitch());
    proxy.announceItem(&fake, "fake");
    QCOMPARE(panel.itemKeys(), QStringList {"fake"});
    QTRY_COMPARE(fake.item.size(), QSize(qMax(second.width(), 30), second.height()));

    // The plugin's itemUpdate: the cell is measured from the hint of now, the item left.
    auto *again = qobject_cast<QuickCell *>(fake.item.parentWidget()->parentWidget());
    QVERIFY(again);
    fake.item.setText("a longer text once more");
    const QSize third = fake.item.sizeHint();
    proxy.refreshItem(&fake, "fake");
    QCOMPARE(again->width(), third.width());
    QCOMPARE(fake.item.size(), QSize(qMax(second.width(), 30), second.height()));
}

// The panels and items are widgets and need a QApplication, which this macro creates.
QTEST_MAIN(TestDockProxy)
#include "tst_dockproxy.moc"
