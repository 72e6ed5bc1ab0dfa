#pragma once

#include "analysis/graphs/graphoptions.h"
#include "analysis/graphs/graphseries.h"

#include <QSqlDatabase>
#include <QStringList>

#include <functional>
#include <map>

namespace vantrel {

class SessionModel;

// One redraw of a graphing window, headless: the car list refilled by its rule, the builder of
// the checked type run over the window's chart state, the series it left over trimmed. Runs
// under InputLock on the main thread; reads the model and the session database, writes neither.

// The builders in the order the redraw tests them.
enum class GraphBuilder {
    None,
    GapAnalysis,
    GapOnTrack,
    GapToLeader,
    LapDiff,
    LapSection,
    AverageLaptimes,
    Tow,
    Section,
    LapTimeVsLSP,
    LapTime,
    P2PRemaining,
    P2PUsed,
    P2PUsedPerSection,
    PassesPerSection,
    PassesPerLap,
    Telemetry,
};

// What a builder is handed. SeriesUsed counts the series this pass has filled: a builder fills
// from that index on (UseCarSeries) and adds one per series.
struct GraphBuildContext
{
    const SessionModel &model;
    const GraphOptions &options;
    const QStringList &cars;
    // The session database (By Driver); may be invalid, then those builders draw nothing.
    QSqlDatabase database;
    // The weather database, whose readings the weather curves draw; may be invalid, then no
    // weather curve is drawn.
    QSqlDatabase weatherDatabase {};
};

using GraphBuilderFunction
    = std::function<void(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed)>;

// The car list a redraw uses: kept when the rule is "Custom Car List" and it holds a car, else
// refilled in the order of the displayed field by "All Cars", "My Class", "Cars On Track" or
// the selection marks; synchronize is set when the selection marks were used and the
// "Synchronize Car List" item was not checked.
struct GraphCarList
{
    QStringList cars;
    bool checkSynchronize = false;
};
GraphCarList RefillCarList(
    const SessionModel &model, GraphCarRule rule, const QStringList &current);

// The builders this program draws with, one per graph type that has one.
const std::map<GraphBuilder, GraphBuilderFunction> &BuiltGraphBuilders();

// The builder of the checked type; None for "Weather" and for "Gap Analysis" outside a race.
GraphBuilder BuilderFor(const GraphOptions &options, const QString &runType);

// The chart title of a redraw without cars.
QString NoCarsTitle(GraphType type);

struct GraphPassResult
{
    GraphBuilder builder = GraphBuilder::None;
    bool checkSynchronize = false;
    int32_t SeriesUsed = 0;
    QString error; // a builder that failed: logged, the chart as the pass left it
};

// One redraw. CarList is refilled in place; chart keeps its series by position between passes.
// A builder in builders replaces the built one of its type (tests); a type without either draws
// nothing. Against the time of day the checked weather curves follow, with or without cars.
GraphPassResult RefreshChartPass(const SessionModel &model, GraphOptions options,
    QStringList &CarList, GraphChart &chart, const QSqlDatabase &database = {},
    const std::map<GraphBuilder, GraphBuilderFunction> &builders = {},
    const QSqlDatabase &weatherDatabase = {});

} // namespace vantrel
