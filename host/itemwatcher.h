// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

/// Follows what the speed item shows as any accessibility client sees it: the readings of
/// its parts named "upload rate", "download rate" and "temperature" in the item's
/// accessibility tree. It looks again only when one of them is painted, shown or hidden, so it
/// costs nothing while the item stays the same.
class ItemWatcher : public QObject
{
    Q_OBJECT

public:
    explicit ItemWatcher(QWidget *item, QObject *parent = nullptr);

    /// "up 12 K/s  down 3 K/s  45℃"; the temperature only while its gauge is shown.
    QString line() const;
    /// The interfaces the rates count, as their readings name them: "wlp2s0, enp3s0".
    QString counted() const;
    /// Which interfaces the item counts, in a sentence.
    static QString rule();

signals:
    /// The line changed; `ratesTicked` once the upload rate changed from its first reading.
    void changed(const QString &line, bool ratesTicked);
    /// The interfaces counted changed: "counting wlp2s0, enp3s0: " and the rule.
    void countingChanged(const QString &line);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void check();

    QPointer<QWidget> item;
    QPointer<QObject> upload;
    QPointer<QObject> download;
    QPointer<QObject> temperature;
    QString firstUpload;
    QString lastLine;
    QString lastCounted;
    bool checkPending = false;
};
