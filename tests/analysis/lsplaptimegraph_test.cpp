// The lap-time graph against laps since pit over hand-built cars.

#include "graphfixture.h"

#include "analysis/graphs/graphrefresh.h"
#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <vector>

namespace vantrel {
namespace {

using namespace Qt::StringLiterals;

class LapsSincePitGraph : public GraphTest
{
protected:
    LapsSincePitGraph() { options.xAxis = GraphXAxis::LSP; }

    // Both ends are included, so counting(1, 5) gives five values. They are doubles to compare
    // directly with the x values of a series.
    static std::vector<double> counting(int from, int to)
    {
        std::vector<double> result;
        for (int x = from; x <= to; ++x)
            result.push_back(x);
        return result;
    }
};

TEST_F(LapsSincePitGraph, EachStintStartsAfterItsPitLap)
{
    // LapList is indexed by lap number, so the stops are laps 20 and 45. That splits the 50 laps
    // into stints of 20, 25 and 5, and the pit lap itself still belongs to the stint it ends.
    addCar(u"7"_s, std::vector<int64_t>(50, 60000));
    model.ViewCompetitors[0].LapList[20].LapStatus = u"P"_s;
    model.ViewCompetitors[0].LapList[45].LapStatus = u"P"_s;
    const GraphPassResult result = pass();
    EXPECT_EQ(result.builder, GraphBuilder::LapTimeVsLSP);
    const GraphSeries &series = chart.series[0];
    EXPECT_EQ(series.kind, GraphSeriesKind::Point);
    std::vector<double> expected = counting(1, 20);
    for (const double x : counting(1, 25))
        expected.push_back(x);
    for (const double x : counting(1, 5))
        expected.push_back(x);
    EXPECT_EQ(xs(series), expected);
    EXPECT_EQ(series.points[20].label, u"21"_s); // the lap number
    EXPECT_EQ(chart.axes.chartTitle, u"Lap Times (s) (vs LSP)"_s);
    EXPECT_EQ(chart.axes.leftTitle, u"Lap Time (s)"_s);
    EXPECT_EQ(chart.axes.bottomTitle, u"Laps Since Pit"_s);

    // Lap times are in milliseconds: 2.5 miles in 60 s is 2.5 x 3600 / 60 = 150 mph.
    options.GraphSpeed = true;
    model.LiveSessionInfo.TrackLength = 2.5;
    pass();
    EXPECT_EQ(chart.axes.chartTitle, u"Lap Speed (mph) (vs LSP)"_s);
    EXPECT_DOUBLE_EQ(chart.series[0].points[0].y, 150.0);
}

TEST_F(LapsSincePitGraph, AnUntimedPitLapStartsNoStint)
{
    // Lap 3 has no time, so it gets no point, yet it still uses up its number: x goes from 2 to 4.
    addCar(u"7"_s, {60000, 60000, 0, 60000, 60000});
    model.ViewCompetitors[0].LapList[3].LapStatus = u"P"_s;
    pass();
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {1, 2, 4, 5}));

    // Without a pit stop x is the lap number.
    model.ViewCompetitors[0].LapList[3].LapStatus = u"T"_s;
    pass();
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {1, 2, 4, 5}));
}

TEST_F(LapsSincePitGraph, LapLimitsSortingAndTimeRangeChangeNothing)
{
    // The times are out of order and outnumber the limit of two set below, so sorting or cutting
    // would show up in the points.
    addCar(u"7"_s, {62000, 60000, 61000, 59000});
    model.ViewCompetitors[0].LapList[2].LapStatus = u"P"_s;
    pass();
    // Copied, because the chart is read again after the next pass().
    const std::vector<GraphPoint> plain = chart.series[0].points;
    const GraphAxes axes = chart.axes;
    options.MaxLaps = true;
    options.MaxLapsToGraph = 2;
    options.SortByTimes = true;
    options.TimeRangeMin = 14 * 3600;
    options.TimeRangeMax = 15 * 3600;
    pass();
    const std::vector<GraphPoint> &limited = chart.series[0].points;
    ASSERT_EQ(limited.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(limited[i].x, plain[i].x);
        EXPECT_EQ(limited[i].y, plain[i].y);
        EXPECT_EQ(limited[i].label, plain[i].label);
    }
    EXPECT_EQ(chart.axes.chartTitle, axes.chartTitle);
    EXPECT_EQ(chart.axes.bottomMax.mode, GraphAxisEnd::Mode::Auto);
}

} // namespace
} // namespace vantrel
