// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The host's side of a plugin as the newest dock's plugin loader plays it: with fake plugins,
// and with the real one loaded from its file.

#include "fakeplugin.h"
#include "gaugeof.h"
#include "loaderbus.h"
#include "loaderproxy.h"
#include "panel.h"
#include "pluginloader.h"
#include "pluginsiteminterface.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

// The flags on an object of their own, as the loader finds them on the plugin's object.
struct Flags
{
    // pluginFlags becomes a dynamic property; an invalid QVariant creates none, which is how the
    // "missing" row leaves it out.
    explicit Flags(const QVariant &value) { object.setProperty("pluginFlags", value); }
    QObject object;
};

} // namespace

class TestLoaderProxy : public QObject
{
    Q_OBJECT

private slots:
    void flags_data();
    void flags();
    void sizeFixedOnce();
    void systemItemIs16();
    void squeezedIntoDock_data();
    void squeezedIntoDock();
    void dockToldAfterItem_data();
    void dockToldAfterItem();
    void surfaceFollowsItemAtPosition();
    void settingsNotKept();
    void tipsAfterPointerEnters();
    void withdrawKeepsItem();
    void realPlugin();
    void realPluginOffTheDock();
};

void TestLoaderProxy::flags_data()
{
    QTest::addColumn<QVariant>("flags");
    QTest::addColumn<bool>("shown");
    QTest::newRow("missing") << QVariant() << false;
    // toInt() gives 0 for this text, so no flag is set.
    QTest::newRow("not-a-number") << QVariant(QStringLiteral("tray")) << false;
    QTest::newRow("tray") << QVariant(0x10) << true;
    // The loader reads it with toInt(), which takes a number in a string too.
    QTest::newRow("tray-as-text") << QVariant(QStringLiteral("16")) << true;
    // 0x800 takes the item out of the tray's display, and 0x1000 in the next row brings it back.
    QTest::newRow("tray-can-setting") << QVariant(0x10 | 0x800) << false;
    QTest::newRow("tray-can-setting-force-dock") << QVariant(0x10 | 0x800 | 0x1000) << true;
    // Beside the clock the dock shows what the user may remove.
    QTest::newRow("tool-can-setting") << QVariant(0x04 | 0x800) << true;
}

void TestLoaderProxy::flags()
{
    QFETCH(QVariant, flags);
    QFETCH(bool, shown);

    Panel panel(40);
    FakePlugin plugin;
    // The item is a member of the plugin, but announcing it puts it into the panel's widget tree,
    // and a parent widget deletes its children. The guard takes it out again, also when a failed
    // check returns early; being declared after the panel and the plugin, it runs before either is
    // destroyed.
    const auto keepItem = qScopeGuard([&plugin] { plugin.item.setParent(nullptr); });
    Flags object(flags);
    QStringList events;
    LoaderProxy proxy(panel, &object.object, [&events](const QString &event) { events << event; });
    proxy.announceItem(&plugin, "fake");
    QCOMPARE(panel.itemKeys(), shown ? QStringList {"fake"} : QStringList());
    // One line is reported within the call whether the item is taken or refused; the "told" lines
    // come later, from the event loop.
    QCOMPARE(events.size(), 1);
    QVERIFY2(events.first().startsWith(shown ? "item added: fake" : "no item: fake"),
             qPrintable(events.first()));
}

void TestLoaderProxy::sizeFixedOnce()
{
    Panel panel(54);
    FakePlugin plugin;
    const auto keepItem = qScopeGuard([&plugin] { plugin.item.setParent(nullptr); });
    Flags object(0x10);
    QStringList events;
    LoaderProxy proxy(panel, &object.object, [&events](const QString &event) { events << event; });
    const QSize hint = plugin.item.sizeHint();
    proxy.announceItem(&plugin, "fake");
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(events.first(),
             QString("item added: fake (flags 0x10, custom size, fixed at %1x%2)")
                     .arg(hint.width())
                     .arg(hint.height()));
    // The surface: the item and the tray's margins round it.
    const QSize surface = hint + QSize(8, 8);
    QWidget *frame = plugin.item.parentWidget();
    QCOMPARE(frame->size(), surface);
    QCOMPARE(plugin.item.size(), hint);
    QCOMPARE(plugin.item.pos(), QPoint(4, 4));
    events.clear();

    // A longer text, a refresh: the size stays.
    plugin.item.setText("a far longer text than the first one");
    QVERIFY(plugin.item.sizeHint().width() > hint.width());
    proxy.refreshItem(&plugin, "fake");
    QCoreApplication::processEvents();
    QCOMPARE(frame->size(), surface);
    QCOMPARE(plugin.item.size(), hint);

    // An item that resizes itself gets a surface round it again, as the loader's layout
    // makes it, and that is told.
    plugin.item.setFixedSize(hint.width() + 10, hint.height());
    const QSize grown = surface + QSize(10, 0);
    QTRY_COMPARE(frame->size(), grown);
    QCOMPARE(plugin.item.pos(), QPoint(4, 4));
    QCOMPARE(events,
             QStringList {QString("item resized: fake to %1x%2, its surface to %3x%4")
                                  .arg(hint.width() + 10)
                                  .arg(hint.height())
                                  .arg(grown.width())
                                  .arg(grown.height())});
}

void TestLoaderProxy::systemItemIs16()
{
    Panel panel(40);
    // For a System plugin the hint does not count: the item becomes 16x16 whatever its text asks
    // for.
    FakePlugin plugin(PluginsItemInterface::System);
    const auto keepItem = qScopeGuard([&plugin] { plugin.item.setParent(nullptr); });
    Flags object(0x10);
    LoaderProxy proxy(panel, &object.object);
    proxy.announceItem(&plugin, "fake");
    QCOMPARE(plugin.item.size(), QSize(16, 16));
    // Compared before the event loop has run, so the surface has no margins yet; afterwards it is
    // 16 + 4 + 4 = 24.
    QCOMPARE(plugin.item.parentWidget()->size(), QSize(16, 16));
    // With the dock's answer, the tray's margins round it.
    QTRY_COMPARE(plugin.item.parentWidget()->size(), QSize(24, 24));
}

// The loader fixes the item at its hint whatever the dock's size; the tray draws a surface
// thicker than the dock squeezed into it.
void TestLoaderProxy::squeezedIntoDock_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<QString>("text");
    // The %1 is left open for the test to fill in, because the thickness comes from the item's
    // hint and so from the font.
    QTest::addColumn<QString>("squeezed"); // empty when it fits
    QTest::newRow("bottom, fits") << Qt::Horizontal << "one" << QString();
    QTest::newRow("bottom, too high") << Qt::Horizontal << "one\ntwo\nthree\nfour\nfive\nsix"
                                      << "item squeezed: fake %1 px high in a 40 px dock";
    // On a vertical dock the width is what crosses it, so one long line is too much there.
    QTest::newRow("left, too wide") << Qt::Vertical << "a line far wider than the dock"
                                    << "item squeezed: fake %1 px wide in a 40 px dock";
}

void TestLoaderProxy::squeezedIntoDock()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(QString, text);
    QFETCH(QString, squeezed);
    Panel panel(40, orientation);
    FakePlugin plugin;
    const auto keepItem = qScopeGuard([&plugin] { plugin.item.setParent(nullptr); });
    plugin.item.setText(text);
    const QSize hint = plugin.item.sizeHint();
    Flags object(0x10);
    QStringList events;
    LoaderProxy proxy(panel, &object.object, [&events](const QString &event) { events << event; });
    proxy.announceItem(&plugin, "fake");
    QCOMPARE(plugin.item.size(), hint);
    // A "told" line shows that the dock's answer has been handled. Without this wait the row that
    // expects no squeezing could pass before anything was reported.
    QTRY_VERIFY(!events.filter("told").isEmpty());
    // The side that crosses the dock, margins included: a hint 90 px high at the bottom gives 98,
    // reported as "98 px high in a 40 px dock".
    const int across = orientation == Qt::Horizontal ? hint.height() + 8 : hint.width() + 8;
    QCOMPARE(events.filter("squeezed"),
             squeezed.isEmpty() ? QStringList() : QStringList {squeezed.arg(across)});
}

// After the item is taken, in the loop: the position as the loader stores and passes it, the
// dock's size through message() only.
void TestLoaderProxy::dockToldAfterItem_data()
{
    QTest::addColumn<Dock::Position>("position");
    // False plays a plugin without message(): the callback then takes no JSON and says so.
    QTest::addColumn<bool>("hasMessage");
    QTest::newRow("bottom, the newer interface") << Dock::Bottom << true;
    QTest::newRow("left, the newer interface") << Dock::Left << true;
    QTest::newRow("right, the older interface only") << Dock::Right << false;
}

void TestLoaderProxy::dockToldAfterItem()
{
    QFETCH(Dock::Position, position);
    QFETCH(bool, hasMessage);
    const bool vertical = position == Dock::Left || position == Dock::Right;
    Panel panel(37, vertical ? Qt::Vertical : Qt::Horizontal);
    FakePlugin plugin;
    const auto keepItem = qScopeGuard([&plugin] { plugin.item.setParent(nullptr); });
    Flags object(0x10);
    QStringList events;
    QStringList messages;
    LoaderProxy proxy(
            panel, &object.object, [&events](const QString &event) { events << event; },
            [&messages, hasMessage](const QString &json) {
                // The return value tells the proxy whether the plugin could be given the message,
                // which decides between the "dock size told" and "not told" lines below.
                if (hasMessage)
                    messages << json;
                return hasMessage;
            });
    // Set before announcing, so that the position is there when the loop comes to pass it on.
    proxy.setPosition(position);
    // The application object outlives the single rows and tests, so a value left by an earlier one
    // is removed; otherwise the check of the stored position could pass on it.
    qApp->setProperty("Position", QVariant());
    proxy.announceItem(&plugin, "fake");
    // Nothing may be told from within announceItem() itself: both lists are still empty until the
    // loop runs.
    QCOMPARE(plugin.positions, QList<Dock::Position>());
    QCOMPARE(events.filter("told"), QStringList());

    QTRY_COMPARE(plugin.positions, QList<Dock::Position> {position});
    const QVariant stored = qApp->property("Position");
    // The type is checked apart from the number, as a QVariant holding the enum itself could
    // convert to the same value.
    QCOMPARE(stored.userType(), int(QMetaType::UInt));
    QCOMPARE(stored.toUInt(), uint(position));
    const QRect screen = panel.screen()->geometry();
    // The dock spans the whole screen edge: on a 1920x1080 screen that is 37x1080 at the left and
    // 1920x37 at the bottom.
    const QSize dock = vertical ? QSize(37, screen.height()) : QSize(screen.width(), 37);
    const QString sizeLine = hasMessage
            ? QString("dock size told: %1x%2").arg(dock.width()).arg(dock.height())
            : QString("dock size not told: the plugin has no message()");
    // The whole list is compared, so the order counts as well: first the position, then the size,
    // once each.
    QCOMPARE(events.filter("told"),
             (QStringList {QString("position told: %1").arg(int(position)), sizeLine}));
    if (!hasMessage)
        return;
    QCOMPARE(messages.size(), 1);
    // Broken JSON or a missing field reads as an empty object, an empty string or 0 and so fails
    // the comparisons below.
    const QJsonObject sent = QJsonDocument::fromJson(messages.first().toUtf8()).object();
    QCOMPARE(sent.value("msgType").toString(), QString("dockPanelSizeChanged"));
    QCOMPARE(sent.value("data").toObject().value("width").toInt(), dock.width());
    QCOMPARE(sent.value("data").toObject().value("height").toInt(), dock.height());
}

// An item that resizes itself when told the position gets a surface of its new size, as the
// loader fits the surface again then; it is not reported clipped.
void TestLoaderProxy::surfaceFollowsItemAtPosition()
{
    Panel panel(56, Qt::Vertical);
    FakePlugin plugin;
    const auto keepItem = qScopeGuard([&plugin] { plugin.item.setParent(nullptr); });
    // With the margins this makes 48x108. The 48 px across still fit the 56 px dock, so no
    // squeezing may be reported either.
    plugin.resizeOnPosition = QSize(40, 100);
    Flags object(0x10);
    QStringList events;
    LoaderProxy proxy(panel, &object.object, [&events](const QString &event) { events << event; });
    proxy.setPosition(Dock::Left);
    proxy.announceItem(&plugin, "fake");
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QTRY_COMPARE(plugin.item.parentWidget()->size(), QSize(48, 108));
    // Gives a second resize or a late clipping line the chance to show up before the lists are
    // compared.
    QCoreApplication::processEvents();
    QCOMPARE(events.filter("surface resized"), QStringList {"surface resized: fake to 48x108"});
    QCOMPARE(events.filter("item resized"), QStringList());
    QCOMPARE(events.filter("squeezed"), QStringList());
}

void TestLoaderProxy::settingsNotKept()
{
    Panel panel(40);
    FakePlugin plugin;
    // No guard for the item, since this test does not announce it and it stays outside the panel.
    Flags object(0x10);
    LoaderProxy proxy(panel, &object.object);
    proxy.storeValue(&plugin, "disabled", true);
    // The caller's own default comes back in spite of the value just stored, whatever the
    // default's type.
    QCOMPARE(proxy.readValue(&plugin, "disabled", false), QVariant(false));
    QCOMPARE(proxy.readValue(&plugin, "disabled", 7), QVariant(7));
}

void TestLoaderProxy::tipsAfterPointerEnters()
{
    Panel panel(46);
    FakePlugin plugin;
    const auto keepItem = qScopeGuard([&plugin] { plugin.item.setParent(nullptr); });
    Flags object(0x10);
    LoaderProxy proxy(panel, &object.object);
    proxy.announceItem(&plugin, "fake");
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(plugin.tipsCalls, 0); // asked for only when they are to show

    // Sent straight to the item, so the test does not depend on where the real pointer is.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&plugin.item, &enter);
    // Entering does not show the tips at once; they appear only once the event loop has run, while
    // leaving and pressing hide them within the event itself.
    QVERIFY(!plugin.tips.isVisible());
    QTRY_VERIFY(plugin.tips.isVisible());
    QCOMPARE(plugin.tipsCalls, 1);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&plugin.item, &leave);
    QVERIFY(!plugin.tips.isVisible());

    QCoreApplication::sendEvent(&plugin.item, &enter);
    QTRY_VERIFY(plugin.tips.isVisible());
    QTest::mousePress(&plugin.item, Qt::LeftButton);
    QVERIFY(!plugin.tips.isVisible());
    // The tips are a member of the plugin like the item, so they must not be left with a parent
    // that would delete them.
    plugin.tips.setParent(nullptr);
}

void TestLoaderProxy::withdrawKeepsItem()
{
    Panel panel(40);
    FakePlugin plugin;
    Flags object(0x10);
    QStringList events;
    LoaderProxy proxy(panel, &object.object, [&events](const QString &event) { events << event; });
    proxy.announceItem(&plugin, "fake");
    panel.show();
    // Visible because the panel is shown; an item in a hidden panel would not count as visible,
    // and the checks below would mean nothing.
    QVERIFY(plugin.item.isVisible());
    proxy.withdrawItem(&plugin, "fake");
    QCOMPARE(panel.itemKeys(), QStringList());
    // Withdrawing hides the item but must not delete it: the plugin still owns it and may announce
    // it again.
    QVERIFY(!plugin.item.isVisible());
    QCOMPARE(events.last(), "item removed: fake");
    proxy.announceItem(&plugin, "fake");
    QCOMPARE(panel.itemKeys(), QStringList {"fake"});
    // The second announcement has to show the item by itself, as the panel is not shown again.
    QVERIFY(plugin.item.isVisible());
    plugin.item.setParent(nullptr);
}

void TestLoaderProxy::realPlugin()
{
    // No display mode, as the loader sets none: the gauge shows all the same.
    QVERIFY(!qApp->property("DisplayMode").isValid());
    PluginLoader loader {QStringLiteral(SELVAR_DOCK_PATH)};
    PluginsItemInterface *plugin = loader.load(SELVAR_PLUGIN_PATH);
    QVERIFY2(plugin, qPrintable(loader.errorString()));
    Panel panel(56);
    QStringList events;
    LoaderProxy proxy(panel, loader.instance(),
                      [&events](const QString &event) { events << event; });
    plugin->init(&proxy);
    QCOMPARE(panel.itemKeys(), QStringList {"selvar"});
    QWidget *item = plugin->itemWidget("selvar");
    const auto keepItem = qScopeGuard([item] { item->setParent(nullptr); });
    const QSize taken = item->size();
    QCOMPARE(events.first(),
             QString("item added: selvar (flags 0x804, custom size, fixed at %1x%2)")
                     .arg(taken.width())
                     .arg(taken.height()));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QTRY_VERIFY(!events.filter("position told").isEmpty());
    QWidget *gauge = gaugeOf(item);
    QVERIFY(gauge);
    QVERIFY(gauge->isVisible());
    // The surface: the item's size once told the position, and the tray's margins.
    const QSize fixed = item->parentWidget()->size();
    QCOMPARE(fixed, item->size() + QSize(8, 8));

    // The rates grow: the surface keeps its size.
    for (const char *name : {"label_up", "label_down"})
        item->findChild<QLabel *>(name)->setText("1023 M/s\t");
    QCoreApplication::processEvents();
    QCOMPARE(item->parentWidget()->size(), fixed);
    QWidget *tips = plugin->itemTipsWidget("selvar");
    delete plugin;
    delete tips; // the host's, as the dock's
}

// The dock takes the item off and puts it back, and tells its size, on the session bus only;
// the loader calls the plugin for none of it. Off the dock the plugin runs no timer; back, it
// runs them again; its row is as high as the dock.
void TestLoaderProxy::realPluginOffTheDock()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QSKIP("no session bus to play the dock's on: CTest runs this under dbus-run-session "
              "where there is one");
    LoaderBus bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "dock"));
    QVERIFY2(bus.publish(), qPrintable(bus.errorText()));
    bus.setDockSize(100);
    PluginLoader loader {QStringLiteral(SELVAR_DOCK_PATH)};
    PluginsItemInterface *plugin = loader.load(SELVAR_PLUGIN_PATH);
    QVERIFY2(plugin, qPrintable(loader.errorString()));
    Panel panel(100);
    QStringList events;
    LoaderProxy proxy(panel, loader.instance(),
                      [&events](const QString &event) { events << event; });
    connect(&bus, &LoaderBus::itemOnDockChanged, &proxy, &LoaderProxy::setItemOnDock);
    const QString testName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName("org.deepin.dde.tray-loader");
    plugin->init(&proxy);
    QCoreApplication::setApplicationName(testName);
    bus.addItem("selvar", "selvar", plugin->pluginDisplayName());
    QWidget *item = plugin->itemWidget("selvar");
    const auto keepItem = qScopeGuard([item] { item->setParent(nullptr); });
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const auto running = [item] {
        const QList<QTimer *> timers = item->findChildren<QTimer *>();
        return std::count_if(timers.cbegin(), timers.cend(),
                             [](const QTimer *timer) { return timer->isActive(); });
    };
    QTRY_COMPARE(item->height(), 100 - 2 * LoaderProxy::surfaceMargin);
    QVERIFY(running() > 0);

    bus.setItemOnDock("selvar", false);
    QTRY_COMPARE(running(), 0);
    QVERIFY(!item->isVisible());
    QVERIFY(!bus.isOnDock("selvar"));
    bus.setItemOnDock("selvar", true);
    QTRY_VERIFY(running() > 0);
    QVERIFY(item->isVisible());
    QCOMPARE(events.filter("the dock:"),
             QStringList({"item off the dock: selvar", "item back on the dock: selvar"}));
    QWidget *tips = plugin->itemTipsWidget("selvar");
    delete plugin;
    delete tips; // the host's, as the dock's
}

// Supplies main() with one application object for all the tests, which is why properties set on
// qApp carry over from one to the next.
QTEST_MAIN(TestLoaderProxy)
#include "tst_loaderproxy.moc"
