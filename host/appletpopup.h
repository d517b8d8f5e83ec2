// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QWidget;

/// Shows an item's popup applet, as the docks do, when the item is clicked with the left
/// button without a move: in a popup window beside the dock, on the side of the screen's
/// middle, wholly on screen. A click elsewhere closes it, as it closes the docks' own panels.
/// A press and a move is a drag and opens nothing.
class AppletPopup : public QObject
{
    Q_OBJECT

public:
    /// The applet of `item`, asked for at each click; null opens nothing.
    using AppletOf = std::function<QWidget *(QWidget *item)>;

    explicit AppletPopup(AppletOf appletOf, QObject *parent = nullptr);
    ~AppletPopup() override;

    /// Follows the clicks on `item`.
    void watch(QWidget *item);
    /// No longer follows them, and closes its applet.
    void unwatch(QWidget *item);

    /// The window the applet shows in; null until an applet showed.
    QWidget *window() const { return popup; }

    /// Where a popup of `size` goes beside `item` in `dock` on a screen of `screen`: past the
    /// dock's edge that faces the screen's middle, centred on the item, inside the screen.
    static QPoint placed(const QRect &item, const QRect &dock, const QRect &screen, QSize size);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show(QWidget *item);
    void close();

    const AppletOf appletOf;
    QPointer<QWidget> popup;
    QPointer<QWidget> shown; // the applet in it
    QPointer<QWidget> pressed; // the item pressed on, until a move makes a drag of it
    QPoint pressedAt;
};
