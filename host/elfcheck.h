// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

/// Checks a shared library's ELF headers before the system's loader maps it: the loader
/// trusts them and crashes on damaged ones.
namespace ElfCheck {

/// Why the system's loader cannot safely map a shared library of this content: not ELF,
/// not a shared library for this machine, or headers, segments or the dynamic section
/// pointing outside the file or the loaded image. Empty when the headers are sound.
QString problem(const QByteArray &content);

} // namespace ElfCheck
