// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPointer>

class QLabel;
class QWidget;

/// Follows what the speed item shows: its two rate labels and the text in its temperature
/// circle, found once in the item's widget tree. It looks again only when one of them is
/// painted, shown or hidden, so it costs nothing while the item stays the same.
class ItemWatcher : public QObject
{
    Q_OBJECT

public:
    explicit ItemWatcher(QWidget *item, QObject *parent = nullptr);

    /// "up 12 K/s  down 3 K/s  45℃"; the temperature only while its gauge is shown.
    QString line() const;

signals:
    /// The line changed; `ratesTicked` once the rate labels changed from their first texts.
    void changed(const QString &line, bool ratesTicked);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void check();

    QPointer<QWidget> item;
    QPointer<QLabel> upload;
    QPointer<QLabel> download;
    QPointer<QWidget> circle;
    QPointer<QLabel> circleLabel;
    QString firstUpload;
    QString lastLine;
    bool checkPending = false;
};
