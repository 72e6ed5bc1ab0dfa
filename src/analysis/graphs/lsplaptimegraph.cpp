/*
 * Places each timed lap of the listed cars at its distance in laps from the last pit lap, with its
 * lap time or average speed as height. A single walk from the oldest lap to the newest carries the
 * last pit lap along, so the order of the walk decides the x values. Filters only keep a point off
 * the chart and do not disturb that count.
 */
#include "analysis/graphs/lsplaptimegraph.h"

#include "analysis/graphs/cargraphframe.h"
#include "analysis/graphs/graphlapmarks.h"
#include "analysis/graphs/laptimegraph.h"
#include "model/sessionmodel.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

void DrawLapTimeVsLSP(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed)
{
    const SessionModel &model = context.model;
    const GraphOptions &o = context.options;
    const TSessionInfo &info = model.LiveSessionInfo;
    const int32_t timeUnit = std::max(info.TimeUnit, 1);
    // Without a track length the values stay times in seconds.
    const bool speed = o.GraphSpeed && info.TrackLength > 0;

    GraphAxes &a = chart.axes;
    if (!o.GraphSpeed) {
        a.chartTitle = u"Lap Times (s)"_s;
        a.leftTitle = u"Lap Time (s)"_s;
    } else {
        a.chartTitle = info.Metric ? u"Lap Speed (Kph)"_s : u"Lap Speed (mph)"_s;
        a.leftTitle = a.chartTitle;
    }
    a.chartTitle += u" (vs LSP)"_s;
    a.bottomTitle = u"Laps Since Pit"_s;
    a.bottomDateTime = false;
    a.bottomLabelAngle = 0;

    KeepSeriesOfKind(chart, GraphSeriesKind::Point, SeriesUsed);
    const GraphSeriesDefaults defaults = GraphDefaultsOf(o);
    for (const TCompetitorInfo &car : GraphListedCars(model, context.cars)) {
        GraphSeries &series
            = UseCarSeries(chart, SeriesUsed, GraphSeriesKind::Point, model, car, defaults);
        series.title = CarSeriesTitle(car, o);
        series.lineVisible = true;
        const TLapTimesArray &laps = car.LapList;
        // Bounded by the list as well as by the lap count; an empty list gives -1 and no points.
        const int64_t last = std::min<int64_t>(car.Laps, laps.length() - 1);
        // Starting at 0 makes the first stint count from the start of the session, so lap 5 stands
        // at 5 if no stop came before it.
        int64_t lastPitLap = 0;
        for (int64_t n = 1; n <= last; ++n) {
            const TLapTimes &lap = laps[n];
            // An untimed lap, pit lap or not, leaves the stint count where it was.
            if (lap.LapTime <= 0)
                continue;
            const TColor color = LapMarkColor(lap, o, series);
            const double y = speed
                ? LapSpeed(info.TrackLength, double(lap.LapTime), timeUnit, info.Metric)
                : double(lap.LapTime) / 1000.0 / timeUnit;
            const bool towed = o.ExcludeTow && lap.GapOnTrack <= model.TowThreshold;
            const bool inRange = o.IncludeOutOfRange || o.leftAxisAutomatic
                || (o.leftAxisMin <= y && y <= o.leftAxisMax);
            // The label keeps the real lap number, since laps of several stints share the same x.
            if (!towed && inRange)
                series.points.push_back({double(n - lastPitLap), y, QString::number(n), color});
            // Set after the point is added, so a pit lap still belongs to the stint it ends: with
            // a stop on lap 12, lap 12 stands at 12 and lap 13 at 1. It also runs for a timed pit
            // lap that the filters dropped, or the next stint would be counted from the wrong lap.
            if (lap.LapStatus == u"P"_s)
                lastPitLap = n;
        }
        series.dateTimeX = false;
        // A locked scale keeps the present ends of the axis.
        if (!o.LockScale) {
            a.bottomMin = {GraphAxisEnd::Mode::Auto, 0};
            a.bottomMax = {GraphAxisEnd::Mode::Auto, 0};
        }
        // Also counts a car without any point, which keeps its empty series.
        ++SeriesUsed;
    }
}

} // namespace vantrel
