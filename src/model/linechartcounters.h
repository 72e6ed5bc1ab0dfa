#pragma once

#include <cstdint>

namespace vantrel {

class SessionModel;

// The line chart's counters in the shared records: each car's LineChartPosition (the cell of
// its latest placed crossing, lap group x lines + line index; 0 none) and the session's
// LineChartLastIdx (the highest LineCrossingLog IDX read). The line chart is their only writer.
// Callers hold the model lock (InputLock).

// Empties LapDetailList and sets every car's position and the last IDX read to 0.
void ResetLineChart(SessionModel &model);

// After a red-flag restart every car's position is raised to at least floor, so the next
// crossing of each car opens a group of its own.
void RaiseLineChartPositions(SessionModel &model, int32_t floor);

// The car at competitor index takes position (nothing for an index outside the field).
void SetLineChartPosition(SessionModel &model, int32_t index, int32_t position);
int32_t LineChartPosition(const SessionModel &model, int32_t index);

// The last IDX read; a lower one leaves it unchanged.
void AdvanceLineChartLastIdx(SessionModel &model, int64_t idx);
int32_t LineChartLastIdx(const SessionModel &model);

} // namespace vantrel
