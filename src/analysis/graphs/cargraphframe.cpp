/*
 * Builds a chart with one series per listed car, leaving the points themselves to a caller's
 * callback. DrawCarGraph sets the titles and axis flags, drops series of other kinds, then takes
 * each car through a series, the callback and the finishing step. Callbacks, or builders with
 * series of their own, can use the smaller helpers for lap limits, range tests, sums and x
 * positions. SeriesUsed is the running count: the clean-up zeroes it, so the clean-up has to come
 * before the loop that raises it.
 */
#include "analysis/graphs/cargraphframe.h"

#include "analysis/graphs/graphlapmarks.h"
#include "common/timetext.h"
#include "common/units.h"
#include "model/sessionmodel.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace { } // namespace

void KeepSeriesOfKind(GraphChart &chart, GraphSeriesKind kind, int32_t &SeriesUsed)
{
    std::erase_if(chart.series, [kind](const GraphSeries &s) { return s.kind != kind; });
    SeriesUsed = 0;
}

int64_t CarGraphLastLap(const TCompetitorInfo &car)
{
    // Lap lists are indexed by lap number, so the last lap held is length - 1. An empty list gives
    // -1, and a loop starting at lap 1 then does nothing.
    return std::min<int64_t>(car.LapList.length() - 1, car.Laps);
}

bool GraphValueInRange(const GraphOptions &options, double y)
{
    // Both ends are inclusive; on a fixed axis a NaN fails the comparisons and is left out.
    return options.IncludeOutOfRange || options.leftAxisAutomatic
        || (options.leftAxisMin <= y && y <= options.leftAxisMax);
}

bool GraphXIsTime(const GraphOptions &options)
{
    return options.xAxis == GraphXAxis::TimeOfDay || options.xAxis == GraphXAxis::ElapsedTime;
}

void AddLapPoint(const GraphBuildContext &context, const TLapTimes &lap, int64_t lapNumber,
    double y, GraphSeries &series)
{
    GraphPoint point;
    point.y = y;
    // The colour is copied here, so the series needs its final colour before points are added.
    point.color = series.color;
    SetLapPointX(context, lap, lapNumber, point);
    series.points.push_back(point);
}

std::vector<int64_t> CarSectionTotals(
    const TCompetitorInfo &car, int64_t count, int32_t TSectionTimes::*field)
{
    std::vector<int64_t> totals(size_t(std::max<int64_t>(count, 0)), 0);
    const int64_t last = CarGraphLastLap(car);
    for (int64_t i = 1; i <= last; ++i) {
        const DynArray<TSectionTimes> &times = car.LapList[i].SectionTimes;
        // Section times 30, 40 on lap 1 and only 31 on lap 2 give totals 61 and 40: a short lap
        // adds nothing to the sections it lacks, and sections from count on are ignored.
        for (int64_t k = 0; k < times.length() && k < count; ++k)
            totals[size_t(k)] += times[k].*field;
    }
    return totals;
}

int32_t GraphTimeUnit(const SessionModel &model)
{
    // The value is used as a divisor, so 0 or a negative unit becomes 1.
    return std::max(model.LiveSessionInfo.TimeUnit, 1);
}

void SetLapPointX(
    const GraphBuildContext &context, const TLapTimes &lap, int64_t lapNumber, GraphPoint &point)
{
    const GraphXAxis axis = context.options.xAxis;
    if (axis != GraphXAxis::TimeOfDay && axis != GraphXAxis::ElapsedTime) {
        point.x = double(lapNumber);
        point.label = QString::number(lapNumber);
        return;
    }
    const double unit = GraphTimeUnit(context.model);
    const double time = double(axis == GraphXAxis::TimeOfDay ? lap.TOD : lap.ElapsedTime);
    // With 10 units per millisecond, a time of 432000000 gives x = 0.5 and a label made from 43200
    // seconds.
    point.x = time / MillisecondsPerDay / unit;
    point.label = SecondsToTimeText(time / 1000.0 / unit, false, 3);
}

void FinishCarSeries(const GraphOptions &options, GraphChart &chart)
{
    if (options.LockScale)
        return;
    chart.axes.bottomMin = {GraphAxisEnd::Mode::Auto, 0};
    chart.axes.bottomMax = {GraphAxisEnd::Mode::Auto, 0};
}

GraphSeriesDefaults GraphDefaultsOf(const GraphOptions &options)
{
    return {options.GraphLineWidth, options.GraphPointSize, options.UseCarNumberImages};
}

void DrawCarGraph(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed,
    const CarGraphFrame &frame, const CarGraphPoints &points)
{
    GraphAxes &axes = chart.axes;
    axes.chartTitle = frame.chartTitle;
    axes.leftTitle = frame.leftTitle;
    axes.bottomTitle = frame.bottomTitle;
    axes.bottomLabelAngle = 0;
    // The axis shows times only when the series carry them.
    axes.bottomDateTime = false;
    KeepSeriesOfKind(chart, frame.kind, SeriesUsed);
    const GraphSeriesDefaults defaults = GraphDefaultsOf(context.options);
    for (const TCompetitorInfo &car : GraphListedCars(context.model, context.cars)) {
        GraphSeries &series
            = UseCarSeries(chart, SeriesUsed, frame.kind, context.model, car, defaults);
        series.title = CarSeriesTitle(car, context.options);
        series.lineVisible = true;
        points(car, series);
        FinishCarSeries(context.options, chart);
        ++SeriesUsed;
    }
}

} // namespace vantrel
