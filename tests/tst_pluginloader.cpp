// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pluginloader.h"
#include "pluginsiteminterface.h"

#include <QTemporaryDir>
#include <QTest>

class TestPluginLoader : public QObject
{
    Q_OBJECT

private slots:
    void refuses_data();
    void refuses();
    void loadsTheDockPlugin();
};

void TestPluginLoader::refuses_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");

    static QTemporaryDir dir;
    QTest::newRow("missing-file") << dir.filePath(QStringLiteral("missing.so")) << "no such file";
    QTest::newRow("directory") << dir.path() << "not a file";
    QTest::newRow("plain-shared-library") << NOT_A_PLUGIN_PATH << "not a Qt plugin";
    QTest::newRow("other-interface")
            << OTHER_PLUGIN_PATH << "plugin of another interface \"org.example.OtherInterface\"";
    QTest::newRow("api-2") << API2_PLUGIN_PATH << "api \"2.0.0\" is not of major version 1";
    QTest::newRow("instance-without-interface")
            << NO_CAST_PLUGIN_PATH << "its instance is not a PluginsItemInterface";
}

void TestPluginLoader::refuses()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);

    PluginLoader loader;
    QCOMPARE(loader.load(file), nullptr);
    QVERIFY2(loader.errorString().startsWith(file + QStringLiteral(": ") + reason),
             qPrintable(loader.errorString()));
    QVERIFY(!loader.errorString().contains(QLatin1Char('\n')));
}

void TestPluginLoader::loadsTheDockPlugin()
{
    PluginLoader loader;
    PluginsItemInterface *plugin = loader.load(SELVAR_PLUGIN_PATH);
    QVERIFY2(plugin, qPrintable(loader.errorString()));
    QCOMPARE(plugin->pluginName(), "selvar");
    QCOMPARE(loader.errorString(), QString());
}

QTEST_MAIN(TestPluginLoader)
#include "tst_pluginloader.moc"
