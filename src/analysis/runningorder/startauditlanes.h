#pragma once

#include "analysis/runningorder/runningorderrows.h"
#include "common/celltable.h"

#include <cstdint>
#include <vector>

namespace vantrel {

// The start-audit lanes: an order split into the lanes of a double-file (or wider) start, and
// the texts of one grid per lane. No window shows them yet; whoever holds them passes them in.
// Plain values; main thread.
struct StartAuditLanes
{
    // One order per lane; lane row k is place k + 1 in the lane (no placeholder row).
    std::vector<TRunningOrderArray> Lanes;
    // The rows shown with their crossing times; a split sizes them and leaves them empty.
    std::vector<TRunningOrderArray> CrossingLanes;
};

// Splits order (row 0 the placeholder) into the lanes, two when there are none yet: car row t
// goes to lane (t - 1) mod n, row (t - 1) div n; a pit-lane crossing (its line name holds "P")
// leaves its slot empty, so the cars behind keep their places. Null lanes: nothing happens.
void SplitFreezeOrder(StartAuditLanes *lanes, const TRunningOrderArray &order);

// The texts of the first gridCount lane grids (at most one per lane): per data row the place,
// the lane's car, the crossing lane's car, its crossing time and the interval to the car above
// it in the lane ("---" when there is none); times in seconds with decimals, the interval with
// its sign. A grid has at least one data row; with no lanes or an empty first lane only the
// place column stays empty too.
std::vector<CellTable> FillFreezeOrderGrids(
    const StartAuditLanes &lanes, int32_t gridCount, int32_t timeUnit, int32_t decimals);

} // namespace vantrel
