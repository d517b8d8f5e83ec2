// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "selvar.h"

#include "cellwidthwatcher.h"
#include "detailpanel.h"
#include "docksizewatcher.h"
#include "selvarlog.h"
#include "visibilitywatcher.h"
#include "widget.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>

namespace {

// Where the user dragged the item among the dock's items.
const QString sortKeyKey = QStringLiteral("sortKey");

// An application property a dock publishes, `missing` where it sets none, and 0 where it is
// set but does not convert. The newest dock's loader sets neither "DisplayMode" nor
// "Position": a missing display mode is Full there, so that the gauge shows; the older docks
// always set both.
template<typename T> T dockProperty(const char *name, T missing)
{
    const QCoreApplication *app = QCoreApplication::instance();
    const QVariant value = app ? app->property(name) : QVariant();
    return value.isValid() ? value.value<T>() : missing;
}

// Across a side edge dde-dock 6 holds an older plugin's item in a box this high, whatever the
// item asks for.
constexpr int dock6SideBoxHeight = 16;
// And makes each of those boxes' cells as wide as its quick-plugin area, which it sizes from
// its own width.
const char dock6CellArea[] = "QuickPluginWindow";

// dde-dock 6 switches a plugin off and on only while its item is announced: a withdrawn
// item could never be switched on again, nor found in its plugin list.
bool switchesAnnouncedItemsOnly()
{
    return QCoreApplication::applicationName() == QLatin1String("dde-dock")
            && QCoreApplication::applicationVersion().section(QLatin1Char('.'), 0, 0).toInt() >= 6;
}

Qt::Orientation orientationAt(Dock::Position position)
{
    return position == Dock::Left || position == Dock::Right ? Qt::Vertical : Qt::Horizontal;
}

QLabel *newTipsLabel()
{
    auto *label = new QLabel;
    label->setText(QStringLiteral("Ravik网速，你值得拥有@"));
    return label;
}

// The newest dock's plugin loader, named so while it loads and starts its plugins.
bool inNewestLoader()
{
    return QCoreApplication::applicationName() == QLatin1String("org.deepin.dde.tray-loader");
}

// Where the session has no bus to find, Qt would try to start one: a dock's plugin must not.
bool sessionBusKnown()
{
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
            || QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1String("/bus"));
}

} // namespace

Selvar::Selvar(QObject *parent) : QObject(parent) { }

void Selvar::init(PluginProxyInterface *proxyInter)
{
    hostProxy = proxyInter;
    const bool enabled = !pluginIsDisable(); // switched off, it reads no file from the start
    switchedOff = !enabled;
    speedWidget = new Widget(nullptr, TrafficCounter::defaultPath(), enabled);
    speedWidget->setAccessibleName(pluginName());
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Only the newest dock's loader loads a Qt 6 plugin. It keeps a margin around the item
    // and does not tell the dock's size (dde-shell 2.0.53 never sends the geometry that would
    // make it): the item asks for what the smallest dock holds, before the loader fixes it,
    // until the dock's own word on its size comes (followNewestDock()).
    speedWidget->setDockThickness(smallestNewestDock, newestLoaderMargin);
#endif
    tipsLabel = newTipsLabel();
    if (switchesAnnouncedItemsOnly()) {
        speedWidget->setSideRowHeight(dock6SideBoxHeight);
        auto *cellWidth = new CellWidthWatcher(speedWidget, dock6CellArea, this);
        speedWidget->setSideCellWidth(cellWidth->width());
        connect(cellWidth, &CellWidthWatcher::widthChanged, speedWidget, &Widget::setSideCellWidth);
    }
    detailPanel = new DetailPanel(speedWidget->speedSampler(), speedWidget->temperatureGauge());
    // Where the dock switches only announced items, a switched-off item is announced hidden.
    if (!enabled && switchesAnnouncedItemsOnly())
        speedWidget->setSwitchedOff(true);
    if (enabled || switchesAnnouncedItemsOnly())
        hostProxy->announceItem(this, pluginName());
    displayMode = dockProperty("DisplayMode", Dock::Full);
    applyDisplayMode(displayMode);
    speedWidget->setOrientation(orientationAt(dockProperty("Position", Dock::Bottom)));
    if (inNewestLoader())
        followNewestDock();
}

QString Selvar::pluginName() const
{
    return QStringLiteral("selvar");
}

QString Selvar::pluginDisplayName() const
{
    return QStringLiteral("Ravik网速");
}

bool Selvar::pluginIsDisable()
{
    if (!hostProxy) // before init(): nothing is stored yet
        return false;
    return hostProxy->readValue(this, Dock::disabledKey, false).toBool();
}

bool Selvar::pluginIsAllowDisable()
{
    return true;
}

QString Selvar::itemContextMenu(const QString &itemKey)
{
    return itemKey;
}

QWidget *Selvar::itemTipsWidget(const QString &)
{
    // Switched off, the dock may keep the item's empty place: hovering it shows nothing.
    if (!speedWidget || switchedOff)
        return nullptr;
    // The dock's popup holds the tip while it shows it, and may delete it with itself.
    if (!tipsLabel)
        tipsLabel = newTipsLabel();
    return tipsLabel;
}

QWidget *Selvar::itemWidget(const QString &)
{
    return speedWidget;
}

QWidget *Selvar::itemPopupApplet(const QString &)
{
    // Switched off, a click opens nothing: nothing is sampled.
    if (!speedWidget || !speedWidget->isRefreshing())
        return nullptr;
    return detailPanel;
}

void Selvar::pluginStateSwitched()
{
    if (!hostProxy)
        return;
    const bool wasDisabled = pluginIsDisable();
    if (!wasDisabled)
        closePanel();
    hostProxy->storeValue(this, Dock::disabledKey, !wasDisabled);
    switchedOff = !wasDisabled;
    if (switchesAnnouncedItemsOnly()) {
        // The item stays announced, hidden while off, and follows the dock meanwhile.
        speedWidget->setSwitchedOff(!wasDisabled);
        // The dock measures the item's place again, as it does not when the item shows.
        if (wasDisabled)
            hostProxy->refreshItem(this, pluginName());
        return;
    }
    speedWidget->setRefreshing(wasDisabled);
    if (wasDisabled) {
        // Display-mode changes while off were only noted: the item comes back as the dock
        // is now.
        applyDisplayMode(displayMode);
        hostProxy->announceItem(this, pluginName());
    } else
        hostProxy->withdrawItem(this, pluginName());
}

void Selvar::displayModeChanged(Dock::DisplayMode mode)
{
    displayMode = mode;
    if (!speedWidget)
        return;
    // A withdrawn item is left alone; one the dock keeps while off keeps its place's size
    // right, for the dock sizes that place now.
    if (switchedOff && !switchesAnnouncedItemsOnly())
        return;
    applyDisplayMode(mode);
    remeasure();
}

void Selvar::positionChanged(Dock::Position position)
{
    if (!speedWidget)
        return;
    speedWidget->setOrientation(orientationAt(position));
    remeasure();
}

void Selvar::closePanel()
{
    // Open, it would stand still once the sampling stops: the dock closes it, as it does for
    // a click elsewhere.
    if (hostProxy && detailPanel && detailPanel->isVisible())
        hostProxy->setAppletVisible(this, pluginName(), false);
}

void Selvar::remeasure()
{
    // The 6.0 dock tells the plugin of a change after it measured the item's place for it.
    if (hostProxy && switchesAnnouncedItemsOnly() && !switchedOff)
        hostProxy->refreshItem(this, pluginName());
}

int Selvar::itemSortKey(const QString &)
{
    // The interface's own default when the user never moved the item.
    const int unmoved = PluginsItemInterface::itemSortKey(pluginName());
    if (!hostProxy)
        return unmoved;
    bool ok = false;
    const int order = hostProxy->readValue(this, sortKeyKey, unmoved).toInt(&ok);
    return ok ? order : unmoved;
}

void Selvar::setSortKey(const QString &, int order)
{
    if (hostProxy)
        hostProxy->storeValue(this, sortKeyKey, order);
}

PluginsItemInterface::PluginSizePolicy Selvar::pluginSizePolicy() const
{
    // A dock that asks sizes a Custom item from its size hint; a System item of an api 1.1.1
    // plugin would get a cell too narrow for the rates.
    return Custom;
}

void Selvar::followNewestDock()
{
    // Its loader never switches the plugin off, nor passes the dock's size on: both come
    // from the dock itself.
    if (!sessionBusKnown()) {
        qCWarning(lcSelvar) << "no session bus: the item cannot hear the dock remove it, nor "
                               "the dock's size";
        return;
    }
    const QDBusConnection bus = QDBusConnection::sessionBus();
    auto *visibility = new VisibilityWatcher(pluginName(), bus, this);
    connect(visibility, &VisibilityWatcher::visibleChanged, this, [this](bool visible) {
        if (!visible)
            closePanel();
        speedWidget->setRefreshing(visible);
    });
    auto *size = new DockSizeWatcher(bus, this);
    connect(size, &DockSizeWatcher::sizeChanged, this,
            [this](int size) { speedWidget->setDockThickness(size, newestLoaderMargin); });
}

void Selvar::applyDisplayMode(Dock::DisplayMode displayMode)
{
    // Fashion mode (0) lays the plugins in a low row of their own, without the gauge.
    speedWidget->setLowRow(displayMode == 0);
    speedWidget->setTemperatureStatus(displayMode != 0);
    speedWidget->changeIconMultiple(Widget::iconDivisor);
}
