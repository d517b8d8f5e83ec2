// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A dock plugin that does nothing: one empty item of the same size, no timers. It links the
// same Qt and DTK libraries as the real one, which a real dock has loaded already, so that
// the host's figures with it are what the plugin's own work is measured against. Built with
// NULL_PLUGIN_SHOWS_TEXT its item is one still line of text instead, so that the font stack,
// which a real dock has loaded as well, is counted on both sides. Built with
// NULL_PLUGIN_CHANGES_TEXT it is a plain label whose text changes as often as the item's rates
// do, which is what a plugin showing a reading usually is: the yardstick for the item's tick
// in a real dock. With NULL_PLUGIN_HOLDS_SIZE as well the label is held at the size of its
// widest text, so that a new text costs the dock a repaint and nothing else: the least a
// plugin can do to show a new reading. NULL_PLUGIN_TWO_LABELS makes that two labels, one rate
// each, in a column: the floor of any plugin that shows two changing rates.

#include "pluginsiteminterface.h"

#include <DWidget>

#include <QLabel>
#include <QObject>
#include <QTimer>
#include <QVBoxLayout>

class NullPlugin : public QObject, public PluginsItemInterface
{
    Q_OBJECT
    Q_INTERFACES(PluginsItemInterface)
    Q_PLUGIN_METADATA(IID "com.deepin.dock.PluginsItemInterface" FILE "../tests/fixtures/api1.json")

public:
    void init(PluginProxyInterface *proxyInter) override
    {
        hostProxy = proxyInter;
#if defined(NULL_PLUGIN_TWO_LABELS)
        item = new QWidget;
        auto *column = new QVBoxLayout(item);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        QLabel *const labels[] = {new QLabel(rate(0, 37)), new QLabel(rate(0, 53))};
        for (QLabel *label : labels) {
            label->setFixedSize(label->sizeHint()); // every rate has three digits
            column->addWidget(label);
        }
        auto *timer = new QTimer(item);
        QObject::connect(timer, &QTimer::timeout, item, [labels, tick = 0]() mutable {
            ++tick;
            labels[0]->setText(rate(tick, 37));
            labels[1]->setText(rate(tick, 53));
        });
        timer->start(1500);
#elif defined(NULL_PLUGIN_CHANGES_TEXT)
        auto *label = new QLabel(reading(0));
        auto *timer = new QTimer(label);
        QObject::connect(timer, &QTimer::timeout, label,
                         [label, tick = 0]() mutable { label->setText(reading(++tick)); });
        timer->start(1500);
#ifdef NULL_PLUGIN_HOLDS_SIZE
        label->setFixedSize(label->sizeHint()); // every reading has three digits a rate
#endif
        item = label;
#elif defined(NULL_PLUGIN_SHOWS_TEXT)
        item = new QLabel(QStringLiteral("up 0 K/s  down 0 K/s"));
        item->setFixedSize(91, 46);
#else
        item = new Dtk::Widget::DWidget;
        item->setFixedSize(91, 46);
#endif
        hostProxy->announceItem(this, pluginName());
    }
    QString pluginName() const override
    {
        return QStringLiteral("null");
    }
    QWidget *itemWidget(const QString &) override
    {
        return item;
    }

private:
    // Two rates of three digits that differ at each tick, as wide as the item's rates.
    static QString reading(int tick)
    {
        return QStringLiteral("up %1  down %2").arg(rate(tick, 37), rate(tick, 53));
    }
    // A rate of three digits that differs at each tick.
    static QString rate(int tick, int step)
    {
        return QStringLiteral("%1 K/s").arg(100 + tick * step % 900);
    }

    QWidget *item = nullptr;
};

#include "nullplugin.moc"
