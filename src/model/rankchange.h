#pragma once

#include <cstdint>

namespace vantrel {

struct TCompetitorInfo;

// The rank a car held before the lap it has just completed, which the position-change mark of
// the results and the scoreboards compares its new rank with: the rank of its last lap so far
// (car.Laps, before the new lap is counted), else of the lap before, else rankBefore (the car's
// rank before the record or object that completes the lap). Every source of completed laps sets
// the car's PrevRank with it. Caller holds InputLock.
int32_t RankBeforeLap(const TCompetitorInfo &car, int32_t rankBefore);

} // namespace vantrel
