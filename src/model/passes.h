#pragma once

#include "model/sessionmodel.h"

#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace vantrel {

// Passes on track, counted from the session database's LineCrossingLog: a car
// that crossed the line a trip started at after the given car and the line it
// ended at before it passed the given car in between. Callers hold the model
// lock (InputLock) and use the calling thread's connection to the session
// database.

// Counts the passes of car's trip from fromLine (crossed at startTime) to
// toLine (crossed at endTime): each passing car gets a pass on the lap of its
// own crossing of toLine and in every section ending at toLine; car gets as
// many TimesPassed on lap passedLap and in those sections. Both crossings of a
// passing car lie strictly inside the window; rows under a yellow ("Y") and
// cars not in the field do not count, nor do laps a car's lap list does not
// hold. Nothing is counted for a line missing from the track, a pit line, an
// empty from line or a start time of 0 or less. A call slower than 100 ms is
// noted in the diagnostic log. Throws DatabaseError when the query fails.
void UpdatePasses(SessionModel &model, const QSqlDatabase &db, TCompetitorInfo &car,
    int32_t startTime, const QString &fromLine, int32_t endTime, const QString &toLine,
    int32_t passedLap);

// The same for the trip the car has just completed, counted on its lap in
// progress (CurrentLap), as the live crossing handling does.
void UpdatePasses(SessionModel &model, const QSqlDatabase &db, TCompetitorInfo &car,
    int32_t startTime, const QString &fromLine, int32_t endTime, const QString &toLine);

// Where RecalculatePasses stands: the car being counted (competitor index of
// carCount) and the lap index of the trip about to be counted. Return false to
// cancel.
using PassesProgress
    = std::function<bool(const QString &caption, int64_t carIndex, int64_t carCount, int64_t lap)>;

// Counts every pass of the session again: clears the pass counters of every
// lap and section of LiveCompetitors, then runs UpdatePasses for each pair of
// consecutive crossings (ElapsedTime of 1 or more) of each car, walking its
// laps from 1 and each lap's crossings in list order (entry k names the track's
// timing line k; a list longer than the track's lines throws RangeError), and
// credits the times passed to the lap that holds the trip's end crossing. A
// trip is skipped when the lap before the one being walked ended under the
// checkered flag ("K") or its end crossing's flag is "U", "C" or "R"; its end
// crossing still starts the next trip. progress is called before each trip
// that is counted. Returns the number of trips counted, or nullopt when
// cancelled; a cancelled or failed run puts the counters back as they were
// (failures rethrow).
std::optional<int64_t> RecalculatePasses(
    SessionModel &model, const QSqlDatabase &db, const PassesProgress &progress = {});

// The caption of the recalculation's progress, e.g.
// "Calculating Passes: #7 (3/33) Lap 12".
QString RecalculatePassesCaption(
    const QString &number, int64_t carIndex, int64_t carCount, int64_t lap);

} // namespace vantrel
