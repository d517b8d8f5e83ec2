// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

/// While armed, turns a crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) into one line on
/// stderr and exit status 2 instead of a death by the signal.
///
/// The host arms it from loading a plugin into its own process to its end, as the docks catch
/// their own crashes. The plugin's trial in a child (PluginProbe) passed loading and starting
/// already, but damage that makes the code read memory it does not own behaves by chance, by
/// where things lie in this run.
///
/// A crash in any thread gives the line, a stack overflow too: every thread the process
/// starts, the plugin's own, gets a stack of its own for the handlers.
namespace CrashGuard {

/// From now on a crash prints `line` and the signal's name: "<line> (SIGSEGV)".
void arm(const QString &line);

} // namespace CrashGuard
