#pragma once

#include "feed/laprows.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <cstdint>

namespace vantrel {

class SessionModel;

// The steps of an active run's Results object after the car's standing, each on the car
// compID of the live field. Every step does nothing for compID -1 (no car). Callers hold
// InputLock; a step throws for a value that does not fit its field, keeping what it wrote.

// The car's qualifying laps: every bridge Lap row of the run and car, by lap number, into
// QLapTimes (rank, lap time in model units truncated, both gap texts); fields a row leaves
// null keep their values, the list never shrinks. Laps beyond the session's reach
// (SessionLapReach), or that would grow the list past the field's lap records
// (MaxSessionLapRecords), are passed over.
void TavrinResultsQualifyingLaps(
    SessionModel &model, const QSqlDatabase &bridge, int32_t compID, int32_t runId);

// The car at its rank in the overall scoreboard and at its qualifying position in the
// qualifying scoreboard, each with its laps. Throws for a negative or too large position; the
// qualifying scoreboard is left alone when the overall one fails.
void TavrinResultsScoreboards(SessionModel &model, int32_t compID);

// The record of the car's latest lap from the car: its fields, the "LAP" section entry, tyre,
// push-to-pass use, weather and the fuel of the laps before it that never arrived. A lap that
// would grow the list past the session's reach throws SessionReachError, the list unchanged.
void TavrinResultsLapRecord(SessionModel &model, int32_t compID);
// The cumulative fuel of the car's latest lap.
void TavrinResultsLapFuel(SessionModel &model, int32_t compID);
// The car's laps sorted by time, its second-fastest lap and its laps to go.
void TavrinResultsSecondFastest(SessionModel &model, int32_t compID);

// In a race, the car's lap-chart entry of its latest lap and, for the leader, the session's
// leader values and the leader's lap list. A rank past the field's reach throws
// SessionReachError before anything changes.
void TavrinResultsLapChart(SessionModel &model, int32_t compID);
// The car's lap records, the leader's rolling sections, the orders, the race laps outside
// races, the running state on tracks of at most two timing lines, the overall order and the
// team car's copy (teamCarNumbers: the team car first).
void TavrinResultsActiveRun(SessionModel &model, int32_t compID, const QString &teamCarNumbers);

// The car's Session and SessionLog values at this result (now: the local time of writing).
CompletedLapRow TavrinResultsSessionRow(
    const SessionModel &model, int32_t compID, const QDateTime &now);
// After the rows were written: the lap's smallest gaps start afresh from the gap on track.
void TavrinResultsResetGaps(SessionModel &model, int32_t compID);

// With HideInactive on, an "Active" car not heard of for too long becomes "(Active)". Returns
// whether it did.
bool TavrinResultsOverdue(SessionModel &model, int32_t compID);

// The "$C" line of the car's latest lap; empty without a car or without that lap.
QByteArray TavrinResultsCompletedLapLine(const SessionModel &model, int32_t compID);

} // namespace vantrel
