// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settingsstore.h"

#include "constants.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtDebug>

namespace {

using Dock::disabledKey;

QString compactJson(const QJsonValue &value)
{
    const QByteArray inArray = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(inArray.mid(1, inArray.size() - 2));
}

} // namespace

SettingsStore::SettingsStore(const QString &fileName) : fileName(fileName)
{
    removeLeftovers();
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
    QJsonObject values = settings.value(plugin).toObject();
    values.insert(key, QJsonValue::fromVariant(value));
    settings.insert(plugin, values);
    save();
}

// QSaveFile writes beside the file under "<name>.XXXXXX" (six random letters) and renames
// that over the file; a run killed before the rename leaves it behind.
void SettingsStore::removeLeftovers()
{
    const QFileInfo info(fileName);
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(info.fileName()) + QStringLiteral("\\.[A-Za-z]{6}")));
    const QDir dir = info.absoluteDir();
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!pattern.match(name).hasMatch())
            continue;
        if (QFile::remove(dir.filePath(name)))
            report(QStringLiteral("settings %1: removed %2, left by a save that was cut short")
                           .arg(fileName, name));
    }
}

void SettingsStore::load()
{
    QFile file(fileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        return setAside(QStringLiteral("cannot read it (%1)").arg(file.errorString()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        return setAside(QStringLiteral("not JSON (%1 at offset %2)")
                                .arg(error.errorString())
                                .arg(error.offset));
    if (!document.isObject())
        return setAside(QStringLiteral("not a JSON object"));
    for (const QJsonValue &values : document.object()) {
        if (!values.isObject())
            return setAside(QStringLiteral("a plugin's settings are not a JSON object"));
    }
    settings = document.object();
    for (auto plugin = settings.constBegin(); plugin != settings.constEnd(); ++plugin) {
        const QJsonObject values = plugin->toObject();
        const auto disabled = values.constFind(disabledKey);
        if (disabled != values.constEnd() && !disabled->isBool())
            report(QStringLiteral("settings %1: \"disabled\" of plugin %2 is %3, not true or "
                                  "false; taken as not stored")
                           .arg(fileName, plugin.key(), compactJson(*disabled)));
    }
}

void SettingsStore::setAside(const QString &reason)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = QStringLiteral("%1.corrupt-%2").arg(fileName, stamp);
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = QStringLiteral("%1.corrupt-%2-%3").arg(fileName, stamp, QString::number(n));

    if (QFile::rename(fileName, aside)) {
        report(QStringLiteral("settings %1: %2; kept as %3, using the defaults")
                       .arg(fileName, reason, aside));
    } else {
        writable = false;
        report(QStringLiteral("settings %1: %2, and it cannot be set aside; using the "
                              "defaults and leaving the file alone")
                       .arg(fileName, reason));
    }
}

void SettingsStore::save()
{
    if (!writable)
        return;
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    // Unbuffered, so that a full disk fails the write itself: with a buffer the error comes
    // from the flush inside commit(), which then still renames the short file into place.
    QSaveFile file(fileName);
    const QByteArray data = QJsonDocument(settings).toJson();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(data) != data.size()
        || !file.commit())
        report(QStringLiteral("selvar-dock: cannot save %1: %2").arg(fileName, file.errorString()));
}

void SettingsStore::report(const QString &problem)
{
    problems << problem;
    qWarning().noquote() << problem;
}
