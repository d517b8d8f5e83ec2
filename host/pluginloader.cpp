// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pluginloader.h"

#include "elfcheck.h"
#include "pluginprobe.h"
#include "pluginsiteminterface.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

namespace {

// Checks a plugin file in steps of growing risk: first the plain file and its ELF header, then a
// trial in a child process if a probe program is set, then the metadata, and only then the load
// that runs the plugin's code here. The first step that fails leaves load() through fail(), which
// keeps the reason and yields null. api() reads from the same loader, so it depends on load()
// having given it the file.
const QString interfaceId = QStringLiteral("com.deepin.dock.PluginsItemInterface");

} // namespace

PluginLoader::PluginLoader(const QString &probeProgram) : probeProgram(probeProgram) { }

PluginsItemInterface *PluginLoader::load(const QString &fileName)
{
    // Emptied first, so that a success does not leave the reason of an earlier failure behind.
    error.clear();
    why.clear();
    file = fileName;
    const QFileInfo info(fileName);
    if (!info.exists())
        return fail(QStringLiteral("no such file"));
    if (!info.isFile())
        return fail(QStringLiteral("not a file"));

    QFile content(fileName);
    if (!content.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read it (%1)").arg(content.errorString()));
    const QString elf = ElfCheck::problem(content.read(ElfCheck::headerSize));
    if (!elf.isEmpty())
        return fail(elf);
    content.close();

    // An absolute path, so that QPluginLoader does not search the library paths instead.
    const QString path = info.absoluteFilePath();
    // Even reading the metadata runs Qt's ELF parser over the file: the child does it first.
    if (!probeProgram.isEmpty()) {
        const QString problem = PluginProbe(probeProgram).problem(path);
        if (!problem.isEmpty())
            return fail(problem);
    }
    loader.setFileName(path);
    // Every symbol now: a missing one would otherwise end the process at its first call.
    loader.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    const QJsonObject metaData = loader.metaData();
    if (metaData.isEmpty())
        return fail(QStringLiteral("not a Qt plugin (%1)").arg(loader.errorString()));
    const QString iid = metaData.value(QLatin1String("IID")).toString();
    if (iid != interfaceId)
        return fail(QStringLiteral("plugin of another interface \"%1\", not \"%2\"")
                            .arg(iid, interfaceId));
    const QString api = this->api();
    // Only the part before the first dot counts: "1.2.1" passes, while "10.0" gives "10" and is
    // refused, as is a missing api, which gives an empty string.
    if (api.section(QLatin1Char('.'), 0, 0) != QLatin1String("1"))
        return fail(QStringLiteral("api \"%1\" is not of major version 1").arg(api));

    // The library is loaded here, so its static constructors run before the instance is made.
    QObject *instance = loader.instance();
    if (!instance)
        return fail(QStringLiteral("cannot load it: %1").arg(loader.errorString()));
    auto *plugin = qobject_cast<PluginsItemInterface *>(instance);
    if (!plugin) {
        // Unloading also deletes the instance, so nothing may use it afterwards.
        loader.unload();
        return fail(QStringLiteral("its instance is not a PluginsItemInterface"));
    }
    return plugin;
}

QString PluginLoader::api() const
{
    return loader.metaData()
            .value(QLatin1String("MetaData"))
            .toObject()
            .value(QLatin1String("api"))
            .toString();
}

PluginsItemInterface *PluginLoader::fail(const QString &reason)
{
    why = reason;
    // Both values go in with one arg() call, so a "%2" within the file name is not taken for a
    // placeholder.
    error = QStringLiteral("%1: %2").arg(file, reason);
    return nullptr;
}
