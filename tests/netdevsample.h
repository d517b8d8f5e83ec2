// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "trafficcounter.h"

#include <QByteArray>

// The sample that the text of /proc/net/dev parses to.
inline TrafficCounter::Sample parsedNetDev(const QByteArray &text)
{
    TrafficCounter::Sample sample;
    TrafficCounter::parse(text.constData(), text.size(), sample);
    return sample;
}
