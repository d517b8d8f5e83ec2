#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

/// Follows what the speed item shows: its two rate labels and the text in its temperature
/// circle, read from the item's widget tree.
class ItemWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int pollIntervalMs = 100;

    explicit ItemWatcher(QWidget *item, QObject *parent = nullptr);

    /// "up 12 K/s  down 3 K/s  45℃"; the temperature only while its gauge is shown.
    QString line() const;

signals:
    /// The line changed; `ratesTicked` once the rate labels changed from their first texts.
    void changed(const QString &line, bool ratesTicked);

private:
    QString labelText(const char *name) const;
    QString gaugeText() const;
    void poll();

    QPointer<QWidget> item;
    QString lastLine;
    QString firstUpload;
    QTimer pollTimer;
};
