#pragma once

#include "model/laplist.h"

#include <cstdint>
#include <string>

namespace vantrel {

// Returns lap when laps (a lap list of a live car) may hold it as far as the field's lap records
// go: it does already, or growing it to lap keeps lap within 0 .. MaxFeedLaps and the field's
// records (SessionLapRecords) within MaxSessionLapRecords. The one bound on a session's laps that
// every road growing the field's lap lists keeps: the feed, the bridge and the CSV import (the
// last two through RequireSessionLap). Else throws SessionReachError ("lap 900 beyond the
// session's lap records, 200000 of 200000 held"). Caller holds InputLock.
inline int32_t RequireSessionLapRecords(
    const SessionModel &model, const TLapTimesArray &laps, int64_t lap)
{
    if (lap >= 0 && lap < laps.length())
        return int32_t(lap);
    if (lap < 0 || lap > MaxFeedLaps)
        throw SessionReachError("lap " + std::to_string(lap) + " beyond the session's laps, 0.."
            + std::to_string(MaxFeedLaps));
    const int64_t held = SessionLapRecords(model);
    if (held + (lap + 1 - laps.length()) > MaxSessionLapRecords)
        throw SessionReachError("lap " + std::to_string(lap) + " beyond the session's lap records, "
            + std::to_string(held) + " of " + std::to_string(MaxSessionLapRecords) + " held");
    return int32_t(lap);
}

} // namespace vantrel
