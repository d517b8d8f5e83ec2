// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settingsstore.h"
#include "testfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void missingFileGivesDefaults();
    void survivesRestart();
    void pluginsKeptApart();
    void corruptFileSetAside_data();
    void corruptFileSetAside();
    void secondCorruptFileKeepsTheFirst();
};

void TestSettingsStore::missingFileGivesDefaults()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/settings.json"));
    SettingsStore store(path);
    QCOMPARE(store.value("selvar", "disabled", false), QVariant(false));
    QCOMPARE(store.warnings(), QStringList());
    QVERIFY(!QFile::exists(path)); // nothing written until something is stored
}

void TestSettingsStore::survivesRestart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/settings.json"));
    {
        SettingsStore store(path);
        store.setValue("selvar", "disabled", true);
        QCOMPARE(store.value("selvar", "disabled", false), QVariant(true));
    }
    SettingsStore again(path);
    QCOMPARE(again.value("selvar", "disabled", false), QVariant(true));
    QCOMPARE(again.value("selvar", "disabled", false).userType(), int(QMetaType::Bool));
    again.setValue("selvar", "disabled", false);
    QCOMPARE(SettingsStore(path).value("selvar", "disabled", true), QVariant(false));
    QCOMPARE(QDir(dir.filePath("sub")).entryList(QDir::Files), QStringList {"settings.json"});
}

void TestSettingsStore::pluginsKeptApart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    SettingsStore store(path);
    store.setValue("selvar", "disabled", true);
    store.setValue("other", "disabled", false);
    store.setValue("other", "size", 3);
    SettingsStore again(path);
    QCOMPARE(again.value("selvar", "disabled", false), QVariant(true));
    QCOMPARE(again.value("other", "disabled", true), QVariant(false));
    QCOMPARE(again.value("other", "size", 0).toInt(), 3);
    QCOMPARE(again.value("selvar", "size", 5).toInt(), 5);
}

void TestSettingsStore::corruptFileSetAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("truncated") << QByteArray("{\"selvar\": {\"disab") << "not JSON";
    QTest::newRow("binary") << QByteArray("\x00\xff\x10", 3) << "not JSON";
    QTest::newRow("array") << QByteArray("[true]") << "not a JSON object";
    QTest::newRow("plugin-not-object")
            << QByteArray("{\"selvar\": true}") << "a plugin's settings are not a JSON object";
}

void TestSettingsStore::corruptFileSetAside()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    writeTestFile(path, content);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept as")));
    SettingsStore store(path);
    QCOMPARE(store.warnings().size(), 1);
    QVERIFY2(store.warnings().first().contains(reason), qPrintable(store.warnings().first()));
    QCOMPARE(store.value("selvar", "disabled", false), QVariant(false));

    // The corrupt file is kept, untouched, under a name of its own.
    const QStringList aside = QDir(dir.path()).entryList({"settings.json.corrupt-*"});
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readFile(dir.filePath(aside.first())), content);
    QVERIFY(store.warnings().first().contains(aside.first()));

    store.setValue("selvar", "disabled", true);
    QCOMPARE(SettingsStore(path).value("selvar", "disabled", false), QVariant(true));
    QCOMPARE(readFile(dir.filePath(aside.first())), content);
}

void TestSettingsStore::secondCorruptFileKeepsTheFirst()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept as")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept as")));
    writeTestFile(path, "first");
    SettingsStore first(path);
    writeTestFile(path, "second");
    SettingsStore second(path);

    QStringList contents;
    for (const QString &name : QDir(dir.path()).entryList({"settings.json.corrupt-*"}))
        contents << QString::fromLatin1(readFile(dir.filePath(name)));
    contents.sort();
    QCOMPARE(contents, (QStringList {"first", "second"}));
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
