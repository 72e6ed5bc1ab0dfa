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

// How many lap records the live field's lap lists (LapList and QLapTimes) may hold together when
// outside input grows them. The reach above moves with every lap accepted, so small objects could
// walk it up a few hundred laps at a time and then bring every car there; this bound does not
// move. The largest real sessions hold some 60,000 laps (a 24-hour race of a hundred cars), each
// in both lists; at about a kilobyte a record with its copies (sorted laps, lap chart) the bound
// keeps the field's laps near 200 MB.
inline constexpr int64_t MaxSessionLapRecords = 200000;

// The highest lap a lap list of the session may be grown to hold from outside input: the longest
// lap list of the live field (the leader's laps) plus MaxLapsPastSession, at most MaxFeedLaps.
// Caller holds InputLock.
int32_t SessionLapReach(const SessionModel &model);
// The lap records the live field's lists (LapList and QLapTimes) hold together. Caller holds
// InputLock.
int64_t SessionLapRecords(const SessionModel &model);
// Returns lap when laps (a lap list of a live car) may hold it: it does already, or growing it
// to lap keeps lap within 0 .. SessionLapReach and the field's records within
// MaxSessionLapRecords. Else throws SessionReachError ("lap 10000 beyond the session's laps,
// 0..250", "lap 900 beyond the session's lap records, 199950 of 200000 held").
int32_t RequireSessionLap(const SessionModel &model, const TLapTimesArray &laps, int64_t lap);
// Returns rank when it lies within 0 .. the field size plus MaxRanksPastField (at most the
// largest field), else throws SessionReachError.
int32_t RequireSessionRank(const SessionModel &model, int64_t rank);

} // namespace vantrel
