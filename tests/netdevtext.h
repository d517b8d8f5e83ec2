// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The text of /proc/net/dev as the kernel writes it, for the tests and the benchmarks.

#include <QByteArray>
#include <QByteArrayList>
#include <QList>

#include <utility>

// One interface: its name and its bytes received and transmitted.
struct NetDevInterface
{
    QByteArray name;
    unsigned long long received;
    unsigned long long transmitted;
};

inline QByteArray netDevHeadings()
{
    return "Inter-|   Receive                                                |  Transmit\n"
           " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets "
           "errs drop fifo colls carrier compressed\n";
}

// An interface line in the kernel's layout, the other counters small; the counters as text,
// so that a test can write what no kernel would.
inline QByteArray netDevLine(const QByteArray &name, const QByteArray &received,
                             const QByteArray &transmitted)
{
    return name.rightJustified(6) + ": " + received.rightJustified(7)
            + "      29    0    0    0     0          0         0 " + transmitted.rightJustified(8)
            + "      29    0    0    0     0       0          0\n";
}

inline QByteArray netDevLine(const NetDevInterface &interface)
{
    return netDevLine(interface.name, QByteArray::number(interface.received),
                      QByteArray::number(interface.transmitted));
}

// The headings and a line for each interface, in this order.
inline QByteArray netDevText(const QList<NetDevInterface> &interfaces)
{
    QByteArray text = netDevHeadings();
    for (const NetDevInterface &interface : interfaces)
        text += netDevLine(interface);
    return text;
}

// The interfaces veth0, veth1, … veth<count - 1>, each with the bytes received and
// transmitted that `counters(i)` gives as a pair.
template<typename Counters> QList<NetDevInterface> netDevVeths(int count, Counters counters)
{
    QList<NetDevInterface> interfaces;
    for (int i = 0; i < count; ++i) {
        const std::pair<unsigned long long, unsigned long long> bytes = counters(i);
        interfaces.append({"veth" + QByteArray::number(i), bytes.first, bytes.second});
    }
    return interfaces;
}

// A machine with lo and `count` interfaces veth0, veth1, … with counters of every width.
inline QByteArray netDevText(int count)
{
    return netDevText(QList<NetDevInterface> {{"lo", 987654, 987654}}
                      + netDevVeths(count, [](int i) {
                            const unsigned long long bytes = 1000ULL + 7919ULL * i * i * i;
                            return std::make_pair(bytes, bytes * 3);
                        }));
}

// A machine with lo and these interfaces, `bytes` received and transmitted by each.
inline QByteArray netDevListing(const QByteArrayList &names, unsigned long long bytes = 1000)
{
    QList<NetDevInterface> interfaces = {{"lo", 5, 5}};
    for (const QByteArray &name : names)
        interfaces.append({name, bytes, bytes});
    return netDevText(interfaces);
}

// `text` with its first heading padded with spaces to make `size` bytes, where it is shorter.
inline QByteArray netDevPadded(QByteArray text, int size)
{
    const int padding = size - int(text.size());
    return padding > 0 ? text.insert(text.indexOf('\n'), QByteArray(padding, ' ')) : text;
}
