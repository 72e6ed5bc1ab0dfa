#pragma once

#include "model/sessionmodel.h"

#include <cstdint>
#include <optional>

namespace vantrel {

// Corrections of the session clock and the flag bookkeeping of a session header, as the user
// types them over the session status grid. A later feed record overwrites them. Callers hold the
// model lock (InputLock).

// Sets the scheduled start to a time of day in seconds: StartTime in time units, and
// StartDateTime at that time on the day of the present StartDateTime when it has one (whole-day
// part at least 1), otherwise on today (days since 1899-12-30). A start that does not fit 32 bits
// in time units changes nothing and returns false.
bool SetSessionStartTime(TSessionInfo &info, double seconds, double today);

// Counts the green and yellow laps again from the lap chart: every lap from 1 on whose list holds
// a car at position 1 counts under the first letter of that entry's track status ("G" green,
// "Y" yellow, others nowhere). The counts then hold every lap of the chart.
void RecountFlagLaps(SessionModel &model);

// n yellow laps; the leader's other completed laps are green. The counts then hold every lap the
// leader completed.
void SetYellowLaps(SessionModel &model, int32_t yellowLaps);

struct FlagLapCounts
{
    int32_t Green = 0;
    int32_t Yellow = 0;
};

// The green and yellow laps of the viewed session (view: ViewSessionInfo or a copy of it) as every
// window shows them. The stored counts hold the laps up to the running flag's report, or up to a
// user's correction when that came later; the leader's laps since then under the running flag
// (as the lap chart marks them) add to its count. A feed that reports on every lap adds nothing,
// and a replayed header is shown as it is.
FlagLapCounts FlagLapsNow(const SessionModel &model, const TSessionInfo &view);

// The whole seconds of a flag's total ("G", "Y" or "R") as every window shows it: the ended
// periods' seconds, plus the running period's age when the track status is that flag (under a
// white flag: when the flag before it is), cut to the second the way a clock reads (12:05.9 shows
// 12:05 until 12:06 has passed).
double FlagSecondsNow(const TSessionInfo &view, QChar flag);

// A flag total as every window writes it: the time text of the seconds re-written by
// NormalizeTimeText, without empty thousandths in the locale's form (125 s gives "2:05"; 125.5 s
// keeps "2:05.500"). Throws as SecondsToTimeText.
QString FlagTimeText(double seconds);

// The flag bookkeeping starts from nothing for another session: no flag periods, no flag laps or
// totals, no average speed, and no correction to count from.
void ClearFlagState(SessionModel &model);

// Keeps the Duration the FlagTimes row of the period'th flag period was written with, which a
// session sent whole carries for its receiver's row.
void KeepFlagRowDuration(SessionModel &model, int64_t period, double duration);

// Keeps the ElapsedTime and TOD the FlagTimes row of the period'th flag period was last written
// with, each when written: the period itself has no start until a series heartbeat gives it one.
void KeepFlagRowStart(SessionModel &model, int64_t period, std::optional<double> elapsedTime,
    std::optional<double> tod);

// The session state a track status gives: "In Progress" under a flag that runs (G, K, R, W, Y),
// "FINISHED" once the track is closed (C); any other status keeps current.
QString SessionStateText(const QString &status, const QString &current);

// The restored session's flag periods (in the order they began, each with its totals as they
// stood when it began) replace the model's: the header takes the last one's flag, start and
// totals, so the running period adds to them from its start as it did live. runEnd is the end of
// the stored record of the last period (elapsed seconds); the session's clock moves on to it.
void RestoreFlagState(SessionModel &model, ArrayOfFlagInfo periods, double runEnd);

// New yellow and red totals; the green total becomes what is left of the time up to the start
// of the current flag period (up to a second ago when no period has started yet, which then
// starts there).
void SetFlagTimes(TSessionInfo &info, double yellowSeconds, double redSeconds);

// Reset Flag Times: the green, yellow and red totals start again from nothing.
void ResetFlagTimes(TSessionInfo &info);

// The session's scheduled duration in seconds and, for a race, its length in laps, each when
// given; every car's laps to go is projected again (a car whose projection fails keeps its own).
void SetSessionLength(
    SessionModel &model, std::optional<double> duration, std::optional<int32_t> raceLaps);

// Hours to offset TOD: the two time-of-day offsets of the live session.
void SetTimeOfDayOffsets(SessionModel &model, int32_t timeZoneHours, int32_t secondOffsetHours);

// A lap of the live car at index that came without an elapsed time (0 or less) but with a time of
// day takes its elapsed time from that time of day less the session's StartTime. Returns whether
// it did. Bad indexes throw RangeError.
bool PlaceLapByTimeOfDay(SessionModel &model, int32_t car, int64_t lap);

// The session status refresh worked out the clock of the viewed session (the replay's header
// while a replay is viewed, else the live one) in view, a copy of that header: only the clock
// fields it computes (time-of-day, elapsed and to-go texts and seconds, laps to go, race laps) go
// back to the header, since the decoder may have changed the rest since the copy was taken; view
// becomes ViewSessionInfo whole.
void StoreViewedClock(SessionModel &model, const TSessionInfo &view);

} // namespace vantrel
