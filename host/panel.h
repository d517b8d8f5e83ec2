// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QHBoxLayout;

/// A frameless panel window with a row of dock items. An item's tips widget appears when
/// the pointer rests on the item.
class Panel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int tipsDelayMs = 500;

    explicit Panel(int height, QWidget *parent = nullptr);

    /// Puts `item` at the end of the row, or shows it again where it was withdrawn.
    void addItem(const QString &key, QWidget *item, QWidget *tips);
    /// Takes the item out of the row; the widgets stay alive.
    void removeItem(const QString &key);
    QStringList itemKeys() const;

signals:
    void contextMenuRequested(const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct Item
    {
        QPointer<QWidget> widget;
        QPointer<QWidget> tips;
    };

    void showTips();
    void hideTips();

    QHBoxLayout *row;
    QMap<QString, Item> items;
    QTimer tipsTimer;
    QPointer<QWidget> hovered;
    QPointer<QWidget> shownTips;
};
