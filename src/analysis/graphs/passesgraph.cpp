/*
 * Charts the counted passes of the listed cars as bars, summed by track section or taken lap by
 * lap. Both graphs give DrawCarGraph a frame with the titles and a callback that fills one car's
 * series, and both drop values outside the left axis range. The section graph sets x itself from
 * the section index, while the lap graph leaves that to AddLapPoint.
 */
#include "analysis/graphs/passesgraph.h"

#include "analysis/graphs/cargraphframe.h"
#include "model/sessionmodel.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

void DrawPassesPerSection(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed)
{
    const CarGraphFrame frame {
        GraphSeriesKind::Bar, u"Passes Per Section"_s, u"Passes"_s, u"Section"_s};
    const DynArray<TSectionData> &sections = context.model.TrackData.SectionList;
    const int64_t count = sections.length();
    DrawCarGraph(
        context, chart, SeriesUsed, frame, [&](const TCompetitorInfo &car, GraphSeries &series) {
            // Adds up the Passes field over the car's laps, with one total for each section. The
            // loop below reads count entries, so both must use the same section count.
            const std::vector<int64_t> totals
                = CarSectionTotals(car, count, &TSectionTimes::Passes);
            // Every section keeps its position, also one whose bar the range leaves out.
            for (int64_t s = 0; s < count; ++s) {
                const double y = double(totals[size_t(s)]);
                if (!GraphValueInRange(context.options, y))
                    continue;
                const TSectionData &section = sections[s];
                GraphPoint point;
                // Positions start at 1 and follow the index in the section list, so the same
                // section lines up across all cars.
                point.x = double(s + 1);
                point.y = y;
                // The alias is preferred; a section without one is labelled with its name.
                point.label = section.Alias.isEmpty() ? section.Name : section.Alias;
                point.color = series.color;
                series.points.push_back(point);
            }
        });
}

void DrawPassesPerLap(const GraphBuildContext &context, GraphChart &chart, int32_t &SeriesUsed)
{
    const CarGraphFrame frame {GraphSeriesKind::Bar, u"Passes Per Lap"_s, u"Passes"_s, u"Lap"_s};
    DrawCarGraph(context, chart, SeriesUsed, frame,
        [&context](const TCompetitorInfo &car, GraphSeries &series) {
            const int64_t last = CarGraphLastLap(car);
            // Starts at lap 1, so the record at index 0 is not charted. The upper bound comes from
            // CarGraphLastLap, and the loop has no check of its own.
            for (int64_t i = 1; i <= last; ++i) {
                const TLapTimes &lap = car.LapList[i];
                const double y = lap.Passes;
                // A lap without passes still gets a bar of height 0 if the range admits it.
                if (!GraphValueInRange(context.options, y))
                    continue;
                AddLapPoint(context, lap, i, y, series);
            }
            // The bars sit at the laps' times of day, but the axis counts laps.
            series.dateTimeX = false;
        });
}

} // namespace vantrel
