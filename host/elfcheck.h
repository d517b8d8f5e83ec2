// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

/// Checks a shared library's ELF header for what a trial load cannot name well: a file that
/// is no ELF shared library, or one built for another word size, byte order or machine, which
/// the system's loader refuses with a misleading "No such file or directory".
namespace ElfCheck {

/// How many bytes from the start of the file problem() looks at.
constexpr int headerSize = 64;

/// Why a library with this header cannot run in this process, or empty when it can be tried.
QString problem(const QByteArray &header);

} // namespace ElfCheck
