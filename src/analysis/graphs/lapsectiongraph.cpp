/*
 * Draws each listed car's compare lap section by section against the base lap, as section time or
 * speed, or as the difference of either. StartLapAnalysis supplies the base lap or ends the pass.
 * IsChartedSection then picks the sections once, and each car's line gets a point at the end of
 * every picked section that has a time in both laps. Unlike a running total, each point stands for
 * its own section alone.
 */
#include "analysis/graphs/lapsectiongraph.h"

#include "analysis/graphs/graphlapmarks.h"
#include "analysis/graphs/lapcomparison.h"
#include "common/units.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace { } // namespace

// A three-character name passes at once; any other name passes only if no section has that name
// plus "B". So "S1" is left out when "S1B" exists, while "S1B" itself is charted.
bool IsChartedSection(const SessionModel &model, int64_t index)
{
    const DynArray<TSectionData> &sections = model.TrackData.SectionList;
    if (index < 0 || index >= sections.length())
        return false;
    const QString &name = sections[index].Name;
    if (!name.startsWith(u'S') || name == u"STOPTIME"_s)
        return false;
    return name.length() == 3 || FindSectionIndex(model, name + u"B"_s) < 0;
}

void DrawLapSectionAnalysis(
    const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed)
{
    static constexpr LapAnalysisAxisTitles left {u"Section Speed (mph)", u"Section Speed (Kph)",
        u"Delta Section Speed (mph)", u"Delta Section Speed (Kph)", u"Section Time (s)",
        u"Delta Section Time (s)"};
    const std::optional<GraphBaseLapChoice> start = StartLapAnalysis(context, chart, SeriesUsed,
        u"Lap Analysis - Section Details"_s, u"Lap Distance (Section)"_s, left);
    if (!start)
        return;
    const GraphBaseLapChoice &base = *start;
    const SessionModel &model = context.model;
    const GraphOptions &o = context.options;
    const TSessionInfo &info = model.LiveSessionInfo;
    const double unit = std::max(info.TimeUnit, 1);
    const bool metric = info.Metric;
    const double perMetre = (metric ? KmPerMile : 1.0) / MetresPerMile;
    // Speed per hour from thousandths of a second: 3600 * 1000, times 1.609344 for kilometres when
    // metric.
    const double perHour = metric ? 5793638.4 : 3600000.0;
    const DynArray<TSectionData> &sections = model.TrackData.SectionList;
    // The charted sections once per pass: the rule looks across the whole track.
    std::vector<int64_t> charted;
    // Each index kept here lies within both the base lap's section times and the track's section
    // list, so the car loop reads those two unchecked. The compare lap may be shorter and is
    // checked there.
    for (int64_t s = 0; s < base.lap.SectionTimes.length(); ++s) {
        if (IsChartedSection(model, s))
            charted.push_back(s);
    }
    for (const TCompetitorInfo &car : GraphListedCars(model, context.cars)) {
        GraphSeries &series = StartLapAnalysisSeries(context, chart, SeriesUsed, car);
        const TLapTimes compare = ChooseCompareLap(car, o);
        const int64_t lapTime = compare.LapTime;
        for (const int64_t s : charted) {
            if (s >= compare.SectionTimes.length() || compare.SectionTimes[s].SectionTime <= 0)
                continue;
            const int64_t u = base.zero ? 0 : base.lap.SectionTimes[s].SectionTime;
            if (!base.zero && u <= 0)
                continue;
            const int64_t v = compare.SectionTimes[s].SectionTime;
            const TSectionData &section = sections[s];
            const double x = section.EndDistance * perMetre;
            double y = 0;
            if (o.GraphSpeed) {
                if (base.zero) {
                    // With unit 1, a length of 0.5 miles in 30000 gives 60 mph.
                    y = section.Length * perHour * unit / double(v);
                } else {
                    // A section lost by a whole lap time or more is dropped; a lap time of 0
                    // switches the test off.
                    if (lapTime != 0 && v - u >= lapTime)
                        continue;
                    // Positive when the compare lap is slower: 0.5 miles in 30000 against 36000 is
                    // 60 less 50, so 10 mph.
                    y = section.Length * perHour * unit * (1 / double(u) - 1 / double(v));
                }
            } else {
                if (lapTime != 0 && !base.zero && v - u >= lapTime)
                    continue;
                // Against the zero lap u is 0 and this is the plain section time; otherwise 30500
                // against 30000 gives 0.5 s at unit 1.
                y = double(v - u) / 1000 / unit;
            }
            series.points.push_back({x, y, section.Alias, series.color});
        }
        // Counted even without points; the next car would otherwise take over this series.
        ++SeriesUsed;
    }
}

} // namespace vantrel
