// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settingsstore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtDebug>

SettingsStore::SettingsStore(const QString &fileName) : fileName(fileName)
{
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
    return found == values.constEnd() ? fallback : found->toVariant();
}

void SettingsStore::setValue(const QString &plugin, const QString &key, const QVariant &value)
{
    QJsonObject values = settings.value(plugin).toObject();
    values.insert(key, QJsonValue::fromVariant(value));
    settings.insert(plugin, values);
    save();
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
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(settings).toJson()) < 0
        || !file.commit())
        report(QStringLiteral("settings %1: cannot save (%2)").arg(fileName, file.errorString()));
}

void SettingsStore::report(const QString &problem)
{
    problems << problem;
    qWarning().noquote() << problem;
}
