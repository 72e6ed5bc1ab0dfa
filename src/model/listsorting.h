#pragma once

#include "model/feedrecords.h"
#include "platform/dynarray.h"

#include <cstdint>

namespace vantrel {

// In-place sorts of the model's integer and lap lists. The caller holds the
// model lock (InputLock) when the list belongs to the model. Elements are
// moved inside the list's buffer, so every handle sharing it sees the order.

// Sorts elements 0 .. high ascending; a high of 0 or less leaves the list
// alone, a high beyond the list is cut to its last element.
void SortIntegers(DynArray<int32_t> &values, int32_t high);

// Sorts laps by LapTime, fastest first. A lap without a time (0 or less)
// counts as slowest; laps with equal keys keep their order. Nothing in the
// lap records is changed.
void SortLapsByTime(TLapTimesArray &laps);

} // namespace vantrel
