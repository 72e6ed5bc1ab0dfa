#pragma once

#include "analysis/graphs/graphrefresh.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace vantrel {

struct TCompetitorInfo;
struct TLapTimes;
struct TSectionTimes;

// The frame the car-based graphs share (push-to-pass, passes, average lap times): titles,
// the clean-up that keeps only series of the graph's kind, one series per listed car found in
// the displayed field (a number not in the field gets none and is never added), the series
// title, the lap range, the range filter and the x position and label of a lap. Under
// InputLock on the main thread; reads only.

struct CarGraphFrame
{
    GraphSeriesKind kind = GraphSeriesKind::Bar;
    QString chartTitle;
    QString leftTitle;
    QString bottomTitle;
};

// Adds one car's points to its emptied, titled series and marks its x values as date-times or
// not.
using CarGraphPoints = std::function<void(const TCompetitorInfo &car, GraphSeries &series)>;

// The whole frame: titles, clean-up, then per listed car its series filled by points and
// finished; SeriesUsed counts the series filled.
void DrawCarGraph(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed,
    const CarGraphFrame &frame, const CarGraphPoints &points);

// The pieces of the frame, for builders that make series of their own.

// Removes every series not of kind, the others keeping their order; SeriesUsed = 0.
void KeepSeriesOfKind(GraphChart &chart, GraphSeriesKind kind, int32_t &SeriesUsed);
// The last lap a car's graph visits: its completed laps, within its lap list (lap 0 never).
int64_t CarGraphLastLap(const TCompetitorInfo &car);
// A value is drawn with "Include Out Of Range", on an automatic left axis or within its range.
bool GraphValueInRange(const GraphOptions &options, double y);
// Against the time of day or the elapsed time.
bool GraphXIsTime(const GraphOptions &options);
// A lap's x position and label: its time of day or elapsed time as a fraction of a day with
// the full time text, else its number.
void SetLapPointX(
    const GraphBuildContext &context, const TLapTimes &lap, int64_t lapNumber, GraphPoint &point);
// Adds a point of value y at a lap, in the series' colour.
void AddLapPoint(const GraphBuildContext &context, const TLapTimes &lap, int64_t lapNumber,
    double y, GraphSeries &series);
// A car's per-section sums of one section-time field over the laps its graph visits: a lap's
// k-th section time counts for the track's k-th section, whatever its type; count sections.
std::vector<int64_t> CarSectionTotals(
    const TCompetitorInfo &car, int64_t count, int32_t TSectionTimes::*field);
// The bottom axis scales itself again unless "Lock Scale" is checked.
void FinishCarSeries(const GraphOptions &options, GraphChart &chart);
GraphSeriesDefaults GraphDefaultsOf(const GraphOptions &options);
// Time units per millisecond of the live session, at least 1.
int32_t GraphTimeUnit(const SessionModel &model);

} // namespace vantrel
