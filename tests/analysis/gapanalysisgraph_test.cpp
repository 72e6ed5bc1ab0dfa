// The gap analysis pass on small hand-built races: its references and titles, the average-lap
// pace with the caution offset, the virtual cars and the lap-down reference lines.

#include "graphfixture.h"

#include "analysis/graphs/gapanalysisgraph.h"
#include "common/colorutils.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <optional>
#include <vector>

namespace vantrel {
namespace {

using namespace Qt::StringLiterals;

// A race at TimeUnit 1 with three decimals, drawn as "Gap Analysis".
class GapGraphTest : public GraphTest
{
protected:
    // The default locale belongs to the whole process. Setting it to C keeps the decimal point in
    // titles such as "100.000 s" on any machine.
    GapGraphTest()
    {
        QLocale::setDefault(QLocale::c());
        model.LiveSessionInfo.RunType = u"R"_s;
        model.LiveSessionInfo.Decimals = 3;
        options.type = GraphType::GapAnalysis;
        options.gapReference = GapReference::CurrentLeader;
    }

    // A car on track: its totals as the feed keeps them beside its laps.
    int64_t racer(const QString &number, const std::vector<int64_t> &times)
    {
        // Times are lap times in milliseconds at TimeUnit 1, with times[0] as lap 1.
        TCompetitorInfo &car = addCar(number, times);
        car.DisplayNumber = number;
        car.Status = u"Active"_s;
        car.LapTime = times.empty() ? 0 : times.back();
        // Simply the last lap, not a real average. Tests whose result depends on the rolling lap
        // set it themselves.
        car.RollingAverage = times.empty() ? 0 : int32_t(times.back());
        car.ElapsedTime = car.LapList[car.Laps].ElapsedTime;
        // Callers keep this index and go through car() each time, so that no reference is held
        // while more cars are added.
        return model.ViewCompetitors.length() - 1;
    }

    TCompetitorInfo &car(int64_t index) { return model.ViewCompetitors[index]; }

    // Sets the leader in both places, the scoreboard and the session's leader number, so that they
    // agree. Scoreboard entry 0 is a filler, and the leader stands at entry 1.
    void leaderIs(int64_t index)
    {
        model.ViewScoreboard
            = DynArray<TScoreboard> {TScoreboard {}, TScoreboard {int32_t(index), 0}};
        model.LiveSessionInfo.LeaderNumber = car(index).Number;
    }

    // Lap n of the lap chart led by leaders[n - 1] ("" leaves the row without a car).
    void lapLeaders(const std::vector<QString> &leaders, const QString &yellowLaps = {})
    {
        TLapChartPositions chart;
        // One row more than there are leaders, because row 0 is unused and lap n sits at index n.
        // Each row likewise has a filler at 0 and the lap's leader at 1.
        chart.setLength(int64_t(leaders.size()) + 1);
        for (size_t n = 1; n <= leaders.size(); ++n) {
            if (leaders[n - 1].isEmpty())
                continue;
            TLapInfo first;
            first.CarNumber = leaders[n - 1];
            // The list is split and compared as whole numbers, so "4,5" marks lap 4 but not lap
            // 14.
            first.TrackStatus
                = yellowLaps.split(u',').contains(QString::number(n)) ? u"Y"_s : u"G"_s;
            chart[int64_t(n)] = DynArray<TLapInfo> {TLapInfo {}, first};
        }
        model.LapChartPositions = chart;
    }

    void ledBy(const QString &number, int laps)
    {
        lapLeaders(std::vector<QString>(size_t(laps), number));
    }

    // Returns the first series with the title, or null. The pointer goes into the chart's own
    // list, so it must be looked up again after each pass.
    const GraphSeries *series(const QString &title) const
    {
        for (const GraphSeries &s : chart.series) {
            if (s.title == title)
                return &s;
        }
        return nullptr;
    }

    // Empty both when the series is absent and when it has no point at x. The exact comparison
    // works because laps are whole numbers stored as doubles.
    std::optional<double> yAt(const QString &title, double x) const
    {
        if (const GraphSeries *s = series(title)) {
            for (const GraphPoint &p : s->points) {
                if (p.x == x)
                    return p.y;
            }
        }
        return std::nullopt;
    }

    // Keeps the drawing order, so comparing the list checks the order of the series too.
    QStringList titles() const
    {
        QStringList result;
        for (const GraphSeries &s : chart.series)
            result.append(s.title);
        return result;
    }

    // Both ends are included: range(15, 25) has eleven values.
    static std::vector<double> range(int from, int to)
    {
        std::vector<double> result;
        for (int x = from; x <= to; ++x)
            result.push_back(x);
        return result;
    }
};

TEST_F(GapGraphTest, OutsideARaceOnlyTheTitle)
{
    racer(u"7"_s, {60000, 60000});
    leaderIs(0);
    model.LiveSessionInfo.RunType = u"Q"_s;
    chart.series.push_back(GraphSeries {});
    const QStringList cars {u"7"_s};
    int32_t used = 0;
    const GraphBuildContext context {model, options, cars, {}};
    // Called directly instead of through pass(), so that the used count can be read. The series
    // added above stands for one left by an earlier drawing.
    DrawGapAnalysis(context, chart, used);
    EXPECT_EQ(chart.axes.chartTitle, u"Gap Analysis - Not available for non-Race sessions"_s);
    EXPECT_EQ(used, 0) << "the dispatcher removes every series";
    EXPECT_TRUE(chart.axes.leftTitle.isEmpty());
}

// One reference option with the title and gap it must give. The compare car matters only for
// SpecificCar, and the other rows leave it blank.
struct ReferenceCase
{
    GapReference reference;
    const char16_t *compareCar;
    const char16_t *title;
    std::optional<double> gapOfCar8AtLap2; // y of car 8's series at lap 2
    bool checksAverageLap;
};

TEST_F(GapGraphTest, ReferenceItemsChooseTitleAndReference)
{
    // After two laps car 8 has 122 s, against 120 s for car 1 and 121 s for car 9. That gives the
    // gaps of 2.0 and 1.0 expected below and shows which reference was used.
    racer(u"1"_s, {60000, 60000});
    racer(u"8"_s, {61000, 61000});
    racer(u"9"_s, {60500, 60500});
    leaderIs(0);
    for (const ReferenceCase &c : {
             ReferenceCase {
                 GapReference::CurrentLeader, u"", u"Gap Analysis vs. Current Leader", 2.0, false},
             ReferenceCase {GapReference::SpecificCar, u"9", u"Gap Analysis vs. #9", 1.0, false},
             // A car not in the field: back to the current leader, never added.
             ReferenceCase {
                 GapReference::SpecificCar, u"99", u"Gap Analysis vs. Current Leader", 2.0, false},
             ReferenceCase {
                 GapReference::LapLeader, u"", u"Gap Analysis vs. Lap Leader", 2.0, false},
             // No green lap yet, no user value: a pace of 0; no lap chart to pace the laps
             // by, so the current leader stands in.
             ReferenceCase {GapReference::None, u"",
                 u"Gap Analysis vs. Average Lap\n(User:0.000 s)", 2.0, true},
             ReferenceCase {GapReference::AverageLap, u"",
                 u"Gap Analysis vs. Average Lap\n(User:0.000 s)", 2.0, false},
         }) {
        options.gapReference = c.reference;
        options.CompareCar = QString::fromUtf16(c.compareCar);
        // Starts from an empty chart, so that menu items checked in an earlier round cannot count
        // for this one.
        chart = {};
        // Taken after the options are set, so a difference at the end can only come from the pass
        // itself.
        const QByteArray before = digest();
        pass({u"1"_s, u"8"_s});
        EXPECT_EQ(chart.axes.chartTitle, QString::fromUtf16(c.title));
        EXPECT_EQ(chart.axes.leftTitle, u"Gap"_s);
        EXPECT_EQ(yAt(u"8"_s, 2), c.gapOfCar8AtLap2) << chart.axes.chartTitle.toStdString();
        // Only the None item asks for the average-lap menu entry to be checked. Choosing
        // AverageLap itself does not.
        EXPECT_EQ(chart.checkedByPass.contains(u"mnuvsAverageLap"_s), c.checksAverageLap);
        EXPECT_EQ(digest(), before);
    }
}

TEST_F(GapGraphTest, LeaderOnTopReversesTheSign)
{
    racer(u"1"_s, {60000, 60000});
    // Car 2 loses its 2 s on lap 1, so the gap there is 62 - 60 = 2, drawn as -2 with the leader
    // on top.
    racer(u"2"_s, {62000, 60000});
    leaderIs(0);
    pass({u"1"_s, u"2"_s});
    EXPECT_EQ(yAt(u"2"_s, 1), 2.0);
    options.LeaderOnTop = true;
    pass({u"1"_s, u"2"_s});
    EXPECT_EQ(yAt(u"2"_s, 1), -2.0);
}

TEST_F(GapGraphTest, LapLeaderWithoutTheLapLeavesThatLapOut)
{
    const std::vector<int64_t> twelve(12, 60000);
    racer(u"1"_s, twelve);
    std::vector<int64_t> slower(12, 61000);
    racer(u"2"_s, slower);
    racer(u"3"_s, std::vector<int64_t>(9, 59000)); // led lap 10 by the chart, has no lap 10
    leaderIs(0);
    std::vector<QString> leaders(12, u"1"_s);
    // Index 9 is lap 10, which car 3 never completed. With no time to compare against, that lap is
    // dropped from each series rather than drawn against another car.
    leaders[9] = u"3"_s;
    lapLeaders(leaders);
    options.gapReference = GapReference::LapLeader;
    pass({u"1"_s, u"2"_s});
    for (const QString &number : {u"1"_s, u"2"_s}) {
        std::vector<double> expected = range(1, 12);
        std::erase(expected, 10.0);
        EXPECT_EQ(xs(*series(number)), expected) << number.toStdString();
    }
    // The laps after the hole are still measured: 11 x 61 s against 11 x 60 s.
    EXPECT_EQ(yAt(u"2"_s, 11), 11.0);
}

TEST_F(GapGraphTest, LappedCarTakesTheCautionOffsetOfTheLeadersLap)
{
    // The leader loses 100 s behind the safety car on lap 5.
    std::vector<int64_t> leaderLaps(10, 100000);
    leaderLaps[4] = 200000;
    const int64_t leader = racer(u"1"_s, leaderLaps);
    car(leader).RollingAverage = 100000;
    car(leader).LapList[5].TrackStatus = u"Y"_s;
    const int64_t lapped = racer(u"2"_s, std::vector<int64_t>(6, 150000));
    // Car 2 ends its fourth lap at 600 s, when the leader has done five laps (4 x 100 + 200) and
    // is on lap 6. The offset must be read at lap 6. Read at the car's own lap 4 it would be 0,
    // and the gap would come out as 200 instead of 100.
    car(lapped).LapList[4].LeaderLap = 6;
    leaderIs(leader);
    ledBy(u"1"_s, 10);
    options.gapReference = GapReference::AverageLap;
    options.CautionOffset = true;
    pass({u"1"_s, u"2"_s});
    EXPECT_EQ(chart.axes.chartTitle,
        u"Gap Analysis vs. Average Lap\n(Car 1:100.000 s, Green Lap Average=100.000 s)"_s);
    EXPECT_EQ(yAt(u"2"_s, 3), 150.0); // 450 s against 3 x 100 s
    EXPECT_EQ(yAt(u"2"_s, 4), 100.0); // 600 s against 4 x 100 s + the 100 s of lap 6
    // 1100 s less 10 x 100 s and the 100 s lost on lap 5 leaves the leader level with the pace.
    EXPECT_EQ(yAt(u"1"_s, 10), 0.0);
}

TEST_F(GapGraphTest, MaxLapsShowsTheLatestLapsAndFixesTheLapAxis)
{
    const int64_t car25 = racer(u"7"_s, std::vector<int64_t>(25, 60000));
    leaderIs(car25);
    options.MaxLaps = true;
    options.MaxLapsToGraph = 10;
    pass();
    // Ten laps back from lap 25 is lap 15, and both ends are drawn, so the line has eleven points.
    EXPECT_EQ(xs(chart.series[0]), range(15, 25));
    EXPECT_EQ(chart.axes.bottomMin.mode, GraphAxisEnd::Mode::Fixed);
    EXPECT_EQ(chart.axes.bottomMin.value, 15.0);
    EXPECT_EQ(chart.axes.bottomMax.mode, GraphAxisEnd::Mode::Fixed);
    EXPECT_EQ(chart.axes.bottomMax.value, 25.0);
    EXPECT_EQ(chart.axes.bottomTitle, u"Lap"_s);

    options.xAxis = GraphXAxis::TimeOfDay;
    // The range is given in seconds of the day while the axis counts in days: 50400 / 86400 = 14 /
    // 24. No upper time is set, so that end stays automatic.
    options.TimeRangeMin = 14 * 3600;
    pass();
    EXPECT_EQ(chart.axes.bottomTitle, u"Time Of Day"_s);
    EXPECT_TRUE(chart.axes.bottomDateTime);
    EXPECT_EQ(chart.axes.bottomMin.mode, GraphAxisEnd::Mode::Fixed);
    EXPECT_DOUBLE_EQ(chart.axes.bottomMin.value, 14.0 / 24);
    EXPECT_EQ(chart.axes.bottomMax.mode, GraphAxisEnd::Mode::Auto);
    EXPECT_TRUE(chart.series[0].dateTimeX);
    // 25 laps of 60 s end 25 minutes after 14:00:00.
    EXPECT_EQ(chart.series[0].points.back().label, u"14:25:00"_s);
}

TEST_F(GapGraphTest, ExtrapolatedLapsOfAnActiveCarInALighterColour)
{
    const int64_t leader = racer(u"1"_s, std::vector<int64_t>(40, 60000));
    const int64_t seven = racer(u"7"_s, std::vector<int64_t>(40, 61000));
    leaderIs(leader);
    options.ExtrapolateLaps = 3;
    options.ExtrapolateLapsChecked = true;
    options.MaxLaps = true;
    options.MaxLapsToGraph = 10;
    pass({u"1"_s, u"7"_s});
    const GraphSeries &line = *series(u"7"_s);
    ASSERT_EQ(line.points.size(), 14u); // laps 30-40 and 41-43
    EXPECT_EQ(line.points[10].x, 40.0);
    EXPECT_EQ(line.points[10].color, line.color);
    // The first point is lap 30, so index i is lap 30 + i. Index 10 is the last measured lap and
    // still has the line's own colour, and 11 to 13 are the extrapolated laps 41 to 43.
    for (size_t i = 11; i < 14; ++i) {
        EXPECT_EQ(line.points[i].x, double(30 + i));
        EXPECT_EQ(line.points[i].color, LightenColorFlat(line.color, 50));
    }
    EXPECT_EQ(yAt(u"7"_s, 43), 43.0); // a second a lap, run on at both rolling averages
    // The fixed end of the axis moves out by the three extrapolated laps, or they would fall
    // outside the chart.
    EXPECT_EQ(chart.axes.bottomMax.value, 43.0);

    // A car that is not Active is not run on, which leaves the eleven measured laps.
    car(seven).Status = u"In Pit"_s;
    pass({u"1"_s, u"7"_s});
    EXPECT_EQ(series(u"7"_s)->points.size(), 11u);
}

TEST_F(GapGraphTest, UserAverageLapSetsThePaceAndTheAllowance)
{
    std::vector<int64_t> laps(10, 100000);
    laps[4] = 200000;
    const int64_t leader = racer(u"1"_s, laps);
    car(leader).RollingAverage = 100000;
    car(leader).LapList[5].TrackStatus = u"Y"_s;
    leaderIs(leader);
    ledBy(u"1"_s, 10);
    options.gapReference = GapReference::AverageLap;
    options.CautionOffset = true;
    // The user's lap replaces the pace and also the allowance for the yellow lap. The loss on lap
    // 5 becomes 200 - 90 = 110 s, where the leader's own 100 s would make it 100 s.
    options.AverageLaptimeOverride = 90000;
    pass({u"1"_s});
    EXPECT_EQ(chart.axes.chartTitle, u"Gap Analysis vs. Average Lap\n(User:90.000 s)"_s);
    // 1100 s against 900 s and the 110 s lost over the allowance on lap 5.
    EXPECT_EQ(yAt(u"1"_s, 10), 90.0);
}

// A yellow lap and the time it should add to the offset, all in milliseconds. The lap time and the
// clock between crossings are set apart so that the result shows which of the two was used.
struct CautionCase
{
    int64_t lapTime; // the leader's yellow lap 5
    int64_t extraElapsed; // clock beyond the lap time between the crossings of laps 4 and 5
    int64_t lost;
};

TEST_F(GapGraphTest, CautionOffsetCountsOnlySlowYellowLaps)
{
    // The rolling lap is 100 s and the allowance 90 s. Exactly 125 s is not over the limit and
    // adds nothing. 150 s adds 150 - 90 = 60 s and ignores the extra 5 s on the clock. 250 s is
    // more than twice the rolling lap, so the clock counts: 260 - 90 = 170 s.
    for (const CautionCase &c : {CautionCase {125000, 0, 0}, // not over 1.25 x the rolling lap
             CautionCase {150000, 5000, 60000}, // the lap time over the allowance
             CautionCase {250000, 10000, 170000}}) { // over twice: the clock over the allowance
        // racer() adds a car on each round, so the field is emptied first.
        model.LiveCompetitors = {};
        std::vector<int64_t> laps(8, 100000);
        laps[4] = c.lapTime;
        const int64_t leader = racer(u"1"_s, laps);
        car(leader).RollingAverage = 100000;
        car(leader).LapList[5].TrackStatus = u"Y"_s;
        car(leader).LapList[5].ElapsedTime += c.extraElapsed;
        ledBy(u"1"_s, 8);
        options.CautionOffset = true;
        options.AverageLaptimeOverride = 90000;
        options.ExtrapolateLaps = 5;
        const AverageLapReference pace = ComputeAverageLapReference(model, options, leader);
        // An unused entry 0, eight driven laps and five extrapolated ones make 14.
        ASSERT_EQ(pace.cautionOffset.size(), 9u + 5u);
        EXPECT_EQ(pace.cautionOffset[4], 0);
        // The offset is a running total. The loss of lap 5 stays in each later entry, including
        // the extrapolated laps, while lap 4 before it remains 0.
        for (size_t n = 5; n < pace.cautionOffset.size(); ++n)
            EXPECT_EQ(pace.cautionOffset[n], c.lost) << c.lapTime << " at " << n;
        EXPECT_EQ(pace.cautionAllowance, 90000);
        // Laps 5 (yellow) and 6 (after the yellow one) are not green.
        EXPECT_EQ(pace.greenLapCount, 6);

        options.CautionOffset = false;
        const AverageLapReference off = ComputeAverageLapReference(model, options, leader);
        // With the option off the list keeps its full length and holds zeros, so code that looks
        // up an offset by lap needs no special case.
        EXPECT_EQ(off.cautionOffset, std::vector<int64_t>(14, 0));
    }
}

TEST_F(GapGraphTest, AutomaticPaceIsTheLeadersOwnAverageLap)
{
    // The four laps add up to 380492, an average of 95.123 s, and that is the pace. Lap 1 is
    // yellow and lap 2 follows a yellow lap, so the green average comes from laps 3 and 4 alone,
    // 94.876 s, and appears only in the title.
    const int64_t twelve = racer(u"12"_s, {95370, 95370, 94876, 94876});
    car(twelve).LapList[1].TrackStatus = u"Y"_s;
    leaderIs(twelve);
    ledBy(u"12"_s, 4);
    options.gapReference = GapReference::AverageLap;
    pass({u"12"_s});
    EXPECT_EQ(chart.axes.chartTitle,
        u"Gap Analysis vs. Average Lap\n(Car 12:95.123 s, Green Lap Average=94.876 s)"_s);
    // 4 x 95.123 s is exactly the car's elapsed time. With the green average as pace the gap would
    // be about 1 s.
    EXPECT_EQ(yAt(u"12"_s, 4), 0.0);
}

TEST_F(GapGraphTest, GreenLapSumBeyondThirtyTwoBitsGivesTheRightPace)
{
    model.LiveSessionInfo.TimeUnit = 10;
    // 80 laps of 30000000 add up to 2400000000, above the 2147483647 that a signed 32-bit sum can
    // hold. At TimeUnit 10 each lap is 30000000 / 10 / 1000 = 3000 s.
    const int64_t leader = racer(u"1"_s, std::vector<int64_t>(80, 30000000)); // 3000 s laps
    leaderIs(leader);
    ledBy(u"1"_s, 80);
    options.gapReference = GapReference::AverageLap;
    pass({u"1"_s});
    EXPECT_EQ(chart.axes.chartTitle,
        u"Gap Analysis vs. Average Lap\n(Car 1:3000.000 s, Green Lap Average=3000.000 s)"_s);
    EXPECT_EQ(yAt(u"1"_s, 80), 0.0);
}

// One run of the dialog. The answers are handed out in order, and an empty optional stands for a
// cancelled prompt.
struct VirtualCarCase
{
    const char16_t *highlighted;
    std::vector<std::optional<QString>> answers;
    QStringList before;
    QStringList after;
    QStringList captions; // the prompts shown
};

TEST(GapVirtualCars, AddVirtualCarAnswersChangeTheList)
{
    QLocale::setDefault(QLocale::c());
    const QString carCaption = u"Virtual Car Offset, Select Car"_s;
    const QString offset12 = u"Virtual Car Offset to #12"_s;
    const QStringList some {u"12G5"_s, u"12G10"_s, u"12L"_s, u"7G1"_s, u"L"_s};
    // An entry is a car number with G and seconds, a car number with L, or L alone. Answering the
    // offset prompt with 0, an empty text or a cancel removes every entry of car 12 and leaves the
    // others. Cancelling the car prompt changes nothing. A highlighted title supplies the car, so
    // only the offset is asked for, and titles with "-Lap" show no prompt.
    const std::vector<VirtualCarCase> cases {
        {u"", {u"12"_s, u"5"_s}, {}, {u"12G5"_s}, {carCaption, offset12}},
        {u"", {u"12"_s, u" -1.5 "_s}, {u"L"_s}, {u"12G-1.5"_s, u"L"_s}, {carCaption, offset12}},
        {u"", {u"12"_s, u"L"_s}, {}, {u"12L"_s}, {carCaption, offset12}},
        {u"", {u"12"_s, u"0"_s}, some, {u"7G1"_s, u"L"_s}, {carCaption, offset12}},
        {u"", {u"12"_s, u""_s}, some, {u"7G1"_s, u"L"_s}, {carCaption, offset12}},
        {u"", {u"12"_s, std::nullopt}, some, {u"7G1"_s, u"L"_s}, {carCaption, offset12}},
        {u"", {u"12"_s, u"l"_s}, {}, {}, {carCaption, offset12}},
        {u"", {u"12"_s, u"abc"_s}, {}, {}, {carCaption, offset12}},
        {u"", {std::nullopt}, some, some, {carCaption}},
        {u"12-Smith", {u"5"_s}, {}, {u"12G5"_s}, {offset12}},
        {u"12-1 Lap", {u"L"_s}, {}, {u"12L"_s}, {offset12}},
        {u"1-Lap", {}, some, some, {}},
        {u"7-Lapierre", {}, some, some, {}},
    };
    for (const VirtualCarCase &c : cases) {
        QStringList list = c.before;
        QStringList shown;
        size_t next = 0;
        const bool changed = AddVirtualCarEntry(
            list, QString::fromUtf16(c.highlighted), [&](const VirtualCarPrompt &p) {
                shown.append(p.caption);
                // Once the prepared answers run out, any further prompt is cancelled, and its
                // caption still shows up in the list compared below.
                return next < c.answers.size() ? c.answers[next++] : std::nullopt;
            });
        // Both lists are sorted the same way, so the place where an entry was inserted does not
        // matter.
        SortVirtualCarList(list);
        QStringList expected = c.after;
        SortVirtualCarList(expected);
        EXPECT_EQ(list, expected) << QString::fromUtf16(c.highlighted).toStdString();
        EXPECT_EQ(shown, c.captions);
        // True means that the offset prompt was reached, not that the list differs: "abc" adds
        // nothing and still returns true.
        EXPECT_EQ(changed, !c.captions.isEmpty() && c.captions.back() == offset12);
    }
}

TEST(GapVirtualCars, ListSortsWithoutRegardToCase)
{
    QStringList list {u"b2G1"_s, u"L"_s, u"A1L"_s, u"a1G5"_s};
    SortVirtualCarList(list);
    // Ignoring case, a1G5 comes before A1L because G sorts before L. An order by character code
    // would put both capital entries first.
    EXPECT_EQ(list, (QStringList {u"a1G5"_s, u"A1L"_s, u"b2G1"_s, u"L"_s}));
}

TEST_F(GapGraphTest, TimeOffsetCarRunsAboveItsCarAtTheSameLaps)
{
    const int64_t leader = racer(u"1"_s, std::vector<int64_t>(5, 60000));
    racer(u"12"_s, std::vector<int64_t>(5, 61000));
    leaderIs(leader);
    options.VirtualCarList = {u"12G-1.5"_s, u"12G5"_s};
    for (const bool onTop : {false, true}) {
        options.LeaderOnTop = onTop;
        pass({u"1"_s, u"12"_s});
        // The offset follows the dash, so a negative one gives two dashes. The virtual cars come
        // after the real ones, in list order.
        ASSERT_EQ(titles(), (QStringList {u"1"_s, u"12"_s, u"12--1.5s"_s, u"12-5s"_s}));
        const GraphSeries &own = *series(u"12"_s);
        const GraphSeries &five = *series(u"12-5s"_s);
        EXPECT_EQ(xs(five), xs(own));
        // With the leader on top the whole chart is turned over, so the offset must change sign
        // together with the car's own gap.
        const double sign = onTop ? -1 : 1;
        for (size_t i = 0; i < own.points.size(); ++i) {
            EXPECT_DOUBLE_EQ(five.points[i].y, own.points[i].y + sign * 5);
            EXPECT_DOUBLE_EQ(series(u"12--1.5s"_s)->points[i].y, own.points[i].y - sign * 1.5);
        }
        EXPECT_EQ(five.color, own.color) << "a listed car's virtual car takes its colour";
    }
}

TEST_F(GapGraphTest, LapDownCarsCoverTheLargestGap)
{
    // Car 12 leads at 50 s a lap; car 2 is 100 s down after ten laps.
    const int64_t twelve = racer(u"12"_s, std::vector<int64_t>(10, 50000));
    // Car 2 is 600 - 500 = 100 s behind, which is two laps of 50 s, so two lap-down lines are
    // needed to reach it.
    const int64_t two = racer(u"2"_s, std::vector<int64_t>(10, 60000));
    leaderIs(twelve);
    ledBy(u"12"_s, 10);
    options.VirtualCarList = {u"12L"_s};
    pass({u"12"_s, u"2"_s});
    EXPECT_EQ(titles(), (QStringList {u"12"_s, u"2"_s, u"12-1 Lap"_s, u"12-2 Lap"_s}));
    // Car 12 one lap on: 50 s ahead of the pace of the car it is compared with.
    EXPECT_EQ(yAt(u"12-1 Lap"_s, 3), 50.0);
    // Lap n of this line needs car 12's lap n + 2, so it ends two laps before lap 10.
    EXPECT_EQ(xs(*series(u"12-2 Lap"_s)), range(1, 8));

    car(two).LapList[4].LeaderLap = 6; // two laps down: the lap span is 3
    pass({u"12"_s, u"2"_s});
    // The first two titles are the listed cars, already checked above.
    EXPECT_EQ(titles().mid(2), (QStringList {u"12-1 Lap"_s, u"12-2 Lap"_s, u"12-3 Lap"_s}));
}

TEST_F(GapGraphTest, EntriesAreCutAtTheirFirstLetterAndNeverAddACar)
{
    const int64_t leader = racer(u"1"_s, std::vector<int64_t>(6, 50000));
    racer(u"7"_s, std::vector<int64_t>(6, 60000));
    racer(u"7L"_s, std::vector<int64_t>(6, 55000));
    racer(u"L1"_s, std::vector<int64_t>(6, 55000));
    leaderIs(leader);
    ledBy(u"1"_s, 6);
    // The entry 7LG5 is read in two ways. Up to its first L it names car 7 and gives the lap-down
    // line, and up to its G it names car 7L and gives the 5 s line. L1L has nothing before its
    // first L, so it draws nothing, and car 999 is not in the field.
    options.VirtualCarList = {u"7LG5"_s, u"L1L"_s, u"L1G5"_s, u"999G5"_s, u"999L"_s};
    const QByteArray before = digest();
    pass({u"1"_s, u"7"_s, u"999"_s});
    EXPECT_EQ(titles(), (QStringList {u"1"_s, u"7"_s, u"7-1 Lap"_s, u"7L-5s"_s, u"L1-5s"_s}));
    EXPECT_EQ(series(u"7-1 Lap"_s)->color, series(u"7"_s)->color);
    EXPECT_EQ(series(u"7L-5s"_s)->color, 0x000000) << "a car not listed: black";
    options.blackChart = true;
    pass({u"1"_s, u"7"_s, u"999"_s});
    EXPECT_EQ(series(u"L1-5s"_s)->color, 0xC0C0C0) << "silver on a black chart";
    // The digest was taken before both passes, so neither of them may have changed the data, even
    // with 999 asked for as a car and as a virtual car.
    EXPECT_EQ(digest(), before);
}

TEST_F(GapGraphTest, LapDownLinesFollowTheLeadersOfLaterLaps)
{
    const int64_t leader = racer(u"1"_s, std::vector<int64_t>(30, 60000));
    racer(u"2"_s, std::vector<int64_t>(30, 64000)); // 120 s down: two leader laps
    leaderIs(leader);
    ledBy(u"1"_s, 30);
    options.VirtualCarList = {u"L"_s};
    pass({u"1"_s, u"2"_s});
    EXPECT_EQ(titles(), (QStringList {u"1"_s, u"2"_s, u"1-Lap"_s, u"2-Lap"_s}));
    // Line k compares lap n with the leader of lap n + k, so it ends k laps before lap 30.
    EXPECT_EQ(xs(*series(u"1-Lap"_s)), range(1, 29));
    EXPECT_EQ(xs(*series(u"2-Lap"_s)), range(1, 28));
    EXPECT_EQ(yAt(u"1-Lap"_s, 10), 60.0); // the lap-11 leader at lap 11 against lap 10
    // Two laps of 60 s lie between the crossings of laps 10 and 12.
    EXPECT_EQ(yAt(u"2-Lap"_s, 10), 120.0);
    EXPECT_EQ(series(u"1-Lap"_s)->color, 0x000000);

    options.VirtualCarList = {};
    pass({u"1"_s, u"2"_s});
    EXPECT_EQ(titles(), (QStringList {u"1"_s, u"2"_s})) << "unchecked: gone at the next redraw";
}

TEST_F(GapGraphTest, LapDownLineCountAndCautionPoints)
{
    const int64_t leader = racer(u"1"_s, std::vector<int64_t>(30, 40000));
    // 30 x 20 s is 600 s, and 600 / 40 gives the 15 lines expected below.
    racer(u"2"_s, std::vector<int64_t>(30, 60000)); // 600 s down at 40 s a lap
    leaderIs(leader);
    lapLeaders(std::vector<QString>(30, u"1"_s), u"4,5"_s);
    options.VirtualCarList = {u"L"_s};
    options.LapStatus = true;
    options.blackChart = true;
    pass({u"1"_s, u"2"_s});
    ASSERT_EQ(chart.series.size(), 2u + 15u);
    EXPECT_EQ(chart.series.back().title, u"15-Lap"_s);
    const GraphSeries &first = *series(u"1-Lap"_s);
    EXPECT_EQ(first.color, 0xC0C0C0);
    // With LapStatus on, the points of the yellow laps 4 and 5 take a different colour from the
    // rest of the line.
    for (const GraphPoint &p : first.points)
        EXPECT_EQ(p.color, p.x == 4 || p.x == 5 ? 0x000000 : 0xC0C0C0) << p.x;

    // An average lap that rounds to 0: no lines at all.
    car(leader).ElapsedTime = 1;
    // 1 ms over 30 laps rounds to an average of 0. The number of lines comes from dividing the gap
    // by that average, so the case has to be caught before the division, and only the two cars are
    // drawn.
    pass({u"1"_s, u"2"_s});
    EXPECT_EQ(chart.series.size(), 2u);
}

TEST_F(GapGraphTest, LapDownLinesRunOnFromTheLastLeader)
{
    const int64_t leader = racer(u"1"_s, std::vector<int64_t>(40, 60000));
    racer(u"2"_s, std::vector<int64_t>(40, 61500)); // 60 s down: one line
    leaderIs(leader);
    ledBy(u"1"_s, 40);
    options.VirtualCarList = {u"L"_s};
    options.ExtrapolateLaps = 3;
    pass({u"1"_s, u"2"_s});
    const GraphSeries &line = *series(u"1-Lap"_s);
    // Lap 39 is the last with a following lap to compare. Lap 40 gets no point, and the
    // extrapolated laps start at 41.
    std::vector<double> expected = range(1, 39);
    for (const double x : {41.0, 42.0, 43.0})
        expected.push_back(x);
    EXPECT_EQ(xs(line), expected) << "laps 1-39 measured, 41-43 run on";
    EXPECT_EQ(line.points.back().color, LightenColorFlat(0x000000, 50));

    // The run-on depends on the car that led the last lap, here car 1. Once it is in the pits,
    // only the measured laps are left.
    car(leader).Status = u"In Pit"_s;
    pass({u"1"_s, u"2"_s});
    EXPECT_EQ(xs(*series(u"1-Lap"_s)), range(1, 39));

    // Nobody on the chart at lap 40: the line's last lap has no car to run on from.
    car(leader).Status = u"Active"_s;
    std::vector<QString> leaders(40, u"1"_s);
    // Index 39 is lap 40. Lap 39 is measured against the leader of lap 40, so it goes as well and
    // the line ends at 38. Car 1 is Active again here, which leaves the empty chart row as the
    // only reason that nothing is run on.
    leaders[39] = QString();
    lapLeaders(leaders);
    pass({u"1"_s, u"2"_s});
    EXPECT_EQ(xs(*series(u"1-Lap"_s)), range(1, 38));
}

} // namespace
} // namespace vantrel
