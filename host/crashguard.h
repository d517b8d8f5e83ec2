// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

/// While armed, turns a crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) into one line on
/// stderr and exit status 2 instead of a death by the signal.
///
/// The host arms it while it loads, starts and ends a plugin in its own process. The plugin's
/// trial in a child (PluginProbe) passed those steps already, but damage that makes the code
/// read memory it does not own behaves by chance, by where things lie in this run.
namespace CrashGuard {

/// From now on a crash prints `line` and the signal's name: "<line> (SIGSEGV)".
void arm(const QString &line);
/// Crashes end the process by their signal again.
void disarm();

} // namespace CrashGuard
