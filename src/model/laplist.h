#pragma once

#include "model/feedrecords.h"
#include "platform/dynarray.h"

#include <cstdint>

namespace vantrel {

class SessionModel;

// A car's lap list (element n = lap n) as every input fills it: whatever the source, a lap
// number only grows the list up to this bound, so one damaged record cannot size it. The caller
// holds InputLock while the list belongs to the model.
inline constexpr int32_t MaxFeedLaps = 10000; // lap numbers and lap counts

// The record of lap `lap`, the list first grown with empty records to hold it. A lap outside
// 0 .. MaxFeedLaps throws RangeError and leaves the list as it was.
TLapTimes &FindOrAddLap(TLapTimesArray &laps, int64_t lap);

// A lap or rank from outside input that would grow the session's lists far past what the
// session holds. The record or step fails alone; its handler logs the refusal.
class SessionReachError : public RangeError
{
public:
    using RangeError::RangeError;
};

// How far past the longest lap list of the field a lap from outside input may reach. A car that
// shows up late, or a client that connects during a race, catches up within it (each later lap
// is one more); one object cannot make a car's list grow by more. Every lap record is about half
// a kilobyte, so this also bounds what one object costs.
inline constexpr int32_t MaxLapsPastSession = 250;
// How far past the number of cars in the field a rank may reach: results that arrive before some
// of their cars still find their places, while no lap-chart row grows much past the field.
inline constexpr int32_t MaxRanksPastField = 50;

// The highest lap a lap list of the session may be grown to hold from outside input: the longest
// lap list of the live field (the leader's laps) plus MaxLapsPastSession, at most MaxFeedLaps.
// Caller holds InputLock.
int32_t SessionLapReach(const SessionModel &model);
// Returns lap when it lies within 0 .. SessionLapReach, else throws SessionReachError
// ("lap 10000 beyond the session's laps, 0..250").
int32_t RequireSessionLap(const SessionModel &model, int64_t lap);
// Returns rank when it lies within 0 .. the field size plus MaxRanksPastField (at most the
// largest field), else throws SessionReachError.
int32_t RequireSessionRank(const SessionModel &model, int64_t rank);

} // namespace vantrel
