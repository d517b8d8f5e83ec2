// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "selvar.h"

#include "widget.h"

#include <QCoreApplication>
#include <QLabel>

namespace {

// The dock's display mode from the application property "DisplayMode": 0 when it is
// missing or does not convert.
Dock::DisplayMode dockDisplayMode()
{
    static const int type = qMetaTypeId<Dock::DisplayMode>();
    const QCoreApplication *app = QCoreApplication::instance();
    QVariant mode = app ? app->property("DisplayMode") : QVariant();
    if (mode.userType() == type || mode.convert(type))
        return mode.value<Dock::DisplayMode>();
    return Dock::DisplayMode(0);
}

} // namespace

Selvar::Selvar(QObject *parent) : QObject(parent) { }

void Selvar::init(PluginProxyInterface *proxyInter)
{
    hostProxy = proxyInter;
    const bool enabled = !pluginIsDisable(); // switched off, it reads no file from the start
    speedWidget = new Widget(nullptr, TrafficCounter::defaultPath(), enabled);
    speedWidget->setAccessibleName(pluginName());
    tipsLabel = new QLabel;
    if (enabled)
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
    hostProxy->storeValue(this, Dock::disabledKey, !wasDisabled);
    speedWidget->setRefreshing(wasDisabled);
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
    speedWidget->changeIconMultiple(Widget::iconDivisor);
}
