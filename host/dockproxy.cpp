// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "dockproxy.h"

#include "panel.h"
#include "pluginsiteminterface.h"
#include "quickcell.h"
#include "quickpicture.h"
#include "quickpluginwindow.h"
#include "settingsstore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QVersionNumber>

// Carries a plugin's calls to the panel and the settings store, in one of two styles fixed at
// construction. With Cells, announceItem() hands the item to the panel. With QuickArea, it passes
// to announceQuickItem(), which builds a QuickCell and keeps a weak pointer to it in quickCells.
// The setters store the position or mode first and then push it to the area and the living cells,
// so a cell built later starts from the same values. The "item added" lines wait for the event
// loop, as sizes are not final during the announcement.
DockProxy::DockProxy(Panel &panel, SettingsStore &settings, Log log, const QString &api,
                     Style style)
    : PanelProxy(panel, std::move(log)),
      settings(settings),
      sizesOwnItems(QVersionNumber::fromString(api) > QVersionNumber(1, 2, 2)),
      style(style)
{
    // The 6.0 dock's area is there before it loads its plugins.
    if (style == Style::QuickArea) {
        area = new QuickPluginWindow(&panel);
        area->follow(position, mode, panel.thickness());
        area->show();
    }
}

void DockProxy::setPosition(Dock::Position newPosition)
{
    position = newPosition;
    if (area)
        area->follow(position, mode, panel.thickness());
    // An entry turns null when its cell is deleted and stays in the list until the next quick
    // announcement prunes it, so each is tested before use.
    for (QuickCell *cell : std::as_const(quickCells)) {
        if (cell)
            cell->setPosition(position);
    }
}

void DockProxy::setDisplayMode(Dock::DisplayMode newMode)
{
    mode = newMode;
    if (area)
        area->follow(position, mode, panel.thickness());
    for (QuickCell *cell : std::as_const(quickCells)) {
        if (cell)
            cell->setDisplayMode(mode);
    }
}

bool DockProxy::canSwitch() const
{
    // In the Cells style the answer is always yes, even with an empty panel.
    return style != Style::QuickArea || !panel.itemKeys().isEmpty();
}

void DockProxy::announceItem(PluginsItemInterface *plugin, const QString &itemKey)
{
    if (style == Style::QuickArea) {
        announceQuickItem(plugin, itemKey);
        return;
    }
    const bool fixed = plugin->type() == PluginsItemInterface::Fixed;
    // Custom counts only with an api above 1.2.2, compared segment by segment as numbers: "1.2.10"
    // passes, "1.2.2" does not, and an empty api gives a null version, which is lower still. The
    // log names the plugin's own answer, so it can say custom for an item that gets a system-sized
    // cell.
    const bool custom = plugin->pluginSizePolicy() == PluginsItemInterface::Custom;
    QWidget *item = plugin->itemWidget(itemKey);
    panel.addItem(itemKey, item, plugin->itemTipsWidget(itemKey), fixed,
                  !(custom && sizesOwnItems));
    showsApplet(plugin, itemKey);
    if (!log || !item)
        return;
    // Reported once the dock's calls that follow (position, display mode) are made and the
    // layout has settled.
    QPointer<QWidget> added(item);
    // This arg() call fills %1 to %3 and leaves %4 and %5 for the width and height, which the
    // timer below adds.
    const QString line
            = QStringLiteral("item added: %1 (%2, %3 size, cell %4x%5)")
                      .arg(itemKey, fixed ? QLatin1String("fixed") : QLatin1String("normal"),
                           custom ? QLatin1String("custom") : QLatin1String("system"));
    // With the panel as context the call is dropped if the panel dies first. The lambda copies log
    // instead of capturing this, so it does not need the proxy to live that long.
    QTimer::singleShot(0, &panel, [log = log, added, line] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (added && added->parentWidget())
            log(line.arg(added->parentWidget()->width()).arg(added->parentWidget()->height()));
    });
}

void DockProxy::announceQuickItem(PluginsItemInterface *plugin, const QString &itemKey)
{
    // Without a widget the method ends before removeItem(), so whatever stood under this key
    // stays.
    QWidget *item = plugin->itemWidget(itemKey);
    if (!item)
        return;
    // The 6.0 dock asks every older plugin its size policy, whatever api it names.
    const bool custom = plugin->pluginSizePolicy() == PluginsItemInterface::Custom;
    const bool fixed = plugin->type() == PluginsItemInterface::Fixed;
    // Removing first lets a repeated announcement replace the item. The picture is taken before
    // the new QuickCell receives the widget.
    panel.removeItem(itemKey);
    picture = QuickPicture::take(item);
    auto *cell = new QuickCell(item, custom, position, mode, panel.thickness());
    quickCells.removeAll(nullptr);
    quickCells << cell;
    panel.addCell(itemKey, item, cell, plugin->itemTipsWidget(itemKey), fixed);
    showsApplet(plugin, itemKey);
    if (!log)
        return;
    log(QStringLiteral("quick panel picture: %1 %2x%3")
                .arg(itemKey)
                .arg(picture.width())
                .arg(picture.height()));
    QPointer<QuickCell> added(cell);
    QTimer::singleShot(0, &panel, [log = log, added, itemKey, custom] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (!added || !added->item())
            return;
        const QSize item = added->item()->size();
        log(QStringLiteral("item added: %1 (quick area, %2 size, cell %3x%4, box %5x%6, item "
                           "%7x%8)")
                    .arg(itemKey, custom ? QLatin1String("custom") : QLatin1String("system"))
                    .arg(added->width())
                    .arg(added->height())
                    .arg(added->box()->width())
                    .arg(added->box()->height())
                    .arg(item.width())
                    .arg(item.height()));
    });
}

void DockProxy::refreshItem(PluginsItemInterface *plugin, const QString &itemKey)
{
    // The 6.0 dock measures the item's cell again; the other docks repaint it.
    for (QuickCell *cell : std::as_const(quickCells)) {
        // Cells are matched by widget, not by key, so the plugin is asked for its widget once per
        // living cell, and not at all when there is none.
        if (cell && cell->item() == plugin->itemWidget(itemKey))
            cell->measure();
    }
    PanelProxy::refreshItem(plugin, itemKey);
}

void DockProxy::withdrawItem(PluginsItemInterface *, const QString &itemKey)
{
    panel.removeItem(itemKey);
    if (log)
        log(QStringLiteral("item removed: ") + itemKey);
}

void DockProxy::storeValue(PluginsItemInterface *plugin, const QString &key, const QVariant &value)
{
    // The docks ask a plugin's type whenever it stores a setting; so does this one, so that a
    // plugin without that operation fails here as it would there.
    static_cast<void>(plugin->type());
    // The plugin's name is the group for its keys; readValue() looks under the same name, so a
    // plugin that changed its name would no longer find its values.
    settings.setValue(plugin->pluginName(), key, value);
}

QVariant DockProxy::readValue(PluginsItemInterface *plugin, const QString &key,
                              const QVariant &fallback)
{
    return settings.value(plugin->pluginName(), key, fallback);
}
