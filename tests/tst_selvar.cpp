// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Drives the built plugin library through QPluginLoader and the dock's interface, with a
// proxy that records every call, as a dock would see it.

#include "gaugeof.h"
#include "pluginsiteminterface.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLibrary>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

namespace {

const QString pluginFile = QStringLiteral(SELVAR_PLUGIN_PATH);

// The gauge's sensor in an item, known here by its meta-object alone.
QObject *sensorOf(const QWidget *item)
{
    for (QObject *child : item->findChildren<QObject *>()) {
        if (qstrcmp(child->metaObject()->className(), "SensorThread") == 0)
            return child;
    }
    return nullptr;
}

// Keeps settings like a dock and writes down every call a plugin makes.
class RecordingProxy final : public PluginProxyInterface
{
public:
    void announceItem(PluginsItemInterface *plugin, const QString &itemKey) override
    {
        record(plugin, QStringLiteral("announce ") + itemKey);
    }
    void refreshItem(PluginsItemInterface *plugin, const QString &itemKey) override
    {
        record(plugin, QStringLiteral("refresh ") + itemKey);
    }
    void withdrawItem(PluginsItemInterface *plugin, const QString &itemKey) override
    {
        record(plugin, QStringLiteral("withdraw ") + itemKey);
    }
    void holdDock(PluginsItemInterface *plugin, const QString &itemKey, bool) override
    {
        record(plugin, QStringLiteral("hold ") + itemKey);
    }
    void refreshDockVisibility(PluginsItemInterface *plugin, const QString &itemKey) override
    {
        record(plugin, QStringLiteral("visibility ") + itemKey);
    }
    void setAppletVisible(PluginsItemInterface *plugin, const QString &itemKey, bool) override
    {
        record(plugin, QStringLiteral("applet ") + itemKey);
    }
    void storeValue(PluginsItemInterface *plugin, const QString &key,
                    const QVariant &value) override
    {
        record(plugin, QStringLiteral("store %1=%2").arg(key, value.toString()));
        QCOMPARE(value.userType(),
                 int(key == QLatin1String("sortKey") ? QMetaType::Int : QMetaType::Bool));
        values.insert(key, value);
    }
    QVariant readValue(PluginsItemInterface *plugin, const QString &key,
                       const QVariant &fallback) override
    {
        // The plugin's fallback is the bool false for its switch, the dock's default 1 for
        // the item's place.
        const bool usual = key == QLatin1String("sortKey")
                ? fallback == QVariant(1)
                : fallback.userType() == QMetaType::Bool && !fallback.toBool();
        record(plugin,
               QStringLiteral("read ") + key + (usual ? QString() : QStringLiteral(" (?)")));
        return values.value(key, fallback);
    }

    // Calls other than reads, in order.
    QStringList changes() const
    {
        QStringList result;
        for (const QString &call : calls) {
            if (!call.startsWith(QLatin1String("read ")))
                result << call;
        }
        return result;
    }

    QStringList calls;
    QVariantMap values;
    PluginsItemInterface *expectedPlugin = nullptr;

private:
    void record(PluginsItemInterface *plugin, const QString &call)
    {
        QCOMPARE(plugin, expectedPlugin);
        calls << call;
    }
};

} // namespace

class TestSelvar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void metaData();
    void resourcesWithoutAnyCall();
    void oneInstance();
    void metaCast();
    void names();
    void init();
    void cleanup();
    void announcesWhenNothingStored();
    void accessibleNames();
    void disabledAnnouncesNothing();
    void switchOffAndOn();
    void switchOffAndOnInDock6_data();
    void switchOffAndOnInDock6();
    void idleWhileOff_data();
    void idleWhileOff();
    void displayModeWhileOff();
    void switchedOnInCell();
    void sortKey();
    void displayMode_data();
    void displayMode();
    void widgetsForAnyKey();
    void contextMenu();
    void callsBeforeInit();
    void typeAndSizePolicy();
    void pluginFlags();
    void quickSettingsPicture();
    void deletedWhileItemLives();
    void popupApplet();

private:
    PluginsItemInterface *initPlugin();

    QPluginLoader loader;
    QPointer<QObject> object;
    PluginsItemInterface *plugin = nullptr;
    QPointer<QWidget> panel; // the popup applet, once init has run
    RecordingProxy proxy;
};

void TestSelvar::initTestCase()
{
    loader.setFileName(pluginFile);
    QVERIFY2(loader.load(), qPrintable(loader.errorString()));
}

void TestSelvar::metaData()
{
    const QJsonObject metaData = loader.metaData();
    QStringList keys = metaData.keys();
    // Qt's own: the moc of Qt 5.15 adds "archreq", that of Qt 6 "archlevel".
    keys.removeOne(QStringLiteral("archreq"));
    keys.removeOne(QStringLiteral("archlevel"));
    QCOMPARE(keys, (QStringList {"IID", "MetaData", "className", "debug", "version"}));
    QCOMPARE(metaData.value(QLatin1String("IID")).toString(),
             QStringLiteral("com.deepin.dock.PluginsItemInterface"));
    QCOMPARE(metaData.value(QLatin1String("className")).toString(), QStringLiteral("Selvar"));
    QCOMPARE(metaData.value(QLatin1String("debug")).toBool(), false);
    // The Qt built against, without its patch number.
    QCOMPARE(metaData.value(QLatin1String("version")).toInt(), QT_VERSION & 0xffff00);
    QCOMPARE(metaData.value(QLatin1String("MetaData")).toObject(),
             (QJsonObject {{"api", "1.1.1"}}));
}

void TestSelvar::resourcesWithoutAnyCall()
{
    // Loading the library registered them; nothing was called yet.
    for (const QString &icon : {QStringLiteral(":/icon/上传"), QStringLiteral(":/icon/下载")}) {
        QVERIFY(QFile::exists(icon));
        QCOMPARE(QPixmap(icon).size(), QSize(183, 200));
    }

    // The two exported functions unregister and register the collection again.
    using Registration = int (*)();
    const auto cleanup = reinterpret_cast<Registration>(
            QLibrary(pluginFile).resolve("_Z21qCleanupResources_resv"));
    const auto init = reinterpret_cast<Registration>(
            QLibrary(pluginFile).resolve("_Z18qInitResources_resv"));
    QVERIFY(cleanup && init);
    QCOMPARE(cleanup(), 1);
    QVERIFY(!QFile::exists(QStringLiteral(":/icon/上传")));
    QCOMPARE(init(), 1);
    QVERIFY(QFile::exists(QStringLiteral(":/icon/上传")));
}

void TestSelvar::oneInstance()
{
    using Instance = QObject *(*)();
    const auto instance
            = reinterpret_cast<Instance>(QLibrary(pluginFile).resolve("qt_plugin_instance"));
    QVERIFY(instance);
    QObject *first = instance();
    QVERIFY(first);
    QCOMPARE(instance(), first);
    QCOMPARE(loader.instance(), first);
    QCOMPARE(first->parent(), nullptr);

    delete first;
    QObject *fresh = instance();
    QVERIFY(fresh);
    QCOMPARE(fresh->parent(), nullptr);
    QCOMPARE(loader.instance(), fresh);
    QCOMPARE(instance(), fresh);
}

void TestSelvar::metaCast()
{
    QObject *instance = loader.instance();
    auto *interface = qobject_cast<PluginsItemInterface *>(instance);
    QVERIFY(interface);
    QCOMPARE(instance->qt_metacast(nullptr), nullptr);
    QCOMPARE(instance->qt_metacast("Selvar"), instance);
    QCOMPARE(instance->qt_metacast("PluginsItemInterface"), static_cast<void *>(interface));
    QCOMPARE(instance->qt_metacast("com.deepin.dock.PluginsItemInterface"),
             static_cast<void *>(interface));
    QCOMPARE(instance->qt_metacast("QObject"), instance);
    QCOMPARE(instance->qt_metacast("Widget"), nullptr);
    QCOMPARE(instance->metaObject()->className(), "Selvar");
    QCOMPARE(instance->metaObject()->superClass(), &QObject::staticMetaObject);
}

void TestSelvar::pluginFlags()
{
    // The newest dock's loader reads it so, before init(), and shows a tool the user may
    // remove (0x04 | 0x800) beside the clock; it makes no item without it.
    QObject *instance = loader.instance();
    bool ok = false;
    QCOMPARE(instance->property("pluginFlags").toInt(&ok), 0x804);
    QVERIFY(ok);
    const QMetaObject *meta = instance->metaObject();
    const QMetaProperty property = meta->property(meta->indexOfProperty("pluginFlags"));
    QVERIFY(property.isValid());
    QVERIFY(property.isConstant());
    QVERIFY(!property.isWritable());
    QCOMPARE(property.userType(), int(QMetaType::Int));
    // The same after init().
    initPlugin();
    QCOMPARE(object->property("pluginFlags").toInt(), 0x804);
}

void TestSelvar::callsBeforeInit()
{
    // A dock that calls too early gets no crash and no proxy call.
    QVERIFY(!plugin->pluginIsDisable());
    plugin->pluginStateSwitched();
    plugin->displayModeChanged(Dock::Full);
    QCOMPARE(plugin->itemWidget(QStringLiteral("selvar")), nullptr);
    QCOMPARE(plugin->itemTipsWidget(QStringLiteral("selvar")), nullptr);
    QCOMPARE(proxy.calls, QStringList());
}

void TestSelvar::names()
{
    // None of these needs init().
    auto *fresh = qobject_cast<PluginsItemInterface *>(loader.instance());
    QCOMPARE(fresh->pluginName(), QStringLiteral("selvar"));
    QCOMPARE(fresh->pluginDisplayName(), QStringLiteral("Ravik网速"));
    QVERIFY(fresh->pluginIsAllowDisable());
    QCOMPARE(fresh->itemPopupApplet(QStringLiteral("selvar")), nullptr);
    QCOMPARE(fresh->itemCommand(QStringLiteral("selvar")), QString());
    QCOMPARE(fresh->itemSortKey(QStringLiteral("selvar")), 1);
    QVERIFY(!fresh->itemAllowContainer(QStringLiteral("selvar")));
    QVERIFY(!fresh->itemIsInContainer(QStringLiteral("selvar")));
}

// Each test gets a fresh plugin object, a fresh proxy and a dock in mode 1.
void TestSelvar::init()
{
    object = loader.instance();
    plugin = qobject_cast<PluginsItemInterface *>(object);
    proxy = RecordingProxy();
    proxy.expectedPlugin = plugin;
    qApp->setProperty("DisplayMode", QVariant::fromValue(Dock::Full));
}

void TestSelvar::cleanup()
{
    // The plugin hands its widgets to the dock and never deletes them.
    // The detail panel too, also where the plugin, switched off, gives none.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->inherits("DetailPanel"))
            delete window;
    }
    if (object) { // a test may have deleted it itself
        delete plugin->itemWidget(QString());
        delete plugin->itemTipsWidget(QString());
        delete object;
    }
    plugin = nullptr;
    qApp->setProperty("DisplayMode", QVariant());
}

PluginsItemInterface *TestSelvar::initPlugin()
{
    plugin->init(&proxy);
    panel = plugin->itemPopupApplet(plugin->pluginName()); // none while switched off
    return plugin;
}

void TestSelvar::announcesWhenNothingStored()
{
    QCOMPARE(plugin->itemWidget(QStringLiteral("selvar")), nullptr);
    initPlugin();
    QCOMPARE(proxy.calls, (QStringList {"read disabled", "announce selvar"}));
    QVERIFY(plugin->itemWidget(QStringLiteral("selvar")));
    auto *tips = qobject_cast<QLabel *>(plugin->itemTipsWidget(QStringLiteral("selvar")));
    QVERIFY(tips);
    QCOMPARE(tips->text(), QStringLiteral("Ravik网速，你值得拥有@"));
    QCOMPARE(tips->parent(), nullptr);
    QCOMPARE(plugin->itemWidget(QStringLiteral("selvar"))->parent(), nullptr);
}

void TestSelvar::accessibleNames()
{
    initPlugin();
    QWidget *item = plugin->itemWidget(QStringLiteral("selvar"));
    QCOMPARE(item->accessibleName(), QStringLiteral("selvar"));
    QCOMPARE(gaugeOf(item)->accessibleName(), QStringLiteral("temperature"));
    QCOMPARE(item->findChild<QLabel *>(QStringLiteral("label_up"))->accessibleName(),
             QStringLiteral("upload rate"));
    QCOMPARE(item->findChild<QLabel *>(QStringLiteral("label_down"))->accessibleName(),
             QStringLiteral("download rate"));
}

void TestSelvar::disabledAnnouncesNothing()
{
    proxy.values.insert(QStringLiteral("disabled"), true);
    qApp->setProperty("DisplayMode", QVariant::fromValue(Dock::Compact));
    initPlugin();
    QCOMPARE(proxy.changes(), QStringList());
    QWidget *item = plugin->itemWidget(QStringLiteral("selvar"));
    QVERIFY(item);
    QVERIFY(gaugeOf(item)->isHidden()); // the display mode was applied all the same
    QVERIFY(plugin->pluginIsDisable());
    // A dock that keeps the empty place of a switched-off item shows no tip there.
    QCOMPARE(plugin->itemTipsWidget(QStringLiteral("selvar")), nullptr);
    plugin->pluginStateSwitched();
    QCOMPARE(qobject_cast<QLabel *>(plugin->itemTipsWidget(QStringLiteral("selvar")))->text(),
             QStringLiteral("Ravik网速，你值得拥有@"));
    // A dock whose popup held the tip may delete it with the popup: the next one is new.
    delete plugin->itemTipsWidget(QStringLiteral("selvar"));
    QCOMPARE(qobject_cast<QLabel *>(plugin->itemTipsWidget(QStringLiteral("selvar")))->text(),
             QStringLiteral("Ravik网速，你值得拥有@"));
}

void TestSelvar::switchOffAndOn()
{
    initPlugin();
    proxy.calls.clear();
    plugin->pluginStateSwitched();
    QCOMPARE(proxy.calls,
             (QStringList {"read disabled", "store disabled=true", "withdraw selvar"}));
    proxy.calls.clear();
    plugin->pluginStateSwitched();
    QCOMPARE(proxy.calls,
             (QStringList {"read disabled", "store disabled=false", "announce selvar"}));
}

void TestSelvar::switchOffAndOnInDock6_data()
{
    QTest::addColumn<bool>("storedOff"); // else switched off after init
    QTest::newRow("stored-off-at-init") << true;
    QTest::newRow("switched-off") << false;
}

// dde-dock 6 finds a plugin to switch on only while its item is announced: the item stays
// announced, hidden while off, also when the dock shows its cell again.
void TestSelvar::switchOffAndOnInDock6()
{
    QFETCH(bool, storedOff);
    const QString name = QCoreApplication::applicationName();
    const QString version = QCoreApplication::applicationVersion();
    const auto restore = qScopeGuard([name, version] {
        QCoreApplication::setApplicationName(name);
        QCoreApplication::setApplicationVersion(version);
    });
    QCoreApplication::setApplicationName(QStringLiteral("dde-dock"));
    QCoreApplication::setApplicationVersion(QStringLiteral("6.0.37"));
    if (storedOff)
        proxy.values.insert(QStringLiteral("disabled"), true);
    initPlugin();
    QCOMPARE(proxy.changes(), QStringList {"announce selvar"});
    QWidget *item = plugin->itemWidget(QStringLiteral("selvar"));
    QWidget cell;
    item->setParent(&cell);
    const auto giveBack = qScopeGuard([item] { item->setParent(nullptr); });
    cell.show();
    item->show();
    proxy.calls.clear();
    if (!storedOff) {
        plugin->pluginStateSwitched();
        QCOMPARE(proxy.changes(), QStringList {"store disabled=true"});
    }
    QVERIFY(plugin->pluginIsDisable());
    item->show(); // the dock shows its cell again
    QVERIFY(!item->isVisible());
    for (const QTimer *timer : item->findChildren<QTimer *>())
        QVERIFY(!timer->isActive());
    QCOMPARE(plugin->itemTipsWidget(QStringLiteral("selvar")), nullptr);
    // The dock keeps the item's place while off and sizes it from the hint: the hint follows
    // the dock's changes meanwhile, and the dock is not asked to measure a hidden item.
    const QSize efficient = item->sizeHint();
    proxy.calls.clear();
    plugin->displayModeChanged(Dock::Compact);
    QVERIFY(gaugeOf(item)->isHidden());
    QVERIFY(item->sizeHint() != efficient);
    QCOMPARE(proxy.changes(), QStringList());

    proxy.calls.clear();
    plugin->pluginStateSwitched();
    // The dock sized the item's place while it was off: it measures it again.
    QCOMPARE(proxy.changes(), (QStringList {"store disabled=false", "refresh selvar"}));
    QVERIFY(plugin->itemTipsWidget(QStringLiteral("selvar")));
    QVERIFY(item->isVisible());
    // Switched on, each change the dock tells has it measure the item's place again.
    proxy.calls.clear();
    plugin->displayModeChanged(Dock::Full);
    plugin->positionChanged(Dock::Left);
    QCOMPARE(proxy.changes(), (QStringList {"refresh selvar", "refresh selvar"}));
    plugin->positionChanged(Dock::Bottom);
    for (const QTimer *timer : item->findChildren<QTimer *>())
        QVERIFY(timer->isActive());
}

void TestSelvar::idleWhileOff_data()
{
    QTest::addColumn<bool>("storedOff"); // else switched off after init
    QTest::newRow("stored-off-at-init") << true;
    QTest::newRow("switched-off") << false;
}

// Switched off, neither the timer nor the gauge's sensor runs (and so no file is read);
// switched on, both run again.
void TestSelvar::idleWhileOff()
{
    QFETCH(bool, storedOff);
    if (storedOff)
        proxy.values.insert(QStringLiteral("disabled"), true);
    initPlugin();
    if (!storedOff)
        plugin->pluginStateSwitched();
    QWidget *item = plugin->itemWidget(QStringLiteral("selvar"));
    const QList<QTimer *> timers = item->findChildren<QTimer *>();
    QCOMPARE(timers.size(), 1);
    const QObject *sensor = sensorOf(item);
    QVERIFY(sensor);
    QVERIFY(!timers.first()->isActive());
    QVERIFY(!sensor->property("started").toBool());
    plugin->pluginStateSwitched(); // on
    QVERIFY(timers.first()->isActive());
    QVERIFY(sensor->property("started").toBool());
}

void TestSelvar::displayModeWhileOff()
{
    initPlugin();
    QWidget *gauge = gaugeOf(plugin->itemWidget(QStringLiteral("selvar")));
    QVERIFY(!gauge->isHidden());
    plugin->pluginStateSwitched(); // off
    plugin->displayModeChanged(Dock::Compact);
    QVERIFY(!gauge->isHidden()); // the withdrawn item is left alone

    // Switching on brings the item back in the mode the dock changed to meanwhile.
    plugin->pluginStateSwitched();
    QVERIFY(gauge->isHidden());
    plugin->displayModeChanged(Dock::Full);
    QVERIFY(!gauge->isHidden());
}

// Started switched off, the item is first sized when it is switched on; it comes back whole,
// as after any display-mode change.
void TestSelvar::switchedOnInCell()
{
    proxy.values.insert(QStringLiteral("disabled"), true);
    initPlugin();
    QWidget *item = plugin->itemWidget(QStringLiteral("selvar"));
    plugin->positionChanged(Dock::Bottom);
    plugin->pluginStateSwitched(); // on: the dock puts it in a cell 20 pixels high
    QWidget cell;
    auto *fill = new QHBoxLayout(&cell);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(item);
    const auto giveBack = qScopeGuard([item] { item->setParent(nullptr); });
    cell.setFixedHeight(20);
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));
    QCoreApplication::sendPostedEvents();
    QVERIFY(!gaugeOf(item)->isHidden());
    auto *upArrow = item->findChild<QLabel *>(QStringLiteral("label"));
    const QSize arrow = upArrow->size();
    QVERIFY2(arrow.height() >= 8, qPrintable(QString::number(arrow.height())));

    plugin->displayModeChanged(Dock::Full);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(upArrow->size(), arrow);
}

// The dock asks where the user dragged the item to and, at its next start, places it there.
void TestSelvar::sortKey()
{
    initPlugin();
    QCOMPARE(plugin->itemSortKey(QStringLiteral("selvar")), 1); // never moved
    proxy.calls.clear();
    plugin->setSortKey(QStringLiteral("selvar"), 5);
    QCOMPARE(proxy.calls, (QStringList {"store sortKey=5"}));
    QCOMPARE(plugin->itemSortKey(QStringLiteral("selvar")), 5);

    // The next start: a new plugin object over the same settings.
    delete plugin->itemWidget(QString());
    delete plugin->itemTipsWidget(QString());
    delete object;
    object = loader.instance();
    plugin = qobject_cast<PluginsItemInterface *>(object);
    proxy.expectedPlugin = plugin;
    initPlugin();
    QCOMPARE(plugin->itemSortKey(QStringLiteral("selvar")), 5);

    // A stored place that is no number is the dock's default.
    proxy.values.insert(QStringLiteral("sortKey"), QStringLiteral("left"));
    QCOMPARE(plugin->itemSortKey(QStringLiteral("selvar")), 1);
}

void TestSelvar::displayMode_data()
{
    QTest::addColumn<QVariant>("property");
    QTest::addColumn<bool>("gaugeShown");
    QTest::newRow("compact") << QVariant::fromValue(Dock::Compact) << false;
    QTest::newRow("full") << QVariant::fromValue(Dock::Full) << true;
    QTest::newRow("other-value") << QVariant::fromValue(Dock::DisplayMode(7)) << true;
    // The newest dock's loader sets none: the gauge shows.
    QTest::newRow("missing") << QVariant() << true;
    QTest::newRow("int-1-converts") << QVariant(1) << true;
    QTest::newRow("int-0-converts") << QVariant(0) << false;
    QTest::newRow("unconvertible") << QVariant(QStringLiteral("wide")) << false;
    QTest::newRow("unconvertible-list") << QVariant(QStringList {"1"}) << false;
}

void TestSelvar::displayMode()
{
    QFETCH(QVariant, property);
    QFETCH(bool, gaugeShown);

    qApp->setProperty("DisplayMode", property);
    initPlugin();
    QWidget *item = plugin->itemWidget(QStringLiteral("selvar"));
    QCOMPARE(!gaugeOf(item)->isHidden(), gaugeShown);

    // A change resizes the icons to the item's height and shows or hides the gauge.
    item->layout()->activate();
    item->resize(item->width(), 72);
    plugin->displayModeChanged(gaugeShown ? Dock::Compact : Dock::Full);
    QCOMPARE(!gaugeOf(item)->isHidden(), !gaugeShown);
    // A box higher than the form and no wider than the row's hint shows the form's row.
    const bool row = item->findChild<QLabel *>(QStringLiteral("label_up"))->isVisibleTo(item);
    const QSize arrows = row ? QSize(9, 12) : QSize(18, 24);
    QCOMPARE(item->findChild<QLabel *>(QStringLiteral("label"))->size(), arrows);
    QCOMPARE(item->findChild<QLabel *>(QStringLiteral("label_2"))->size(), arrows);
}

void TestSelvar::widgetsForAnyKey()
{
    initPlugin();
    QWidget *item = plugin->itemWidget(QStringLiteral("selvar"));
    QWidget *tips = plugin->itemTipsWidget(QStringLiteral("selvar"));
    for (const QString &key : {QString(), QStringLiteral("other"), QStringLiteral("")}) {
        QCOMPARE(plugin->itemWidget(key), item);
        QCOMPARE(plugin->itemTipsWidget(key), tips);
    }
}

void TestSelvar::contextMenu()
{
    QCOMPARE(plugin->itemContextMenu(QStringLiteral("x")), QStringLiteral("x"));
    QCOMPARE(plugin->itemContextMenu(QString()), QString());
}

void TestSelvar::typeAndSizePolicy()
{
    // Docks of api 1.2.1 and later call both on every plugin; before init() as well.
    QCOMPARE(plugin->type(), PluginsItemInterface::Normal);
    QCOMPARE(plugin->pluginSizePolicy(), PluginsItemInterface::Custom);
    initPlugin();
    QCOMPARE(plugin->type(), PluginsItemInterface::Normal);
    QCOMPARE(plugin->pluginSizePolicy(), PluginsItemInterface::Custom);
}

void TestSelvar::quickSettingsPicture()
{
    // The newest docks take a picture of the item for their quick-settings panel this way.
    initPlugin();
    QWidget *item = plugin->itemWidget(QStringLiteral("selvar"));
    item->show();
    QVERIFY(QTest::qWaitForWindowExposed(item));
    const QSize size = item->size();
    item->setFixedSize(24, 24);
    const QPixmap picture = item->grab();
    item->setFixedSize(size);
    QCOMPARE(picture.size(), QSize(24, 24));
    QCOMPARE(item->size(), size);
}

void TestSelvar::deletedWhileItemLives()
{
    // The newest docks delete the plugin object first and the item widgets afterwards.
    initPlugin();
    QPointer<QWidget> item = plugin->itemWidget(QStringLiteral("selvar"));
    QPointer<QWidget> tips = plugin->itemTipsWidget(QStringLiteral("selvar"));
    auto *up = item->findChild<QLabel *>(QStringLiteral("label_up"));
    item->show();
    delete plugin;
    plugin = nullptr;
    QVERIFY(!object);
    QVERIFY(item && tips);

    // A speed tick and a gauge refresh, both soon.
    const QList<QTimer *> timers = item->findChildren<QTimer *>();
    QCOMPARE(timers.size(), 1);
    timers.first()->start(1);
    QVERIFY(QMetaObject::invokeMethod(sensorOf(item), "request"));
    QTRY_VERIFY(up->text().contains(QLatin1String("/s")));
    QTest::qWait(20);
    QVERIFY(item && tips);
    QCOMPARE(proxy.calls, (QStringList {"read disabled", "announce selvar"}));

    delete item;
    delete tips;
    QVERIFY(!item && !tips);
}

void TestSelvar::popupApplet()
{
    // A click opens the panel: given once init has run (never before, see names()), without
    // a parent, for the dock to place; none while switched off.
    initPlugin();
    QVERIFY(panel);
    QCOMPARE(panel->parent(), nullptr);
    QCOMPARE(plugin->itemPopupApplet(QString()), panel.data());
    QCOMPARE(panel->minimumSize(), panel->maximumSize()); // a fixed size, for the dock
    QVERIFY(!panel->size().isEmpty());
    plugin->pluginStateSwitched();
    QCOMPARE(plugin->itemPopupApplet(QStringLiteral("selvar")), nullptr);
    plugin->pluginStateSwitched();
    QCOMPARE(plugin->itemPopupApplet(QStringLiteral("selvar")), panel.data());

    // Switched off while it is open, the dock is asked to close it: it would stand still.
    panel->show();
    proxy.calls.clear();
    plugin->pluginStateSwitched();
    QCOMPARE(proxy.changes().first(), QStringLiteral("applet selvar"));
    panel->hide();
}

QTEST_MAIN(TestSelvar)
#include "tst_selvar.moc"
