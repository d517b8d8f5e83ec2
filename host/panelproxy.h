// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "pluginproxyinterface.h"

#include <functional>

class Panel;

/// What the host's proxies share: the panel that shows the plugin's items, the log of what
/// happens to them, and the calls the panel answers alike for every dock it imitates.
class PanelProxy : public PluginProxyInterface
{
public:
    using Log = std::function<void(const QString &event)>;

    void refreshItem(PluginsItemInterface *plugin, const QString &itemKey) override;
    // The panel never hides itself and has no applets: nothing to do for these.
    void holdDock(PluginsItemInterface *, const QString &, bool) override { }
    void refreshDockVisibility(PluginsItemInterface *, const QString &) override { }
    void setAppletVisible(PluginsItemInterface *, const QString &, bool) override { }

protected:
    PanelProxy(Panel &panel, Log log) : panel(panel), log(std::move(log)) { }

    /// A left click on the item shows the plugin's popup applet, asked for at the click, as
    /// every dock does.
    void showsApplet(PluginsItemInterface *plugin, const QString &itemKey);

    Panel &panel;
    Log log;
};
