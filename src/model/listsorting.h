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

// A new list (a buffer of its own, as copy() gives) holding the laps in the
// order SortLapsByTime puts them. Sorts positions by key and copies each lap
// once, where copying and then sorting moves whole lap records around.
TLapTimesArray LapsSortedByTime(const TLapTimesArray &laps);

// Makes sorted what LapsSortedByTime(laps) gives, in sorted's own buffer: a
// record in it that is already what a copy of its new lap would be (same values
// and texts, the same shared section and crossing lists and telemetry) is left
// as it is. Sorting a car's laps again after each new lap then copies only what
// changed, where a new list copies every lap. A buffer that other handles share
// is copied first, so they keep what they had.
void SortLapsByTimeInto(TLapTimesArray &sorted, const TLapTimesArray &laps);

} // namespace vantrel
