/*
 * Runs one redraw of a graphing window: it settles the list of cars, picks the builder for the
 * checked graph type, lets it fill the chart and then trims the series the pass did not use. The
 * car list is both input and output, so a custom list survives from pass to pass while the other
 * rules rebuild it from the session model. A running series count goes through the builder and the
 * weather curves and ends as the trim limit, so these steps must keep their order.
 */
#include "analysis/graphs/graphrefresh.h"

#include "analysis/graphs/weathergraph.h"
#include "model/sessionmodel.h"

#include <QtGlobal>

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

// Cars come out in view order, except that a custom list is returned as it stands. Custom with an
// empty list, and MyClass without a usable team car, fall through to the selected cars and ask the
// caller to check Synchronize. The other rules return what they found, even when that is no car at
// all.
GraphCarList RefillCarList(const SessionModel &model, GraphCarRule rule, const QStringList &current)
{
    GraphCarList result;
    if (rule == GraphCarRule::Custom && !current.isEmpty()) {
        result.cars = current;
        return result;
    }
    const ArrayOfCompetitors &view = model.ViewCompetitors;
    const int64_t count = view.length();
    if (rule == GraphCarRule::AllCars) {
        for (int64_t i = 0; i < count; ++i) {
            const QString &name = view[i].ClassName;
            // Entries without a class are left out too; the comparison is case-sensitive.
            if (!name.isEmpty() && name != u"Safety"_s)
                result.cars.append(view[i].Number);
        }
        return result;
    }
    const TCompetitorInfo &team = model.TeamCarInfo;
    // With 3 classes, team indexes 0 to 2 pass; -1 or 3 goes on to the selected cars instead.
    if (rule == GraphCarRule::MyClass && !team.Number.isEmpty() && team.ClassIndex >= 0
        && team.ClassIndex < model.ClassList.length()) {
        // The class index is the live field's at the same position.
        for (int64_t i = 0; i < count && i < model.LiveCompetitors.length(); ++i) {
            if (model.LiveCompetitors[i].ClassIndex == team.ClassIndex)
                result.cars.append(view[i].Number);
        }
        return result;
    }
    if (rule == GraphCarRule::CarsOnTrack) {
        for (int64_t i = 0; i < count; ++i) {
            if (view[i].Status == u"Active"_s)
                result.cars.append(view[i].Number);
        }
        return result;
    }
    for (int64_t i = 0; i < count; ++i) {
        if (view[i].Selected)
            result.cars.append(view[i].Number);
    }
    // True only when another rule ended up here, so the menu mark can follow the rule really
    // applied.
    result.checkSynchronize = rule != GraphCarRule::Synchronize;
    return result;
}

GraphBuilder BuilderFor(const GraphOptions &o, const QString &runType)
{
    switch (o.type) {
    case GraphType::GapAnalysis:
        // Outside run type "R" the gap analysis has no builder, so the pass adds no car series.
        return runType == u"R"_s ? GraphBuilder::GapAnalysis : GraphBuilder::None;
    case GraphType::GapOnTrack:
        return GraphBuilder::GapOnTrack;
    case GraphType::GapToLeader:
    case GraphType::GapToClassLeader:
        return GraphBuilder::GapToLeader;
    case GraphType::LapDiff:
        return GraphBuilder::LapDiff;
    case GraphType::LapSection:
        return GraphBuilder::LapSection;
    case GraphType::AverageLaptimes:
        return GraphBuilder::AverageLaptimes;
    case GraphType::Tow:
        return GraphBuilder::Tow;
    case GraphType::Section:
        return GraphBuilder::Section;
    case GraphType::LapTime:
        // The lap time graph is the one type whose x axis changes the builder.
        return o.xAxis == GraphXAxis::LSP ? GraphBuilder::LapTimeVsLSP : GraphBuilder::LapTime;
    case GraphType::P2PRemaining:
        return GraphBuilder::P2PRemaining;
    case GraphType::P2PUsed:
        return GraphBuilder::P2PUsed;
    case GraphType::P2PUsedPerSection:
        return GraphBuilder::P2PUsedPerSection;
    case GraphType::PassesPerSection:
        return GraphBuilder::PassesPerSection;
    case GraphType::PassesPerLap:
        return GraphBuilder::PassesPerLap;
    case GraphType::Telemetry:
        return GraphBuilder::Telemetry;
    case GraphType::Weather:
        return GraphBuilder::None;
    }
    return GraphBuilder::None;
}

QString NoCarsTitle(GraphType type)
{
    switch (type) {
    case GraphType::GapAnalysis:
        return u"Gap Analysis - no cars selected."_s;
    case GraphType::GapOnTrack:
        return u"Gap On Track Analysis - no cars selected."_s;
    case GraphType::GapToLeader:
        return u"Gap To Leader Analysis - no cars selected."_s;
    case GraphType::GapToClassLeader:
        return u"Gap To Class Leader Analysis - no cars selected."_s;
    case GraphType::LapTime:
        return u"Lap Time Analysis - no cars selected."_s;
    case GraphType::LapDiff:
        return u"Lap Diff Analysis - no cars selected."_s;
    case GraphType::LapSection:
        return u"Lap Analysis - no cars selected."_s;
    case GraphType::Tow:
        return u"Tow Analysis - no cars selected."_s;
    case GraphType::Weather:
        return u"Weather"_s;
    default:
        return u"No cars selected."_s;
    }
}

// Takes options by value, so the rule change below stays within this pass; the caller learns of it
// through checkSynchronize. CarList is overwritten before drawing and keeps the new cars even if
// the builder throws.
GraphPassResult RefreshChartPass(const SessionModel &model, GraphOptions options,
    QStringList &CarList, GraphChart &chart, const QSqlDatabase &database,
    const std::map<GraphBuilder, GraphBuilderFunction> &builders,
    const QSqlDatabase &weatherDatabase)
{
    GraphPassResult result;
    const GraphCarList list = RefillCarList(model, options.carRule, CarList);
    CarList = list.cars;
    result.checkSynchronize = list.checkSynchronize;
    // Must precede the context, so that the builder sees the rule that filled the list.
    if (list.checkSynchronize)
        options.carRule = GraphCarRule::Synchronize;
    int32_t SeriesUsed = 0;
    GraphBuilderFunction builder;
    if (CarList.isEmpty()) {
        chart.axes.chartTitle = NoCarsTitle(options.type);
    } else {
        // An entry in the caller's map wins over the built-in one. An empty function there still
        // counts as found and suppresses the built-in builder.
        result.builder = BuilderFor(options, model.LiveSessionInfo.RunType);
        if (const auto found = builders.find(result.builder); found != builders.end())
            builder = found->second;
        else if (const auto built = BuiltGraphBuilders().find(result.builder);
                 built != BuiltGraphBuilders().end())
            builder = built->second;
    }
    const GraphBuildContext context {model, options, CarList, database, weatherDatabase};
    try {
        if (builder)
            builder(context, chart, SeriesUsed);
        // Also runs without cars or a builder, in which case the count starts at 0; otherwise the
        // curves follow the builder's series.
        if (options.xAxis == GraphXAxis::TimeOfDay)
            DrawWeatherCurves(context, chart, SeriesUsed);
    } catch (const std::exception &error) {
        // The chart keeps what the builder had filled; the surplus stays until a pass
        // completes.
        result.error = QString::fromUtf8(error.what());
        qWarning("Graph redraw failed: %s", error.what());
        // The count is the whole chart here, since nothing was trimmed: 8 series left in the chart
        // give 8, even if the builder had reached only 3.
        result.SeriesUsed = int32_t(chart.series.size());
        return result;
    }
    TrimGraphSeries(chart, SeriesUsed);
    result.SeriesUsed = SeriesUsed;
    return result;
}

} // namespace vantrel
