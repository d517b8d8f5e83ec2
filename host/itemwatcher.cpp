#include "itemwatcher.h"

#include <QLabel>
#include <QRegularExpression>

ItemWatcher::ItemWatcher(QWidget *item, QObject *parent)
    : QObject(parent), item(item), firstUpload(labelText("label_up"))
{
    connect(&pollTimer, &QTimer::timeout, this, &ItemWatcher::poll);
    pollTimer.start(pollIntervalMs);
}

QString ItemWatcher::line() const
{
    QString text
            = QStringLiteral("up %1  down %2").arg(labelText("label_up"), labelText("label_down"));
    const QString gauge = gaugeText();
    if (!gauge.isEmpty())
        text += QStringLiteral("  ") + gauge;
    return text;
}

QString ItemWatcher::labelText(const char *name) const
{
    const QLabel *label = item ? item->findChild<QLabel *>(QLatin1String(name)) : nullptr;
    return label ? label->text().trimmed() : QString();
}

QString ItemWatcher::gaugeText() const
{
    if (!item)
        return {};
    // The circle shows its rich text in a label of its own.
    for (const QWidget *circle : item->findChildren<QWidget *>()) {
        if (!circle->inherits("Dtk::Widget::DCircleProgress") || !circle->isVisibleTo(item))
            continue;
        for (const QLabel *label : circle->findChildren<QLabel *>()) {
            QString text = label->text();
            text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
            if (!text.isEmpty())
                return text;
        }
    }
    return {};
}

void ItemWatcher::poll()
{
    const QString current = line();
    if (current == lastLine)
        return;
    lastLine = current;
    emit changed(current, labelText("label_up") != firstUpload);
}
