// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "panelproxy.h"

#include "panel.h"
#include "pluginsiteminterface.h"

// Passes plugin requests on to the shared panel; a refresh ignores which item asked.
void PanelProxy::refreshItem(PluginsItemInterface *, const QString &)
{
    panel.update();
}

void PanelProxy::showsApplet(PluginsItemInterface *plugin, const QString &itemKey)
{
    // The callback copies the key but only points to the plugin, which must still exist when it
    // runs.
    panel.setPopupApplet(itemKey, [plugin, itemKey] { return plugin->itemPopupApplet(itemKey); });
}
