// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The stand-in dock program, run as a user runs it.

#include "testfile.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run
{
    int exitCode = -1;
    QStringList out;
    QString err;
};

Run runDock(const QStringList &arguments)
{
    QProcess dock;
    dock.setProgram(QStringLiteral(SELVAR_DOCK_PATH));
    dock.setArguments(arguments);
    dock.start();
    Run run;
    if (!dock.waitForFinished(20000)) {
        dock.kill();
        dock.waitForFinished();
        run.err = QStringLiteral("did not finish");
        return run;
    }
    run.exitCode = dock.exitStatus() == QProcess::NormalExit ? dock.exitCode() : -1;
    run.out = QString::fromUtf8(dock.readAllStandardOutput())
                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.err = QString::fromUtf8(dock.readAllStandardError());
    return run;
}

// The lines stderr holds apart from Qt's own notes about the environment.
QStringList errorLines(const Run &run)
{
    QStringList lines;
    for (const QString &line : run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1String("QStandardPaths:")))
            lines << line;
    }
    return lines;
}

} // namespace

class TestSelvarDock : public QObject
{
    Q_OBJECT

private slots:
    void badPlugin_data();
    void badPlugin();
    void badOption_data();
    void badOption();
    void tallestPanel();
    void printsLiveRates();
    void positions_data();
    void positions();
    void loaderMode();
    void disabledStaysOut();
    void corruptSettingsKeptAside();
    void screenshot();

private:
    QTemporaryDir dir;
};

void TestSelvarDock::badPlugin_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << dir.filePath("missing.so") << "no such file";
    QTest::newRow("plain-shared-library") << NOT_A_PLUGIN_PATH << "not a Qt plugin";
    QTest::newRow("other-iid") << OTHER_PLUGIN_PATH << "plugin of another interface";
    QTest::newRow("api-2") << API2_PLUGIN_PATH << "api \"2.0.0\"";
    QTest::newRow("failed-cast") << NO_CAST_PLUGIN_PATH << "not a PluginsItemInterface";
    // The system's loader would crash on it inside QPluginLoader.
    QTest::newRow("damaged-program-header-table")
            << writeTestFile(dir.filePath("phdr.so"),
                             readTestFile(SELVAR_PLUGIN_PATH).replace(64, 4, "\xff\xff\xff\xff"))
            << "damaged ELF file";
}

void TestSelvarDock::badPlugin()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);

    const Run run = runDock({"--plugin", file, "--settings", dir.filePath("s.json"), "--print",
                             "--quit-after", "5000"});
    QCOMPARE(run.exitCode, 2);
    const QStringList lines = errorLines(run);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith("selvar-dock: " + file + ": "), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(reason), qPrintable(lines.first()));
    QCOMPARE(run.out, QStringList()); // nothing was loaded, nothing announced
}

void TestSelvarDock::badOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("lines");
    const auto height = [](const char *value) {
        return QStringLiteral("selvar-dock: --height takes a whole number from 16 to 512, not "
                              "\"%1\"")
                .arg(QLatin1String(value));
    };
    const QString usage = QStringLiteral("Usage: " SELVAR_DOCK_PATH " [options]");
    QTest::newRow("height-not-a-number")
            << QStringList {"--height", "tall"} << QStringList {height("tall")};
    QTest::newRow("height-too-small")
            << QStringList {"--height", "15"} << QStringList {height("15")};
    QTest::newRow("height-too-large")
            << QStringList {"--height", "513"} << QStringList {height("513")};
    QTest::newRow("height-huge") << QStringList {"--height", "100000"}
                                 << QStringList {height("100000")};
    QTest::newRow("negative-display-mode")
            << QStringList {"--display-mode", "-1"}
            << QStringList {"selvar-dock: --display-mode takes a whole number of at least 0, not "
                            "\"-1\""};
    QTest::newRow("unknown-position")
            << QStringList {"--position", "middle"}
            << QStringList {"selvar-dock: --position takes top, bottom, left or right, not "
                            "\"middle\""};
    QTest::newRow("unknown-option") << QStringList {"--bogus"}
                                    << QStringList {"selvar-dock: Unknown option 'bogus'.", usage};
    QTest::newRow("missing-value")
            << QStringList {"--height"}
            << QStringList {"selvar-dock: Missing value after '--height'.", usage};
}

void TestSelvarDock::badOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, lines);

    const Run run = runDock(QStringList {"--quit-after", "300"} + arguments);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(errorLines(run), lines);
    QCOMPARE(run.out, QStringList());
}

void TestSelvarDock::tallestPanel()
{
    const Run run = runDock(
            {"--settings", dir.filePath("tall.json"), "--height", "512", "--quit-after", "300"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(errorLines(run), QStringList());
}

void TestSelvarDock::printsLiveRates()
{
    const Run run = runDock({"--settings", dir.filePath("live.json"), "--print", "--quit-after",
                             "2200", "--display-mode", "0"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.size() >= 3, qPrintable(run.out.join('\n') + run.err));
    // The default dock of 40 pixels gives an item of an api 1.1.1 plugin a 20-pixel cell.
    QVERIFY2(QRegularExpression("^item added: selvar \\(normal, custom size, cell \\d+x20\\)$")
                     .match(run.out.at(0))
                     .hasMatch(),
             qPrintable(run.out.at(0)));
    QCOMPARE(run.out.at(1), "up 0 KB/s  down 0 KB/s"); // mode 0: no gauge
    QVERIFY2(QRegularExpression("^up \\d+ [KMG]/s  down \\d+ [KMG]/s$")
                     .match(run.out.at(2))
                     .hasMatch(),
             qPrintable(run.out.at(2)));
}

void TestSelvarDock::positions_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("cell"); // as a pattern
    QTest::newRow("bottom-40") << "bottom"
                               << "40"
                               << "\\d+x20";
    QTest::newRow("top-60") << "top"
                            << "60"
                            << "\\d+x40";
    QTest::newRow("left-40") << "left"
                             << "40"
                             << "20x\\d+";
    QTest::newRow("right-60") << "right"
                              << "60"
                              << "40x\\d+";
}

// On the left or right the panel is a column and the cells are as wide as the dock's tray
// size, as long as the item's hint; the item comes out whole either way.
void TestSelvarDock::positions()
{
    QFETCH(QString, position);
    QFETCH(QString, height);
    QFETCH(QString, cell);
    const Run run = runDock({"--settings", dir.filePath("position.json"), "--print", "--position",
                             position, "--height", height, "--quit-after", "1700"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(!run.out.isEmpty(), qPrintable(run.err));
    QVERIFY2(QRegularExpression(
                     QStringLiteral("^item added: selvar \\(normal, custom size, cell %1\\)$")
                             .arg(cell))
                     .match(run.out.at(0))
                     .hasMatch(),
             qPrintable(run.out.at(0)));
    QVERIFY2(QRegularExpression("^up \\d+ [KMG]/s  down \\d+ [KMG]/s  \\d+℃$")
                     .match(run.out.last())
                     .hasMatch(),
             qPrintable(run.out.join('\n')));
}

void TestSelvarDock::loaderMode()
{
    // As the newest dock's loader: the settings are not read, so "disabled" keeps nothing
    // out, and no display mode is set, so the gauge shows; nothing is stored.
    const QString settings = dir.filePath("loader.json");
    const QByteArray stored = R"({"selvar": {"disabled": true}})";
    writeTestFile(settings, stored);
    const Run run = runDock({"--loader", "--settings", settings, "--print", "--quit-after", "2200",
                             "--display-mode", "0"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.size() >= 3, qPrintable(run.out.join('\n') + run.err));
    QVERIFY2(QRegularExpression("^item added: selvar \\(flags 0x10, custom size, fixed at "
                                "\\d+x\\d+\\)$")
                     .match(run.out.at(0))
                     .hasMatch(),
             qPrintable(run.out.at(0)));
    QVERIFY2(QRegularExpression("^up 0 KB/s  down 0 KB/s  \\d+℃$").match(run.out.at(1)).hasMatch(),
             qPrintable(run.out.at(1)));
    QVERIFY(!run.out.filter(QRegularExpression("^up \\d+ [KMG]/s  down \\d+ [KMG]/s  \\d+℃$"))
                     .isEmpty());
    // The item's width holds the widest rate: the size fixed when it was added stays.
    QCOMPARE(run.out.filter(QStringLiteral("item resized")), QStringList());
    QCOMPARE(readTestFile(settings), stored);
}

void TestSelvarDock::disabledStaysOut()
{
    const QString settings = dir.filePath("off.json");
    QFile file(settings);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"selvar": {"disabled": true}})");
    file.close();
    const Run run = runDock({"--settings", settings, "--print", "--quit-after", "300"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.filter("item added:").isEmpty());
}

void TestSelvarDock::corruptSettingsKeptAside()
{
    QTemporaryDir own;
    const QString settings = own.filePath("settings.json");
    QFile file(settings);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    const Run run = runDock({"--settings", settings, "--print", "--quit-after", "300"});
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = errorLines(run);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(settings + ": not JSON"), qPrintable(lines.first()));
    QVERIFY(!run.out.filter("item added: selvar").isEmpty()); // the defaults
    QCOMPARE(QDir(own.path()).entryList({"settings.json.corrupt-*"}).size(), 1);
}

void TestSelvarDock::screenshot()
{
    const QString png = dir.filePath("panel.png");
    const Run run = runDock({"--settings", dir.filePath("shot.json"), "--screenshot", png,
                             "--quit-after", "2200", "--height", "54"});
    QCOMPARE(run.exitCode, 0);
    const QImage image(png);
    QVERIFY2(!image.isNull(), qPrintable(run.err));
    QCOMPARE(image.height(), 54);
}

QTEST_GUILESS_MAIN(TestSelvarDock)
#include "tst_selvardock.moc"
