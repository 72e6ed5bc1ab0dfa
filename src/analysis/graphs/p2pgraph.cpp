/*
 * Charts the push-to-pass allowance of the listed cars as what remains, what each lap used and
 * what each section used. Each graph describes its titles and series kind in a frame and hands
 * DrawCarGraph a callback that fills the series of one car. The callbacks only choose values and
 * add points; they leave SeriesUsed to DrawCarGraph. The lap graphs share the choice of x axis
 * through AddLapPoint and GraphXIsTime, while the section graph numbers its own positions.
 */
#include "analysis/graphs/p2pgraph.h"

#include "analysis/graphs/cargraphframe.h"
#include "model/sessionmodel.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

void DrawP2PRemaining(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed)
{
    const CarGraphFrame frame {
        GraphSeriesKind::Line, u"P2P Remaining"_s, u"P2P Remaining (s)"_s, u"Lap"_s};
    DrawCarGraph(context, chart, SeriesUsed, frame,
        [&context](const TCompetitorInfo &car, GraphSeries &series) {
            const int64_t last = CarGraphLastLap(car);
            // The list is indexed without a further check, so the loop relies on CarGraphLastLap
            // to stay within it.
            for (int64_t i = 1; i <= last; ++i) {
                const TLapTimes &lap = car.LapList[i];
                const double y = lap.PushToPass;
                // Laps with nothing left get no point, so the line joins the laps on either side
                // of them.
                if (lap.PushToPass < 1 || !GraphValueInRange(context.options, y))
                    continue;
                AddLapPoint(context, lap, i, y, series);
            }
            series.dateTimeX = GraphXIsTime(context.options);
        });
}

// The use in a lap is the difference between two neighbouring laps, so lap 0 serves as the
// starting allowance for lap 1.
void DrawP2PUsed(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed)
{
    const CarGraphFrame frame {GraphSeriesKind::Bar, u"P2P Usage"_s, u"P2P Used (s)"_s, u"Lap"_s};
    DrawCarGraph(context, chart, SeriesUsed, frame,
        [&context](const TCompetitorInfo &car, GraphSeries &series) {
            const int64_t last = CarGraphLastLap(car);
            for (int64_t i = 1; i <= last; ++i) {
                const TLapTimes &before = car.LapList[i - 1];
                // Nothing left before the lap: nothing could be used in it.
                if (before.PushToPass <= 0)
                    continue;
                const TLapTimes &lap = car.LapList[i];
                // A rise of the allowance shows as a negative bar.
                const double y = double(before.PushToPass) - double(lap.PushToPass);
                if (!GraphValueInRange(context.options, y))
                    continue;
                AddLapPoint(context, lap, i, y, series);
            }
            series.dateTimeX = GraphXIsTime(context.options);
        });
}

void DrawP2PUsedPerSection(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed)
{
    const CarGraphFrame frame {
        GraphSeriesKind::Bar, u"P2P Usage Per Section"_s, u"P2P Used (s)"_s, u"Section"_s};
    const DynArray<TSectionData> &sections = context.model.TrackData.SectionList;
    const int64_t count = sections.length();
    DrawCarGraph(
        context, chart, SeriesUsed, frame, [&](const TCompetitorInfo &car, GraphSeries &series) {
            // The member pointer selects the field that is summed over the car's laps. The result
            // is indexed by section, so it must cover all count entries.
            const std::vector<int64_t> totals
                = CarSectionTotals(car, count, &TSectionTimes::PushToPassStart);
            int64_t position = 0;
            for (int64_t s = 0; s < count; ++s) {
                const TSectionData &section = sections[s];
                // Other section types are passed over without using up a position: in a list of
                // "S", another type and "S", the bars stand at 1 and 2.
                if (section.SectionType != u"S"_s)
                    continue;
                // Raised before the range check, so a bar that is left out leaves a gap and the
                // bars of all cars stay aligned by section.
                ++position;
                const double y = double(totals[size_t(s)]);
                // A section with a total of 0 is not dropped as such; only the range decides.
                if (!GraphValueInRange(context.options, y))
                    continue;
                GraphPoint point;
                point.x = double(position);
                point.y = y;
                point.label = section.Alias.isEmpty() ? section.Name : section.Alias;
                point.color = series.color;
                series.points.push_back(point);
            }
        });
}

} // namespace vantrel
