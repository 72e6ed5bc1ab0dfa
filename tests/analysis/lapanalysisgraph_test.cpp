// The two lap analyses on hand-built models: the base and compare lap choice, the lap
// difference at each timing line and the section-by-section comparison with its charted sections.

#include "graphfixture.h"

#include "analysis/graphs/graphmenu.h"
#include "analysis/graphs/lapdiffgraph.h"
#include "analysis/graphs/lapsectiongraph.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace vantrel {
namespace {

// A 2.5-mile track with its timing lines at 0, 1 and 2 miles and sections S1, S2, S3 ending at
// 1000, 2000 m and unset.
class LapAnalysis : public GraphTest
{
protected:
    // Starts from a zero base against the best lap, so a test sets just the choices it is about.
    // The track length is in miles, but line and section distances are in metres: 1609.344 puts L1
    // at 1 mile.
    LapAnalysis()
    {
        options.type = GraphType::LapDiff;
        options.BaseLap = GraphBaseLap::Zero;
        options.CompareLap = GraphCompareLap::Best;
        model.LiveSessionInfo.TrackLength = 2.5;
        const std::pair<const char16_t *, double> lines[]
            = {{u"SF", 0}, {u"L1", 1609.344}, {u"L2", 3218.688}};
        for (const auto &[name, distance] : lines) {
            TTimeLine line;
            line.Name = QString::fromUtf16(name);
            line.LapDistance = distance;
            model.TrackData.TimeLines.append(line);
        }
        const std::pair<const char16_t *, double> sections[]
            = {{u"S1", 1000}, {u"S2", 2000}, {u"S3", -1}};
        for (const auto &[name, end] : sections) {
            TSectionData section;
            section.Name = QString::fromUtf16(name);
            section.Alias = section.Name;
            // In miles, and used for the section speeds. It is independent of the end distances,
            // which only place the points on the axis.
            section.Length = 0.5;
            section.EndDistance = end;
            model.TrackData.SectionList.append(section);
        }
    }

    // A lap that crossed the lines at these elapsed times (0: not crossed), with its section
    // times.
    static TLapTimes lap(const std::vector<int64_t> &crossings, int64_t lapTime,
        const std::vector<int32_t> &sections = {30000, 30000, 15000})
    {
        // Crossings are elapsed times of the session, not of the lap, so the time to a line is its
        // crossing less the first one. The default sections add up to 75 s, the lap time that goes
        // with them in the simpler tests.
        TLapTimes result;
        result.LapTime = lapTime;
        for (const int64_t elapsed : crossings) {
            TCrossingInfo crossing;
            crossing.ElapsedTime = elapsed;
            result.Crossings.append(crossing);
        }
        for (const int32_t time : sections) {
            TSectionTimes section;
            section.SectionTime = time;
            result.SectionTimes.append(section);
        }
        return result;
    }

    // Replaces only the best lap of a new car with two 75 s laps. Tests that write to the returned
    // car do so before they add the next one.
    TCompetitorInfo &lapCar(const QString &number, const TLapTimes &best)
    {
        TCompetitorInfo &car = addCar(number, {75000, 75000});
        car.BestLap = best;
        return car;
    }

    static std::vector<double> ys(const GraphSeries &series)
    {
        std::vector<double> result;
        for (const GraphPoint &point : series.points)
            result.push_back(point.y);
        return result;
    }

    // Scoreboard of competitor indexes, after the placeholder.
    static TArrayOfScoreboard order(const std::vector<int32_t> &indexes)
    {
        // Positions count from 1, so entry 0 is a filler: order({1, 0}) puts the car with index 1
        // in first place and the car with index 0 in second.
        TArrayOfScoreboard result;
        result.setLength(1);
        for (const int32_t index : indexes)
            result.append(TScoreboard {index, 0});
        return result;
    }
};

TEST_F(LapAnalysis, ZeroBaseGivesTheCompareLapsTimeToEachLine)
{
    lapCar(u"7"_s, lap({1000000, 1030000, 1060000}, 75000));
    pass();
    ASSERT_EQ(chart.series.size(), 1u);
    const GraphSeries &series = chart.series[0];
    // The lines give 0, 1 and 2 miles; the fourth point is the end of the lap at the full track
    // length. It carries the start/finish label again, because the lap ends at that line.
    EXPECT_EQ(xs(series), (std::vector<double> {0, 1, 2, 2.5}));
    EXPECT_EQ(ys(series), (std::vector<double> {0, 30, 60, 75})); // the end point: the lap time
    EXPECT_EQ(series.points[1].label, u"L1"_s);
    EXPECT_EQ(series.points[3].label, u"SF"_s);
    EXPECT_TRUE(series.lineVisible);
    EXPECT_EQ(chart.axes.chartTitle,
        u"Lap Analysis -  Lap Diff at line vs. Distance into Lap\n Best Lap"_s);
    EXPECT_EQ(chart.axes.leftTitle, u"Time to timeline (s)"_s);
    EXPECT_EQ(chart.axes.bottomTitle, u"Lap Distance (Section/TimeLine)"_s);

    options.GraphSpeed = true; // average speed up to the line: a mile in 30 s
    pass();
    // Three points instead of four: at the first line no time has passed, so there is no speed.
    // The others are 1 mile in 30 s, 2 in 60 s and 2.5 in 75 s, each 120 mph.
    EXPECT_EQ(ys(chart.series[0]), (std::vector<double> {120, 120, 120}));
    EXPECT_EQ(chart.axes.leftTitle, u"Average Speed up to timeline (mph)"_s);

    // The current lap of a car half way round: up to the last line crossed, no end point.
    TCompetitorInfo &car = model.ViewCompetitors[0];
    car.CurrentLap = 3;
    // Neither the last line nor the lap has a time yet, so the series stops at L1 with 1,104,000 -
    // 1,075,000 ms = 29 s.
    car.LapList[3] = lap({1075000, 1104000, 0}, 0);
    // Options stay set between passes, so speed has to be switched off again for the times below.
    options.GraphSpeed = false;
    options.CompareLap = GraphCompareLap::Current;
    pass();
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {0, 1}));
    EXPECT_EQ(ys(chart.series[0]), (std::vector<double> {0, 29}));
}

// A choice of laps that cannot be drawn, with the title expected for it. The car and lap number
// matter for the Specific base only.
struct MessageCase
{
    GraphBaseLap base;
    GraphCompareLap compare;
    const char16_t *car;
    int32_t lap;
    const char16_t *second; // the second title line; null: the whole title is the message
};

TEST_F(LapAnalysis, MissingChoicesEndThePassWithTheirMessage)
{
    lapCar(u"7"_s, lap({1000, 31000, 61000}, 75000));
    // The Specific rows ask for lap 0, for a car number nobody has and for a lap car 7 has not
    // driven. Every row with a null text expects the same message, which replaces the whole title.
    const std::vector<MessageCase> cases {
        {GraphBaseLap::None, GraphCompareLap::Best, u"7", 1, u"Base Lap not selected"},
        {GraphBaseLap::Zero, GraphCompareLap::None, u"7", 1, u"Compare Lap not selected."},
        {GraphBaseLap::Specific, GraphCompareLap::Best, u"7", 0, nullptr},
        {GraphBaseLap::Specific, GraphCompareLap::Best, u"999", 1, nullptr},
        {GraphBaseLap::Specific, GraphCompareLap::Best, u"7", 9, nullptr},
        {GraphBaseLap::P1Best, GraphCompareLap::Best, u"7", 1, nullptr}, // no order yet
        {GraphBaseLap::TeamBest, GraphCompareLap::Best, u"7", 1, nullptr}, // no team car
    };
    const QByteArray before = digest();
    // Both graphs choose their laps by the same rules, so each case runs for both and only the
    // first title line differs.
    for (const GraphType type : {GraphType::LapDiff, GraphType::LapSection}) {
        options.type = type;
        const QString title = type == GraphType::LapDiff
            ? u"Lap Analysis -  Lap Diff at line vs. Distance into Lap"_s
            : u"Lap Analysis - Section Details"_s;
        for (const MessageCase &c : cases) {
            options.BaseLap = GraphBaseLap::Zero;
            pass(); // a filled series first: the message pass leaves none
            ASSERT_EQ(chart.series.size(), 1u);
            options.BaseLap = c.base;
            options.CompareLap = c.compare;
            options.BaseLapCar = QString::fromUtf16(c.car);
            options.BaseLapNumber = c.lap;
            const GraphPassResult result = pass();
            // Put back before the checks, because the next round begins with a pass that has to
            // draw a series. After the None row it would otherwise have no compare lap, and the
            // assertion would end the test.
            options.CompareLap = GraphCompareLap::Best;
            EXPECT_EQ(chart.axes.chartTitle,
                c.second ? title + u"\n"_s + QString::fromUtf16(c.second)
                         : u"Lap Analysis - Base Lap invalid."_s)
                << int(c.base) << " " << c.lap;
            EXPECT_EQ(result.SeriesUsed, 0);
            EXPECT_TRUE(chart.series.empty());
            if (c.second) { // nothing drawn, under no axis title of the pass before
                EXPECT_TRUE(chart.axes.leftTitle.isEmpty() && chart.axes.bottomTitle.isEmpty());
            }
        }
    }
    EXPECT_EQ(digest(), before) << "a base car not in the field is not added";
}

// A run type with two orders of car indexes, first place first. An empty bestTime means that there
// is no best time order.
struct P1Case
{
    const char16_t *runType;
    std::vector<int32_t> bestTime;
    std::vector<int32_t> overall;
    double yAtL1; // car 7 against P1's best lap
};

TEST_F(LapAnalysis, P1ComesFromTheBestTimeOrderOnlyInARaceThatHasOne)
{
    lapCar(u"7"_s, lap({100000, 130000, 160000}, 75000));
    lapCar(u"8"_s, lap({200000, 232000, 264000}, 80000));
    options.BaseLap = GraphBaseLap::P1Best;
    // Car 7 takes 30 s to L1 and car 8 takes 32 s, so -2 means that car 8 was taken as P1 and 0
    // that car 7 is compared with itself. The first race has no best time order and falls back to
    // the overall one; the second prefers its best times. The practice run ignores a best time
    // order even though one is filled.
    for (const P1Case &c : {P1Case {u"R", {}, {1, 0}, -2}, P1Case {u"R", {1}, {0, 1}, -2},
             P1Case {u"P", {1}, {0, 1}, 0}, P1Case {u"Q", {}, {0}, 0}}) {
        model.LiveSessionInfo.RunType = QString::fromUtf16(c.runType);
        model.BestTimeScoreboard = order(c.bestTime);
        model.ViewScoreboard = order(c.overall);
        pass();
        ASSERT_EQ(chart.series.size(), 1u) << chart.axes.chartTitle.toStdString();
        // Stops the test before points[1] is read from a series that is too short.
        ASSERT_GE(chart.series[0].points.size(), 2u);
        EXPECT_DOUBLE_EQ(chart.series[0].points[1].y, c.yAtL1)
            << QString::fromUtf16(c.runType).toStdString();
    }
    EXPECT_EQ(chart.axes.chartTitle,
        u"Lap Analysis -  Lap Diff at line vs. Distance into Lap\nP1 Best Lap vs.  Best Lap"_s);
    EXPECT_EQ(chart.axes.leftTitle, u"Delta Time to timeline (s)"_s);
    // A change to speed shows in both titles: the chart title gets a suffix and the axis names the
    // unit.
    options.GraphSpeed = true;
    pass();
    EXPECT_TRUE(chart.axes.chartTitle.endsWith(u"P1 Best Lap vs.  Best Lap (speed)"_s));
    EXPECT_EQ(chart.axes.leftTitle, u"Delta Average Speed to timeline (mph)"_s);
}

TEST_F(LapAnalysis, ALineFurtherBehindThanTheCompareLapIsDropped)
{
    TCompetitorInfo &seven = lapCar(u"7"_s, {});
    seven.LapList[2] = lap({1000, 126000, 0}, 90000); // 125 s to L1, 95 s behind the base
    lapCar(u"8"_s, {}); // has no lap 3
    TCompetitorInfo &base = lapCar(u"5"_s, {});
    // Three entries are laps 0 to 2, so lap 2 is the base car's last.
    base.LapList.setLength(3);
    base.LapList[2] = lap({5000, 35000, 65000}, 85000);
    model.ViewCompetitors = model.LiveCompetitors;
    options.BaseLap = GraphBaseLap::Specific;
    options.BaseLapCar = u"5"_s;
    options.BaseLapNumber = 2;
    options.CompareLap = GraphCompareLap::Specific;
    options.CompareLapNumber = 2;
    pass({u"7"_s, u"8"_s});
    ASSERT_EQ(chart.series.size(), 2u);
    // L1 goes because 95 s behind is more than the 90 s compare lap, and L2 was not crossed. The
    // end point needs only the lap times: 90 - 85 = 5 s.
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {0, 2.5}));
    EXPECT_EQ(ys(chart.series[0]), (std::vector<double> {0, 5})); // the whole lap still counts

    options.CompareLapNumber = 3; // car 7 has lap 3 in progress, car 8 no lap 3 at all
    // Cuts car 8 down to laps 0 to 2, so that lap 3 is out of its range and not merely empty.
    model.ViewCompetitors[1].LapList.setLength(3);
    pass({u"7"_s, u"8"_s});
    // A car without the chosen lap keeps its series and title, only without points, so the series
    // still match the cars asked for.
    ASSERT_EQ(chart.series.size(), 2u);
    EXPECT_EQ(chart.series[1].title, u"8"_s);
    EXPECT_TRUE(chart.series[1].points.empty());
    EXPECT_TRUE(chart.axes.chartTitle.endsWith(u"#5 Lap 2 vs.  Lap 3"_s));
}

TEST_F(LapAnalysis, DamagedCrossingsGiveNoPointInsteadOfAnError)
{
    constexpr int64_t most = std::numeric_limits<int64_t>::max();
    // The first crossing is at 1 because 0 would mean not crossed.
    const TLapTimes sound = lap({1, 30001, 60001}, 75000);
    // The largest value less its own negative does not fit in 64 bits, and neither does 60000 less
    // that negative. Plain subtraction would overflow here, so the points have to be dropped
    // before it happens.
    const TLapTimes damaged = lap({-most, most, 60000}, 75000); // out of any range from line 0
    lapCar(u"7"_s, {});
    lapCar(u"1"_s, {});
    // Makes the car with index 1 first, so its best lap is the base while car 7 is the one drawn.
    model.ViewScoreboard = order({1});
    options.BaseLap = GraphBaseLap::P1Best;
    // The damaged lap is tried first as the compare lap and then as the base, since either side
    // can bring the bad difference.
    for (const bool damagedBase : {false, true}) {
        model.ViewCompetitors[0].BestLap = damagedBase ? sound : damaged;
        model.ViewCompetitors[1].BestLap = damagedBase ? damaged : sound;
        for (const bool speed : {false, true}) {
            options.GraphSpeed = speed;
            const GraphPassResult result = pass();
            EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
            // One car is drawn although the model holds two. The end point survives because it
            // comes from the lap times of 75 s, which are intact in both laps.
            ASSERT_EQ(chart.series.size(), 1u);
            // Only the whole lap is left.
            EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {2.5})) << damagedBase;
        }
    }
}

TEST_F(LapAnalysis, MetricDistancesAndSpeeds)
{
    lapCar(u"7"_s, lap({1000, 31000, 61000}, 75000));
    model.LiveSessionInfo.Metric = true;
    options.GraphSpeed = true;
    pass();
    const GraphSeries &series = chart.series[0];
    // As in miles, the first line has no speed, so the points are L1, L2 and the end of the lap.
    ASSERT_EQ(series.points.size(), 3u);
    EXPECT_DOUBLE_EQ(series.points[0].x, 1.609344);
    EXPECT_NEAR(series.points[0].y, 193.12128, 1e-9); // 1.609344 km in 30 s
    EXPECT_NEAR(series.points[2].x, 2.5 * 1.609344, 1e-12);
    // 48 is 3600 / 75, the laps of 75 s that fit in an hour.
    EXPECT_NEAR(series.points[2].y, 2.5 * 1.609344 * 48, 1e-9); // the lap: 2.5 miles in 75 s
    EXPECT_EQ(chart.axes.leftTitle, u"Average Speed up to timeline (Kph)"_s);
}

TEST(LapChoiceMarks, TheCheckedItemsOfBothLapSubmenusAreRead)
{
    GraphMenuState state;
    GraphOptions options;
    ReadGraphMarks(state, options);
    EXPECT_EQ(options.BaseLap, GraphBaseLap::Zero); // checked at creation
    EXPECT_EQ(options.CompareLap, GraphCompareLap::None);
    // Checking an item replaces the choice in its own submenu: the base moves from Zero to
    // TeamRolling, and the compare choice is made separately.
    state.checkRadio(u"mnuBaseLapTeamRollingLap"_s);
    state.checkRadio(u"mnuCompareSpecificLap"_s);
    ReadGraphMarks(state, options);
    EXPECT_EQ(options.BaseLap, GraphBaseLap::TeamRolling);
    EXPECT_EQ(options.CompareLap, GraphCompareLap::Specific);
    // With no base item left checked the read gives None. It does not keep the TeamRolling that
    // the reused options still hold from the read before.
    state.setChecked(u"mnuBaseLapTeamRollingLap"_s, false);
    ReadGraphMarks(state, options);
    EXPECT_EQ(options.BaseLap, GraphBaseLap::None);
}

TEST(LapSectionRule, ChartsSectionsBeginningWithSUnlessTheirPartsExist)
{
    struct Case
    {
        std::vector<const char16_t *> names;
        std::vector<bool> charted;
    };
    // A name must begin with a capital S, so T1, s1 and sfb are out. A section whose parts A or B
    // exist is left to them: S1 goes when S1A and S1B are there. STOPTIME is left out in spite of
    // its S.
    const std::vector<Case> cases {
        {{u"S1", u"S2", u"S3"}, {true, true, true}},
        {{u"S1", u"S1A", u"S1B"}, {false, true, true}},
        {{u"SF", u"T1", u"STOPTIME"}, {true, false, false}},
        {{u"SF", u"sfb"}, {false, false}}, // a part named in another case still counts
        {{u"s1", u"S2", u"X"}, {false, true, false}},
    };
    for (const Case &c : cases) {
        SessionModel model;
        for (const char16_t *name : c.names) {
            TSectionData section;
            section.Name = QString::fromUtf16(name);
            model.TrackData.SectionList.append(section);
        }
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(IsChartedSection(model, int64_t(i)), c.charted[i])
                << QString::fromUtf16(c.names[i]).toStdString();
    }
    SessionModel aliased;
    TSectionData combined;
    combined.Name = u"S1"_s;
    aliased.TrackData.SectionList.append(combined);
    TSectionData part;
    part.Name = u"X"_s;
    // Here the part is recognised by its alias alone, as its name has nothing to do with S1.
    part.Alias = u"S1B"_s;
    aliased.TrackData.SectionList.append(part);
    EXPECT_FALSE(IsChartedSection(aliased, 0)) << "an alias counts, exactly";
    // An index past the last section is answered with false, not with an error.
    EXPECT_FALSE(IsChartedSection(aliased, 5));
}

TEST_F(LapAnalysis, SectionsPlotAtTheirEndDistancesWithoutALapEndPoint)
{
    options.type = GraphType::LapSection;
    lapCar(u"7"_s, lap({1000, 31000, 61000}, 75000, {30000, 10000, 35000}));
    pass();
    ASSERT_EQ(chart.series.size(), 1u);
    const GraphSeries &series = chart.series[0];
    // One point for each section and nothing at 2.5 miles, unlike the line graph, which adds the
    // whole lap.
    ASSERT_EQ(series.points.size(), 3u);
    EXPECT_DOUBLE_EQ(series.points[0].x, 1000 / 1609.344);
    EXPECT_DOUBLE_EQ(series.points[1].x, 2000 / 1609.344);
    // The unset end is -1 m, which becomes -1 / 1609.344 = -0.0006 miles. The section is still
    // drawn, and its point comes last because sections keep their track order.
    EXPECT_LT(series.points[2].x, 0); // an unset end distance, just left of 0
    EXPECT_GT(series.points[2].x, -0.001);
    EXPECT_EQ(ys(series), (std::vector<double> {30, 10, 35}));
    EXPECT_EQ(series.points[1].label, u"S2"_s);
    EXPECT_EQ(chart.axes.leftTitle, u"Section Time (s)"_s);
    EXPECT_EQ(chart.axes.bottomTitle, u"Lap Distance (Section)"_s);
    EXPECT_EQ(chart.axes.chartTitle, u"Lap Analysis - Section Details\n Best Lap"_s);

    options.GraphSpeed = true; // a 0.5-mile section in 10 s
    pass();
    // 0.5 miles * 3600 / 10 s = 180 mph. Metric then scales the same value by 1.609344.
    EXPECT_DOUBLE_EQ(chart.series[0].points[1].y, 180);
    EXPECT_EQ(chart.axes.leftTitle, u"Section Speed (mph)"_s);
    model.LiveSessionInfo.Metric = true;
    pass();
    EXPECT_NEAR(chart.series[0].points[1].y, 180 * 1.609344, 1e-9);
    EXPECT_EQ(chart.axes.leftTitle, u"Section Speed (Kph)"_s);
}

TEST_F(LapAnalysis, ASectionSlowerThanTheWholeCompareLapIsDropped)
{
    options.type = GraphType::LapSection;
    TCompetitorInfo &seven = lapCar(u"7"_s, {});
    // No crossings are needed, as this graph works from section times. Sections of 95 s and 99.999
    // s are longer than the whole lap, yet that alone does not drop them: the limit applies to the
    // difference from the base.
    seven.LapList[1] = lap({}, 90000, {95000, 99999, 30000});
    TCompetitorInfo &base = lapCar(u"5"_s, {});
    base.LapList[1] = lap({}, 60000, {5000, 10000, 20000});
    model.ViewCompetitors = model.LiveCompetitors;
    options.BaseLap = GraphBaseLap::Specific;
    options.BaseLapCar = u"5"_s;
    options.BaseLapNumber = 1;
    options.CompareLap = GraphCompareLap::Specific;
    options.CompareLapNumber = 1;
    pass();
    // S1 is 90 s slower, S2 89.999 s: only S2 and S3 are drawn.
    EXPECT_EQ(ys(chart.series[0]), (std::vector<double> {89.999, 10}));
    EXPECT_EQ(chart.axes.leftTitle, u"Delta Section Time (s)"_s);
    options.GraphSpeed = true;
    pass();
    ASSERT_EQ(chart.series[0].points.size(), 2u);
    // For S3 the base does 0.5 miles in 20 s, 90 mph, and the compare lap in 30 s, 60 mph, so the
    // point is at 30. The speed difference is base less compare, the reverse of the time
    // difference, so a slower section is positive in both.
    EXPECT_NEAR(chart.series[0].points[1].y, 0.5 * 3600000 * (1.0 / 20000 - 1.0 / 30000), 1e-9);
}

} // namespace
} // namespace vantrel
