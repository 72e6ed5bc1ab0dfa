#include "model/laplist.h"

#include <string>

namespace vantrel {

TLapTimes &FindOrAddLap(TLapTimesArray &laps, int64_t lap)
{
    if (lap < 0 || lap > MaxFeedLaps)
        throw RangeError(
            "lap " + std::to_string(lap) + " outside 0.." + std::to_string(MaxFeedLaps));
    if (laps.length() <= lap)
        laps.setLength(lap + 1);
    return laps[lap];
}

} // namespace vantrel
