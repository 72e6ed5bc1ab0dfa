// The tow analysis on hand-built models: which laps are plotted, the lap range read, speeds,
// the gap labels, the section mode and the titles.

#include "graphfixture.h"

#include "analysis/graphs/towgraph.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <vector>

namespace vantrel {
namespace {

class TowGraph : public GraphTest
{
protected:
    TowGraph() { options.type = GraphType::Tow; }

    // Each lap's minimum gap is its number in seconds, so x names the lap.
    TCompetitorInfo &towCar(const QString &number, int laps)
    {
        TCompetitorInfo &car = addCar(number, std::vector<int64_t>(size_t(laps), 60000));
        for (int64_t n = 1; n <= laps; ++n)
            car.LapList[n].MinimumGap = int32_t(n * 1000);
        return car;
    }

    void addSection(const QString &name, double miles)
    {
        TSectionData section;
        section.Name = name;
        section.Alias = name;
        section.Length = miles;
        model.TrackData.SectionList.append(section);
    }
};

struct TowLapCase
{
    const char16_t *track;
    const char16_t *status;
    bool plotted;
};

TEST_F(TowGraph, OnlyGreenOrdinaryLapsArePlotted)
{
    const std::vector<TowLapCase> cases {{u"G", u"T", true}, {u"G", u"P", false},
        {u"G", u"TOWLAP", false}, {u"G", u"INVALIDATED", false}, {u"Y", u"T", false},
        {u"G ", u"T", false}, {u"G", u"t", false}};
    TCompetitorInfo &car = towCar(u"7"_s, int(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        car.LapList[int64_t(i) + 1].TrackStatus = QString::fromUtf16(cases[i].track);
        car.LapList[int64_t(i) + 1].LapStatus = QString::fromUtf16(cases[i].status);
    }
    car.LapList[1].LapTime = 0; // an untimed green lap is no point either
    car.LapList[2].LapStatus = u"T"_s;
    // A car whose laps are all set aside: an empty series that keeps its place.
    TCompetitorInfo &second = towCar(u"8"_s, 2);
    second.LapList[1].LapStatus = u"TOWLAP"_s;
    second.LapList[2].LapStatus = u"P"_s;
    towCar(u"9"_s, 1);

    const QByteArray before = digest();
    const GraphPassResult result = pass({u"7"_s, u"999"_s, u"8"_s, u"9"_s});
    EXPECT_EQ(digest(), before) << "a number not in the field is not added";
    EXPECT_EQ(result.SeriesUsed, 3);
    ASSERT_EQ(chart.series.size(), 3u);
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {2}));
    EXPECT_EQ(chart.series[1].title, u"8"_s);
    EXPECT_TRUE(chart.series[1].points.empty());
    EXPECT_EQ(chart.series[2].title, u"9"_s);
    EXPECT_EQ(xs(chart.series[2]), (std::vector<double> {1}));
    for (const GraphSeries &series : chart.series) {
        EXPECT_FALSE(series.lineVisible) << "points only";
        EXPECT_EQ(series.kind, GraphSeriesKind::Line);
    }
}

TEST_F(TowGraph, ReadsLapsUpToTheSmallerOfLapsAndTheList)
{
    TCompetitorInfo &car = towCar(u"7"_s, 12);
    car.LapList.setLength(10); // indexes 0 to 9 while the car counts 12 laps
    pass();
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {1, 2, 3, 4, 5, 6, 7, 8, 9}));

    TCompetitorInfo &longer = towCar(u"8"_s, 12);
    longer.Laps = 5; // a list beyond the laps counted
    pass({u"8"_s});
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {1, 2, 3, 4, 5}));
}

struct TowSpeedCase
{
    bool speed;
    double length;
    bool metric;
    double y;
    const char16_t *title;
    const char16_t *left;
};

TEST_F(TowGraph, LapSpeedsAndTheFourTitles)
{
    addCar(u"7"_s, {45000});
    addSection(u"S2"_s, 0.5);
    const std::vector<TowSpeedCase> cases {
        {true, 2.5, false, 200.0, u"Tow Analysis -  Lap Speed vs. Minimum Gap", u"Speed"},
        {true, 2.5, true, 321.8688, u"Tow Analysis -  Lap Speed vs. Minimum Gap", u"Speed"},
        // Without a track length the points are times under the speed titles.
        {true, 0, false, 45.0, u"Tow Analysis -  Lap Speed vs. Minimum Gap", u"Speed"},
        {false, 2.5, false, 45.0, u"Tow Analysis -  Lap Time vs. Minimum Gap", u"Time"}};
    for (const TowSpeedCase &c : cases) {
        options.GraphSpeed = c.speed;
        model.LiveSessionInfo.TrackLength = c.length;
        model.LiveSessionInfo.Metric = c.metric;
        pass();
        ASSERT_EQ(chart.series[0].points.size(), 1u);
        EXPECT_NEAR(chart.series[0].points[0].y, c.y, 1e-9) << c.length << c.metric;
        EXPECT_EQ(chart.axes.chartTitle, QString::fromUtf16(c.title));
        EXPECT_EQ(chart.axes.leftTitle, QString::fromUtf16(c.left));
        EXPECT_EQ(chart.axes.bottomTitle, u"Tow (minimum Gap during lap)"_s);
        EXPECT_TRUE(chart.axes.subTitle.isEmpty());
    }
    options.SelectedSection = u"S2"_s;
    for (const bool speed : {true, false}) {
        options.GraphSpeed = speed;
        pass();
        EXPECT_EQ(chart.axes.chartTitle,
            speed ? u"Tow Analysis -  Section Speed vs. Gap"_s
                  : u"Tow Analysis -  Section Time vs. Gap"_s);
        EXPECT_EQ(chart.axes.bottomTitle, u"Tow (Gap at section entry)"_s);
    }
}

TEST_F(TowGraph, GapLabelsHaveThreeSignificantDigitsAndTwoDecimals)
{
    TCompetitorInfo &car = towCar(u"7"_s, 4);
    const int32_t gaps[] = {456, 500, 1234, 12340};
    for (int64_t n = 1; n <= 4; ++n)
        car.LapList[n].MinimumGap = gaps[n - 1];
    pass();
    const std::vector<GraphPoint> &points = chart.series[0].points;
    ASSERT_EQ(points.size(), 4u);
    EXPECT_DOUBLE_EQ(points[0].x, 0.456);
    EXPECT_EQ(points[0].label, u"0.46"_s);
    EXPECT_EQ(points[1].label, u"0.50"_s);
    EXPECT_EQ(points[2].label, u"1.23"_s);
    EXPECT_EQ(points[3].label, u"12.30"_s);

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    pass();
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(chart.series[0].points[0].label, u"0,46"_s) << "the locale's separator";
}

TEST_F(TowGraph, SectionModePlotsTheSectionOfEachLap)
{
    addSection(u"S1"_s, 1.0);
    addSection(u"S2"_s, 0.5);
    addSection(u"S3"_s, 0);
    TCompetitorInfo &car = towCar(u"7"_s, 3);
    for (int64_t n = 1; n <= 3; ++n) {
        TLapTimes &lap = car.LapList[n];
        lap.SectionTimes.setLength(n == 2 ? 2 : 3); // lap 2's list stops before S3
        for (int64_t s = 0; s < lap.SectionTimes.length(); ++s) {
            lap.SectionTimes[s].SectionTime = int32_t(10000 * (s + 1));
            lap.SectionTimes[s].GapOnTrack = int32_t(n * 100 + s);
        }
    }
    car.LapList[3].SectionTimes = {}; // too short for S2 as well

    options.SelectedSection = u"&S2"_s; // a caption's "&" is no part of the alias
    pass();
    EXPECT_EQ(chart.axes.subTitle, u"(S2)"_s);
    ASSERT_EQ(chart.series[0].points.size(), 2u);
    EXPECT_DOUBLE_EQ(chart.series[0].points[0].x, 0.101); // the gap at S2's entry
    EXPECT_DOUBLE_EQ(chart.series[0].points[0].y, 20.0);
    EXPECT_EQ(chart.series[0].points[0].label, u"0.10"_s);
    EXPECT_DOUBLE_EQ(chart.series[0].points[1].x, 0.201);

    options.GraphSpeed = true;
    model.LiveSessionInfo.TrackLength = 2.5;
    pass();
    EXPECT_DOUBLE_EQ(chart.series[0].points[0].y, 90.0); // 0.5 mile in 20 s

    options.SelectedSection = u"S3"_s; // length 0: nothing, in time mode too
    for (const bool speed : {true, false}) {
        options.GraphSpeed = speed;
        pass();
        EXPECT_TRUE(chart.series[0].points.empty());
    }

    // An alias that no longer matches falls back to whole laps; the subtitle stays.
    options.SelectedSection = u"S9"_s;
    options.GraphSpeed = false;
    pass();
    EXPECT_EQ(xs(chart.series[0]), (std::vector<double> {1, 2, 3}));
    EXPECT_EQ(chart.axes.chartTitle, u"Tow Analysis -  Lap Time vs. Minimum Gap"_s);
    EXPECT_EQ(chart.axes.subTitle, u"(S3)"_s);
}

} // namespace
} // namespace vantrel
