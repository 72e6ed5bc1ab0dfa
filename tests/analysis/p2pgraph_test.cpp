// The push-to-pass and passes graphs on hand-built models: the car-based frame they share
// (series kind, lookup, title, range filter, x positions) and each builder's own values.

#include "graphfixture.h"

#include "analysis/graphs/graphrefresh.h"
#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <vector>

namespace vantrel {
namespace {

using namespace Qt::StringLiterals;

// Adds helpers for filling the model and reading series to GraphTest. A test fills the model, sets
// the options, calls pass() and then inspects chart. Several passes may run on the same chart, so
// a later one also shows what is replaced and what is reused.
class CarGraphTest : public GraphTest
{
protected:
    // Push-to-pass left at the end of lap 0, 1, 2, ... of car 7.
    TCompetitorInfo &p2pCar(const std::vector<int32_t> &remaining)
    {
        // The first value belongs to lap 0, so n values need n - 1 timed laps of 60,000 ms. The
        // list must not be empty, or the unsigned subtraction wraps round to a huge count.
        TCompetitorInfo &car = addCar(u"7"_s, std::vector<int64_t>(remaining.size() - 1, 60000));
        for (size_t i = 0; i < remaining.size(); ++i)
            car.LapList[int64_t(i)].PushToPass = remaining[i];
        return car;
    }

    // The order of the calls matters: a section's place in this list is the index at which its
    // times are looked up in a lap's SectionTimes.
    void section(const char16_t *name, const char16_t *alias, const char16_t *type)
    {
        TSectionData s;
        s.Name = QString::fromUtf16(name);
        s.Alias = QString::fromUtf16(alias);
        s.SectionType = QString::fromUtf16(type);
        model.TrackData.SectionList.append(s);
    }

    // One lap's section list: element k holds used push-to-pass and passes values[k].
    static DynArray<TSectionTimes> sectionTimes(const std::vector<int32_t> &values)
    {
        // The same number goes into both fields, so one helper serves the push-to-pass and the
        // passes tests.
        DynArray<TSectionTimes> times;
        for (const int32_t value : values) {
            TSectionTimes t;
            t.PushToPassStart = value;
            t.Passes = value;
            times.append(t);
        }
        return times;
    }

    static std::vector<double> ys(const GraphSeries &series)
    {
        std::vector<double> result;
        for (const GraphPoint &point : series.points)
            result.push_back(point.y);
        return result;
    }

    static std::vector<QString> labels(const GraphSeries &series)
    {
        std::vector<QString> result;
        for (const GraphPoint &point : series.points)
            result.push_back(point.label);
        return result;
    }
};

TEST_F(CarGraphTest, P2PRemainingOfAllZeroLapsIsATitledSeriesWithoutPoints)
{
    // Laps with nothing left give no points, yet the car keeps its titled series.
    p2pCar({0, 0, 0, 0});
    options.type = GraphType::P2PRemaining;
    pass();
    ASSERT_EQ(chart.series.size(), 1u);
    EXPECT_EQ(chart.series[0].kind, GraphSeriesKind::Line);
    EXPECT_EQ(chart.series[0].title, u"7"_s);
    EXPECT_TRUE(chart.series[0].points.empty());
    EXPECT_EQ(chart.axes.chartTitle, u"P2P Remaining"_s);
    EXPECT_EQ(chart.axes.leftTitle, u"P2P Remaining (s)"_s);
    EXPECT_EQ(chart.axes.bottomTitle, u"Lap"_s);

    model.ViewCompetitors[0].LapList[1].PushToPass = 150;
    model.ViewCompetitors[0].LapList[3].PushToPass = 90;
    pass();
    // Laps 0 and 2 are still zero and are skipped, while the others stay at their own lap numbers.
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {1, 3}));
    EXPECT_EQ(ys(chart.series[0]), (std::vector<double> {150, 90}));
}

TEST_F(CarGraphTest, P2PUsedStartsFromLapZeroAndSkipsLapsAfterAnEmptyAllowance)
{
    // Lap 1 from lap 0's 200; a rise at lap 2; lap 4 follows an empty allowance.
    p2pCar({200, 190, 195, 0, 50, 40});
    options.type = GraphType::P2PUsed;
    pass();
    ASSERT_EQ(chart.series.size(), 1u);
    const GraphSeries &bars = chart.series[0];
    EXPECT_EQ(bars.kind, GraphSeriesKind::Bar);
    // Each bar is the previous lap's allowance minus the lap's own: 200 - 190 = 10, 190 - 195 =
    // -5, 195 - 0 = 195 and 50 - 40 = 10. Lap 4 has no bar because lap 3 ended at 0, so there was
    // nothing to use.
    EXPECT_EQ(xs(bars), (std::vector<double> {1, 2, 3, 5}));
    EXPECT_EQ(ys(bars), (std::vector<double> {10, -5, 195, 10}));
    EXPECT_EQ(labels(bars)[0], u"1"_s);
    EXPECT_FALSE(bars.dateTimeX);
    EXPECT_EQ(chart.axes.chartTitle, u"P2P Usage"_s);
    EXPECT_EQ(chart.axes.leftTitle, u"P2P Used (s)"_s);

    // Against the time of day the bars sit at the laps' times, the axis still counts laps.
    options.xAxis = GraphXAxis::TimeOfDay;
    pass();
    EXPECT_TRUE(chart.series[0].dateTimeX);
    // 50,400,000 ms is 14:00, and one lap of 60,000 ms makes it 14:01. Dividing by the
    // milliseconds in a day gives the fraction of the day used as x.
    EXPECT_DOUBLE_EQ(chart.series[0].points[0].x, (50400000.0 + 60000) / 86400000);
    EXPECT_EQ(chart.series[0].points[0].label, u"14:01:00.000"_s);
    EXPECT_EQ(chart.axes.bottomTitle, u"Lap"_s);
}

TEST_F(CarGraphTest, P2PUsedPerSectionNumbersOnlyStraightsButTotalsByListPosition)
{
    section(u"S1", u"T1", u"S");
    section(u"Lap", u"", u"L");
    section(u"S2", u"", u"S");
    section(u"Pit", u"", u"C");
    section(u"S3", u"T3", u"S");
    TCompetitorInfo &car = p2pCar({100, 90, 80});
    // The 100s stand at the positions of the sections that are not straights. They would show up
    // in the bars if the totals were taken by the straight's number instead of its place in the
    // list.
    car.LapList[1].SectionTimes = sectionTimes({1, 100, 2, 100, 3});
    // The sixth entry has no section to belong to, and its 999 must not appear in any bar.
    car.LapList[2].SectionTimes = sectionTimes({1, 100, 2, 100, 3, 999}); // one too many
    options.type = GraphType::P2PUsedPerSection;
    options.xAxis = GraphXAxis::TimeOfDay; // no effect on sections
    pass();
    const GraphSeries &bars = chart.series[0];
    // Straights are counted on their own, so the third and fifth sections of the list become bars
    // 2 and 3.
    EXPECT_EQ(xs(bars), (std::vector<double> {1, 2, 3}));
    // Summed over both laps: 1 + 1, 2 + 2 and 3 + 3.
    EXPECT_EQ(ys(bars), (std::vector<double> {2, 4, 6}));
    // The alias is the label, and a section without one falls back to its name, as S2 does.
    EXPECT_EQ(labels(bars), (std::vector<QString> {u"T1"_s, u"S2"_s, u"T3"_s}));
    EXPECT_FALSE(bars.dateTimeX);
    EXPECT_EQ(chart.axes.chartTitle, u"P2P Usage Per Section"_s);
    EXPECT_EQ(chart.axes.bottomTitle, u"Section"_s);
}

TEST_F(CarGraphTest, FixedLeftAxisLeavesOutValuesOutsideUnlessIncluded)
{
    // Lap 0 is dropped for being zero, not by the range, so 150 is the only value the fixed axis
    // decides on.
    p2pCar({0, 150, 40, 20});
    options.type = GraphType::P2PRemaining;
    options.leftAxisAutomatic = false;
    options.leftAxisMin = 0;
    options.leftAxisMax = 100;
    pass();
    EXPECT_EQ(ys(chart.series[0]), (std::vector<double> {40, 20}));
    options.IncludeOutOfRange = true;
    pass();
    EXPECT_EQ(ys(chart.series[0]), (std::vector<double> {150, 40, 20}));
    options.IncludeOutOfRange = false;
    // The limits of 0 and 100 are still set, but an automatic axis does not filter by them.
    options.leftAxisAutomatic = true;
    pass();
    EXPECT_EQ(ys(chart.series[0]), (std::vector<double> {150, 40, 20}));
}

TEST_F(CarGraphTest, SeriesTitleJoinsNumberLastNameAndMake)
{
    p2pCar({100, 90}).Make = u"Honda"_s;
    struct Case
    {
        bool driver;
        bool make;
        const char16_t *title;
    };
    // One type draws a line and the other bars, and both must build the title the same way. A part
    // that is switched off leaves no stray hyphen.
    for (const GraphType type : {GraphType::P2PRemaining, GraphType::PassesPerLap}) {
        options.type = type;
        for (const Case &c : {Case {false, false, u"7"}, Case {true, false, u"7-Lee"},
                 Case {false, true, u"7-Honda"}, Case {true, true, u"7-Lee-Honda"}}) {
            options.DriverName = c.driver;
            options.Make = c.make;
            pass();
            EXPECT_EQ(chart.series[0].title, QString::fromUtf16(c.title)) << int(type);
        }
    }
}

TEST_F(CarGraphTest, LinesAndBarsReplaceEachOtherAndUnknownCarsGetNoSeries)
{
    p2pCar({100, 90, 80});
    addCar(u"8"_s, {60000});
    options.type = GraphType::P2PRemaining;
    pass({u"7"_s, u"8"_s});
    ASSERT_EQ(chart.series.size(), 2u);
    // The id is kept by value because the next pass replaces the series; a line cannot turn into a
    // bar under the same id.
    const int64_t line = chart.series[0].id;
    options.type = GraphType::P2PUsed;
    // The unknown 999 stands in the middle, so car 8 must move up to index 1 without a gap.
    pass({u"7"_s, u"999"_s, u"8"_s});
    ASSERT_EQ(chart.series.size(), 2u);
    EXPECT_EQ(chart.series[0].kind, GraphSeriesKind::Bar);
    EXPECT_NE(chart.series[0].id, line);
    EXPECT_EQ(chart.series[1].title, u"8"_s);
    EXPECT_TRUE(chart.series[1].points.empty()); // no allowance: a titled, empty series
    // Looking up a car that does not exist must not add it to the model.
    EXPECT_EQ(model.LiveCompetitors.length(), 2);
    const int64_t bar = chart.series[0].id;
    options.type = GraphType::PassesPerLap;
    pass({u"7"_s});
    // Both graph types use bars, so the series survives the change of type.
    EXPECT_EQ(chart.series[0].id, bar); // the bar is reused
}

TEST_F(CarGraphTest, PassesPerLapShowsZeroBarsAndTimesOfDayUnmarked)
{
    TCompetitorInfo &car = addCar(u"7"_s, {60000, 60000, 60000});
    car.LapList[2].Passes = 2;
    options.type = GraphType::PassesPerLap;
    pass();
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {1, 2, 3}));
    // Zero is a real count here and gets a bar, whereas the remaining push-to-pass graph skips its
    // zero laps.
    EXPECT_EQ(ys(chart.series[0]), (std::vector<double> {0, 2, 0}));
    EXPECT_EQ(chart.axes.chartTitle, u"Passes Per Lap"_s);
    EXPECT_EQ(chart.axes.leftTitle, u"Passes"_s);

    options.xAxis = GraphXAxis::TimeOfDay;
    pass();
    const GraphSeries &bars = chart.series[0];
    EXPECT_DOUBLE_EQ(bars.points[1].x, (50400000.0 + 120000) / 86400000); // 14:02 of the day
    EXPECT_EQ(bars.points[1].label, u"14:02:00.000"_s);
    // The x values are fractions of a day, but unlike the push-to-pass usage bars the series is
    // not flagged as date-time.
    EXPECT_FALSE(bars.dateTimeX);
    EXPECT_FALSE(chart.axes.bottomDateTime);
    EXPECT_EQ(chart.axes.bottomTitle, u"Lap"_s);
}

TEST_F(CarGraphTest, PassesPerSectionGivesEverySectionItsPlaceInTrackOrder)
{
    section(u"Turn1", u"T1", u"S");
    section(u"Back", u"", u"L");
    section(u"Turn3", u"T3", u"C");
    TCompetitorInfo &car = addCar(u"7"_s, {60000, 60000});
    car.LapList[1].SectionTimes = sectionTimes({0, 0, 1});
    car.LapList[2].SectionTimes = sectionTimes({0, 0, 2});
    options.type = GraphType::PassesPerSection;
    pass();
    const GraphSeries &bars = chart.series[0];
    // Every section type gets a bar here, not only the straights, and a section without passes
    // keeps a zero bar. The third totals 1 + 2 = 3.
    EXPECT_EQ(xs(bars), (std::vector<double> {1, 2, 3}));
    EXPECT_EQ(ys(bars), (std::vector<double> {0, 0, 3}));
    EXPECT_EQ(labels(bars), (std::vector<QString> {u"T1"_s, u"Back"_s, u"T3"_s}));
    EXPECT_EQ(chart.axes.chartTitle, u"Passes Per Section"_s);
    EXPECT_EQ(chart.axes.bottomTitle, u"Section"_s);

    // A bar the range leaves out keeps its place empty.
    options.leftAxisAutomatic = false;
    options.leftAxisMin = 1;
    options.leftAxisMax = 5;
    pass();
    // The two zero bars fall below the minimum of 1, and the remaining bar stays at 3 and is not
    // renumbered.
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {3}));
}

TEST_F(CarGraphTest, BuildersLeaveTheModelAsTheyFoundIt)
{
    section(u"S1", u"T1", u"S");
    TCompetitorInfo &car = p2pCar({100, 90, 80});
    car.LapList[1].SectionTimes = sectionTimes({3});
    car.LapList[2].Passes = 1;
    // Taken once before the first pass and compared after every type, so the first mismatch names
    // the builder that changed the model.
    const QByteArray before = digest();
    for (const GraphType type :
        {GraphType::P2PRemaining, GraphType::P2PUsed, GraphType::P2PUsedPerSection,
            GraphType::PassesPerSection, GraphType::PassesPerLap, GraphType::AverageLaptimes}) {
        options.type = type;
        // Car 12 is not in the model: asking for it must give no error, no series and no new
        // entry.
        EXPECT_EQ(pass({u"7"_s, u"12"_s}).error, QString()) << int(type);
        EXPECT_EQ(chart.series.size(), 1u) << int(type);
        EXPECT_EQ(digest(), before) << int(type);
    }
}

} // namespace
} // namespace vantrel
