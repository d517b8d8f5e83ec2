// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "dockproxy.h"

#include "panel.h"
#include "pluginsiteminterface.h"
#include "settingsstore.h"

DockProxy::DockProxy(Panel &panel, SettingsStore &settings, Log log)
    : panel(panel), settings(settings), log(std::move(log))
{ }

void DockProxy::announceItem(PluginsItemInterface *plugin, const QString &itemKey)
{
    panel.addItem(itemKey, plugin->itemWidget(itemKey), plugin->itemTipsWidget(itemKey));
    if (log)
        log(QStringLiteral("item added: ") + itemKey);
}

void DockProxy::refreshItem(PluginsItemInterface *, const QString &)
{
    panel.update();
}

void DockProxy::withdrawItem(PluginsItemInterface *, const QString &itemKey)
{
    panel.removeItem(itemKey);
    if (log)
        log(QStringLiteral("item removed: ") + itemKey);
}

// The panel never hides itself, has no applets, and so has nothing to do for these.
void DockProxy::holdDock(PluginsItemInterface *, const QString &, bool) { }
void DockProxy::refreshDockVisibility(PluginsItemInterface *, const QString &) { }
void DockProxy::setAppletVisible(PluginsItemInterface *, const QString &, bool) { }

void DockProxy::storeValue(PluginsItemInterface *plugin, const QString &key, const QVariant &value)
{
    settings.setValue(plugin->pluginName(), key, value);
}

QVariant DockProxy::readValue(PluginsItemInterface *plugin, const QString &key,
                              const QVariant &fallback)
{
    return settings.value(plugin->pluginName(), key, fallback);
}
