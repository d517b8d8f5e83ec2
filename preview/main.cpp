// Shows the dock item in a window of its own. On the offscreen platform it prints the two
// rate texts and the gauge's text once per tick instead.

#include "temperature.h"
#include "widget.h"

#include <dcircleprogress.h>

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Widget item;
    item.setTemperatureStatus(true);

    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        item.show();
        return app.exec();
    }

    // Started after the item's own timer with the same interval, so it fires right after it.
    QTimer printer;
    QObject::connect(&printer, &QTimer::timeout, [&item] {
        auto text = [&item](const char *name) {
            return item.findChild<QLabel *>(QLatin1String(name))->text().trimmed();
        };
        const QString gauge = QString(item.temperatureGauge()->circle()->text()).remove(
                QRegularExpression(QStringLiteral("<[^>]*>")));
        QTextStream(stdout) << "up " << text("label_up") << "  down " << text("label_down")
                            << "  " << gauge << Qt::endl;
    });
    printer.start(Widget::speedIntervalMs);
    return app.exec();
}
