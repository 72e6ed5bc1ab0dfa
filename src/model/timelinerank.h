#pragma once

#include "model/sessionmodel.h"

#include <QString>

class QSqlDatabase;

namespace vantrel {

// Live lap projection at a timing line: what a car's position in the lap in
// progress says about its lap, its best lap and its place. Works on the live
// model only. Callers hold the model lock (InputLock) and use the session
// database connection of their own thread.

// Updates car (an element of LiveCompetitors) after its crossing has been
// stored in its lap records and Telemetry: TimeIntoLap, DeltaToOwnBest,
// SectionDeltaToBest (UseSectionTime), DeltaToReference (against the best
// lap of the best-time leader in a race, else of the overall leader),
// LineLapTime (line to the same line one lap earlier), BestRollingLap (the
// best such lap, never at a line whose name ends in "T"), ProjectedLapTime
// (-1 when it cannot be projected) and ProjectedBestTime. Outside races also
// ProjectedPosition by best time; on an oval in qualifying ("Q") instead the
// projected qualifying total, the place it would give (-1 without a total)
// and LineRank, the car's place (1 = first, -1 = absent) among the
// LineCrossingLog rows of its line and lap under the session's track status
// ("G" while it has none), by QTimeToLine. A car that is not "Active" only has
// its projections cleared (ProjectedBestTime = FastTime). Ends with the line
// order of the live field (UpdateLineOrder); while a replay is shown the line
// order the displays read stays the replay's.
//
// Without an open session database the rank at the line is -1 and the rest
// runs. Throws DatabaseError when the line-crossing query fails and OverflowError
// when a time leaves its 32-bit field; what was set before stays.
void UpdateTimeLineRank(SessionModel &model, TCompetitorInfo &car, const QSqlDatabase &db);

// Trace hook for progress texts of the crossing handling, the track map and
// the results grid. Does nothing.
void DebugTrace(const QString &text);

} // namespace vantrel
