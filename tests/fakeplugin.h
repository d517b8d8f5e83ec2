// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "pluginsiteminterface.h"

#include <QLabel>
#include <QList>
#include <QSize>
#include <QString>

// A plugin of one label that answers the dock's questions as it is told and counts them, and
// the tips it hands out.
class FakePlugin final : public PluginsItemInterface
{
public:
    explicit FakePlugin(PluginSizePolicy policy = Custom)
        : FakePlugin(QStringLiteral("fake"), Normal, policy)
    { }
    FakePlugin(const QString &name, PluginType pluginType, PluginSizePolicy policy)
        : name(name), pluginType(pluginType), policy(policy), item(name)
    { }

    QString pluginName() const override { return name; }
    void init(PluginProxyInterface *proxyInter) override { hostProxy = proxyInter; }
    QWidget *itemWidget(const QString &) override { return &item; }
    QWidget *itemTipsWidget(const QString &) override
    {
        ++tipsCalls;
        return &tips;
    }
    PluginType type() override
    {
        ++typeCalls;
        return pluginType;
    }
    PluginSizePolicy pluginSizePolicy() const override
    {
        ++policyCalls;
        return policy;
    }
    void positionChanged(Dock::Position position) override
    {
        positions << position;
        if (resizeOnPosition.isValid())
            item.setFixedSize(resizeOnPosition);
    }

    const QString name;
    const PluginType pluginType;
    const PluginSizePolicy policy;
    QList<Dock::Position> positions;
    QSize resizeOnPosition; // the size the item takes when told the position
    QLabel item;
    QLabel tips {QStringLiteral("tips")};
    int tipsCalls = 0;
    int typeCalls = 0;
    mutable int policyCalls = 0;
};
