/*
 * Runs chart passes over a small session model and compares the resulting series, points and axis
 * titles with values worked out by hand. A test adds cars, sets options and calls a pass; later
 * passes in the same test draw on the same chart, so they also show what is reused or reset. The
 * by-driver tests take their laps from a session log table instead of the model. The menu tests
 * need no chart: a click changes the marks in a menu state, returns what the window has to do, and
 * the marks are then read into the graph options.
 */
#include "graphfixture.h"

#include "analysis/graphs/graphmenu.h"
#include "analysis/graphs/graphrefresh.h"
#include "analysis/graphs/laptimegraph.h"
#include "model/sessionmodel.h"
#include "model/sessionsnapshot.h"
#include "store/sessionschema.h"
#include "store/tabledefinition.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>

#include <vector>

namespace vantrel {
namespace {

using namespace Qt::StringLiterals;

TEST_F(GraphTest, LapTimesVisitTheLatestTimedLapsUpToTheLimit)
{
    // Lap n sits at index n - 1, and a time of 0 leaves the lap untimed. Counting ten timed laps
    // back from 40 and skipping 35 and 31 ends at lap 29.
    std::vector<int64_t> times(40, 60000);
    times[31 - 1] = 0; // two of the latest twelve laps untimed
    times[35 - 1] = 0;
    addCar(u"7"_s, times);
    options.MaxLapsToGraph = 10;
    for (const bool item : {false, true}) {
        options.MaxLaps = item; // the limit holds with or without the item
        pass();
        ASSERT_EQ(chart.series.size(), 1u);
        EXPECT_EQ(xs(chart.series[0]),
            (std::vector<double> {40, 39, 38, 37, 36, 34, 33, 32, 30, 29}));
        EXPECT_EQ(chart.series[0].title, u"7"_s);
        EXPECT_EQ(chart.series[0].points[0].label, u"40"_s);
        EXPECT_DOUBLE_EQ(chart.series[0].points[0].y, 60.0);
    }

    // A towed lap still takes one of the ten places.
    model.ViewCompetitors[0].LapList[38].GapOnTrack = 1000;
    options.ExcludeTow = true;
    pass();
    // LapList is indexed by lap number from 0, so entry 38 is lap 38. Nine points remain, because
    // the walk still ends at lap 29 and does not reach back to 28 for a replacement.
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {40, 39, 37, 36, 34, 33, 32, 30, 29}));

    // A negative limit draws no points, but the car keeps its series.
    options.MaxLapsToGraph = -1;
    pass();
    EXPECT_TRUE(chart.series[0].points.empty());
}

struct SpeedCase
{
    double length;
    bool metric;
    double y;
    const char16_t *title;
};

TEST_F(GraphTest, GraphSpeedGivesLapSpeedsUnderSpeedTitles)
{
    // One lap of 45 s over 2.5 miles is 2.5 * 3600 / 45 = 200 mph, and times 1.609344 that is
    // 321.8688 km/h. With a track length of 0 no speed can be worked out, so the point falls back
    // to 45.0 seconds while the speed title stays.
    addCar(u"7"_s, {45000});
    options.GraphSpeed = true;
    for (const SpeedCase &c : {SpeedCase {2.5, false, 200.0, u"Lap Speed (mph)"},
             SpeedCase {2.5, true, 321.8688, u"Lap Speed (Kph)"},
             SpeedCase {0, false, 45.0, u"Lap Speed (mph)"}}) { // no length: times
        model.LiveSessionInfo.TrackLength = c.length;
        model.LiveSessionInfo.Metric = c.metric;
        pass();
        EXPECT_NEAR(chart.series[0].points[0].y, c.y, 1e-9) << c.length << c.metric;
        EXPECT_EQ(chart.axes.chartTitle, QString::fromUtf16(c.title));
        EXPECT_EQ(chart.axes.leftTitle, QString::fromUtf16(c.title));
    }
    // The same chart must get its time titles back, so a pass has to set the titles again and not
    // rely on those left by the last one.
    options.GraphSpeed = false;
    pass();
    EXPECT_EQ(chart.axes.chartTitle, u"Lap Times (s)"_s);
    EXPECT_EQ(chart.axes.leftTitle, u"Lap Time (s)"_s);
}

TEST_F(GraphTest, SortByTimesRunsFromBestToWorst)
{
    // The car starts at 14:00:00, so lap 2 ends 50 + 48 = 98 s later, at 14:01:38. That is the
    // label expected on the first sorted point.
    addCar(u"7"_s, {50000, 48000, 49000});
    options.SortByTimes = true;
    options.xAxis = GraphXAxis::TimeOfDay;
    pass();
    const GraphSeries &series = chart.series[0];
    ASSERT_EQ(series.points.size(), 3u);
    // Sorted points are placed by rank from 0, so x is no longer a time even though the
    // time-of-day axis is chosen.
    EXPECT_EQ(xs(series), (std::vector<double> {0, 1, 2}));
    EXPECT_DOUBLE_EQ(series.points[0].y, 48.0);
    EXPECT_DOUBLE_EQ(series.points[2].y, 50.0);
    EXPECT_FALSE(series.dateTimeX);
    EXPECT_EQ(chart.axes.chartTitle, u"Lap Times (s) (Sorted)"_s);
    // Each point keeps the label of the time it came from.
    EXPECT_EQ(series.points[0].label, u"14:01:38"_s);

    // With the item checked the bottom axis ends at the limit itself, 10, and not at the three
    // points that exist.
    options.MaxLaps = true;
    options.MaxLapsToGraph = 10;
    pass();
    EXPECT_EQ(chart.axes.bottomMax.mode, GraphAxisEnd::Mode::Fixed);
    EXPECT_DOUBLE_EQ(chart.axes.bottomMax.value, 10);
}

TEST_F(GraphTest, TimeRangeFixesTheBottomAxis)
{
    addCar(u"7"_s, {60000, 60000});
    options.xAxis = GraphXAxis::TimeOfDay;
    // The range is given in seconds of the day, while the axis and the points use fractions of a
    // day: 14 * 3600 s becomes 14 / 24.
    options.TimeRangeMin = 14 * 3600;
    options.TimeRangeMax = 15 * 3600;
    pass();
    EXPECT_TRUE(chart.series[0].dateTimeX);
    EXPECT_EQ(chart.axes.bottomTitle, u"Time Of Day"_s);
    EXPECT_EQ(chart.axes.bottomMin.mode, GraphAxisEnd::Mode::Fixed);
    EXPECT_DOUBLE_EQ(chart.axes.bottomMin.value, 14.0 / 24);
    EXPECT_DOUBLE_EQ(chart.axes.bottomMax.value, 15.0 / 24);
    // Point 0 is the latest lap, lap 2, which ends 120 s after 14:00. In milliseconds that is
    // 50400000 + 120000, divided by the 86400000 of a day.
    EXPECT_DOUBLE_EQ(chart.series[0].points[0].x, (50400000.0 + 120000) / 86400000);

    // Both ends at 0 mean that no range is set, which hands the axis back to automatic scaling.
    options.TimeRangeMin = options.TimeRangeMax = 0;
    pass();
    EXPECT_EQ(chart.axes.bottomMin.mode, GraphAxisEnd::Mode::Auto);
}

TEST_F(GraphTest, FixedLeftAxisDropsSlowerLapsUnlessOutOfRangeIsIncluded)
{
    addCar(u"7"_s, {45000, 52000, 47000});
    // The axis limits are in seconds, so the 52 s of lap 2 lie above the maximum of 50. The lap is
    // left out unless out-of-range laps are asked for.
    options.leftAxisAutomatic = false;
    options.leftAxisMin = 40;
    options.leftAxisMax = 50;
    pass();
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {3, 1}));
    options.IncludeOutOfRange = true;
    pass();
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {3, 2, 1}));
}

TEST_F(GraphTest, PointColoursFollowTheLapMarks)
{
    TCompetitorInfo &car = addCar(u"7"_s, {60000, 60000, 60000});
    car.LapList[1].TrackStatus = u"Y"_s;
    car.LapList[2].LapStatus = u"P"_s;
    // The marks were set on the live car, but a pass draws from the view list, so the view needs a
    // fresh copy to show them.
    model.ViewCompetitors = model.LiveCompetitors;
    options.YellowLaps = options.PitStops = true;
    pass();
    const GraphSeries &series = chart.series[0];
    // Points run from the latest lap back: of three laps, lap 1 is point 2 and lap 2 is point 1.
    // Lap 3 has no mark and keeps the colour of the series.
    EXPECT_EQ(series.points[2].color, 0x00FFFF);
    EXPECT_EQ(series.points[1].color, 0x0000FF);
    EXPECT_EQ(series.points[0].color, series.color);
}

TEST_F(GraphTest, CarListRulesFallBackToTheSelectedCars)
{
    // Each car meets a different rule: 1 is selected, 2 has a class other than Safety, and 3 is
    // active but in the Safety class, which keeps it out of the all-cars list.
    addCar(u"1"_s, {}).Selected = true;
    addCar(u"2"_s, {}).ClassName = u"GT"_s;
    addCar(u"3"_s, {}).Status = u"Active"_s;
    model.LiveCompetitors[2].ClassName = u"Safety"_s;
    model.ViewCompetitors = model.LiveCompetitors;
    struct Case
    {
        GraphCarRule rule;
        QStringList current;
        QStringList cars;
        // True where the rule found no cars and the selected ones were taken instead, so the menu
        // has to move its mark to Synchronize. Choosing Synchronize itself leaves it false.
        bool synchronize;
    };
    // A custom list that is not empty is kept as given, even with number 9, which is not in the
    // field. Synchronize ignores the current list and replaces car 2 with the selected car 1.
    for (const Case &c : {Case {GraphCarRule::Custom, {}, {u"1"_s}, true},
             Case {GraphCarRule::Custom, {u"9"_s}, {u"9"_s}, false},
             Case {GraphCarRule::MyClass, {}, {u"1"_s}, true}, // no team car
             Case {GraphCarRule::AllCars, {}, {u"2"_s}, false},
             Case {GraphCarRule::CarsOnTrack, {}, {u"3"_s}, false},
             Case {GraphCarRule::Synchronize, {u"2"_s}, {u"1"_s}, false}}) {
        const GraphCarList list = RefillCarList(model, c.rule, c.current);
        EXPECT_EQ(list.cars, c.cars) << int(c.rule);
        EXPECT_EQ(list.checkSynchronize, c.synchronize) << int(c.rule);
    }
}

TEST_F(GraphTest, PassReusesSeriesByPositionAndTrimsTheRest)
{
    QStringList ten;
    for (int i = 1; i <= 10; ++i) {
        addCar(QString::number(i), {60000});
        ten.append(QString::number(i));
    }
    pass(ten);
    ASSERT_EQ(chart.series.size(), 10u);
    // The id tells a reused series from a new one in the same place. The check further down that
    // two ids differ is what gives the later comparison its meaning.
    const int64_t first = chart.series[0].id;
    const int64_t third = chart.series[2].id;
    options.type = GraphType::Telemetry; // a type without a builder: nothing drawn
    // A pass that uses no series trims the chart to nothing, so the next lap-time pass has to
    // create its ten series anew.
    EXPECT_EQ(pass({u"8"_s}).SeriesUsed, 0);
    EXPECT_TRUE(chart.series.empty());

    options.type = GraphType::LapTime;
    pass(ten);
    const int64_t kept = chart.series[2].id;
    // Three cars take positions 0 to 2 and the other seven series go. Position 2 keeps its id
    // although it now shows car 6 instead of car 3.
    const GraphPassResult result = pass({u"4"_s, u"5"_s, u"6"_s});
    EXPECT_EQ(result.SeriesUsed, 3);
    ASSERT_EQ(chart.series.size(), 3u);
    EXPECT_EQ(chart.series[2].id, kept);
    EXPECT_EQ(chart.series[0].title, u"4"_s); // restyled for the car it now holds
    EXPECT_NE(first, third);

    // A number not in the field gets no series and is not added to the field.
    pass({u"999"_s, u"5"_s});
    // Looking up 999 must not append an empty car to either list, so both lengths are checked
    // after the pass.
    EXPECT_EQ(chart.series.size(), 1u);
    EXPECT_EQ(model.LiveCompetitors.length(), 10);
    EXPECT_EQ(model.ViewCompetitors.length(), 10);
}

TEST_F(GraphTest, NoCarsSetsTheTypesTitleAndRemovesEverySeries)
{
    addCar(u"7"_s, {60000});
    pass();
    // Car 7 is not selected, so this rule cannot refill the emptied list. The pass then has
    // nothing to draw and must clear the series left by the one before.
    options.carRule = GraphCarRule::Synchronize;
    list.clear();
    const GraphPassResult result = RefreshChartPass(model, options, list, chart);
    EXPECT_EQ(result.builder, GraphBuilder::None);
    EXPECT_EQ(chart.axes.chartTitle, u"Lap Time Analysis - no cars selected."_s);
    EXPECT_TRUE(chart.series.empty());
}

TEST_F(GraphTest, BuilderOrderFollowsTypeAxisAndSession)
{
    GraphOptions o;
    o.type = GraphType::GapAnalysis;
    // Gap analysis gets a builder only in a race session, R; in session P the same options draw
    // nothing.
    EXPECT_EQ(BuilderFor(o, u"P"_s), GraphBuilder::None);
    EXPECT_EQ(BuilderFor(o, u"R"_s), GraphBuilder::GapAnalysis);
    o.type = GraphType::LapTime;
    o.xAxis = GraphXAxis::LSP;
    EXPECT_EQ(BuilderFor(o, u"R"_s), GraphBuilder::LapTimeVsLSP);
    // The LSP axis is still set from the case above, but it diverts only the lap-time type here.
    // The class leader gap shares its builder with the overall leader gap.
    o.type = GraphType::GapToClassLeader;
    EXPECT_EQ(BuilderFor(o, u"R"_s), GraphBuilder::GapToLeader);
    EXPECT_EQ(NoCarsTitle(GraphType::Weather), u"Weather"_s);
    // A type without a title of its own gets the general text.
    EXPECT_EQ(NoCarsTitle(GraphType::Section), u"No cars selected."_s);
}

TEST_F(GraphTest, SeriesStyleFollowsTheCarThenTheWindow)
{
    TCompetitorInfo &car = addCar(u"7"_s, {});
    car.TransponderID = 4;
    // Line width 0 and point size 5.
    const GraphSeriesDefaults defaults {0, 5, false};
    GraphSeries &series = UseCarSeries(chart, 0, GraphSeriesKind::Line, model, car, defaults);
    EXPECT_EQ(series.color, 0x222222); // palette[4 mod 3]
    EXPECT_TRUE(series.transparent); // line width 0: points only
    EXPECT_EQ(series.pointSize, 5);
    EXPECT_EQ(series.pointer, GraphPointer::Triangle); // the chart's series count, 1
    // The palette has three colours, and 5 mod 3 = 2 picks the last one.
    car.TransponderID = 5;
    EXPECT_EQ(CarGraphColor(model, car), 0x333333);
    // The steps below add one colour at a time to show the order: the graph colour wins over the
    // car colour, which wins over the palette. A graph colour of 0 counts as set, so 0 cannot be
    // used to mean "none".
    car.CarColor = 0x0000FF;
    EXPECT_EQ(CarGraphColor(model, car), 0x0000FF);
    car.GraphColor = 0;
    EXPECT_EQ(CarGraphColor(model, car), 0);
    EXPECT_EQ(PointerStyleFor(8), GraphPointer::Donut);
    EXPECT_EQ(PointerStyleFor(9), GraphPointer::Circle);
}

// The session log of one car with two drivers (and a row without a driver), read By Driver.
class GraphByDriverTest : public ByDriverGraphTest<GraphTest>
{
protected:
    void SetUp() override
    {
        openLog(u"graphs_by_driver"_s, u"SessionLog"_s,
            {u"Number"_s, u"Driver"_s, u"Laps"_s, u"LapTime"_s, u"ElapsedTime"_s, u"TOD"_s,
                u"TrackStatus"_s, u"LapStatus"_s, u"GapOnTrack"_s});
        // A fatal assertion inside a called function ends only that function. Without this check
        // the set-up would go on to write rows into a log that did not open.
        ASSERT_FALSE(HasFatalFailure());
        const auto row = [&](const char *number, const char *driver, int lap, int time) {
            // The values must follow the column order given to openLog. Lap n ends n minutes after
            // the start, and 50400000 ms is 14:00 as time of day.
            logRow({QString::fromLatin1(number), QString::fromLatin1(driver), lap, time,
                lap * 60000, 50400000 + lap * 60000, u"G"_s, u"T"_s, 100000});
        };
        // The drivers are mixed and Bob comes first, so the order of series and laps expected
        // below cannot come from the order of the rows.
        row("7", "Bob", 4, 61000);
        row("7", "Ann", 1, 62000);
        row("7", "Ann", 2, 63000);
        row("7", "Bob", 5, 64000);
        row("7", "Ann", 3, 65000);
        row("7", "", 6, 66000);
        row("8", "Cy", 1, 60000);
        // The cars have no laps in the model, so points in a by-driver pass can come only from the
        // log.
        addCar(u"7"_s, {});
        addCar(u"8"_s, {});
        addCar(u"7\") OR (\"1\"=\"1"_s, {}); // a crafted number in the field
        options.ByDriver = true;
    }
};

TEST_F(GraphByDriverTest, EachDriverOfACarGetsASeriesLatestLapsFirst)
{
    EXPECT_EQ(passDb({u"7"_s}).error, QString());
    ASSERT_EQ(chart.series.size(), 2u);
    // Series are titled number-driver and sorted by driver within the car. Lap 6 has no driver and
    // appears in neither series.
    EXPECT_EQ(chart.series[0].title, u"7-Ann"_s);
    EXPECT_EQ(chart.series[1].title, u"7-Bob"_s);
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {3, 2, 1}));
    EXPECT_EQ(xs(chart.series[1]), (std::vector<double> {5, 4}));
    EXPECT_DOUBLE_EQ(chart.series[0].points[0].y, 65.0);

    // The limit counts for each driver separately: Ann loses lap 1, while Bob's two laps still
    // fit. Car 8 follows in third place, after both drivers of car 7.
    options.MaxLapsToGraph = 2;
    passDb({u"7"_s, u"8"_s});
    ASSERT_EQ(chart.series.size(), 3u);
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {3, 2}));
    EXPECT_EQ(chart.series[2].title, u"8-Cy"_s);
}

TEST_F(GraphByDriverTest, ACraftedNumberReadsNoOtherRowsAndRedrawsLeaveTheModelAlone)
{
    const QByteArray before = digest();
    // The number contains quotes and an OR condition that would hold for each row if it became
    // part of the query text. Bound to its column as a plain value it matches no row, so nothing
    // is drawn.
    passDb({u"7\") OR (\"1\"=\"1"_s});
    EXPECT_TRUE(chart.series.empty());
    passDb({u"999"_s, u"8"_s});
    EXPECT_EQ(chart.series.size(), 1u);
    // The pass is repeated without By Driver, so the digest covers both ways of reading laps, each
    // with a number that is not in the field.
    options.ByDriver = false;
    passDb({u"999"_s, u"7"_s, u"8"_s});
    EXPECT_EQ(digest(), before);
}

// Menu rules -----------------------------------------------------------------------------------

TEST(GraphMenu, GapAnalysisOutsideARaceTurnsIntoLaptimeOnAClick)
{
    GraphMenuState state;
    state.checkRadio(u"mnuGapAnalysis"_s);
    // An empty item name stands for the window being created and not for a click.
    ToggleChartMenuItem(state, QString(), u"P"_s, u"Graphing Analysis"_s);
    EXPECT_TRUE(state.checked(u"mnuGapAnalysis"_s)); // created: stays, nothing drawn

    // Any click outside a race moves the type mark, even one on an unrelated item, and the clicked
    // item is still toggled.
    ToggleChartMenuItem(state, u"mnuYellowLaps"_s, u"P"_s, QString());
    EXPECT_TRUE(state.checked(u"mnuLapTimeAnalysis"_s));
    EXPECT_FALSE(state.checked(u"mnuGapAnalysis"_s));
    EXPECT_TRUE(state.checked(u"mnuYellowLaps"_s)); // a plain item's mark toggled

    state.checkRadio(u"mnuGapAnalysis"_s);
    const GraphMenuResult race = ToggleChartMenuItem(state, u"mnuYellowLaps"_s, u"R"_s, {});
    EXPECT_TRUE(state.checked(u"mnuGapAnalysis"_s));
    EXPECT_EQ(race.caption, u"Gap Analysis"_s);
}

TEST(GraphMenu, WeatherChecksTimeOfDayStartsTheTimerAndKeepsTheCaption)
{
    GraphMenuState state;
    // Weather is drawn over time of day, so the click moves the axis mark too. The caption passed
    // in comes back unchanged, unlike with the other types, which set their own.
    const GraphMenuResult r = ToggleChartMenuItem(state, u"mnuWeather"_s, u"R"_s, u"Laptime Chart"_s);
    EXPECT_TRUE(state.checked(u"mnuWeather"_s));
    EXPECT_TRUE(state.checked(u"mnuvsTimeOfDay"_s));
    EXPECT_TRUE(r.startTimer);
    EXPECT_TRUE(r.weatherTitles);
    EXPECT_EQ(r.caption, u"Laptime Chart"_s);
    EXPECT_FALSE(state.visible(u"mnuSelectAllCars"_s));
    const GraphItemState *ambient = state.find(u"mnuAmbientTemp"_s);
    ASSERT_TRUE(ambient);
    EXPECT_TRUE(ambient->enabled);
}

TEST(GraphMenu, LapSectionShowsOnlyLapDistance)
{
    GraphMenuState state;
    const GraphMenuResult r = ToggleChartMenuItem(state, u"mnuLapAnalysis"_s, u"R"_s, {});
    EXPECT_TRUE(state.checked(u"mnuvsLapDistance"_s));
    EXPECT_TRUE(state.visible(u"mnuvsLapDistance"_s));
    // The other axes must lose their mark as well as be hidden, or a hidden item could still
    // decide the axis.
    for (const QString &name :
        {u"mnuVsLap"_s, u"mnuvsTimeOfDay"_s, u"mnuvsElapsedTime"_s, u"mnuvsLSP"_s}) {
        EXPECT_FALSE(state.visible(name)) << qPrintable(name);
        EXPECT_FALSE(state.checked(name)) << qPrintable(name);
    }
    EXPECT_EQ(r.caption, u"Lap Analysis"_s);
    EXPECT_TRUE(state.visible(u"mnuSelectLap"_s));
}

TEST(GraphMenu, ClicksAskTheirPromptsAndMarkThePause)
{
    GraphMenuState state;
    // The prompt belongs to switching the limit on. The second click switches it off, asks nothing
    // and returns the bottom axis to automatic.
    GraphMenuResult r = ToggleChartMenuItem(state, u"mnuMaxLaps"_s, u"R"_s, {});
    EXPECT_EQ(r.prompts, std::vector<GraphPrompt> {GraphPrompt::MaxLaps});
    r = ToggleChartMenuItem(state, u"mnuMaxLaps"_s, u"R"_s, {});
    EXPECT_TRUE(r.prompts.empty());
    EXPECT_TRUE(r.bottomAutomatic);
    // Asked on every click, checked or not.
    state.checkRadio(u"mnuBaseLapSpecificLap"_s);
    r = ToggleChartMenuItem(state, u"mnuBaseLapSpecificLap"_s, u"R"_s, {});
    EXPECT_EQ(r.prompts, std::vector<GraphPrompt> {GraphPrompt::BaseLap});

    state.setChecked(u"mnuPause"_s, true);
    r = ToggleChartMenuItem(state, u"mnuYellowLaps"_s, u"R"_s, {});
    EXPECT_EQ(r.caption, u"Laptime Chart (PAUSED)"_s);
    // Adding the pause mark to a caption that already has it changes nothing, so repeated clicks
    // do not pile it up.
    EXPECT_EQ(PausedCaption(r.caption), r.caption);
    // Sort By Times hides the time axes of the lap-time graph.
    ToggleChartMenuItem(state, u"mnuSortByLapTimes"_s, u"R"_s, {});
    EXPECT_FALSE(state.visible(u"mnuvsTimeOfDay"_s));

    r = ToggleChartMenuItem(state, u"mnuClearAllCars"_s, u"R"_s, {});
    // This item is a command: the result carries the request, and no mark stays behind.
    EXPECT_TRUE(r.clearAllCars);
    EXPECT_FALSE(state.checked(u"mnuClearAllCars"_s));
}

TEST(GraphMenu, CarListAnswersAndSectionNames)
{
    // Commas and spaces both separate, and a run of them counts as one, so no empty numbers come
    // out.
    EXPECT_EQ(ParseCarList(u"12, 15  3"_s), (QStringList {u"12"_s, u"15"_s, u"3"_s}));
    EXPECT_TRUE(ParseCarList(u" , "_s).isEmpty());
    // A section becomes an item name by putting mnu in front, turning the dash into an underscore
    // and dropping the space.
    EXPECT_EQ(SectionItemName(u"T-1 Entry"_s), u"mnuT_1Entry"_s);
}

TEST(GraphMenu, MarksReadIntoOptions)
{
    GraphMenuState state;
    GraphOptions o;
    // A fresh state already has one mark in each radio group, so reading it without a click gives
    // a complete set of options.
    ReadGraphMarks(state, o);
    EXPECT_EQ(o.type, GraphType::LapTime);
    EXPECT_EQ(o.xAxis, GraphXAxis::Lap);
    EXPECT_EQ(o.carRule, GraphCarRule::Synchronize);
    state.checkRadio(u"mnuvsElapsedTime"_s);
    state.checkRadio(u"mnuCarsOnTrack"_s);
    state.setChecked(u"mnuExcludeTow"_s, true);
    ReadGraphMarks(state, o);
    EXPECT_EQ(o.xAxis, GraphXAxis::ElapsedTime);
    EXPECT_EQ(o.carRule, GraphCarRule::CarsOnTrack);
    EXPECT_TRUE(o.ExcludeTow);
    // Marking another axis cleared this one, which keeps a single mark in the group for the reader
    // to find.
    EXPECT_FALSE(state.checked(u"mnuVsLap"_s));
}

} // namespace
} // namespace vantrel
