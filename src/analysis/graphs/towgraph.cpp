/*
 * Plots a cloud of points per car, with the gap ahead on x and the lap or section pace on y. The
 * chosen section's text is first resolved to an index, which switches the titles, the gap and the
 * length between whole lap and section. The axes are set before the cars are walked; then each car
 * takes one series and its accepted laps become points. SeriesUsed goes up by one per car, even if
 * none of its laps qualified.
 */
#include "analysis/graphs/towgraph.h"

#include "analysis/graphs/cargraphframe.h"
#include "analysis/graphs/graphlapmarks.h"
#include "analysis/graphs/lapcomparison.h"
#include "analysis/graphs/laptimegraph.h"
#include "common/timetext.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

void DrawTowAnalysis(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed)
{
    const SessionModel &model = context.model;
    const GraphOptions &o = context.options;
    const TSessionInfo &info = model.LiveSessionInfo;
    // The first '&' is cut before the lookup, so "T&urn 1" is searched for and shown as "Turn 1".
    // A negative index means whole laps.
    QString sectionText = o.SelectedSection;
    if (const qsizetype amp = sectionText.indexOf(u'&'); amp >= 0)
        sectionText.remove(amp, 1);
    const int32_t sectionIndex
        = sectionText.isEmpty() ? -1 : FindSectionIndexByAlias(model, sectionText);
    const bool sectionMode = sectionIndex >= 0;

    GraphAxes &a = chart.axes;
    if (o.GraphSpeed)
        a.chartTitle = sectionMode ? u"Tow Analysis -  Section Speed vs. Gap"_s
                                   : u"Tow Analysis -  Lap Speed vs. Minimum Gap"_s;
    else
        a.chartTitle = sectionMode ? u"Tow Analysis -  Section Time vs. Gap"_s
                                   : u"Tow Analysis -  Lap Time vs. Minimum Gap"_s;
    if (sectionMode)
        a.subTitle = u"("_s + sectionText + u")"_s;
    a.bottomTitle
        = sectionMode ? u"Tow (Gap at section entry)"_s : u"Tow (minimum Gap during lap)"_s;
    a.leftTitle = o.GraphSpeed ? u"Speed"_s : u"Time"_s;
    a.bottomLabelAngle = 0;
    a.bottomDateTime = false;
    GraphFitBottomAxis(chart, o);

    KeepSeriesOfKind(chart, GraphSeriesKind::Line, SeriesUsed);
    // At least 1, as the times below are divided by it: a LapTime of 95500 with TimeUnit 1 is
    // 95500 / 1000 / 1 = 95.5 s.
    const double unit = std::max(info.TimeUnit, 1);
    // With no track length y falls back to the time.
    const bool speed = o.GraphSpeed && info.TrackLength > 0;
    const double sectionLength = sectionMode ? model.TrackData.SectionList[sectionIndex].Length : 0;
    const GraphSeriesDefaults defaults = GraphDefaultsOf(o);
    for (const TCompetitorInfo &car : GraphListedCars(model, context.cars)) {
        GraphSeries &series
            = UseCarSeries(chart, SeriesUsed, GraphSeriesKind::Line, model, car, defaults);
        series.title = GraphCarTitle(car, o);
        series.dateTimeX = false;
        series.lineVisible = false; // points only: a tow is a cloud, not a course over laps
        const TLapTimesArray &laps = car.LapList;
        // LapList is indexed by lap number and its entry 0 is skipped. The bound also covers a
        // list shorter than Laps; an empty list gives -1, so the loop does not start.
        const int64_t last = std::min<int64_t>(car.Laps, laps.length() - 1);
        for (int64_t n = 1; n <= last; ++n) {
            const TLapTimes &lap = laps[n];
            if (lap.LapTime <= 0 || lap.TrackStatus != u"G"_s || lap.LapStatus != u"T"_s)
                continue;
            GraphPoint point;
            if (!sectionMode) {
                point.x = lap.MinimumGap / 1000.0 / unit;
                point.y = speed
                    ? LapSpeed(info.TrackLength, double(lap.LapTime), int32_t(unit), info.Metric)
                    : double(lap.LapTime) / 1000 / unit;
            } else {
                // A lap can hold fewer section times than the index asks for; it then adds no
                // point.
                if (sectionIndex >= lap.SectionTimes.length())
                    continue;
                const TSectionTimes &time = lap.SectionTimes[sectionIndex];
                if (time.SectionTime <= 0 || sectionLength <= 0)
                    continue;
                point.x = time.GapOnTrack / 1000.0 / unit;
                point.y = speed
                    ? LapSpeed(sectionLength, double(time.SectionTime), int32_t(unit), info.Metric)
                    : double(time.SectionTime) / 1000 / unit;
            }
            point.label = FixedSecondsText(point.x, 3, 2);
            point.color = series.color;
            series.points.push_back(point);
        }
        ++SeriesUsed;
    }
}

} // namespace vantrel
