// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "panelproxy.h"

#include "panel.h"

void PanelProxy::refreshItem(PluginsItemInterface *, const QString &)
{
    panel.update();
}
