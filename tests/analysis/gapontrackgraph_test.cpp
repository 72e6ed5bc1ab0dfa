// The gap-on-track and gap-to-leader graphs over hand-built races: per lap and per timing line,
// the leader found in the lap chart, the point colours and the "Max Laps" axis.

#include "graphfixture.h"

#include "analysis/graphs/graphrefresh.h"
#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <vector>

namespace vantrel {
namespace {

using namespace Qt::StringLiterals;

// Turns the base's practice session into a race and starts on the gap-on-track type. addCar
// assigns the view list again from the live one, so a test adds its cars before it edits laps
// through `car`.
class GapGraph : public GraphTest
{
protected:
    GapGraph()
    {
        model.LiveSessionInfo.RunType = u"R"_s;
        options.type = GraphType::GapOnTrack;
    }

    // Timing lines "L0", "L1", ...
    void timingLines(int count)
    {
        // Emptied first, so a second call replaces the lines and does not add to them.
        model.TrackData.TimeLines.setLength(0);
        for (int k = 0; k < count; ++k) {
            TTimeLine line;
            line.Name = u"L"_s + QString::number(k);
            model.TrackData.TimeLines.append(line);
        }
    }

    TCompetitorInfo &car(int64_t index) { return model.ViewCompetitors[index]; }

    // Lap n of car index: its leader lap and one crossing per gap (ms), 0 leaving a line uncrossed.
    void crossings(int64_t index, int n, int32_t leaderLap, const std::vector<int64_t> &gaps)
    {
        // Entry 0 of LapList is a filler, so index n is lap n. The lap must already exist through
        // addCar.
        TLapTimes &lap = car(index).LapList[n];
        lap.LeaderLap = leaderLap;
        // Clearing lets a test call this again for the same lap with a shorter or longer list.
        lap.Crossings.setLength(0);
        for (size_t k = 0; k < gaps.size(); ++k) {
            TCrossingInfo crossing;
            crossing.GapOnTrack = gaps[k];
            // 50400000 ms is 14:00, and the crossings follow one second apart, so crossing 1 is at
            // 50401000.
            crossing.TOD = 50400000 + int64_t(k) * 1000;
            crossing.ElapsedTime = int64_t(k) * 1000;
            lap.Crossings.append(crossing);
        }
    }

    // The lap chart: row l holds the given cars in positions 1, 2, ...
    void lapOrder(int lap, const QStringList &cars)
    {
        // Grows the chart when needed but does not shrink it, so rows may be written in any order
        // and rows skipped on the way stay empty.
        if (model.LapChartPositions.length() <= lap)
            model.LapChartPositions.setLength(lap + 1);
        DynArray<TLapInfo> row;
        // Positions count from 1, so two cars need a row of length 3, with entry 0 left at its
        // default.
        row.setLength(cars.size() + 1);
        for (int p = 0; p < cars.size(); ++p)
            row[p + 1].CarNumber = cars[p];
        model.LapChartPositions[lap] = row;
    }

    static std::vector<QString> labels(const GraphSeries &series)
    {
        std::vector<QString> result;
        for (const GraphPoint &point : series.points)
            result.push_back(point.label);
        return result;
    }
};

TEST_F(GapGraph, OutsideARaceOnlyTheTitleShows)
{
    addCar(u"7"_s, {60000, 60000});
    struct Case
    {
        GraphType type;
        const char16_t *title;
    };
    for (const Case &c : {Case {GraphType::GapOnTrack,
                              u"Gap On Track Analysis - Not available for non-Race sessions"},
             Case {GraphType::GapToLeader,
                 u"Gap To Leader Analysis - Not available for non-Race sessions"},
             Case {GraphType::GapToClassLeader,
                 u"Gap To Class Leader Analysis - Not available for non-Race sessions"}}) {
        for (const char16_t *runType : {u"P", u"Q"}) {
            // A race pass comes first so that the chart holds a series. The later check for an
            // empty chart then shows that the old series was removed, not that none had ever been
            // drawn.
            options.type = GraphType::GapOnTrack;
            model.LiveSessionInfo.RunType = u"R"_s;
            pass();
            ASSERT_EQ(chart.series.size(), 1u);
            options.type = c.type;
            model.LiveSessionInfo.RunType = QString::fromUtf16(runType);
            pass();
            EXPECT_EQ(chart.axes.chartTitle, QString::fromUtf16(c.title));
            EXPECT_TRUE(chart.series.empty());
        }
    }
}

TEST_F(GapGraph, PerLapSkipsUntimedLapsWhichStillCountPerLine)
{
    addCar(u"7"_s, {60000, 0, 60000});
    timingLines(5);
    for (int n = 1; n <= 3; ++n) {
        // The leader is one lap further on, so laps 1 to 3 belong at x 2 to 4. Lap 2 has no time,
        // which leaves 2 and 4 in the per-lap graph.
        car(0).LapList[n].LeaderLap = n + 1;
        car(0).LapList[n].GapOnTrack = 1500 * n;
        crossings(0, n, n + 1, {1000, 2000, 0, 3000, 4000});
    }
    pass();
    const GraphSeries &series = chart.series[0];
    EXPECT_EQ(xs(series), (std::vector<double> {2, 4})); // the leader's laps
    // Point 1 is lap 3, as lap 2 was dropped: 1500 * 3 = 4500 ms, drawn as 4.5 s.
    EXPECT_DOUBLE_EQ(series.points[1].y, 4.5);
    EXPECT_EQ(series.points[1].label, u"4"_s);
    EXPECT_EQ(chart.axes.chartTitle, u"Gap On Track Analysis"_s);
    EXPECT_EQ(chart.axes.leftTitle, u"Gap On Track (s)"_s);
    EXPECT_EQ(chart.axes.bottomTitle, u"Lap"_s);
    EXPECT_DOUBLE_EQ(chart.axes.bottomLabelAngle, 0);

    options.GapAtEachLine = true;
    pass();
    // Four lines crossed with a gap on each of three laps, the untimed one included.
    EXPECT_EQ(chart.series[0].points.size(), 12u);
    // Lap 1 fills points 0 to 3, so point 4 opens lap 2, whose leader lap is 3.
    EXPECT_DOUBLE_EQ(chart.series[0].points[4].x, 3); // lap 2, line 0
}

TEST_F(GapGraph, EachLineOfFiveIsAQuarterOfTheLeadersLap)
{
    addCar(u"7"_s, {60000});
    timingLines(5);
    crossings(0, 1, 10, {1000, 2000, 3000, 4000, 5000});
    options.GapAtEachLine = true;
    pass();
    const GraphSeries &series = chart.series[0];
    // Line k of five lies at 10 + k / 4. The last line reaches 11 but keeps the label of lap 10.
    EXPECT_EQ(xs(series), (std::vector<double> {10, 10.25, 10.5, 10.75, 11}));
    EXPECT_EQ(labels(series),
        (std::vector<QString> {u"10-L0"_s, u"10-L1"_s, u"10-L2"_s, u"10-L3"_s, u"10-L4"_s}));
    EXPECT_DOUBLE_EQ(series.points[2].y, 3.0);
    EXPECT_DOUBLE_EQ(chart.axes.bottomLabelAngle, 45);
    EXPECT_DOUBLE_EQ(chart.axes.bottomIncrement, 0);

    // A crossing list shorter than the track's lines: the lines it holds, and no error.
    crossings(0, 1, 10, {1000, 2000});
    EXPECT_EQ(pass().error, QString());
    // The step still comes from the track's five lines, so the second point is at 10.25 although
    // the list holds just two crossings.
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {10, 10.25}));

    // Against the time of day: each crossing at its own time.
    crossings(0, 1, 10, {1000, 2000, 3000, 4000, 5000});
    // The full crossing list is back before the axis changes, so point 1 is the crossing at
    // 14:00:01.
    options.xAxis = GraphXAxis::TimeOfDay;
    pass();
    EXPECT_TRUE(chart.series[0].dateTimeX);
    EXPECT_TRUE(chart.axes.bottomDateTime);
    // Time on this axis is a fraction of a day: milliseconds divided by 86400000.
    EXPECT_DOUBLE_EQ(chart.series[0].points[1].x, 50401000.0 / 86400000);
    EXPECT_EQ(chart.series[0].points[1].label, u"14:00:01"_s);
    EXPECT_EQ(chart.axes.bottomTitle, u"Time Of Day"_s);
}

TEST_F(GapGraph, ThreeLinesDrawOnePointPerLapWithTurnedLabels)
{
    addCar(u"7"_s, {60000, 60000});
    timingLines(3);
    for (int n = 1; n <= 2; ++n) {
        car(0).LapList[n].LeaderLap = n;
        crossings(0, n, n, {1000, 2000, 3000});
    }
    // Per-line drawing is asked for, but three lines are too few for it and the points stay at
    // whole laps. The labels turn by 45 degrees all the same.
    options.GapAtEachLine = true;
    pass();
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {1, 2}));
    EXPECT_DOUBLE_EQ(chart.axes.bottomLabelAngle, 45);
}

TEST_F(GapGraph, ALappedCarIsPlacedOnTheLeadersLap)
{
    std::vector<int64_t> leaderTimes(9, 60000);
    addCar(u"1"_s, leaderTimes); // lap 9 ends at 540 s
    addCar(u"5"_s, std::vector<int64_t>(8, 70000)); // lap 8 ends at 560 s
    // The classes differ so that car "5" trails the overall leader yet leads its own class.
    model.LiveCompetitors[0].ClassIndex = 0;
    model.LiveCompetitors[1].ClassIndex = 1;
    for (int lap = 1; lap <= 9; ++lap)
        lapOrder(lap, {u"1"_s, u"5"_s});
    // Car "5" ends its lap n on the leader's lap n + 1. Its class leader lap is n, as it leads
    // that class itself.
    for (int n = 1; n <= 8; ++n) {
        car(1).LapList[n].LeaderLap = n + 1;
        car(1).LapList[n].ClassLeaderLap = n;
    }
    options.type = GraphType::GapToLeader;
    pass({u"5"_s});
    const GraphSeries &series = chart.series[0];
    ASSERT_EQ(series.points.size(), 8u);
    EXPECT_DOUBLE_EQ(series.points[7].x, 9);
    EXPECT_EQ(series.points[7].label, u"9"_s);
    // The gap is taken between elapsed times at the end of the leader's lap: 8 * 70 = 560 s less 9
    // * 60 = 540 s.
    EXPECT_DOUBLE_EQ(series.points[7].y, 20.0); // 560 s against the leader's 540 s
    EXPECT_EQ(chart.axes.chartTitle, u"Gap To Leader Analysis"_s);
    EXPECT_EQ(chart.axes.leftTitle, u"Gap To Leader (s)"_s);

    // A leader the field does not hold, or a lap the chart has no order for: no point.
    lapOrder(9, {u"99"_s});
    model.LapChartPositions.setLength(8);
    pass({u"5"_s});
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {2, 3, 4, 5, 6, 7}));

    // The class leader: the first car of the team car's class in that lap's order.
    for (int lap = 1; lap <= 9; ++lap)
        lapOrder(lap, {u"1"_s, u"5"_s});
    options.type = GraphType::GapToClassLeader;
    // The class searched for is the one in TeamCarInfo, not that of the car being drawn. Here both
    // are 1, so car "5" is measured against itself.
    model.TeamCarInfo.ClassIndex = 1;
    pass({u"5"_s});
    EXPECT_EQ(chart.axes.chartTitle, u"Gap To Class Leader Analysis"_s);
    ASSERT_EQ(chart.series[0].points.size(), 8u);
    EXPECT_DOUBLE_EQ(chart.series[0].points[7].y, 0.0); // its own class's leader
    model.TeamCarInfo.ClassIndex = 2; // nobody of that class in any order
    pass({u"5"_s});
    // The car keeps its series, but without a leader in any lap it has no points.
    EXPECT_TRUE(chart.series[0].points.empty());
}

TEST_F(GapGraph, TyreColourWinsAndMaxLapsFixesTheLapAxis)
{
    addCar(u"7"_s, std::vector<int64_t>(12, 60000));
    // All three laps are both pit and caution laps, so a tyre colour has to win over two other
    // rules.
    for (int n = 1; n <= 3; ++n) {
        car(0).LapList[n].LapStatus = u"P"_s;
        car(0).LapList[n].TrackStatus = u"Y"_s;
    }
    car(0).LapList[1].TireType = u"A"_s;
    car(0).LapList[2].TireType = u"W"_s;
    car(0).LapList[3].TireType = u"P"_s;
    options.PitStops = options.YellowLaps = true;
    // A value unlike the other colours here, so a match on tyre "A" shows that the option was
    // used.
    options.AlternateTireColor = 0x123456;
    pass();
    EXPECT_EQ(chart.series[0].points[0].color, 0x0000FF); // pit red over caution yellow
    EXPECT_TRUE(chart.series[0].colorEachPoint);
    // Pit and caution colouring stay switched on. The tyre colours replace them, and
    // colorEachPoint goes back to false.
    options.TireType = true;
    pass();
    const GraphSeries &series = chart.series[0];
    EXPECT_EQ(series.points[0].color, 0x123456);
    EXPECT_EQ(series.points[1].color, 0xFFFF00);
    EXPECT_EQ(series.points[2].color, 0x000000);
    EXPECT_FALSE(series.colorEachPoint);

    struct Case
    {
        GraphType type;
        int32_t limit;
        double min;
        double max;
    };
    // Kept apart from the car's 12 laps so that the two axis ends can be told from each other.
    model.ViewSessionInfo.LeaderCurrentLap = 20;
    options.MaxLaps = true;
    for (const Case &c : {Case {GraphType::GapOnTrack, 5, 7, 12},
             Case {GraphType::GapOnTrack, 30, 0, 12}, // never below 0
             Case {GraphType::GapToLeader, 5, 15, 20}}) {
        options.type = c.type;
        options.MaxLapsToGraph = c.limit;
        pass();
        EXPECT_EQ(chart.axes.bottomMin.mode, GraphAxisEnd::Mode::Fixed);
        // Gap on track ends at the car's 12 laps, so a limit of 5 starts at 7, and a limit of 30
        // would give -18 and is held at 0. Gap to leader ends at the leader's lap 20 and starts at
        // 15.
        EXPECT_DOUBLE_EQ(chart.axes.bottomMin.value, c.min) << c.limit;
        EXPECT_DOUBLE_EQ(chart.axes.bottomMax.value, c.max) << c.limit;
    }
    // Without the limit the same chart must return to an automatic end, not keep the fixed one
    // from the pass before.
    options.MaxLaps = false;
    pass();
    EXPECT_EQ(chart.axes.bottomMax.mode, GraphAxisEnd::Mode::Auto);
}

TEST_F(GapGraph, TheModelIsTheSameAfterEveryBuilder)
{
    addCar(u"7"_s, {60000, 60000});
    timingLines(5);
    crossings(0, 1, 1, {1000, 2000});
    lapOrder(1, {u"7"_s});
    // The section type needs a section whose alias matches SelectedSection, so one is added and
    // selected.
    TSectionData section;
    section.Alias = u"S1"_s;
    model.TrackData.SectionList.append(section);
    options.SelectedSection = u"S1"_s;
    options.GapAtEachLine = true;
    // Taken once all the setup is done, because any later edit of the model by the test itself
    // would change the bytes. The comparison covers what a session snapshot stores.
    const QByteArray before = digest();
    for (const GraphType type : {GraphType::GapOnTrack, GraphType::GapToLeader,
             GraphType::GapToClassLeader, GraphType::Section, GraphType::LapTime}) {
        options.type = type;
        // The lap-time type draws against laps since pit.
        options.xAxis = type == GraphType::LapTime ? GraphXAxis::LSP : GraphXAxis::Lap;
        // Car "42" is not in the field. It must cause no error and no series, so one series is
        // expected for the two names.
        const GraphPassResult result = pass({u"7"_s, u"42"_s});
        EXPECT_EQ(result.error, QString()) << int(type);
        EXPECT_EQ(chart.series.size(), 1u) << int(type);
        EXPECT_EQ(digest(), before) << int(type);
    }
    // Looking up the unknown car must not have added it to the live list.
    EXPECT_EQ(model.LiveCompetitors.length(), 1);
}

} // namespace
} // namespace vantrel
