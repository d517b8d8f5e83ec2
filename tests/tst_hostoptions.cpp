// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "badoptionrows.h"
#include "hostoptions.h"
#include "settingsstore.h"

#include <QTest>

// Checks how HostOptions turns a command line into values: what it holds when no option is given,
// which spellings it takes, which error lines it gives for bad values, and how a request for help
// is told apart. Qt Test runs good() and bad() once for each row their _data slots add. Every test
// builds its own HostOptions with the same fallback plugin path and parses a list headed by a
// program name, so no changing state passes from one slot to the next. The enum is registered as a
// meta-type here because a table column holds it.
Q_DECLARE_METATYPE(HostOptions::Host)

class TestHostOptions : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void good_data();
    void good();
    void bad_data();
    void bad();
    void help();
};

namespace {

const QString defaultPlugin = QStringLiteral("/usr/lib/dde-dock/plugins/libselvar.so");

// Puts a program name in front, as in argv: {"--loader"} becomes {"selvar-dock", "--loader"}.
QStringList withProgram(const QStringList &arguments)
{
    return QStringList {QStringLiteral("selvar-dock")} + arguments;
}

} // namespace

void TestHostOptions::defaults()
{
    HostOptions options(defaultPlugin);
    QVERIFY(options.parse(withProgram({})));
    QCOMPARE(options.errorText(), QString());
    // parse() also returns true when help is asked for, so a caller needs this second question to
    // tell the two cases apart.
    QVERIFY(!options.helpAsked());
    QCOMPARE(options.plugin, defaultPlugin);
    QCOMPARE(options.displayMode, 1);
    QCOMPARE(options.height, 40);
    QCOMPARE(options.position, Dock::Bottom);
    // Asked of SettingsStore rather than written out, so the test holds wherever the default file
    // lies.
    QCOMPARE(options.settings, SettingsStore::defaultFileName());
    QVERIFY(!options.print);
    QCOMPARE(options.screenshot, QString());
    QCOMPARE(options.quitAfter, 0);
    QCOMPARE(options.host, HostOptions::Host::Dock5);
}

void TestHostOptions::good_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("height");
    QTest::addColumn<Dock::Position>("position");
    QTest::addColumn<int>("quitAfter");
    QTest::addColumn<HostOptions::Host>("host");
    // 16 and 512 are the two ends of the allowed height, and both must be accepted; bad_data() has
    // 15 refused.
    QTest::newRow("top-16") << QStringList {"--position", "top", "--height", "16"} << 16
                            << Dock::Top << 0 << HostOptions::Host::Dock5;
    QTest::newRow("right-512") << QStringList {"--position", "right", "--height", "512"} << 512
                               << Dock::Right << 0 << HostOptions::Host::Dock5;
    // Covers the joined spelling with "=" next to the separate one. An explicit 0 gives the same
    // quitAfter as leaving the option out.
    QTest::newRow("left-quit-at-once") << QStringList {"--position=left", "--quit-after", "0"} << 40
                                       << Dock::Left << 0 << HostOptions::Host::Dock5;
    QTest::newRow("dock-5") << QStringList {"--dock", "5", "--quit-after", "300"} << 40
                            << Dock::Bottom << 300 << HostOptions::Host::Dock5;
    QTest::newRow("dock-6.0") << QStringList {"--dock", "6.0"} << 40 << Dock::Bottom << 0
                              << HostOptions::Host::Dock60;
    // This option takes no value and sets the same host field as --dock.
    QTest::newRow("loader") << QStringList {"--loader"} << 40 << Dock::Bottom << 0
                            << HostOptions::Host::Loader;
}

void TestHostOptions::good()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, height);
    QFETCH(Dock::Position, position);
    QFETCH(int, quitAfter);
    QFETCH(HostOptions::Host, host);

    // One object serves both parses below. After the second, only the options named in that
    // command line are compared.
    HostOptions options(defaultPlugin);
    QVERIFY2(options.parse(withProgram(arguments)), qPrintable(options.errorText()));
    QCOMPARE(options.height, height);
    QCOMPARE(options.position, position);
    QCOMPARE(options.quitAfter, quitAfter);
    QCOMPARE(options.host, host);

    // The values given as they are.
    QVERIFY(options.parse(
            withProgram({"--plugin", "/tmp/p.so", "--settings", "/tmp/s.json", "--print",
                         "--screenshot", "/tmp/s.png", "--display-mode", "0"})));
    QCOMPARE(options.plugin, QStringLiteral("/tmp/p.so"));
    QCOMPARE(options.settings, QStringLiteral("/tmp/s.json"));
    QVERIFY(options.print);
    QCOMPARE(options.screenshot, QStringLiteral("/tmp/s.png"));
    // 0 is the lowest mode allowed and differs from the default of 1, so it must have come from
    // the command line.
    QCOMPARE(options.displayMode, 0);
}

void TestHostOptions::bad_data()
{
    // Has to run before the row below: this slot adds no columns itself, and bad() fetches
    // "arguments" and "lines" by name.
    addBadOptionRows(QCoreApplication::arguments().first());
    // Each bad value says so, in the order of the help.
    QTest::newRow("three-bad-values")
            << QStringList {"--position", "middle", "--height", "15", "--display-mode", "x"}
            << QStringList {"selvar-dock: --display-mode takes a whole number of at least 0, not "
                            "\"x\"",
                            "selvar-dock: --height takes a whole number from 16 to 512, not \"15\"",
                            "selvar-dock: --position takes top, bottom, left or right, not "
                            "\"middle\""};
}

void TestHostOptions::bad()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, lines);

    HostOptions options(defaultPlugin);
    QVERIFY(!options.parse(withProgram(arguments)));
    // Compares one list element per line, so the order counts and a trailing line break would fail
    // as an extra empty element.
    QCOMPARE(options.errorText().split(QLatin1Char('\n')), lines);
}

void TestHostOptions::help()
{
    HostOptions options(defaultPlugin);
    // "tall" is no valid height, yet the parse succeeds: a request for help outranks a bad value.
    QVERIFY(options.parse(withProgram({"--help", "--height", "tall"})));
    QVERIFY(options.helpAsked());
}

QTEST_GUILESS_MAIN(TestHostOptions)
#include "tst_hostoptions.moc"
