// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A stand-in for the Deepin dock: loads one dock plugin as the dock does and shows its items
// in a panel window, so the plugin can be run and seen without that desktop.

#include "crashguard.h"
#include "dockproxy.h"
#include "hostoptions.h"
#include "itemwatcher.h"
#include "loaderbus.h"
#include "loaderproxy.h"
#include "panel.h"
#include "pluginloader.h"
#include "pluginprobe.h"
#include "pluginsiteminterface.h"
#include "settingsstore.h"
#include "unixsignals.h"

#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <cstring>
#include <optional>
#include <vector>

namespace {

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// The plugin first, then the dock's own cells, which may follow the item's new size hint.
void setDisplayMode(PluginsItemInterface *plugin, DockProxy &proxy, int mode)
{
    qApp->setProperty("DisplayMode", QVariant::fromValue(Dock::DisplayMode(mode)));
    plugin->displayModeChanged(Dock::DisplayMode(mode));
    proxy.setDisplayMode(Dock::DisplayMode(mode));
}

void showMenu(PluginsItemInterface *plugin, DockProxy &proxy, const QPoint &at)
{
    QMenu menu;
    auto *modes = new QActionGroup(&menu);
    const int current = qApp->property("DisplayMode").value<Dock::DisplayMode>();
    const QList<QPair<QString, int>> choices = {{QStringLiteral("Compact display (mode 0)"), 0},
                                                {QStringLiteral("Full display (mode 1)"), 1}};
    for (const auto &choice : choices) {
        QAction *action = menu.addAction(choice.first);
        action->setCheckable(true);
        action->setChecked(choice.second == current);
        action->setActionGroup(modes);
        QObject::connect(action, &QAction::triggered, [plugin, &proxy, mode = choice.second] {
            setDisplayMode(plugin, proxy, mode);
        });
    }
    menu.addSeparator();
    if (plugin->pluginIsAllowDisable()) {
        const QString name = plugin->pluginDisplayName();
        QAction *action = menu.addAction(plugin->pluginIsDisable()
                                                 ? QStringLiteral("Switch %1 on").arg(name)
                                                 : QStringLiteral("Switch %1 off").arg(name),
                                         [plugin] { plugin->pluginStateSwitched(); });
        action->setEnabled(proxy.canSwitch());
    }
    menu.addAction(QStringLiteral("Quit"), qApp, &QCoreApplication::quit);
    menu.exec(at);
}

} // namespace

int main(int argc, char **argv)
{
    // The trial load of a plugin, in a child process of the host (see PluginProbe).
    if (argc == 3 && std::strcmp(argv[1], PluginProbe::childOption) == 0)
        return PluginProbe::runChild(argc, argv);
    // Asked to end, the host ends through the event loop: the plugin deleted, the panel closed.
    // A hang-up is no request of the user's: the status says the host did not end freely.
    // Caught from here on, so that no step of the start is cut short by one.
    UnixSignals::install({{SIGTERM, 0}, {SIGINT, 0}, {SIGHUP, 128 + SIGHUP}});

    // QGuiApplication would take "--plugin" as one of its own options (a generic input
    // plugin), so that one never reaches it.
    QStringList pluginOption;
    std::vector<char *> qtArgv;
    for (int i = 0; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (i > 0 && arg == "--plugin" && i + 1 < argc) {
            pluginOption << QString::fromLocal8Bit(argv[i]) << QString::fromLocal8Bit(argv[i + 1]);
            ++i;
        } else if (i > 0 && (arg == "--plugin" || arg.startsWith("--plugin="))) {
            // Without a value too, so that the parser reports it missing.
            pluginOption << QString::fromLocal8Bit(argv[i]);
        } else {
            qtArgv.push_back(argv[i]);
        }
    }
    int qtArgc = static_cast<int>(qtArgv.size());
    qtArgv.push_back(nullptr);
    QApplication app(qtArgc, qtArgv.data());
    QApplication::setApplicationName(QStringLiteral("selvar-dock"));
    UnixSignals endSignals;
    QObject::connect(&endSignals, &UnixSignals::received, &app,
                     [] { QCoreApplication::exit(UnixSignals::exitStatus()); });

    HostOptions options(QStringLiteral(SELVAR_PLUGIN_PATH));
    if (!options.parse(QApplication::arguments() + pluginOption)) {
        err() << options.errorText() << Qt::endl;
        return 2;
    }
    if (options.helpAsked())
        options.showHelp();
    const bool vertical = options.position == Dock::Left || options.position == Dock::Right;
    // A plugin knows the 6.0 dock by its name and version.
    if (options.host == HostOptions::Host::Dock60) {
        QApplication::setApplicationName(QStringLiteral("dde-dock"));
        QApplication::setApplicationVersion(QStringLiteral("6.0.37"));
    }

    // A plugin that crashes here although its trial passed is refused as the trial would refuse
    // it, by one line and status 2.
    const QString crashed = QStringLiteral("selvar-dock: %1: %2 it crashed").arg(options.plugin);
    CrashGuard::arm(crashed.arg(QStringLiteral("refused: loading")));
    PluginLoader loader(QCoreApplication::applicationFilePath());
    PluginsItemInterface *plugin = loader.load(options.plugin);
    if (!plugin && UnixSignals::first())
        return UnixSignals::exitStatus(); // asked to end during the trial
    if (!plugin) {
        err() << "selvar-dock: " << loader.errorString() << Qt::endl;
        return 2;
    }

    const bool print = options.print;
    QTextStream out(stdout);
    // A reader that went (`--print | head -1`) ends the host in order, as a quit does.
    std::signal(SIGPIPE, SIG_IGN);
    const auto printLine = [&out](const QString &line) {
        out << line << Qt::endl;
        if (out.status() != QTextStream::Ok)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    };
    SettingsStore settings(options.settings);
    Panel panel(options.height, vertical ? Qt::Vertical : Qt::Horizontal);
    const auto printEvent = [&printLine, print](const QString &event) {
        if (print)
            printLine(event);
    };
    std::optional<DockProxy> dockProxy;
    std::optional<LoaderProxy> loaderProxy;
    PluginProxyInterface *proxy = nullptr;
    const bool asLoader = options.host == HostOptions::Host::Loader;
    if (asLoader) {
        // No plugin here has the newer interface's message(): the dock's size is not told.
        proxy = &loaderProxy.emplace(panel, loader.instance(), printEvent,
                                     [](const QString &) { return false; });
        loaderProxy->setPosition(options.position);
    } else {
        proxy = &dockProxy.emplace(panel, settings, printEvent, loader.api(),
                                   options.host == HostOptions::Host::Dock60
                                           ? DockProxy::Style::QuickArea
                                           : DockProxy::Style::Cells);
        dockProxy->setPosition(options.position);
        dockProxy->setDisplayMode(Dock::DisplayMode(options.displayMode));
        app.setProperty("DisplayMode", QVariant::fromValue(Dock::DisplayMode(options.displayMode)));
        app.setProperty("Position", QVariant::fromValue(options.position));
        QObject::connect(
                &panel, &Panel::contextMenuRequested,
                [plugin, &dockProxy](const QPoint &at) { showMenu(plugin, *dockProxy, at); });
    }
    // The loader's bus, on a connection of its own, where there is a session bus to take.
    std::optional<LoaderBus> loaderBus;
    if (asLoader && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        loaderBus.emplace(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                        QStringLiteral("selvar-dock")));
        if (loaderBus->publish()) {
            loaderBus->setDockSize(options.height);
            QObject::connect(&*loaderBus, &LoaderBus::itemOnDockChanged,
                             [&loaderProxy](const QString &key, bool visible) {
                                 loaderProxy->setItemOnDock(key, visible);
                             });
        } else {
            err() << "selvar-dock: the dock's bus is not played: " << loaderBus->errorText()
                  << Qt::endl;
            loaderBus.reset();
        }
    }
    CrashGuard::arm(crashed.arg(QStringLiteral("refused: starting")));
    // The loader's name while it starts its plugins; then it takes the plugin's.
    if (asLoader)
        QApplication::setApplicationName(QStringLiteral("org.deepin.dde.tray-loader"));
    plugin->init(proxy);
    if (asLoader)
        QApplication::setApplicationName(plugin->pluginName());
    if (loaderBus)
        loaderBus->addItem(plugin->pluginName(), plugin->pluginName(), plugin->pluginDisplayName());
    // As the docks do, once the plugin has announced its items; the newest dock's loader
    // tells the position itself, for each item it has taken.
    if (!asLoader) {
        plugin->positionChanged(options.position);
        plugin->displayModeChanged(Dock::DisplayMode(options.displayMode));
    }

    const QRect screen = panel.screen()->availableGeometry();
    panel.show();
    switch (options.position) {
    case Dock::Top:
        panel.move(screen.center().x() - panel.width() / 2, screen.top() + 8);
        break;
    case Dock::Bottom:
        panel.move(screen.center().x() - panel.width() / 2, screen.bottom() - panel.height() - 8);
        break;
    case Dock::Left:
        panel.move(screen.left() + 8, screen.center().y() - panel.height() / 2);
        break;
    case Dock::Right:
        panel.move(screen.right() - panel.width() - 8, screen.center().y() - panel.height() / 2);
        break;
    }
    // Drawn once while a crash still counts as the start's. Later a crash ends the dock with a
    // line saying so, as the docks themselves catch their crashes.
    panel.grab();
    CrashGuard::arm(crashed.arg(QStringLiteral("running")));

    QString screenshot = options.screenshot;
    std::optional<ItemWatcher> watcher;
    if (print || !screenshot.isEmpty()) {
        watcher.emplace(plugin->itemWidget(plugin->pluginName()));
        QObject::connect(&*watcher, &ItemWatcher::changed, [&](const QString &line, bool ticked) {
            if (print)
                printLine(line);
            if (screenshot.isEmpty() || !ticked)
                return;
            if (!panel.grab().save(screenshot, "PNG")) {
                err() << "selvar-dock: cannot save the screenshot " << screenshot << Qt::endl;
                app.exit(1);
            }
            screenshot.clear();
        });
        QObject::connect(&*watcher, &ItemWatcher::countingChanged, [&](const QString &line) {
            if (print)
                out << line << Qt::endl;
        });
    }

    if (options.quitAfter > 0)
        QTimer::singleShot(options.quitAfter, &app, &QCoreApplication::quit);
    int status = app.exec();
    if (status == 0 && !screenshot.isEmpty()) {
        err() << "selvar-dock: no screenshot saved to " << screenshot
              << ": the host quit before the item's first rate tick" << Qt::endl;
        status = 2;
    }
    // As the docks do: the plugin object goes first, through its interface; the panel and
    // the item widgets in it after it.
    CrashGuard::arm(crashed.arg(QStringLiteral("deleting")));
    delete plugin;
    // Armed through the exit, when the library's destructors run.
    CrashGuard::arm(crashed.arg(QStringLiteral("unloading")));
    return status;
}
