// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settingsstore.h"

#include "constants.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QtDebug>

namespace {

using Dock::disabledKey;
// Another host saves in milliseconds; one holding the lock longer is stuck.
constexpr int lockWaitMs = 5000;
// A program that rewrites the file in place shows half of it now and then; a little later the
// whole. A file unchanged over two such waits is as it stays.
constexpr int rereadWaitMs = 50;
constexpr int stableReads = 2;
constexpr int rereads = 20;

// What this host writes: a JSON object, or nothing yet (a save cut short by a full disk).
bool writtenByTheHost(const QByteArray &bytes)
{
    const QByteArray text = bytes.trimmed();
    return text.isEmpty() || text.startsWith('{');
}

QString compactJson(const QJsonValue &value)
{
    const QByteArray inArray = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(inArray.mid(1, inArray.size() - 2));
}

// `into` with every value of `changes` (plugin -> key -> value) set in it.
QJsonObject merged(QJsonObject into, const QJsonObject &changes)
{
    for (auto plugin = changes.constBegin(); plugin != changes.constEnd(); ++plugin) {
        QJsonObject values = into.value(plugin.key()).toObject();
        const QJsonObject changed = plugin->toObject();
        for (auto value = changed.constBegin(); value != changed.constEnd(); ++value)
            values.insert(value.key(), *value);
        into.insert(plugin.key(), values);
    }
    return into;
}

} // namespace

SettingsStore::SettingsStore(const QString &fileName) : fileName(fileName), file(fileName)
{
    // Under the lock, so that no other host's save is running: a file that lock holder uses
    // stays, however old it looks.
    if (!file.lockFile().isEmpty() && file.lockProblem().isEmpty()) {
        QLockFile lock(file.lockFile());
        if (lock.tryLock(0)) {
            for (const QString &name : file.removeLeftovers())
                report(QStringLiteral("settings %1: removed %2, left by a save that was cut short")
                               .arg(fileName, name));
        }
    }
    load();
}

QString SettingsStore::defaultFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/selvar-dock/plugin-settings.json");
}

QVariant SettingsStore::value(const QString &plugin, const QString &key,
                              const QVariant &fallback) const
{
    const QJsonObject values = settings.value(plugin).toObject();
    const auto found = values.constFind(key);
    if (found == values.constEnd() || (key == disabledKey && !found->isBool()))
        return fallback;
    return found->toVariant();
}

void SettingsStore::setValue(const QString &plugin, const QString &key, const QVariant &value)
{
    const QJsonObject change {{plugin, QJsonObject {{key, QJsonValue::fromVariant(value)}}}};
    changes = merged(changes, change);
    settings = merged(settings, change);
    save();
}

SettingsStore::Parsed SettingsStore::parse() const
{
    SettingsFile::Content content = file.read();
    Parsed parsed = parse(content);
    for (int i = 0, unchanged = 0; i < rereads && unchanged < stableReads
         && !parsed.problem.isEmpty() && content.problem.isEmpty();
         ++i) {
        QThread::msleep(rereadWaitMs);
        const SettingsFile::Content again = file.read();
        const bool same = again.exists == content.exists && again.version == content.version
                && again.bytes == content.bytes;
        unchanged = same ? unchanged + 1 : 0;
        content = again;
        parsed = parse(content);
    }
    return parsed;
}

SettingsStore::Parsed SettingsStore::parse(const SettingsFile::Content &content)
{
    if (!content.problem.isEmpty() || !content.exists)
        return {{}, content.problem, false};
    const bool ownFile = content.mayBeSetAside && writtenByTheHost(content.bytes);
    Parsed parsed = parseText(content.bytes);
    parsed.mayBeSetAside = ownFile;
    return parsed;
}

SettingsStore::Parsed SettingsStore::parseText(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return {{},
                QStringLiteral("not JSON (%1 at offset %2)")
                        .arg(error.errorString())
                        .arg(error.offset)};
    if (!document.isObject())
        return {{}, QStringLiteral("not a JSON object")};
    for (const QJsonValue &values : document.object()) {
        if (!values.isObject())
            return {{}, QStringLiteral("a plugin's settings are not a JSON object")};
    }
    return {document.object(), {}};
}

void SettingsStore::load()
{
    const Parsed parsed = parse();
    if (!parsed.problem.isEmpty()) {
        if (!parsed.mayBeSetAside) {
            report(QStringLiteral("settings %1: %2; not a file this host wrote, so it is left "
                                  "alone, and the defaults are used")
                           .arg(fileName, parsed.problem));
            return;
        }
        const QString aside = file.setAside();
        if (aside.isEmpty())
            report(QStringLiteral("settings %1: %2, and it cannot be set aside; using the "
                                  "defaults and leaving the file alone")
                           .arg(fileName, parsed.problem));
        else
            report(QStringLiteral("settings %1: %2; kept as %3, using the defaults")
                           .arg(fileName, parsed.problem, aside));
        return;
    }
    settings = parsed.settings;
    for (auto plugin = settings.constBegin(); plugin != settings.constEnd(); ++plugin) {
        const QJsonObject values = plugin->toObject();
        const auto disabled = values.constFind(disabledKey);
        if (disabled != values.constEnd() && !disabled->isBool())
            report(QStringLiteral("settings %1: \"disabled\" of plugin %2 is %3, not true or "
                                  "false; taken as not stored")
                           .arg(fileName, plugin.key(), compactJson(*disabled)));
    }
}

void SettingsStore::save()
{
    const auto fail = [this](const QString &why) {
        report(QStringLiteral("selvar-dock: cannot save %1: %2").arg(fileName, why));
    };
    if (const QString why = file.makeFolder(); !why.isEmpty())
        return fail(why);
    if (const QString why = file.lockProblem(); !why.isEmpty())
        return fail(why);
    // Without a lock file (a full disk, a read-only folder) the write goes on unguarded and
    // reports its own failure; only a lock another host holds stops it here.
    QLockFile lock(file.lockFile());
    if (!lock.tryLock(lockWaitMs) && lock.error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, application;
        lock.getLockInfo(&pid, &host, &application);
        return fail(QStringLiteral("%1 is held by process %2").arg(file.lockFile()).arg(pid));
    }

    // What another host wrote since stays; this store's changes go over it.
    Parsed parsed = parse();
    if (!parsed.problem.isEmpty()) {
        if (!parsed.mayBeSetAside)
            return fail(parsed.problem + QStringLiteral(", and not a file this host wrote"));
        const QString aside = file.setAside();
        if (aside.isEmpty())
            return fail(parsed.problem + QStringLiteral(", and it cannot be set aside"));
        report(QStringLiteral("settings %1: %2; kept as %3").arg(fileName, parsed.problem, aside));
    }
    settings = merged(parsed.settings, changes);
    const QString error = file.write(QJsonDocument(settings).toJson());
    if (!error.isEmpty())
        return fail(error);
    changes = {};
}

void SettingsStore::report(const QString &problem)
{
    problems << problem;
    qWarning().noquote() << problem;
}
