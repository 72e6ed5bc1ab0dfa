#pragma once

#include "model/sessionmodel.h"

#include <cstdint>

namespace vantrel {

// Qualifying results computed from laps: a car's fastest run of QRunLaps
// consecutive clean laps, and the order of the field by those runs. A clean
// lap has a lap time, LapStatus "T", TrackStatus "G" and a gap on track above
// TowThreshold. Run on the main thread under the model lock (InputLock).

// Looks for runs starting at fromLap (when not 0 and at most Laps - 4), else
// at the last possible start (Laps - QRunLaps + 1, at least 1), up to Laps,
// and keeps the fastest in QTotalTime and QStartLap; a stored run is replaced
// only by a faster one. When the lap after the stored run is in the list,
// QLapTimes gets the lap before the run and the run's laps and QStatus
// "Calc."; otherwise QStatus "N/A". Throws OverflowError for a run total
// beyond 32 bits.
void CalcQualifyingRun(const SessionModel &model, TCompetitorInfo &car, int32_t fromLap);

// Orders LiveCompetitors into QualifyingScoreboard (complete runs by total
// time, ties by Rank, then the other cars by Rank), copies the order into
// BestTimeScoreboard and writes every car's QualifyingPosition; entry values
// are the cars' QLaps. Cars numbered "P…" and cars not taking part are listed
// again at the end.
void UpdateQualifyingOrder(SessionModel &model);

} // namespace vantrel
