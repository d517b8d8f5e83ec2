// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "loaderbus.h"

#include "dockitementry.h"
#include "docksizewatcher.h"
#include "visibilitywatcher.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace {

// These names do the routing: handle() tells the dock's object from the daemon's by path, and
// signals go out under the same paths and interfaces. The service names are what publish() claims
// and the destructor gives back.
const QString dockService = QLatin1String(VisibilityWatcher::service);
const QString dockPath = QLatin1String(VisibilityWatcher::path);
const QString dockInterface = QLatin1String(VisibilityWatcher::interface);
const QString daemonService = QLatin1String(DockSizeWatcher::service);
const QString daemonPath = QLatin1String(DockSizeWatcher::path);
const QString daemonInterface = QLatin1String(DockSizeWatcher::interface);
// Where the loader says its plugins' items are kept.
const QString quickPlugins = QStringLiteral("Dock_Quick_Plugins");

} // namespace

LoaderBus::LoaderBus(const QDBusConnection &bus, QObject *parent) : QObject(parent), bus(bus)
{
    // Qt D-Bus can only marshal a custom type that was registered, and the reply to plugins()
    // carries a list of these entries.
    DockItemEntry::registerType();
}

LoaderBus::~LoaderBus()
{
    if (!published)
        return;
    bus.unregisterObject(dockPath);
    bus.unregisterObject(daemonPath);
    bus.unregisterService(dockService);
    bus.unregisterService(daemonService);
}

bool LoaderBus::publish()
{
    if (!bus.isConnected()) {
        error = QStringLiteral("no session bus: ") + bus.lastError().message();
        return false;
    }
    for (const QString &service : {dockService, daemonService}) {
        if (!bus.registerService(service)) {
            error = QStringLiteral("%1 is taken on the session bus").arg(service);
            return false;
        }
    }
    bus.registerVirtualObject(dockPath, &dock);
    bus.registerVirtualObject(daemonPath, &daemon);
    // Set last, as sendSignal() stays silent until then. Items added earlier are not lost:
    // plugins() reads the map at the time of the call.
    published = true;
    return true;
}

void LoaderBus::addItem(const QString &plugin, const QString &itemKey, const QString &displayName)
{
    // Inserting under a known key replaces the entry, so an item taken off the dock is visible
    // again once it is added anew.
    items.insert(itemKey, Item {plugin, displayName, true});
    sendSignal(dockPath, dockInterface, QStringLiteral("pluginsChanged"), {});
}

void LoaderBus::setItemOnDock(const QString &itemKey, bool visible)
{
    // An unknown key ends here, with neither the bus signal nor the Qt signal sent.
    const auto item = items.find(itemKey);
    if (item == items.end())
        return;
    item->visible = visible;
    // The dock says it whether or not it changed anything, and calls no plugin.
    sendSignal(dockPath, dockInterface, QStringLiteral("pluginVisibleChanged"), {itemKey, visible});
    emit itemOnDockChanged(itemKey, visible);
}

bool LoaderBus::isOnDock(const QString &itemKey) const
{
    // For an unknown key value() returns a default Item, whose visible is true, so the answer is
    // yes.
    return items.value(itemKey).visible;
}

void LoaderBus::setDockSize(int size)
{
    if (size == dockSize)
        return;
    // Stored before the signal goes out, so a plugin that answers it with Get reads the new size.
    // The size starts at 0, so setting 0 first announces nothing.
    dockSize = size;
    sendSignal(daemonPath, daemonInterface, QStringLiteral("WindowSizeEfficientChanged"),
               {uint(size)});
}

// Both objects forward their messages here, and each branch must set a reply, since one is sent
// for whatever arrives.
bool LoaderBus::handle(const QDBusMessage &message, const QDBusConnection &connection)
{
    QDBusMessage reply;
    const QString member = message.member();
    const QList<QVariant> arguments = message.arguments();
    if (message.path() == dockPath && member == QLatin1String("plugins")) {
        DockItemEntries entries;
        for (auto item = items.cbegin(); item != items.cend(); ++item) {
            entries << DockItemEntry {item->plugin,
                                      item->displayName,
                                      item.key(),
                                      quickPlugins,
                                      QStringLiteral("/usr/share/dde-dock/icons/dcc-setting/")
                                              + item->plugin + QStringLiteral(".svg"),
                                      item->visible};
        }
        reply = message.createReply(QVariant::fromValue(entries));
    } else if (message.path() == dockPath && member == QLatin1String("setItemOnDock")
               && message.signature() == QLatin1String("ssb")) {
        // The signature check guarantees three arguments, so at(1) and at(2) are in range. The
        // first string is not used: the key alone finds the item. The change is signalled before
        // the caller gets its reply.
        setItemOnDock(arguments.at(1).toString(), arguments.at(2).toBool());
        reply = message.createReply();
    } else if (message.path() == daemonPath && member == QLatin1String("Get")
               && arguments
                       == QList<QVariant> {daemonInterface,
                                           QStringLiteral("WindowSizeEfficient")}) {
        // A property Get answers with a variant, hence the QDBusVariant around the number; the
        // uint matches the type the change signal carries.
        reply = message.createReply(QVariant::fromValue(QDBusVariant(uint(dockSize))));
    } else {
        // A known method with other arguments ends here too, such as setItemOnDock without the
        // signature "ssb" or Get for another property.
        reply = message.createErrorReply(QDBusError::UnknownMethod,
                                         QStringLiteral("the stand-in has no ") + member);
    }
    connection.send(reply);
    return true;
}

void LoaderBus::sendSignal(const QString &path, const QString &interface, const QString &name,
                           const QList<QVariant> &arguments)
{
    if (!published)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
    signal.setArguments(arguments);
    bus.send(signal);
}
