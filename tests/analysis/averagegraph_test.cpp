// The average lap times graph: running averages per car from the model (in lap order, stint by
// stint, or fastest first) and per driver from the session log.

#include "graphfixture.h"

#include "analysis/graphs/graphrefresh.h"
#include "model/listsorting.h"
#include "model/sessionmodel.h"
#include "store/sessionschema.h"
#include "store/tabledefinition.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <vector>

namespace vantrel {
namespace {

using namespace Qt::StringLiterals;

// The graph type is set in the constructor, so it is in place before any SetUp runs, also for the
// by-driver tests derived from this class.
class AverageGraphTest : public GraphTest
{
protected:
    AverageGraphTest() { options.type = GraphType::AverageLaptimes; }

    static std::vector<double> ys(const GraphSeries &series)
    {
        std::vector<double> result;
        for (const GraphPoint &point : series.points)
            result.push_back(point.y);
        return result;
    }
};

TEST_F(AverageGraphTest, SortedAveragesNeverDecreaseAndEndAtTheWholeAverage)
{
    TCompetitorInfo &car = addCar(u"7"_s, {62000, 60000, 65000, 61000});
    // The sorted list must be filled before the field is assigned to the view below. Sorted, the
    // laps are 60, 61, 62 and 65 s, giving averages of 60, 121 / 2 = 60.5, 183 / 3 = 61 and 248 /
    // 4 = 62.
    SortLapsByTimeInto(car.SortedLaps, car.LapList);
    model.ViewCompetitors = model.LiveCompetitors;
    options.SortByTimes = true;
    pass();
    const GraphSeries &series = chart.series[0];
    EXPECT_EQ(xs(series), (std::vector<double> {1, 2, 3, 4}));
    EXPECT_EQ(ys(series), (std::vector<double> {60, 60.5, 61, 62}));
    EXPECT_EQ(chart.axes.chartTitle, u"Average Lap Times (s) (Sorted)"_s);
    EXPECT_EQ(chart.axes.leftTitle, u"Average Lap Time (s)"_s);
    EXPECT_EQ(chart.axes.bottomTitle, u"Laps Averaged"_s);

    // The limit fixes the end of the axis at 20 although the car has four laps.
    options.MaxLaps = true;
    options.MaxLapsToGraph = 20;
    pass();
    EXPECT_EQ(chart.axes.bottomMax.mode, GraphAxisEnd::Mode::Fixed);
    EXPECT_DOUBLE_EQ(chart.axes.bottomMax.value, 20);
}

TEST_F(AverageGraphTest, APitLapRestartsTheAverageOnTheTwoLapsAfterIt)
{
    TCompetitorInfo &car = addCar(u"7"_s, {60000, 60000, 90000, 100000, 62000, 64000});
    // LapList counts laps from 1, so this is the 90 s lap. It closes its stint at 210 / 3 = 70.
    // Lap 4 then stands alone at 100, and lap 5 starts afresh at 62, which keeps the slow lap out
    // of the pits from weighing on lap 6: (62 + 64) / 2 = 63.
    car.LapList[3].LapStatus = u"P"_s;
    pass();
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {1, 2, 3, 4, 5, 6}));
    // The pit lap still counts in the stint before; laps 4 and 5 start again.
    EXPECT_EQ(ys(chart.series[0]), (std::vector<double> {60, 60, 70, 100, 62, 63}));
    EXPECT_EQ(chart.axes.chartTitle, u"Average Lap Times (s)"_s);
    EXPECT_EQ(chart.axes.bottomTitle, u"Lap"_s);
}

TEST_F(AverageGraphTest, LapsOfAnHourAndTowedLapsAreLeftOut)
{
    // These two times sit on either side of the limit: 3599999 ms is dropped and 3599998 ms is
    // kept. A dropped lap leaves a gap in x, as the remaining points keep their lap numbers.
    TCompetitorInfo &car = addCar(u"7"_s, {3599999, 3599998, 60000, 60000});
    car.LapList[3].GapOnTrack = model.TowThreshold; // not above: towed
    car.LapList[4].GapOnTrack = model.TowThreshold + 1;
    pass();
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {2, 3, 4}));
    EXPECT_DOUBLE_EQ(chart.series[0].points[0].y, 3599.998);
    options.ExcludeTow = true;
    pass();
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {2, 4}));
    EXPECT_DOUBLE_EQ(chart.series[0].points[1].y, (3599.998 + 60) / 2);
}

TEST_F(AverageGraphTest, GraphSpeedWithoutATrackLengthGivesTimesUnderSpeedTitles)
{
    addCar(u"7"_s, {45000});
    options.GraphSpeed = true;
    struct Case
    {
        double length;
        bool metric;
        double y;
        const char16_t *title;
    };
    // With a length of 0 no speed can be worked out, so the value stays 45 s. Otherwise 2.5 miles
    // in 45 s is 2.5 * 3600 / 45 = 200 mph, or 321.8688 Kph.
    for (const Case &c : {Case {0, false, 45.0, u"Average Lap Speed (mph)"},
             Case {2.5, false, 200.0, u"Average Lap Speed (mph)"},
             Case {2.5, true, 321.8688, u"Average Lap Speed (Kph)"}}) {
        model.LiveSessionInfo.TrackLength = c.length;
        model.LiveSessionInfo.Metric = c.metric;
        pass();
        EXPECT_NEAR(chart.series[0].points[0].y, c.y, 1e-9) << c.length;
        EXPECT_EQ(chart.axes.chartTitle, QString::fromUtf16(c.title));
        EXPECT_EQ(chart.axes.leftTitle, QString::fromUtf16(c.title));
    }
}

// Car 12's session log with drivers "B" (laps 1 to 3) and "A" (laps 4 and 5).
class AverageByDriverTest : public ByDriverGraphTest<AverageGraphTest>
{
protected:
    void SetUp() override
    {
        openLog(u"average_by_driver"_s, u"SessionLog"_s,
            {u"Number"_s, u"Driver"_s, u"Laps"_s, u"LapTime"_s, u"ElapsedTime"_s, u"TOD"_s,
                u"TrackStatus"_s, u"LapStatus"_s, u"GapOnTrack"_s});
        // A fatal failure inside openLog returns from that helper alone, so it is checked here
        // before rows are written.
        ASSERT_FALSE(HasFatalFailure());
        const auto row = [&](const char16_t *number, const char16_t *driver, int lap, int time,
                             const char16_t *track, const char16_t *status) {
            // The values must follow the column order given to openLog. The time of day starts at
            // 50400000 ms, which is 14:00, and moves on one minute per lap.
            logRow({QString::fromUtf16(number), QString::fromUtf16(driver), lap, time, lap * 60000,
                50400000 + lap * 60000, QString::fromUtf16(track), QString::fromUtf16(status),
                100000});
        };
        row(u"12", u"B", 1, 60000, u"G", u"T");
        row(u"12", u"B", 2, 62000, u"Y", u"T");
        row(u"12", u"B", 3, 64000, u"Y", u"P"); // a pit lap under yellow
        row(u"12", u"A", 4, 70000, u"G", u"T");
        row(u"12", u"A", 5, 50000, u"G", u"T");
        // A lap without a driver name: it must not give car 12 a third series.
        row(u"12", u"", 6, 61000, u"G", u"T");
        row(u"13", u"C", 1, 61000, u"G", u"T");
        // The cars have no laps in the model, so the points in these tests can come from the log
        // alone.
        addCar(u"12"_s, {});
        addCar(u"13"_s, {});
        addCar(u"12\") OR (\"1\"=\"1"_s, {}); // a crafted number in the field
        options.ByDriver = true;
    }
};

TEST_F(AverageByDriverTest, EachDriverGetsASeriesInNameOrder)
{
    chart.axes.bottomTitle = u"Before"_s;
    EXPECT_EQ(passDb({u"12"_s}).error, QString());
    ASSERT_EQ(chart.series.size(), 2u);
    EXPECT_EQ(chart.series[0].title, u"12-A"_s);
    EXPECT_EQ(chart.series[1].title, u"12-B"_s);
    // Driver A comes first by name although B drove first. The averages run per driver: 70, then
    // (70 + 50) / 2 = 60.
    EXPECT_EQ(ys(chart.series[0]), (std::vector<double> {70, 60}));
    EXPECT_EQ(ys(chart.series[1]), (std::vector<double> {60, 61, 62}));
    EXPECT_EQ(xs(chart.series[1]), (std::vector<double> {1, 2, 3}));
    EXPECT_EQ(chart.axes.bottomTitle, u"Before"_s); // not this path's to set

    // Sorted: each driver's laps fastest first.
    options.SortByTimes = true;
    passDb({u"12"_s});
    EXPECT_EQ(ys(chart.series[0]), (std::vector<double> {50, 60}));
    // On this path the sorted points count from 0, while the sorted graph from the model counts
    // from 1.
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {0, 1}));
}

TEST_F(AverageByDriverTest, APitLapUnderYellowIsRed)
{
    options.YellowLaps = true;
    options.PitStops = true;
    passDb({u"12"_s});
    const GraphSeries &b = chart.series[1];
    ASSERT_EQ(b.points.size(), 3u);
    EXPECT_EQ(b.points[0].color, b.color);
    EXPECT_EQ(b.points[1].color, 0x00FFFF); // yellow
    // Lap 3 is both a yellow lap and a pit lap, and the pit colour wins. Colour values hold red in
    // the lowest byte, so 0x0000FF is red.
    EXPECT_EQ(b.points[2].color, 0x0000FF); // red
}

TEST_F(AverageByDriverTest, TimeOfDayLabelsFollowTheUnitOfTheValue)
{
    options.xAxis = GraphXAxis::TimeOfDay;
    passDb({u"13"_s});
    const GraphPoint &lap = chart.series[0].points[0];
    // The position is the fraction of a day, taken from the log's time of day in milliseconds:
    // 50460000 / 86400000 for lap 1. Switching to speed adds milliseconds to the label.
    EXPECT_DOUBLE_EQ(lap.x, (50400000.0 + 60000) / 86400000);
    EXPECT_EQ(lap.label, u"14:01:00"_s);
    EXPECT_TRUE(chart.series[0].dateTimeX);
    model.LiveSessionInfo.TrackLength = 2.5;
    options.GraphSpeed = true;
    passDb({u"13"_s});
    EXPECT_EQ(chart.series[0].points[0].label, u"14:01:00.000"_s); // miles per hour
}

TEST_F(AverageByDriverTest, ACraftedNumberSelectsNoOtherRowsAndTheModelStaysAlone)
{
    const QByteArray before = digest();
    // Taken as a plain value, this text equals no Number in the log, so there is no series, not
    // even for car 12.
    passDb({u"12\") OR (\"1\"=\"1"_s});
    EXPECT_TRUE(chart.series.empty());
    // A number without rows is passed over and does not stop the next one from being drawn.
    passDb({u"999"_s, u"13"_s});
    ASSERT_EQ(chart.series.size(), 1u);
    EXPECT_EQ(chart.series[0].title, u"13-C"_s);
    EXPECT_EQ(digest(), before);
}

} // namespace
} // namespace vantrel
