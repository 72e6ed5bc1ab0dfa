#pragma once

#include "model/orders.h"

#include <QString>

#include <cstdint>

namespace vantrel::test {

// A lap chart row whose leader (position 1) is the car `leader`, completing the lap at
// elapsed; positions 2 and 3 are empty.
inline DynArray<TLapInfo> LeaderChartRow(const QString &leader, int32_t elapsed)
{
    DynArray<TLapInfo> row;
    row.setLength(4);
    row[1].CarNumber = leader;
    row[1].ElapsedTime = elapsed;
    return row;
}

} // namespace vantrel::test
