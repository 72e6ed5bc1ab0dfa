#include "analysis/graphs/lapdiffgraph.h"

#include "analysis/graphs/graphlapmarks.h"
#include "analysis/graphs/lapcomparison.h"
#include "common/units.h"
#include "model/sessionmodel.h"

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A lap's time from timing line 0 to line t. Both are 64-bit elapsed times, so a damaged
// crossing far out of range gives no point instead of ending the redraw.
std::optional<int64_t> lapDiffTimeToLine(const TLapTimes &lap, int64_t t)
{
    if (t >= lap.Crossings.length() || lap.Crossings.length() == 0)
        return std::nullopt;
    int64_t result = 0;
    if (__builtin_sub_overflow(lap.Crossings[t].ElapsedTime, lap.Crossings[0].ElapsedTime, &result))
        return std::nullopt;
    return result;
}

} // namespace

void DrawLapDiffAnalysis(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed)
{
    static constexpr LapAnalysisAxisTitles left {u"Average Speed up to timeline (mph)",
        u"Average Speed up to timeline (Kph)", u"Delta Average Speed to timeline (mph)",
        u"Delta Average Speed to timeline (Kph)", u"Time to timeline (s)",
        u"Delta Time to timeline (s)"};
    const std::optional<GraphBaseLapChoice> start = StartLapAnalysis(context, chart, SeriesUsed,
        u"Lap Analysis -  Lap Diff at line vs. Distance into Lap"_s,
        u"Lap Distance (Section/TimeLine)"_s, left);
    if (!start)
        return;
    const GraphBaseLapChoice &base = *start;
    const SessionModel &model = context.model;
    const GraphOptions &o = context.options;
    const TSessionInfo &info = model.LiveSessionInfo;
    // At least 1, as the results are divided by it. Times count 1000 * unit to the second: with
    // unit 10, a difference of 5000 is 0.5 s.
    const double unit = std::max(info.TimeUnit, 1);
    const bool metric = info.Metric;
    // Turns metres into miles, or into kilometres when metric.
    const double perMetre = (metric ? KmPerMile : 1.0) / MetresPerMile;
    const DynArray<TTimeLine> &lines = model.TrackData.TimeLines;
    const int64_t baseLines = base.lap.Crossings.length();
    for (const TCompetitorInfo &car : GraphListedCars(model, context.cars)) {
        GraphSeries &series = StartLapAnalysisSeries(context, chart, SeriesUsed, car);
        const TLapTimes compare = ChooseCompareLap(car, o);
        const int64_t lapTime = compare.LapTime;
        for (int64_t t = 0; t < baseLines; ++t) {
            // A crossing time of 0 or less means the car has no time at this line, so the point is
            // left out and the line runs on to the next one.
            if (t >= compare.Crossings.length() || compare.Crossings[t].ElapsedTime <= 0)
                continue;
            if (!base.zero && base.lap.Crossings[t].ElapsedTime <= 0)
                continue;
            const std::optional<int64_t> b = lapDiffTimeToLine(base.lap, t);
            const std::optional<int64_t> c = lapDiffTimeToLine(compare, t);
            int64_t behind = 0;
            if (!b || !c || __builtin_sub_overflow(*c, *b, &behind))
                continue;
            // A line beyond the track's list has neither name nor distance.
            const bool known = t < lines.length();
            const double d = known ? lines[t].LapDistance * perMetre : 0;
            double y = 0;
            if (o.GraphSpeed) {
                if (base.zero && *c > 0) {
                    // With unit 1, 2 km covered in 60000 gives 120 Kph.
                    y = d * 3600 * 1000 * unit / double(*c);
                } else {
                    // A car a whole lap time or more behind at a line gets no point there: with a
                    // lap time of 90000, a difference of 90000 is dropped. A lap time of 0
                    // switches the test off.
                    if (lapTime != 0 && behind >= lapTime)
                        continue;
                    if (*c <= 0 || *b <= 0)
                        continue;
                    // Positive when the compare lap is slower: over 2 km, 60000 against 72000 is
                    // 120 less 100, so 20.
                    y = d * 3600 * 1000 * unit * (1 / double(*b) - 1 / double(*c));
                }
            } else {
                // Against the zero lap the value is the car's own time into the lap, not a gap, so
                // the limit does not apply.
                if (lapTime != 0 && !base.zero && behind >= lapTime)
                    continue;
                y = double(behind) / 1000 / unit;
            }
            series.points.push_back({d, y, known ? lines[t].Name : QString(), series.color});
        }
        const int64_t baseTime = base.zero ? 0 : base.lap.LapTime;
        // The closing point needs a lap time on both sides; the zero base counts as 0.
        if (lapTime > 0 && (base.zero || baseTime > 0)) {
            const double length = info.TrackLength * (metric ? KmPerMile : 1.0);
            double y = 0;
            if (o.GraphSpeed) {
                const double inverse
                    = base.zero ? 1 / double(lapTime) : 1 / double(baseTime) - 1 / double(lapTime);
                y = length * 3600 * 1000 * unit * inverse;
            } else {
                // Converted before subtracting, so extreme lap times cannot overflow an integer. A
                // lap of 91500 against 90000 gives 1.5 s at unit 1.
                y = (double(lapTime) - double(baseTime)) / 1000 / unit;
            }
            series.points.push_back(
                {length, y, lines.length() > 0 ? lines[0].Name : QString(), series.color});
        }
        ++SeriesUsed;
    }
}

} // namespace vantrel
