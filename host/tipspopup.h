// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QWidget;

/// Shows an item's tips widget above the item, or below it where the screen ends, once the
/// pointer has rested on the item for a while, and hides it when the pointer leaves the item
/// or presses on it.
class TipsPopup : public QObject
{
    Q_OBJECT

public:
    /// The tips widget of `item`, asked for when it is time to show it; null shows nothing.
    using TipsOf = std::function<QWidget *(QWidget *item)>;

    TipsPopup(int delayMs, TipsOf tipsOf, QObject *parent = nullptr);

    /// Follows the pointer over `item`.
    void watch(QWidget *item);
    /// No longer follows it, and hides its tips.
    void unwatch(QWidget *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show();
    void hide();

    const TipsOf tipsOf;
    QTimer delay;
    QPointer<QWidget> hovered;
    QPointer<QWidget> shown;
};
