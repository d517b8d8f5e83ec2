// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "constants.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

/// The stand-in's command line: the options it takes, read and checked. parse() fills the
/// values, or says in errorText() what is wrong, in the lines the program prints.
class HostOptions
{
public:
    /// The host to imitate: the 5.x docks, the 6.0 dock or the newest dock's plugin loader.
    enum class Host { Dock5, Dock60, Loader };

    /// `defaultPlugin` is the library loaded when --plugin is not given.
    explicit HostOptions(const QString &defaultPlugin);

    /// Reads `arguments`, the program's name first. False on a bad option, each bad value
    /// saying why in a line of errorText().
    bool parse(const QStringList &arguments);
    QString errorText() const { return error; }
    /// Whether --help was given; then showHelp() prints the options and ends the program.
    bool helpAsked() const;
    [[noreturn]] void showHelp() { parser.showHelp(); }

    QString plugin;
    int displayMode = 1;
    int height = 40;
    Dock::Position position = Dock::Bottom;
    QString settings;
    bool print = false;
    QString screenshot;
    int quitAfter = 0; // 0: runs until asked to end
    Host host = Host::Dock5;

private:
    QCommandLineParser parser;
    QString error;
};
