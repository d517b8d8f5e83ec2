// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// libFuzzer target: TrafficCounter::parse against a slow reference parser written from the
// file's rules. Both must find the same interfaces with the same counters, in the same
// order, and agree on whether any interface line was there at all.

#include "trafficcounter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Counters
{
    std::string name;
    unsigned long long download = 0;
    unsigned long long upload = 0;
};

struct Parsed
{
    std::vector<Counters> interfaces; // without lo
    bool anyInterfaceLine = false; // lo's included
};

// The rules of /proc/net/dev, as the parser documents them:
// - lines end with a newline; the first two are headings;
// - an interface line is "name: counters", the name before the first colon with blanks
//   (space, tab, vertical tab, form feed, carriage return) around it; a name must have 1 to
//   15 bytes;
// - the counters are unsigned decimal numbers with blanks before each and a blank or the
//   line's end after each; the 1st is the bytes received, the 9th the bytes transmitted,
//   both must fit 64 bits; the 2nd to 8th may be of any length; what follows the 9th is
//   not looked at;
// - any other line is skipped; the line of "lo" is left out of the totals;
// - a last line without a newline counts only when shorter than 256 bytes.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The next counter of `rest` as its digits, or nothing; `rest` moves past it.
std::optional<std::string_view> nextCounter(std::string_view &rest)
{
    std::size_t i = 0;
    while (i < rest.size() && isBlank(rest[i]))
        ++i;
    const std::size_t first = i;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9')
        ++i;
    if (i == first || (i < rest.size() && !isBlank(rest[i])))
        return std::nullopt;
    const std::string_view digits = rest.substr(first, i - first);
    rest.remove_prefix(i);
    return digits;
}

std::optional<unsigned long long> value(std::string_view digits)
{
    // 2^64 - 1 has 20 digits: compare as text after the leading zeros.
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    if (digits.size() > 20 || (digits.size() == 20 && digits > "18446744073709551615"))
        return std::nullopt;
    return std::stoull(std::string(digits));
}

std::optional<Counters> interfaceLine(std::string_view line)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view name = trimmed(line.substr(0, colon));
    if (name.empty() || name.size() > 15)
        return std::nullopt;
    std::string_view rest = line.substr(colon + 1);
    std::optional<unsigned long long> counters[9];
    for (int i = 0; i < 9; ++i) {
        const std::optional<std::string_view> digits = nextCounter(rest);
        if (!digits)
            return std::nullopt;
        if (i == 0 || i == 8) {
            counters[i] = value(*digits);
            if (!counters[i])
                return std::nullopt;
        }
    }
    return Counters {std::string(name), *counters[0], *counters[8]};
}

Parsed referenceParse(std::string_view text)
{
    Parsed parsed;
    for (int number = 0; !text.empty(); ++number) {
        const std::size_t newline = text.find('\n');
        const bool ended = newline != std::string_view::npos;
        const std::string_view line = text.substr(0, ended ? newline : text.size());
        text.remove_prefix(ended ? newline + 1 : text.size());
        if (number < 2 || (!ended && line.size() >= 256))
            continue;
        if (std::optional<Counters> counters = interfaceLine(line)) {
            parsed.anyInterfaceLine = true;
            if (counters->name != "lo") {
                counters->name.resize(16); // as the sampler keeps names: zero-padded
                parsed.interfaces.push_back(*counters);
            }
        }
    }
    return parsed;
}

// The one place that knows the sampler's interface.
Parsed sampled(const char *text, std::size_t size)
{
    static TrafficCounter::Sample sample; // kept, as the dock keeps it from tick to tick
    Parsed parsed;
    parsed.anyInterfaceLine = TrafficCounter::parse(text, size, sample);
    for (const TrafficCounter::Interface &interface : sample.interfaces)
        parsed.interfaces.push_back({std::string(interface.name, sizeof interface.name),
                                     interface.download, interface.upload});
    return parsed;
}

void report(const char *what, const Parsed &expected, const Parsed &actual)
{
    std::fprintf(stderr, "mismatch: %s\n", what);
    const auto print = [](const char *label, const Parsed &parsed) {
        std::fprintf(stderr, "%s: any interface line %d\n", label, parsed.anyInterfaceLine);
        for (const Counters &c : parsed.interfaces)
            std::fprintf(stderr, "  \"%s\" %llu %llu\n", c.name.c_str(), c.download, c.upload);
    };
    print("reference", expected);
    print("parser", actual);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    const Parsed expected = referenceParse(std::string_view(text, size));
    const Parsed actual = sampled(text, size);
    if (expected.anyInterfaceLine != actual.anyInterfaceLine)
        report("whether any interface line was read", expected, actual);
    if (expected.interfaces.size() != actual.interfaces.size())
        report("the number of interfaces", expected, actual);
    for (std::size_t i = 0; i < expected.interfaces.size(); ++i) {
        const Counters &e = expected.interfaces[i];
        const Counters &a = actual.interfaces[i];
        if (e.name != a.name || e.download != a.download || e.upload != a.upload)
            report("an interface's name or counters", expected, actual);
    }
    return 0;
}
