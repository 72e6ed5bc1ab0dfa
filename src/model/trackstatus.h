#pragma once

#include "model/sessionmodel.h"

#include <QSqlDatabase>
#include <QString>

#include <cstdint>

namespace vantrel {

// Re-stamps the flag (track status) of laps, sections and timing-line
// crossings from the session's flag periods as they stand now. Callers hold
// the model lock (InputLock); the database work runs on the calling thread's
// connection.

// Index in FlagPeriods of the period in force at elapsed time t: the last one
// whose StartElapsed is at or before t; -1 when t lies before the first
// period or there is none.
int64_t FlagPeriodIndexAt(const ArrayOfFlagInfo &periods, int64_t elapsed);

// For every car of LiveCompetitors and every lap record: the lap's
// TrackStatus (left alone for a lap that ended before the first period), the
// TrackStatus of its crossings and sections (a time before the first period
// takes the first period's flag), and its LeaderLap and gap text to the
// leader (Diff, "2L" style when lapped, else seconds with the session's
// decimals) from the lap chart; the leader's own laps get empty Diff and Gap.
// Then the crossings of LapDetailList and LineCrossingList, and, when db is
// open, the TrackStatus letter of every LineCrossingLog row with an elapsed
// time above 0 whose letter differs. Without flag periods nothing is stamped;
// the leader laps and gap texts are still recomputed. The table's rows change
// together or not at all. Throws DatabaseError when the table cannot be read
// or written.
void AssignFlagsToLaps(SessionModel &model, const QSqlDatabase &db);

// The gap text of a car behind the leader on the same lap: the difference in
// time units as seconds in fixed notation with decimals digits and the
// locale's decimal separator.
QString LeaderGapText(int64_t difference, int32_t timeUnit, int32_t decimals);

} // namespace vantrel
