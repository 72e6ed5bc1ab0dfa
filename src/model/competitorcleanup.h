#pragma once

#include "model/sessionmodel.h"

#include <QString>

namespace vantrel {

// Puts LiveCompetitors into its fixed list order: records that cannot be shown
// are dropped and the rest sorted by car number. Runs on the main thread under
// the model lock (InputLock), after a snapshot load, an import and the full
// recompute.

// Drops every record without a number, without a driver name, or without a
// class while exactly "IN PIT" — but never a car that has laps or timing-line
// crossings; sorts the rest by CompetitorSortKey (stable); then re-points the
// overall and best-time scoreboards from each car's Rank and OverallRank and
// names missing class-list entries from the cars' class names. Every other
// competitor index the model holds (TeamCarIndex, the other scoreboards, the
// class leaders, BestValidLapCar) follows its car into the new order, or
// becomes -1 when its car was dropped. A live view follows the new field.
// Failures end the operation with ModelErrorText "Error UpdateClassRank".
void UpdateClassRank(SessionModel &model);

// The list-order key of a car number: upper-cased, every "X" and "T" removed,
// padded in front with blanks to 3 characters and cut to 3, so that numbers of
// up to three digits sort numerically and "12T" sorts with "12".
QString CompetitorSortKey(const QString &displayNumber);

// Does nothing; kept for the callers that mark the end of a restore step.
void NoOperation();

} // namespace vantrel
