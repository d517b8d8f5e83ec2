// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "quickpluginwindow.h"

#include "quickcell.h"

QuickPluginWindow::QuickPluginWindow(QWidget *parent) : QWidget(parent)
{
    // Out of the panel's layout and no height: it draws nothing.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QuickPluginWindow::follow(Dock::Position position, Dock::DisplayMode mode, int dockThickness)
{
    setFixedSize(QuickCell::areaThickness(position, mode, dockThickness), 0);
}
