// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "selvar.h"

#include "widget.h"

#include <QCoreApplication>
#include <QLabel>

namespace {

const QString disabledKey = QStringLiteral("disabled");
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
    applyDisplayMode(dockDisplayMode());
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
    if (wasDisabled)
        hostProxy->announceItem(this, pluginName());
    else
        hostProxy->withdrawItem(this, pluginName());
}

void Selvar::displayModeChanged(Dock::DisplayMode displayMode)
{
    if (!speedWidget || pluginIsDisable())
        return;
    applyDisplayMode(displayMode);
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
