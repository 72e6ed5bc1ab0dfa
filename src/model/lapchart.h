#pragma once

#include "model/sessionmodel.h"

#include <QtEndian>

#include <cstdint>

namespace vantrel {

// The lap chart: LapChartPositions holds, per lap, the cars in their order at
// the end of that lap (row l = lap l, entry p = position p, entry 0 a
// placeholder), and LapLeaderList the lap record of each lap's leader. Rows
// are only ever added. Both routines work on LiveCompetitors; callers hold the
// model lock (InputLock). A lap's elapsed time must fit 32 bits, else
// OverflowError is thrown.

// An entry's time of day in time units (0 until known): the completed-lap
// handler keeps it, 64-bit little-endian, in the entry's spare bytes.
inline int64_t LapInfoTimeOfDay(const TLapInfo &entry)
{
    return qFromLittleEndian<qint64>(entry.Spare.data());
}

// Orders the cars that completed lap by their elapsed time at its end
// (earliest first, then the cars without the lap in field order), writes the
// positions into the lap's row (grown to one entry per car; positions nobody
// takes are emptied) and each placed car's lap record Rank. A negative lap
// runs every lap from 1 to the last row.
void UpdateLapPositions(SessionModel &model, int32_t lap);

// Rebuilds the chart of a race (run type "R" with at least one car in the
// overall order; otherwise nothing happens). The table first grows to the race
// length or the leader's laps, whichever is larger, when it is shorter. Then
// byElapsedTime orders every lap with UpdateLapPositions; otherwise each lap
// record's Rank places its car (of two cars given the same rank, the later
// across the line takes the next position, and those behind move down one),
// LapLeaderList takes the lap records of
// position 1 that it does not hold yet, and each row is cleared behind the
// highest position any car holds. Ranks outside 0 .. MaxLapChartPosition are
// ignored.
void BuildLapChart(SessionModel &model, bool byElapsedTime);

// In a race, the lap the leader is on: when OverallScoreboard names a leader
// (position 1) that is in the field, LiveSessionInfo.LeaderCurrentLap becomes
// that car's Laps + 1; otherwise it stays. Callers hold InputLock.
void UpdateSessionLap(SessionModel &model);

// The highest position a lap record's Rank may place on the chart; a larger
// rank is not a position in any field and would only size the row.
inline constexpr int32_t MaxLapChartPosition = 9999;

} // namespace vantrel
