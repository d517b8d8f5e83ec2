// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "selvar.h"

#include "widget.h"

#include <QCoreApplication>
#include <QLabel>

namespace {

const QString disabledKey = QStringLiteral("disabled");
// Where the user dragged the item among the dock's items.
const QString sortKeyKey = QStringLiteral("sortKey");
constexpr int iconDivisor = 3;

// The dock's display mode from the application property "DisplayMode". The newest dock's
// loader never sets it: a missing property means Full, so that the gauge shows there. One that
// is set but does not convert still reads as 0, as before: the older docks always set it.
Dock::DisplayMode dockDisplayMode()
{
    const QCoreApplication *app = QCoreApplication::instance();
    const QVariant mode = app ? app->property("DisplayMode") : QVariant();
    if (!mode.isValid())
        return Dock::Full;
    return mode.value<Dock::DisplayMode>(); // 0 when it does not convert
}

// The dock's position from the application property "Position"; the bottom when it is
// missing or does not convert.
Dock::Position dockPosition()
{
    static const int type = qMetaTypeId<Dock::Position>();
    const QCoreApplication *app = QCoreApplication::instance();
    QVariant position = app ? app->property("Position") : QVariant();
    if (position.userType() == type || position.convert(type))
        return position.value<Dock::Position>();
    return Dock::Bottom;
}

} // namespace

Selvar::Selvar(QObject *parent) : QObject(parent) { }

void Selvar::init(PluginProxyInterface *proxyInter)
{
    hostProxy = proxyInter;
    speedWidget = new Widget;
    speedWidget->setAccessibleName(pluginName());
    tipsLabel = new QLabel;
    if (!pluginIsDisable())
        hostProxy->announceItem(this, pluginName());
    tipsLabel->setText(QStringLiteral("Ravik网速，你值得拥有@"));
    displayMode = dockDisplayMode();
    applyDisplayMode(displayMode);
    positionChanged(dockPosition());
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
    return hostProxy->readValue(this, disabledKey, false).toBool();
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
    return tipsLabel;
}

QWidget *Selvar::itemWidget(const QString &)
{
    return speedWidget;
}

void Selvar::pluginStateSwitched()
{
    if (!hostProxy)
        return;
    const bool wasDisabled = pluginIsDisable();
    hostProxy->storeValue(this, disabledKey, !wasDisabled);
    if (wasDisabled) {
        // Display-mode changes while off were only noted: the item comes back as the dock
        // is now.
        if (speedWidget)
            applyDisplayMode(displayMode);
        hostProxy->announceItem(this, pluginName());
    } else
        hostProxy->withdrawItem(this, pluginName());
}

void Selvar::displayModeChanged(Dock::DisplayMode mode)
{
    displayMode = mode;
    if (!speedWidget || pluginIsDisable())
        return;
    applyDisplayMode(mode);
}

void Selvar::positionChanged(Dock::Position position)
{
    if (speedWidget)
        speedWidget->setOrientation(
                position == Dock::Left || position == Dock::Right ? Qt::Vertical : Qt::Horizontal);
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

void Selvar::applyDisplayMode(Dock::DisplayMode displayMode)
{
    speedWidget->setTemperatureStatus(displayMode != 0);
    speedWidget->changeIconMultiple(iconDivisor);
}
