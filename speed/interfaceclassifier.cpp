// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "interfaceclassifier.h"

#include "kernelfile.h"

#include <array>
#include <cstring>
#include <limits>

namespace {

// Decides which network interfaces count towards the traffic rates, working on facts and text
// handed in, with no file access of its own. The parsers turn the kernel's PPPoE and route tables
// into lists of interface names without repeats, through the shared field splitter below. Those
// lists feed edges() and routed(), whose answers run parallel to the interfaces passed in: entry i
// is for interface i. Both edges() and hasPpp() rest on kind(), so they agree on what a PPP link
// is.
constexpr unsigned routeUp = 0x1; // RTF_UP
constexpr unsigned routeReject = 0x200; // RTF_REJECT: unreachable, prohibit, blackhole

// A field of a line, within the text.
struct Field
{
    const char *data = nullptr;
    int size = 0;

    QByteArray bytes() const { return QByteArray(data, size); }
    bool operator==(const char *text) const
    {
        return static_cast<int>(std::strlen(text)) == size && std::memcmp(data, text, size) == 0;
    }
};

// A blank of the files' text within a line (the C locale's isspace() but the newline).
bool isBlank(char c)
{
    return c != '\n' && KernelFile::isBlank(c);
}

// Calls `each` with the blank-separated fields of every line of `text` after `skipLines`
// headings, at most `Max` of them and their count (Max + 1 where there are more). Route
// tables run to hundreds of thousands of lines: nothing is copied.
template<int Max, typename Each> void forEachLine(const QByteArray &text, int skipLines, Each each)
{
    const char *pos = text.constData();
    const char *const end = pos + text.size();
    for (int line = 0; pos < end; ++line) {
        const char *lineEnd = static_cast<const char *>(std::memchr(pos, '\n', end - pos));
        if (!lineEnd)
            lineEnd = end;
        std::array<Field, Max> fields;
        int count = 0;
        for (const char *at = pos; line >= skipLines && count <= Max;) {
            while (at < lineEnd && isBlank(*at))
                ++at;
            if (at == lineEnd)
                break;
            const char *const start = at;
            while (at < lineEnd && !isBlank(*at))
                ++at;
            if (count < Max)
                fields[count] = {start, static_cast<int>(at - start)};
            ++count;
        }
        if (count > 0)
            each(fields, count);
        pos = lineEnd + 1;
    }
}

// A field of hexadecimal digits only, as the kernel writes them: no sign, no "0x".
bool isHex(const Field &field, unsigned &value)
{
    if (field.size < 1 || field.size > 8)
        return false;
    value = 0;
    for (int i = 0; i < field.size; ++i) {
        const char c = field.data[i];
        const int digit = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f'         ? c - 'a' + 10
                : c >= 'A' && c <= 'F'         ? c - 'A' + 10
                                               : -1;
        if (digit < 0)
            return false;
        value = value << 4 | static_cast<unsigned>(digit);
    }
    return true;
}

bool isZeroHex(const Field &field)
{
    if (field.size < 1)
        return false;
    for (int i = 0; i < field.size; ++i) {
        if (field.data[i] != '0')
            return false;
    }
    return true;
}

bool usable(const Field &flags)
{
    unsigned value = 0;
    return isHex(flags, value) && (value & routeUp) && !(value & routeReject);
}

bool isName(const Field &name)
{
    return name.size > 0 && name.size <= 15 && !(name == "lo");
}

void add(QByteArrayList &names, const Field &name)
{
    const QByteArray bytes = name.bytes();
    if (!names.contains(bytes))
        names.append(bytes);
}

} // namespace

InterfaceClassifier::Kind InterfaceClassifier::kind(const InterfaceFacts &facts)
{
    // Tested before the device, because a PPP link without one would otherwise come out as inner.
    if (facts.type == pppType)
        return Kind::Ppp;
    if (!facts.device || facts.aggregate || facts.type == loopbackType
        || (facts.type >= firstMonitorType && facts.type <= lastMonitorType))
        return Kind::Inner;
    return Kind::Edge;
}

bool InterfaceClassifier::hasPpp(const std::vector<Listed> &listed)
{
    for (const Listed &interface : listed) {
        if (kind(interface.facts) == Kind::Ppp)
            return true;
    }
    return false;
}

std::vector<bool> InterfaceClassifier::edges(const std::vector<Listed> &listed,
                                             const QByteArrayList &pppoeCarriers)
{
    std::vector<bool> counted(listed.size(), false);
    // Must be settled before any PPP link is judged, since a link may be listed ahead of its
    // carrier: with ppp0, eth0 and the carrier eth0, the first loop counts eth0 and sets this, and
    // the second then leaves ppp0 out.
    bool pppoeOverEdge = false;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        counted[i] = kind(listed[i].facts) == Kind::Edge;
        if (counted[i] && pppoeCarriers.contains(listed[i].name))
            pppoeOverEdge = true;
    }
    // /proc/net/pppoe names the Ethernet a session runs over, not its PPP link: while one runs
    // over a counted interface, the PPP links' bytes are counted there.
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (kind(listed[i].facts) == Kind::Ppp)
            counted[i] = !pppoeOverEdge;
    }
    return counted;
}

std::vector<bool> InterfaceClassifier::routed(const std::vector<Listed> &listed,
                                              const QByteArrayList &routed)
{
    std::vector<bool> counted(listed.size(), false);
    for (std::size_t i = 0; i < listed.size(); ++i)
        counted[i] = routed.contains(listed[i].name);
    return counted;
}

bool InterfaceClassifier::parseNumber(const QByteArray &text, int &number)
{
    // Decimal digits, blanks around them (sysfs ends the line): nothing else, not even a NUL.
    const char *pos = text.constData();
    const char *end = pos + text.size();
    while (pos < end && KernelFile::isBlank(*pos))
        ++pos;
    while (end > pos && KernelFile::isBlank(end[-1]))
        --end;
    if (pos == end)
        return false;
    long long value = 0;
    for (; pos < end; ++pos) {
        if (*pos < '0' || *pos > '9')
            return false;
        value = value * 10 + (*pos - '0');
        if (value > std::numeric_limits<int>::max())
            return false;
    }
    number = static_cast<int>(value);
    return true;
}

QByteArrayList InterfaceClassifier::parsePppoe(const QByteArray &text)
{
    // "Id       Address              Device", then "%08X %pM %8s" per session.
    QByteArrayList carriers;
    forEachLine<3>(text, 1, [&](const std::array<Field, 3> &fields, int count) {
        if (count == 3 && isName(fields[2]))
            add(carriers, fields[2]);
    });
    return carriers;
}

QByteArrayList InterfaceClassifier::parseRoutes(const QByteArray &text)
{
    // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
    QByteArrayList names;
    forEachLine<8>(text, 1, [&](const std::array<Field, 8> &fields, int count) {
        if (count >= 8 && isZeroHex(fields[1]) && isZeroHex(fields[7]) && isName(fields[0])
            && usable(fields[3]))
            add(names, fields[0]);
    });
    return names;
}

QByteArrayList InterfaceClassifier::parseIpv6Routes(const QByteArray &text)
{
    // Destination, prefix length, source, its length, next hop, metric, references, use,
    // flags, interface; no headings.
    QByteArrayList names;
    forEachLine<10>(text, 0, [&](const std::array<Field, 10> &fields, int count) {
        if (count == 10 && fields[0].size == 32 && isZeroHex(fields[0]) && isZeroHex(fields[1])
            && usable(fields[8]) && isName(fields[9]))
            add(names, fields[9]);
    });
    return names;
}
