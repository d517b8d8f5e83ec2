// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "dockproxy.h"

#include "panel.h"
#include "pluginsiteminterface.h"
#include "settingsstore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QVersionNumber>

DockProxy::DockProxy(Panel &panel, SettingsStore &settings, Log log, const QString &api)
    : panel(panel),
      settings(settings),
      log(std::move(log)),
      sizesOwnItems(QVersionNumber::fromString(api) > QVersionNumber(1, 2, 2))
{ }

void DockProxy::announceItem(PluginsItemInterface *plugin, const QString &itemKey)
{
    const bool fixed = plugin->type() == PluginsItemInterface::Fixed;
    const bool custom = plugin->pluginSizePolicy() == PluginsItemInterface::Custom;
    QWidget *item = plugin->itemWidget(itemKey);
    panel.addItem(itemKey, item, plugin->itemTipsWidget(itemKey), fixed,
                  !(custom && sizesOwnItems));
    if (!log || !item)
        return;
    // Reported once the dock's calls that follow (position, display mode) are made and the
    // layout has settled.
    QPointer<QWidget> added(item);
    const QString line
            = QStringLiteral("item added: %1 (%2, %3 size, cell %4x%5)")
                      .arg(itemKey, fixed ? QLatin1String("fixed") : QLatin1String("normal"),
                           custom ? QLatin1String("custom") : QLatin1String("system"));
    QTimer::singleShot(0, &panel, [log = log, added, line] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (added && added->parentWidget())
            log(line.arg(added->parentWidget()->width()).arg(added->parentWidget()->height()));
    });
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
    // The docks ask a plugin's type whenever it stores a setting; so does this one, so that a
    // plugin without that operation fails here as it would there.
    static_cast<void>(plugin->type());
    settings.setValue(plugin->pluginName(), key, value);
}

QVariant DockProxy::readValue(PluginsItemInterface *plugin, const QString &key,
                              const QVariant &fallback)
{
    return settings.value(plugin->pluginName(), key, fallback);
}
