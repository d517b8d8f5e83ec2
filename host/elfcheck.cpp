// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "elfcheck.h"

#include <elf.h>

#include <cstring>
#include <optional>
#include <vector>

namespace {

// The ELF flavour of this process; a plugin must be of the same.
#if UINTPTR_MAX == UINT64_MAX
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
using Shdr = Elf64_Shdr;
using Dyn = Elf64_Dyn;
using Sym = Elf64_Sym;
using Rel = Elf64_Rel;
using Rela = Elf64_Rela;
constexpr unsigned char elfClass = ELFCLASS64;
#else
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
using Shdr = Elf32_Shdr;
using Dyn = Elf32_Dyn;
using Sym = Elf32_Sym;
using Rel = Elf32_Rel;
using Rela = Elf32_Rela;
constexpr unsigned char elfClass = ELFCLASS32;
#endif
constexpr unsigned char elfData
        = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
using Tag = decltype(Dyn::d_tag);

// Whether `count` entries of `size` bytes from `offset` lie inside `total` bytes.
bool fits(quint64 offset, quint64 count, quint64 size, quint64 total)
{
    return offset <= total && (size == 0 || count <= (total - offset) / size);
}

template<typename T> bool readAt(const QByteArray &content, quint64 offset, T &value)
{
    if (!fits(offset, 1, sizeof(T), quint64(content.size())))
        return false;
    std::memcpy(&value, content.constData() + offset, sizeof(T));
    return true;
}

// The loadable segment whose memory holds [address, address + size), if any; with
// `fromFile`, only its part read from the file counts.
const Phdr *segmentHolding(const std::vector<Phdr> &loads, quint64 address, quint64 size,
                           bool fromFile)
{
    for (const Phdr &load : loads) {
        const quint64 length = fromFile ? load.p_filesz : load.p_memsz;
        if (address >= load.p_vaddr && address - load.p_vaddr <= length
            && size <= length - (address - load.p_vaddr))
            return &load;
    }
    return nullptr;
}

// The loadable segment that maps the file's bytes from `offset` to [address, address + size).
const Phdr *mappedAt(const std::vector<Phdr> &loads, quint64 address, quint64 size, quint64 offset)
{
    const Phdr *load = segmentHolding(loads, address, size, true);
    return load && load->p_offset + (address - load->p_vaddr) == offset ? load : nullptr;
}

// The dynamic section's entries that are addresses in the loaded image, and the entries
// that give the size of the table at such an address (or DT_NULL for none).
struct AddressEntry
{
    Tag tag;
    Tag sizeTag;
};
const AddressEntry addressEntries[] = {
        {DT_PLTGOT, DT_NULL},
        {DT_HASH, DT_NULL},
        {DT_STRTAB, DT_STRSZ},
        {DT_SYMTAB, DT_NULL},
        {DT_RELA, DT_RELASZ},
        {DT_REL, DT_RELSZ},
        {DT_JMPREL, DT_PLTRELSZ},
        {DT_INIT, DT_NULL},
        {DT_FINI, DT_NULL},
        {DT_INIT_ARRAY, DT_INIT_ARRAYSZ},
        {DT_FINI_ARRAY, DT_FINI_ARRAYSZ},
        {DT_PREINIT_ARRAY, DT_PREINIT_ARRAYSZ},
        {DT_GNU_HASH, DT_NULL},
        {DT_VERSYM, DT_NULL},
        {DT_VERDEF, DT_NULL},
        {DT_VERNEED, DT_NULL},
#ifdef DT_RELR
        {DT_RELR, DT_RELRSZ},
#endif
};

// What is wrong with the dynamic section, or null.
const char *dynamicProblem(const QByteArray &content, const std::vector<Phdr> &loads,
                           const Phdr &dynamic)
{
    std::vector<Dyn> entries;
    Dyn entry {};
    for (quint64 i = 0; i < dynamic.p_filesz / sizeof(Dyn); ++i) {
        readAt(content, dynamic.p_offset + i * sizeof(Dyn), entry);
        if (entry.d_tag == DT_NULL)
            break;
        entries.push_back(entry);
    }
    if (entry.d_tag != DT_NULL)
        return "its dynamic section has no end";

    const auto value = [&entries](Tag tag) -> std::optional<quint64> {
        for (const Dyn &e : entries) {
            if (e.d_tag == tag)
                return e.d_un.d_val;
        }
        return std::nullopt;
    };
    // The loader takes these for granted.
    if (!value(DT_STRTAB) || !value(DT_SYMTAB) || (!value(DT_HASH) && !value(DT_GNU_HASH)))
        return "its dynamic section lacks the symbol or string table";
    if (value(DT_SYMENT).value_or(sizeof(Sym)) != sizeof(Sym)
        || value(DT_RELAENT).value_or(sizeof(Rela)) != sizeof(Rela)
        || value(DT_RELENT).value_or(sizeof(Rel)) != sizeof(Rel)
        || (value(DT_PLTREL) && *value(DT_PLTREL) != DT_RELA && *value(DT_PLTREL) != DT_REL))
        return "its dynamic section gives wrong table entry sizes";
    for (const AddressEntry &known : addressEntries) {
        const std::optional<quint64> address = value(known.tag);
        if (!address)
            continue;
        const std::optional<quint64> size = known.sizeTag == DT_NULL ? 0 : value(known.sizeTag);
        if (!size)
            return "its dynamic section gives a table without its size";
        const Phdr *load = segmentHolding(loads, *address, *size, false);
        // The loader writes the lazy-binding entries into the global offset table.
        if (!load || (known.tag == DT_PLTGOT && !(load->p_flags & PF_W)))
            return "its dynamic section points outside its loadable segments";
    }
    const quint64 strings = value(DT_STRSZ).value_or(0);
    for (const Dyn &e : entries) {
        if ((e.d_tag == DT_NEEDED || e.d_tag == DT_SONAME || e.d_tag == DT_RPATH
             || e.d_tag == DT_RUNPATH)
            && e.d_un.d_val >= strings)
            return "its dynamic section names a library outside its string table";
    }
    return nullptr;
}

} // namespace

QString ElfCheck::problem(const QByteArray &content)
{
    const quint64 size = quint64(content.size());
    if (size < SELFMAG || std::memcmp(content.constData(), ELFMAG, SELFMAG) != 0)
        return QStringLiteral("not an ELF file");
    const auto damaged = [](const char *what) {
        return QStringLiteral("damaged ELF file: ") + QLatin1String(what);
    };
    Ehdr header;
    if (!readAt(content, 0, header))
        return damaged("cut short inside its header");
    if (header.e_ident[EI_CLASS] != elfClass || header.e_ident[EI_DATA] != elfData
        || header.e_ident[EI_VERSION] != EV_CURRENT)
        return QStringLiteral("an ELF file of another word size or byte order");
    if (header.e_type != ET_DYN)
        return QStringLiteral("not an ELF shared library");
    if (header.e_ehsize != sizeof(Ehdr) || header.e_phentsize != sizeof(Phdr)
        || (header.e_shnum != 0 && header.e_shentsize != sizeof(Shdr)))
        return damaged("its header gives wrong table entry sizes");
    if (!fits(header.e_phoff, header.e_phnum, sizeof(Phdr), size))
        return damaged("its program header table does not fit in the file");
    if (!fits(header.e_shoff, header.e_shnum, sizeof(Shdr), size))
        return damaged("its section header table does not fit in the file");

    std::vector<Phdr> loads;
    std::vector<Phdr> others;
    for (quint64 i = 0; i < header.e_phnum; ++i) {
        Phdr segment;
        readAt(content, header.e_phoff + i * sizeof(Phdr), segment);
        if (segment.p_type != PT_LOAD) {
            others.push_back(segment);
            continue;
        }
        if (segment.p_filesz > segment.p_memsz || !fits(segment.p_offset, 1, segment.p_filesz, size)
            || segment.p_memsz > ~quint64(0) - segment.p_vaddr)
            return damaged("a loadable segment does not fit in the file or in memory");
        // The loader reads the headers, symbols and strings through them.
        if (!(segment.p_flags & PF_R))
            return damaged("a loadable segment is not readable");
        // The loader maps them as one block in this order.
        if (!loads.empty() && segment.p_vaddr < loads.back().p_vaddr + loads.back().p_memsz)
            return damaged("its loadable segments overlap or are out of order");
        loads.push_back(segment);
    }
    if (loads.empty())
        return damaged("it has no loadable segment");

    // Every other segment and every allocated section must be where a loadable segment maps
    // it: the loader and the code reach them through the mapped image.
    const Phdr *dynamic = nullptr;
    for (const Phdr &segment : others) {
        // A thread-local segment's memory goes on past the image with its zero-filled part.
        const bool inMemory = segment.p_type == PT_TLS || segment.p_memsz == 0
                || segmentHolding(loads, segment.p_vaddr, segment.p_memsz, false);
        if (!inMemory
            || (segment.p_filesz > 0
                && !mappedAt(loads, segment.p_vaddr, segment.p_filesz, segment.p_offset)))
            return damaged("a segment lies outside its loadable segments");
        if (segment.p_type == PT_DYNAMIC) {
            if (dynamic)
                return damaged("it has two dynamic sections");
            dynamic = &segment;
        }
    }
    for (quint64 i = 0; i < header.e_shnum; ++i) {
        Shdr section;
        readAt(content, header.e_shoff + i * sizeof(Shdr), section);
        if (!(section.sh_flags & SHF_ALLOC) || section.sh_size == 0
            || (section.sh_type == SHT_NOBITS && (section.sh_flags & SHF_TLS)))
            continue;
        const Phdr *load = section.sh_type == SHT_NOBITS
                ? segmentHolding(loads, section.sh_addr, section.sh_size, false)
                : mappedAt(loads, section.sh_addr, section.sh_size, section.sh_offset);
        if (!load || ((section.sh_flags & SHF_WRITE) && !(load->p_flags & PF_W))
            || ((section.sh_flags & SHF_EXECINSTR) && !(load->p_flags & PF_X)))
            return damaged("a section lies outside the loadable segment meant for it");
    }
    if (!dynamic)
        return damaged("it has no dynamic section");
    const char *problem = dynamicProblem(content, loads, *dynamic);
    return problem ? damaged(problem) : QString();
}
