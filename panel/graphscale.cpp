// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "graphscale.h"

#include <QStringBuilder>

namespace {

// Chooses round tops for the graph's two scales and writes the rate one as text. The steps must
// stay in ascending order, because rateTop() takes the first product that reaches the peak.
constexpr unsigned long long steps[] = {1, 2, 5, 10, 20, 50, 100, 200, 500};
const char *const units[] = {" K/s", " M/s", " G/s", " T/s"};
constexpr int unitCount = 4;

constexpr unsigned long long unitBytes(int unit)
{
    return 1ULL << (10 * (unit + 1));
}

} // namespace

unsigned long long GraphScale::rateTop(unsigned long long peak)
{
    for (int unit = 0; unit < unitCount; ++unit) {
        for (unsigned long long step : steps) {
            // A peak of 600 × 1024 bytes passes over 500 K/s and takes 1 M/s, 1048576 bytes; a
            // peak of 0 gives 1024, so callers can divide by the top.
            if (step * unitBytes(unit) >= peak)
                return step * unitBytes(unit);
        }
    }
    // Beyond any link there is: the line leaves the top.
    return steps[8] * unitBytes(unitCount - 1);
}

QString GraphScale::rateLabel(unsigned long long top)
{
    int unit = unitCount - 1;
    while (unit > 0 && top < unitBytes(unit))
        --unit;
    return QString::number(top / unitBytes(unit)) % QLatin1String(units[unit]);
}

int GraphScale::temperatureTop(int peak)
{
    return peak <= 100 ? 100 : (peak + 9) / 10 * 10;
}
