// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// libFuzzer target: the parsers of InterfaceClassifier against slow reference parsers written
// from the files' rules. The first byte picks the parser (a sysfs number, /proc/net/route,
// /proc/net/ipv6_route, /proc/net/pppoe), the rest is the file's text; both must agree on
// the number, or on the names and their order.

#include "interfaceclassifier.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using Fields = std::vector<std::string>;

// The C locale's blanks; a newline ends a line and so separates fields as well.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The lines of `text`, split at newlines, each split into its blank-separated fields.
std::vector<Fields> linesOf(const std::string &text)
{
    std::vector<Fields> lines(1);
    std::string field;
    for (char c : text + '\n') {
        if (isBlank(c)) {
            if (!field.empty())
                lines.back().push_back(field);
            field.clear();
            if (c == '\n')
                lines.emplace_back();
        } else {
            field += c;
        }
    }
    lines.pop_back(); // the one the added newline began
    return lines;
}

// Rules: a sysfs number is decimal digits with blanks around them, and fits an int.
std::optional<int> referenceNumber(const std::string &text)
{
    std::size_t first = 0, last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    if (first == last)
        return std::nullopt;
    long long value = 0;
    for (std::size_t i = first; i < last; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > 2147483647LL)
            return std::nullopt;
    }
    return static_cast<int>(value);
}

// A name the kernel could give, other than lo's.
bool isName(const std::string &name)
{
    return !name.empty() && name.size() <= 15 && name != "lo";
}

bool isZero(const std::string &field)
{
    return !field.empty() && field.find_first_not_of('0') == std::string::npos;
}

// Route flags: one to eight hex digits, up (0x1) and not a reject route (0x200).
bool usable(const std::string &flags)
{
    if (flags.empty() || flags.size() > 8
        || flags.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    const unsigned long value = std::strtoul(flags.c_str(), nullptr, 16);
    return (value & 0x1) && !(value & 0x200);
}

void add(std::vector<std::string> &names, const std::string &name)
{
    for (const std::string &known : names) {
        if (known == name)
            return;
    }
    names.push_back(name);
}

// /proc/net/route: a heading, then Iface Destination Gateway Flags RefCnt Use Metric Mask ...;
// a default route has destination and mask 0.
std::vector<std::string> referenceRoutes(const std::string &text)
{
    std::vector<std::string> names;
    const std::vector<Fields> lines = linesOf(text);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const Fields &f = lines[i];
        if (f.size() >= 8 && isName(f[0]) && isZero(f[1]) && isZero(f[7]) && usable(f[3]))
            add(names, f[0]);
    }
    return names;
}

// /proc/net/ipv6_route: ten fields, no heading; a default route is 32 zero digits, length 0.
std::vector<std::string> referenceIpv6Routes(const std::string &text)
{
    std::vector<std::string> names;
    for (const Fields &f : linesOf(text)) {
        if (f.size() == 10 && f[0].size() == 32 && isZero(f[0]) && isZero(f[1]) && usable(f[8])
            && isName(f[9]))
            add(names, f[9]);
    }
    return names;
}

// /proc/net/pppoe: a heading, then Id Address Device.
std::vector<std::string> referencePppoe(const std::string &text)
{
    std::vector<std::string> names;
    const std::vector<Fields> lines = linesOf(text);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].size() == 3 && isName(lines[i][2]))
            add(names, lines[i][2]);
    }
    return names;
}

std::vector<std::string> strings(const QByteArrayList &list)
{
    std::vector<std::string> result;
    for (const QByteArray &name : list)
        result.emplace_back(name.constData(), name.size());
    return result;
}

[[noreturn]] void mismatch(const char *what, const std::vector<std::string> &expected,
                           const std::vector<std::string> &actual)
{
    std::fprintf(stderr, "mismatch: %s\n", what);
    for (const auto &[label, names] : {std::pair {"reference", &expected}, {"parser", &actual}}) {
        std::fprintf(stderr, "%s:", label);
        for (const std::string &name : *names)
            std::fprintf(stderr, " \"%s\"", name.c_str());
        std::fprintf(stderr, "\n");
    }
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    const QByteArray bytes(text.data(), static_cast<int>(text.size()));
    switch (data[0] % 4) {
    case 0: {
        int number = -1;
        const bool ok = InterfaceClassifier::parseNumber(bytes, number);
        const std::optional<int> expected = referenceNumber(text);
        if (ok != expected.has_value() || (ok && number != *expected)) {
            std::fprintf(stderr, "mismatch: number %d (%d), reference %d (%d)\n", number, ok,
                         expected.value_or(-1), expected.has_value());
            std::abort();
        }
        break;
    }
    case 1:
        if (strings(InterfaceClassifier::parseRoutes(bytes)) != referenceRoutes(text))
            mismatch("routes", referenceRoutes(text),
                     strings(InterfaceClassifier::parseRoutes(bytes)));
        break;
    case 2:
        if (strings(InterfaceClassifier::parseIpv6Routes(bytes)) != referenceIpv6Routes(text))
            mismatch("IPv6 routes", referenceIpv6Routes(text),
                     strings(InterfaceClassifier::parseIpv6Routes(bytes)));
        break;
    default:
        if (strings(InterfaceClassifier::parsePppoe(bytes)) != referencePppoe(text))
            mismatch("PPPoE carriers", referencePppoe(text),
                     strings(InterfaceClassifier::parsePppoe(bytes)));
        break;
    }
    return 0;
}
