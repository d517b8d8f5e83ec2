// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "elfcheck.h"

#include <elf.h>

#include <cstring>

namespace {

// The ELF flavour of this process; a plugin must be of the same.
#if UINTPTR_MAX == UINT64_MAX
using Ehdr = Elf64_Ehdr;
// Chosen together with Ehdr, so that the class byte compared in problem() and the structure the
// header is copied into agree.
constexpr unsigned char elfClass = ELFCLASS64;
#else
using Ehdr = Elf32_Ehdr;
constexpr unsigned char elfClass = ELFCLASS32;
#endif
// Elf64_Ehdr fills all 64 bytes, Elf32_Ehdr takes 52.
static_assert(sizeof(Ehdr) <= ElfCheck::headerSize, "the header fits in what is read");
constexpr unsigned char elfData
        = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

struct Machine
{
    quint16 code;
    const char *name;
};

// The machines Debian builds for, and a few more, by the names people know them by.
const Machine machines[] = {
        {EM_X86_64, "x86-64"},
        {EM_386, "i386"},
        {EM_AARCH64, "aarch64"},
        {EM_ARM, "arm"},
        {EM_RISCV, "riscv"},
        {EM_PPC64, "ppc64"},
        {EM_PPC, "ppc"},
        {EM_S390, "s390"},
        {EM_MIPS, "mips"},
        {EM_SPARCV9, "sparc64"},
        {EM_IA_64, "ia64"},
        {EM_ALPHA, "alpha"},
        {EM_NONE, "none"},
#ifdef EM_LOONGARCH
        {EM_LOONGARCH, "loongarch"},
#endif
};

// This process's machine, or EM_NONE where it is not one of the above.
constexpr quint16 ownMachine =
#if defined(__x86_64__)
        EM_X86_64;
#elif defined(__i386__)
        EM_386;
#elif defined(__aarch64__)
        EM_AARCH64;
#elif defined(__arm__)
        EM_ARM;
#elif defined(__riscv)
        EM_RISCV;
#elif defined(__powerpc64__)
        // Tested before __powerpc__, which 64-bit PowerPC compilers define as well.
        EM_PPC64;
#elif defined(__powerpc__)
        EM_PPC;
#elif defined(__s390__)
        EM_S390;
#elif defined(__mips__)
        EM_MIPS;
#elif defined(__loongarch__)
        EM_LOONGARCH;
#else
        // Turns off the machine comparison in problem().
        EM_NONE;
#endif

QString machineName(quint16 code)
{
    for (const Machine &machine : machines) {
        if (machine.code == code)
            return QLatin1String(machine.name);
    }
    // A code outside the table is still reported, as in "machine 9999".
    return QStringLiteral("machine %1").arg(code);
}

} // namespace

QString ElfCheck::problem(const QByteArray &header)
{
    // The size is tested first, so that memcmp() never reads past a file shorter than the four
    // magic bytes.
    if (header.size() < SELFMAG || std::memcmp(header.constData(), ELFMAG, SELFMAG) != 0)
        return QStringLiteral("not an ELF file");
    Ehdr ehdr;
    if (header.size() < int(sizeof(ehdr)))
        return QStringLiteral("damaged ELF file: cut short inside its header");
    // Copied rather than cast, since the byte array's data need not be aligned for Ehdr.
    std::memcpy(&ehdr, header.constData(), sizeof(ehdr));
    // These single bytes read the same in any byte order, so they are checked before the wider
    // fields: in a file of the other order ET_DYN, 3, would read as 768.
    if (ehdr.e_ident[EI_CLASS] != elfClass || ehdr.e_ident[EI_DATA] != elfData
        || ehdr.e_ident[EI_VERSION] != EV_CURRENT)
        return QStringLiteral("an ELF file of another word size or byte order");
    // Position-independent executables are ET_DYN too and pass this test.
    if (ehdr.e_type != ET_DYN)
        return QStringLiteral("not an ELF shared library");
    if (ownMachine != EM_NONE && ehdr.e_machine != ownMachine)
        return QStringLiteral("an ELF file for another machine (%1), not for %2")
                .arg(machineName(ehdr.e_machine), machineName(ownMachine));
    // Only the header has been judged; loading can still fail, for example on a missing
    // dependency.
    return {};
}
