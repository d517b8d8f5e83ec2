// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A dock plugin that does nothing: one empty item of the same size, no timers. It links the
// same Qt and DTK libraries as the real one, which a real dock has loaded already, so that
// the host's figures with it are what the plugin's own work is measured against. Built with
// NULL_PLUGIN_SHOWS_TEXT its item is one still line of text instead, so that the font stack,
// which a real dock has loaded as well, is counted on both sides.

#include "pluginsiteminterface.h"

#include <DWidget>

#include <QLabel>
#include <QObject>

class NullPlugin : public QObject, public PluginsItemInterface
{
    Q_OBJECT
    Q_INTERFACES(PluginsItemInterface)
    Q_PLUGIN_METADATA(IID "com.deepin.dock.PluginsItemInterface" FILE "../tests/fixtures/api1.json")

public:
    void init(PluginProxyInterface *proxyInter) override
    {
        hostProxy = proxyInter;
#ifdef NULL_PLUGIN_SHOWS_TEXT
        item = new QLabel(QStringLiteral("up 0 K/s  down 0 K/s"));
#else
        item = new Dtk::Widget::DWidget;
#endif
        item->setFixedSize(91, 46);
        hostProxy->announceItem(this, pluginName());
    }
    QString pluginName() const override
    {
        return QStringLiteral("null");
    }
    QWidget *itemWidget(const QString &) override
    {
        return item;
    }

private:
    QWidget *item = nullptr;
};

#include "nullplugin.moc"
