#pragma once

#include "model/feedrecords.h"

#include <cstdint>

namespace vantrel {

// A car's lap list (element n = lap n) as every input fills it: whatever the source, a lap
// number only grows the list up to this bound, so one damaged record cannot size it. The caller
// holds InputLock while the list belongs to the model.
inline constexpr int32_t MaxFeedLaps = 10000; // lap numbers and lap counts

// The record of lap `lap`, the list first grown with empty records to hold it. A lap outside
// 0 .. MaxFeedLaps throws RangeError and leaves the list as it was.
TLapTimes &FindOrAddLap(TLapTimesArray &laps, int64_t lap);

} // namespace vantrel
