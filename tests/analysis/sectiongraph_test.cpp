// The section time and speed graph over hand-built cars, and its By Driver mode over a section
// log in a session database.

#include "graphfixture.h"

#include "analysis/graphs/graphrefresh.h"
#include "model/sessionmodel.h"
#include "store/sessionschema.h"
#include "store/tabledefinition.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>

#include <vector>

namespace vantrel {
namespace {

using namespace Qt::StringLiterals;

// Sets up a track with two half-mile sections named ST1 and SBS, with the aliases T1 and BS. BS is
// chosen at the start and sits at index 1, the position at which the helper stores its times.
class SectionGraph : public GraphTest
{
protected:
    SectionGraph()
    {
        options.type = GraphType::Section;
        for (const char16_t *alias : {u"T1", u"BS"}) {
            TSectionData section;
            section.Name = u"S"_s + QString::fromUtf16(alias);
            section.Alias = QString::fromUtf16(alias);
            section.Length = 0.5;
            model.TrackData.SectionList.append(section);
        }
        options.SelectedSection = u"BS"_s;
    }

    // Section BS of lap n of the first car, in ms; the list holds both sections.
    void bs(int n, int32_t time)
    {
        // LapList is indexed by lap number, so the car must have been added with at least n laps
        // before this is called.
        TLapTimes &lap = model.ViewCompetitors[0].LapList[n];
        // Index 1 exists only after the list has been sized for both sections.
        lap.SectionTimes.setLength(2);
        lap.SectionTimes[1].SectionTime = time;
    }
};

TEST_F(SectionGraph, NoSectionChosenShowsOnlyItsTitle)
{
    addCar(u"7"_s, {60000});
    bs(1, 10000);
    // Fills the chart first, so that the next pass has to remove a series and not merely leave an
    // empty chart alone.
    pass();
    ASSERT_EQ(chart.series.size(), 1u);
    options.SelectedSection.clear();
    const GraphPassResult result = pass();
    EXPECT_EQ(result.builder, GraphBuilder::Section);
    EXPECT_EQ(chart.axes.chartTitle, u"Section Analysis - please select section"_s);
    EXPECT_TRUE(chart.series.empty());

    // An alias the track does not know: the car's line, without points.
    options.SelectedSection = u"XX"_s;
    pass();
    ASSERT_EQ(chart.series.size(), 1u);
    EXPECT_TRUE(chart.series[0].points.empty());

    // A section without an alias, listed in the menu by its name.
    model.TrackData.SectionList[1].Alias.clear();
    // The name is "S" followed by the old alias, and it now finds the section that the alias no
    // longer can.
    options.SelectedSection = u"SBS"_s;
    pass();
    EXPECT_EQ(chart.series[0].points.size(), 1u);
}

TEST_F(SectionGraph, SpeedNeedsATrackLengthAndFollowsTheMetricFlag)
{
    addCar(u"7"_s, {60000});
    bs(1, 10000);
    struct Case
    {
        bool speed;
        double trackLength;
        bool metric;
        double y;
        const char16_t *title;
        const char16_t *left;
    };
    // Half a mile in 10 s is 180 mph, and 180 x 1.609344 = 289.68192 km/h. The track length only
    // decides whether speeds are available; the section's own length gives the value.
    for (const Case &c :
        {Case {false, 2.5, false, 10.0, u"BS Section Times (s)", u"Section Time (s)"},
            Case {
                true, 2.5, false, 180.0, u"BS Section Speed (mph)", u"Section Average Speed (mph)"},
            Case {true, 2.5, true, 289.68192, u"BS Section Speed (Kph)",
                u"Section Average Speed (Kph)"},
            // No track length: the section times under the speed titles.
            Case {
                true, 0, false, 10.0, u"BS Section Speed (mph)", u"Section Average Speed (mph)"}}) {
        options.GraphSpeed = c.speed;
        model.LiveSessionInfo.TrackLength = c.trackLength;
        model.LiveSessionInfo.Metric = c.metric;
        pass();
        ASSERT_EQ(chart.series[0].points.size(), 1u);
        EXPECT_NEAR(chart.series[0].points[0].y, c.y, 1e-9) << c.speed << c.trackLength;
        EXPECT_EQ(chart.axes.chartTitle, QString::fromUtf16(c.title));
        EXPECT_EQ(chart.axes.leftTitle, QString::fromUtf16(c.left));
    }
}

TEST_F(SectionGraph, OnlyTimedLapsThroughTheSectionAddPoints)
{
    // The third lap has no lap time, which must keep it off the graph even though its section time
    // is valid.
    addCar(u"7"_s, {60000, 60000, 0, 60000, 60000});
    bs(1, 10000);
    // lap 2: no entry for the section at all
    bs(3, 10000); // untimed lap
    bs(4, 0); // the car did not cross the section's lines
    bs(5, 11000);
    // Shortens lap 2's list to the first section, so that index 1 does not exist there.
    model.ViewCompetitors[0].LapList[2].SectionTimes.setLength(1);
    pass();
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {1, 5}));
    EXPECT_EQ(chart.series[0].points[1].label, u"5"_s);
    EXPECT_EQ(chart.axes.bottomTitle, u"Lap"_s);

    // "Exclude Tow": only laps whose gap on track is above the threshold.
    model.ViewCompetitors[0].LapList[5].GapOnTrack = model.TowThreshold;
    // Lap 5 sits exactly on the threshold and is dropped, so the comparison is strict.
    options.ExcludeTow = true;
    pass();
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {1}));
}

TEST_F(SectionGraph, SortByTimesPutsTheBestFirstOnAFixedAxis)
{
    addCar(u"7"_s, std::vector<int64_t>(7, 60000));
    // The entry at position n - 1 belongs to lap n, so the fastest time, 10000, is from lap 4 and
    // the slowest, 13000, from lap 5.
    const int32_t times[] = {12000, 10500, 11000, 10000, 13000, 10200, 11500};
    for (int n = 1; n <= 7; ++n)
        bs(n, times[n - 1]);
    options.SortByTimes = true;
    options.MaxLaps = true;
    options.MaxLapsToGraph = 5;
    pass();
    const GraphSeries &series = chart.series[0];
    // After sorting, x is the rank from 0 and no longer the lap number. All seven points remain
    // although the limit is 5, because the limit only sets the end of the axis.
    EXPECT_EQ(xs(series), (std::vector<double> {0, 1, 2, 3, 4, 5, 6}));
    EXPECT_DOUBLE_EQ(series.points[0].y, 10.0);
    EXPECT_EQ(series.points[0].label, u"4"_s); // the lap it came from
    EXPECT_DOUBLE_EQ(series.points[6].y, 13.0);
    EXPECT_EQ(chart.axes.chartTitle, u"BS Section Times (s) (Sorted)"_s);
    EXPECT_EQ(chart.axes.bottomMin.mode, GraphAxisEnd::Mode::Fixed);
    EXPECT_DOUBLE_EQ(chart.axes.bottomMin.value, 0);
    EXPECT_DOUBLE_EQ(chart.axes.bottomMax.value, 5);

    // Speeds sort fastest first.
    options.GraphSpeed = true;
    // Speeds need a track length; without one the pass would plot times again.
    model.LiveSessionInfo.TrackLength = 2.5;
    pass();
    EXPECT_DOUBLE_EQ(chart.series[0].points[0].y, 180.0);
}

// The section log of car 7 with two drivers, another section and a row without a driver.
class SectionGraphByDriver : public ByDriverGraphTest<SectionGraph>
{
protected:
    void SetUp() override
    {
        // The values passed to logRow below must follow this column order.
        openLog(u"section_graph_by_driver"_s, u"SectionLog"_s,
            {u"Number"_s, u"Driver"_s, u"Section"_s, u"Lap"_s, u"SectionTime"_s, u"ElapsedTime"_s,
                u"TOD"_s, u"TrackStatus"_s, u"LapStatus"_s, u"GapOnTrack"_s});
        // A fatal assertion inside a helper returns from that helper alone, so the setup has to
        // stop here itself before writing rows.
        ASSERT_FALSE(HasFatalFailure());
        const auto row = [&](const QString &number, const char *driver, const QString &section,
                             int lap, int time) {
            // Time of day counts in milliseconds from midnight: 50400000 is 14:00, and lap 1 adds
            // a minute.
            logRow({number, QString::fromLatin1(driver), section, lap, time, lap * 60000,
                50400000 + lap * 60000, u"G"_s, u"T"_s, 100000});
        };
        // The rows are out of lap order, with Bob ahead of Ann, so the expected order has to come
        // from the pass and not from the order of insertion.
        row(u"7"_s, "Bob", u"BS"_s, 4, 10400);
        row(u"7"_s, "Ann", u"BS"_s, 2, 10200);
        row(u"7"_s, "Ann", u"BS"_s, 1, 10100);
        row(u"7"_s, "Ann", u"T1"_s, 3, 9000);
        row(u"7"_s, "Bob", u"BS"_s, 3, 10300);
        row(u"7"_s, "", u"BS"_s, 5, 10500);
        row(u"7"_s, "Cy", u"BS"_s, 6, 0);
        row(u"8"_s, "Dee", u"BS"_s, 1, 11000);
        // The cars have no laps of their own, so the points can only come from the log.
        addCar(u"7"_s, {});
        addCar(u"8"_s, {});
        addCar(u"7\") OR (\"1\"=\"1"_s, {}); // a crafted number in the field
        options.ByDriver = true;
    }
};

TEST_F(SectionGraphByDriver, EachDriverGetsASeriesInLapOrder)
{
    EXPECT_EQ(passDb({u"7"_s, u"8"_s}).error, QString());
    // Three series remain: the row without a driver and Cy's row with a zero section time add
    // none.
    ASSERT_EQ(chart.series.size(), 3u);
    EXPECT_EQ(chart.series[0].title, u"7-Ann"_s);
    EXPECT_EQ(chart.series[1].title, u"7-Bob"_s);
    EXPECT_EQ(chart.series[2].title, u"8-Dee"_s);
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {1, 2}));
    EXPECT_EQ(xs(chart.series[1]), (std::vector<double> {3, 4}));
    EXPECT_DOUBLE_EQ(chart.series[1].points[1].y, 10.4);

    options.xAxis = GraphXAxis::TimeOfDay;
    passDb({u"7"_s});
    EXPECT_TRUE(chart.series[0].dateTimeX);
    // Date and time values on the axis are fractions of a day, hence the division by the 86400000
    // ms in a day.
    EXPECT_DOUBLE_EQ(chart.series[0].points[0].x, 50460000.0 / 86400000);
    EXPECT_EQ(chart.series[0].points[0].label, u"14:01:00"_s);
}

TEST_F(SectionGraphByDriver, ACraftedAliasOrNumberSelectsNoOtherRows)
{
    TSectionData crafted;
    crafted.Alias = u"BS\") OR (\"1\"=\"1"_s;
    // The alias is added to the track as a known section, so the empty chart shows that no log row
    // matched it as plain text. Read as part of the query's condition, its "1"="1" would hold for
    // any row.
    model.TrackData.SectionList.append(crafted);
    options.SelectedSection = crafted.Alias;
    passDb({u"7"_s});
    EXPECT_TRUE(chart.series.empty());

    options.SelectedSection = u"BS"_s;
    passDb({u"7\") OR (\"1\"=\"1"_s});
    EXPECT_TRUE(chart.series.empty());
}

} // namespace
} // namespace vantrel
