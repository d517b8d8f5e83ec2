// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "constants.h"
#include "panelproxy.h"

#include <QList>
#include <QPixmap>
#include <QPointer>

class Panel;
class QuickCell;
class QuickPluginWindow;
class SettingsStore;

/// The host's side of a plugin: its items go into the panel, its settings into the store.
///
/// It asks what the docks of api 1.2.x and later ask, and sizes as they do: an item of a
/// plugin whose metadata names api 1.2.2 or lower gets a cell of the dock's choosing, one of
/// a later plugin that answers Custom gets its size hint. In the 6.0 dock's way (QuickArea)
/// an item goes into that dock's quick-plugin area instead (QuickCell), after the picture
/// that dock's adapter takes of it (QuickPicture).
class DockProxy final : public PanelProxy
{
public:
    enum class Style {
        Cells, // the 5.x docks
        QuickArea, // the 6.0 dock
    };

    /// `api` is the one the plugin's metadata names.
    DockProxy(Panel &panel, SettingsStore &settings, Log log = {}, const QString &api = {},
              Style style = Style::Cells);

    /// Where the dock is and how it shows its items; for the quick-plugin area's cells, which
    /// follow each change as that dock's do.
    void setPosition(Dock::Position position);
    void setDisplayMode(Dock::DisplayMode mode);
    /// Whether the user can switch the plugin off or on now. The 6.0 dock switches only a
    /// plugin whose item is announced: one that withdrew its item cannot be switched on again.
    bool canSwitch() const;
    /// The last picture taken of an item for the quick panel (QuickArea only).
    QPixmap quickPicture() const { return picture; }

    void announceItem(PluginsItemInterface *plugin, const QString &itemKey) override;
    void refreshItem(PluginsItemInterface *plugin, const QString &itemKey) override;
    void withdrawItem(PluginsItemInterface *plugin, const QString &itemKey) override;
    void storeValue(PluginsItemInterface *plugin, const QString &key,
                    const QVariant &value) override;
    QVariant readValue(PluginsItemInterface *plugin, const QString &key,
                       const QVariant &fallback) override;

private:
    void announceQuickItem(PluginsItemInterface *plugin, const QString &itemKey);

    SettingsStore &settings;
    const bool sizesOwnItems; // whether the plugin's api is later than 1.2.2
    const Style style;
    Dock::Position position = Dock::Bottom;
    Dock::DisplayMode mode = Dock::Full;
    QList<QPointer<QuickCell>> quickCells;
    QPointer<QuickPluginWindow> area; // the panel's
    QPixmap picture;
};
