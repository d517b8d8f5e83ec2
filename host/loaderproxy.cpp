// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "loaderproxy.h"

#include "panel.h"
#include "pluginsiteminterface.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTimer>
#include <QWidget>

LoaderProxy::LoaderProxy(Panel &panel, QObject *pluginObject, Log log, Message message)
    : PanelProxy(panel, std::move(log)),
      pluginObject(pluginObject),
      message(std::move(message)),
      // Asked for only when they show, as the loader does.
      tips(tipsDelayMs, [this](QWidget *item) -> QWidget * {
          const auto entry = items.constFind(item);
          return entry == items.cend() ? nullptr : entry->plugin->itemTipsWidget(entry->key);
      })
{ }

void LoaderProxy::announceItem(PluginsItemInterface *plugin, const QString &itemKey)
{
    // As the loader reads them: no property, or one that is no number, and there is no item.
    bool ok = false;
    const int flags = pluginObject ? pluginObject->property("pluginFlags").toInt(&ok) : 0;
    if (!ok) {
        if (log)
            log(QStringLiteral("no item: %1 has no pluginFlags property").arg(itemKey));
        return;
    }
    if ((flags & canSettingFlag) && !(flags & (forceDockFlag | toolFlag))) {
        if (log)
            log(QStringLiteral("no item: %1 waits to be enabled in the control center (flags "
                               "0x%2)")
                        .arg(itemKey)
                        .arg(flags, 0, 16));
        return;
    }
    QWidget *item = plugin->itemWidget(itemKey);
    if (!item)
        return;
    const bool custom = plugin->pluginSizePolicy() == PluginsItemInterface::Custom;
    static_cast<void>(plugin->pluginDisplayName());

    withdrawItem(plugin, itemKey);
    // Fixed once, here; a later change of the item's hint never resizes it.
    QSize size = QSize(16, 16);
    if (custom) {
        const QSize hint = item->sizeHint();
        size = hint.width() > 0 && hint.height() > 0 ? hint : item->size();
    }
    item->setFixedSize(size);
    auto *frame = new QWidget;
    // No margins yet: the dock sets them when it answers the new surface.
    frame->setFixedSize(size);
    item->setParent(frame);
    item->move(0, 0);
    item->show();
    items.insert(item, Item {plugin, itemKey, frame});
    item->installEventFilter(this); // notes a later resize
    tips.watch(item);
    // The tips are the loader's own business: the panel gets none.
    panel.addItem(itemKey, frame, nullptr, false, false);
    showsApplet(plugin, itemKey);
    if (log)
        log(QStringLiteral("item added: %1 (flags 0x%2, %3 size, fixed at %4x%5)")
                    .arg(itemKey)
                    .arg(flags, 0, 16)
                    .arg(custom ? QLatin1String("custom") : QLatin1String("system"))
                    .arg(size.width())
                    .arg(size.height()));
    // The dock answers the new surface with its position and its size, which reach the
    // plugin through the loader's event loop, after this call has returned.
    QTimer::singleShot(0, this, [this, plugin] { tellDock(plugin); });
}

void LoaderProxy::reportSqueezed(const QString &itemKey, const QWidget *surface) const
{
    // The tray scales a surface thicker than the dock down to the dock's thickness.
    const bool vertical = panel.orientation() == Qt::Vertical;
    const int across = vertical ? surface->width() : surface->height();
    if (log && across > panel.thickness())
        log(QStringLiteral("item squeezed: %1 %2 px %3 in a %4 px dock")
                    .arg(itemKey)
                    .arg(across)
                    .arg(vertical ? QLatin1String("wide") : QLatin1String("high"))
                    .arg(panel.thickness()));
}

void LoaderProxy::tellDock(PluginsItemInterface *plugin)
{
    // A number, as the loader stores what the dock sent it.
    qApp->setProperty("Position", QVariant::fromValue(uint(edge)));
    plugin->positionChanged(edge);
    if (log)
        log(QStringLiteral("position told: %1").arg(int(edge)));
    // With the position and the tray's margins the loader fits each surface to its item's
    // size again; the item keeps the size it has, which only the plugin itself changes.
    for (auto entry = items.begin(); entry != items.end(); ++entry) {
        if (entry->plugin != plugin)
            continue;
        entry->margin = surfaceMargin;
        if (fitSurface(entry.key(), *entry) && log)
            log(QStringLiteral("surface resized: %1 to %2x%3")
                        .arg(entry->key)
                        .arg(entry->frame->width())
                        .arg(entry->frame->height()));
        reportSqueezed(entry->key, entry->frame);
    }

    const bool vertical = edge == Dock::Left || edge == Dock::Right;
    const QRect screen = panel.screen()->geometry();
    const QSize dock = vertical ? QSize(panel.thickness(), screen.height())
                                : QSize(screen.width(), panel.thickness());
    const QJsonObject size {{QStringLiteral("width"), dock.width()},
                            {QStringLiteral("height"), dock.height()}};
    const QJsonObject sizeMessage {
            {QStringLiteral("msgType"), QStringLiteral("dockPanelSizeChanged")},
            {QStringLiteral("data"), size}};
    const bool told = message
            && message(QString::fromUtf8(
                    QJsonDocument(sizeMessage).toJson(QJsonDocument::Compact)));
    if (log)
        log(told ? QStringLiteral("dock size told: %1x%2").arg(dock.width()).arg(dock.height())
                 : QStringLiteral("dock size not told: the plugin has no message()"));
}

void LoaderProxy::withdrawItem(PluginsItemInterface *plugin, const QString &itemKey)
{
    for (auto entry = items.begin(); entry != items.end(); ++entry) {
        if (entry->plugin != plugin || entry->key != itemKey)
            continue;
        QWidget *item = entry.key();
        tips.unwatch(item);
        item->removeEventFilter(this);
        QWidget *frame = entry->frame;
        items.erase(entry);
        panel.removeItem(itemKey);
        // The item stays alive, hidden in the panel, as the dock's items do.
        item->hide();
        item->setParent(&panel);
        delete frame;
        if (log)
            log(QStringLiteral("item removed: ") + itemKey);
        return;
    }
}

void LoaderProxy::setItemOnDock(const QString &itemKey, bool visible)
{
    for (const Item &entry : std::as_const(items)) {
        if (entry.key != itemKey)
            continue;
        entry.frame->setVisible(visible);
        if (log)
            log((visible ? QStringLiteral("item back on the dock: ")
                         : QStringLiteral("item off the dock: "))
                + itemKey);
        return;
    }
}

// It keeps nothing for a plugin: a store returns at once, a read gives the fallback.
void LoaderProxy::storeValue(PluginsItemInterface *, const QString &, const QVariant &) { }

QVariant LoaderProxy::readValue(PluginsItemInterface *, const QString &, const QVariant &fallback)
{
    return fallback;
}

bool LoaderProxy::eventFilter(QObject *watched, QEvent *event)
{
    auto *item = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::Resize:
        // Looked at once the loop is back, as the loader's layout does.
        QTimer::singleShot(0, this, [this, resized = QPointer<QWidget>(item)] {
            if (resized)
                reportResize(resized);
        });
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool LoaderProxy::fitSurface(QWidget *item, const Item &entry)
{
    const QSize taken
            = item->sizeHint().expandedTo(item->minimumSize()).boundedTo(item->maximumSize());
    item->setGeometry(QRect(QPoint(entry.margin, entry.margin), taken));
    const QSize surface = taken + QSize(2 * entry.margin, 2 * entry.margin);
    if (surface == entry.frame->size())
        return false;
    entry.frame->setFixedSize(surface);
    return true;
}

void LoaderProxy::reportResize(QWidget *item)
{
    // The item changed its own size after it was added: the loader's layout, of a fixed size
    // constraint, fits its surface round it again.
    const auto entry = items.constFind(item);
    if (entry == items.cend() || !fitSurface(item, *entry) || !log)
        return;
    log(QStringLiteral("item resized: %1 to %2x%3, its surface to %4x%5")
                .arg(entry->key)
                .arg(item->width())
                .arg(item->height())
                .arg(entry->frame->width())
                .arg(entry->frame->height()));
    reportSqueezed(entry->key, entry->frame);
}
