#pragma once

#include "analysis/graphs/graphrefresh.h"
#include "model/feedrecords.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

struct TCompetitorInfo;

// The choice of base lap and compare lap that the two lap analyses share, and the frame of their
// passes (titles, early ends, one line series per listed car). Under InputLock; reads only.

struct GraphBaseLapChoice
{
    bool selected = false; // an item of "Select Base Lap" is checked
    bool zero = false;
    QString prefix; // the title prefix, ending in a blank
    TLapTimes lap; // the empty lap when the chosen one cannot be taken
};

// The base lap of the checked item. P1 is the best-time order's leader in a race while that
// order holds a car, else the displayed order's; "Specific Car+Lap" and the team laps read only
// the displayed field.
GraphBaseLapChoice ChooseBaseLap(const SessionModel &model, const GraphOptions &options);

// The text a compare lap adds to the title line, starting with a blank; none when no item of
// "Select Lap" is checked.
std::optional<QString> CompareLapText(const GraphOptions &options);

// A car's compare lap; the empty lap when the car lacks it.
TLapTimes ChooseCompareLap(const TCompetitorInfo &car, const GraphOptions &options);

// The left axis titles of a lap analysis by "Graph Speed" and the base lap.
struct LapAnalysisAxisTitles
{
    const char16_t *speedZeroMph;
    const char16_t *speedZeroKph;
    const char16_t *speedMph;
    const char16_t *speedKph;
    const char16_t *timeZero;
    const char16_t *time;
};

// One lap-analysis pass up to its cars: sets the titles (title, left and bottom, automatic
// bottom increment), chooses the base lap and ends the pass with its message when no base or
// compare item is checked or the base lap has no section times. Returns the base lap when the
// cars are to be drawn; SeriesUsed is 0 either way.
std::optional<GraphBaseLapChoice> StartLapAnalysis(const GraphBuildContext &context,
    GraphChart &chart, int32_t &SeriesUsed, const QString &chartTitle, const QString &bottomTitle,
    const LapAnalysisAxisTitles &left);

// The line series of a listed car in a lap analysis, cleared, titled and with its line shown.
GraphSeries &StartLapAnalysisSeries(const GraphBuildContext &context, GraphChart &chart,
    int32_t SeriesUsed, const TCompetitorInfo &car);

// The bottom axis scales itself to the data unless "Lock Scale" holds the user's range: a graph
// over gaps or distances cannot keep the lap range the graph before it left.
void GraphFitBottomAxis(GraphChart &chart, const GraphOptions &options);

// A car's series title: its number, then "-" and the last name with "Driver Name", then "-"
// and the engine with "Make".
QString GraphCarTitle(const TCompetitorInfo &car, const GraphOptions &options);

} // namespace vantrel
