// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "constants.h"

#include <QWidget>

/// The 6.0 dock's quick-plugin area as an older plugin's item can see it: shown before the
/// plugin starts, and across a side edge as wide as each of its cells (QuickCell), which the
/// dock sizes from its own width. A plugin finds it by this class name, the 6.0 dock's own.
/// Here it only shows that width; the cells lie in the panel beside it.
class QuickPluginWindow : public QWidget
{
    Q_OBJECT

public:
    explicit QuickPluginWindow(QWidget *parent = nullptr);

    /// The dock's edge, display mode or thickness changed: the area takes its new width.
    void follow(Dock::Position position, Dock::DisplayMode mode, int dockThickness);
};
