// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

/// Tries a plugin in a short-lived child process before the host loads it into its own: a
/// plugin that crashes, exits or hangs while it loads then takes only the child with it.
///
/// The child is the host program run with childOption and the plugin's path. It loads the
/// plugin as the host would (all symbols resolved, the instance made and cast by the dock's
/// interface), starts it with its items in a panel and a settings file of its own, draws the
/// panel once, deletes the plugin again and exits as the host does (the library's destructors
/// run then), saying on the way which step it is in and on its last line whether all worked.
///
/// The trial is bounded: the child's lines come on a pipe of their own and are kept a line
/// at a time, what the plugin prints is discarded, and a child that runs out of time is
/// killed with all it started. It runs in a process group and a temporary folder of its own,
/// both gone when the trial is. A signal that asks the host to end (UnixSignals) ends the
/// trial at once.
class PluginProbe
{
public:
    /// The hidden option that makes the host program the child.
    static constexpr const char *childOption = "--probe-plugin";
    /// How long the child may take, in milliseconds.
    static constexpr int timeLimit = 5000;
    /// How long a killed child may take to go, in milliseconds, before the host goes on.
    static constexpr int reapLimit = 1000;
    /// How long a child that said it loaded the plugin may take to exit, in milliseconds,
    /// before the host looks whether the kernel holds it.
    static constexpr int exitLimit = 500;

    /// `program` is the host program to run as the child.
    explicit PluginProbe(const QString &program);

    /// Why the plugin cannot be loaded, or empty when the child loaded and ran it. A child
    /// that was killed by a signal, exited on its own or ran out of time gives "refused: ..."
    /// naming what happened and in which step ("loading it crashed (SIGSEGV)", "starting it",
    /// "deleting it", "unloading it"); one that refused the plugin itself gives its own reason.
    /// A trial cut short because the host was asked to end gives "refused: the host was asked
    /// to end (SIGINT) while loading it". A child that loaded, started and deleted the plugin
    /// but cannot exit because the kernel holds a read of one of its threads (a file that does
    /// not answer) passes, with a warning naming the thread; it is left to end by itself.
    QString problem(const QString &fileName) const;

    /// The child's side: loads `fileName`, prints the outcome, and returns the exit status.
    static int runChild(int argc, char **argv);

private:
    const QString program;
};
