// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The host's side of a plugin as the newest dock's plugin loader plays it: with fake plugins,
// and with the real one loaded from its file.

#include "loaderproxy.h"
#include "panel.h"
#include "pluginloader.h"
#include "pluginsiteminterface.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTest>

namespace {

// A plugin of one label that answers as it is told and counts the tips it hands out.
class FakePlugin final : public PluginsItemInterface
{
public:
    explicit FakePlugin(PluginSizePolicy policy = Custom)
        : policy(policy), item(QStringLiteral("fake"))
    { }

    QString pluginName() const override { return QStringLiteral("fake"); }
    void init(PluginProxyInterface *) override { }
    QWidget *itemWidget(const QString &) override { return &item; }
    QWidget *itemTipsWidget(const QString &) override
    {
        ++tipsCalls;
        return &tips;
    }
    PluginSizePolicy pluginSizePolicy() const override { return policy; }

    const PluginSizePolicy policy;
    QLabel item;
    QLabel tips {QStringLiteral("tips")};
    int tipsCalls = 0;
};

// The flags on an object of their own, as the loader finds them on the plugin's object.
struct Flags
{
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
    void heightCappedToDock();
    void settingsNotKept();
    void tipsAfterPointerEnters();
    void withdrawKeepsItem();
    void realPlugin();
};

void TestLoaderProxy::flags_data()
{
    QTest::addColumn<QVariant>("flags");
    QTest::addColumn<bool>("shown");
    QTest::newRow("missing") << QVariant() << false;
    QTest::newRow("not-a-number") << QVariant(QStringLiteral("tray")) << false;
    QTest::newRow("tray") << QVariant(0x10) << true;
    // The loader reads it with toInt(), which takes a number in a string too.
    QTest::newRow("tray-as-text") << QVariant(QStringLiteral("16")) << true;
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
    const auto keepItem = qScopeGuard([&plugin] { plugin.item.setParent(nullptr); });
    Flags object(flags);
    QStringList events;
    LoaderProxy proxy(panel, &object.object, [&events](const QString &event) { events << event; });
    proxy.announceItem(&plugin, "fake");
    QCOMPARE(panel.itemKeys(), shown ? QStringList {"fake"} : QStringList());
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
    QCOMPARE(events,
             QStringList {QString("item added: fake (flags 0x10, custom size, fixed at %1x%2)")
                                  .arg(hint.width())
                                  .arg(hint.height())});
    QWidget *frame = plugin.item.parentWidget();
    QCOMPARE(frame->size(), hint);
    QCOMPARE(plugin.item.size(), hint);

    // A longer text, a refresh: the size stays.
    plugin.item.setText("a far longer text than the first one");
    QVERIFY(plugin.item.sizeHint().width() > hint.width());
    proxy.refreshItem(&plugin, "fake");
    QCoreApplication::processEvents();
    QCOMPARE(frame->size(), hint);
    QCOMPARE(plugin.item.size(), hint);

    // An item that resizes itself is clipped by its frame, and that is told.
    plugin.item.setFixedSize(hint.width() + 10, hint.height());
    QCOMPARE(frame->size(), hint);
    QCOMPARE(events.size(), 2);
    QCOMPARE(events.last(),
             QString("item resized: fake to %1x%2 in its %3x%2 frame, clipped")
                     .arg(hint.width() + 10)
                     .arg(hint.height())
                     .arg(hint.width()));
}

void TestLoaderProxy::systemItemIs16()
{
    Panel panel(40);
    FakePlugin plugin(PluginsItemInterface::System);
    const auto keepItem = qScopeGuard([&plugin] { plugin.item.setParent(nullptr); });
    Flags object(0x10);
    LoaderProxy proxy(panel, &object.object);
    proxy.announceItem(&plugin, "fake");
    QCOMPARE(plugin.item.size(), QSize(16, 16));
    QCOMPARE(plugin.item.parentWidget()->size(), QSize(16, 16));
}

void TestLoaderProxy::heightCappedToDock()
{
    Panel panel(40);
    FakePlugin plugin;
    const auto keepItem = qScopeGuard([&plugin] { plugin.item.setParent(nullptr); });
    plugin.item.setText("one\ntwo\nthree\nfour\nfive\nsix");
    const QSize hint = plugin.item.sizeHint();
    QVERIFY(hint.height() > 40);
    Flags object(0x10);
    LoaderProxy proxy(panel, &object.object);
    proxy.announceItem(&plugin, "fake");
    QCOMPARE(plugin.item.size(), QSize(hint.width(), 40));
}

void TestLoaderProxy::settingsNotKept()
{
    Panel panel(40);
    FakePlugin plugin;
    Flags object(0x10);
    LoaderProxy proxy(panel, &object.object);
    proxy.storeValue(&plugin, "disabled", true);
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

    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&plugin.item, &enter);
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
    QVERIFY(plugin.item.isVisible());
    proxy.withdrawItem(&plugin, "fake");
    QCOMPARE(panel.itemKeys(), QStringList());
    QVERIFY(!plugin.item.isVisible());
    QCOMPARE(events.last(), "item removed: fake");
    proxy.announceItem(&plugin, "fake");
    QCOMPARE(panel.itemKeys(), QStringList {"fake"});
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
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QWidget *gauge = nullptr;
    for (QWidget *child : item->findChildren<QWidget *>()) {
        if (QByteArray(child->metaObject()->className()) == "Temperature")
            gauge = child;
    }
    QVERIFY(gauge);
    QVERIFY(gauge->isVisible());
    QCOMPARE(events.size(), 1);
    const QSize fixed = item->parentWidget()->size();
    QCOMPARE(events.first(),
             QString("item added: selvar (flags 0x804, custom size, fixed at %1x%2)")
                     .arg(fixed.width())
                     .arg(fixed.height()));

    // The rates grow: the frame keeps its size.
    for (const char *name : {"label_up", "label_down"})
        item->findChild<QLabel *>(name)->setText("1023 M/s\t");
    QCoreApplication::processEvents();
    QCOMPARE(item->parentWidget()->size(), fixed);
    delete plugin;
}

QTEST_MAIN(TestLoaderProxy)
#include "tst_loaderproxy.moc"
