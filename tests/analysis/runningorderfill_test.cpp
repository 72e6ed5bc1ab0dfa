// The grid's cell texts and marks from the live and frozen orders, the team-car gap columns and
// the post-pit rejoin marks.

#include "runningorderfixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_ro::RunningOrderFixture;

// Fills the grid from small live and frozen orders and reads the cell texts back by column title.
// Row is the short form of one order entry, and rows() turns a list of them into an order with a
// placeholder at index 0, so that index 1 is the car of grid row 1. The defaults describe a car on
// track at line SF, so a case names just the values it depends on. Expected texts still carry
// their marks, because the fill writes them into the cell and colours come later. TeamGaps adds a
// field around a team car for the gap columns.
struct Row
{
    const char *number;
    int32_t gap = 0;
    int32_t position = 0;
    int32_t lap = 0;
    const char *line = "SF";
    const char *status = "T";
    int64_t lineTime = 0;
};

TRunningOrderArray rows(const std::vector<Row> &list)
{
    TRunningOrderArray order;
    // The order needs this blank first entry; without it the first car would take the
    // placeholder's index and be missing from the grid.
    order.append(TRunningOrderDetail {});
    for (const Row &r : list) {
        TRunningOrderDetail d;
        d.Number = QString::fromLatin1(r.number);
        d.Gap = r.gap;
        // The position is taken as given and not from the place in the list, so a case can set a
        // car's position apart from its row.
        d.Position = r.position;
        d.Lap = r.lap;
        d.LineName = QString::fromLatin1(r.line);
        d.Status = QString::fromLatin1(r.status);
        d.LineTime = r.lineTime;
        order.append(d);
    }
    return order;
}

TEST(RunningOrderFill, PauseChangesNoCell)
{
    RunningOrderFixture f;
    f.state.LiveOrder = rows({{"1"}, {"2"}});
    f.state.FillRunningOrderGrid(f.model);
    ASSERT_EQ(f.cell(1, u"Nr"_s), u"1"_s);

    f.state.Checks.Pause = true;
    f.state.LiveOrder = rows({{"8"}, {"9"}});
    f.state.FillRunningOrderGrid(f.model);
    // The second paused fill shows that the caption prefix is not added twice.
    f.state.FillRunningOrderGrid(f.model);
    EXPECT_EQ(f.cell(1, u"Nr"_s), u"1"_s);
    EXPECT_EQ(f.state.Caption, u"PAUSED - Running Order"_s);
}

TEST(RunningOrderFill, PositionMarks)
{
    RunningOrderFixture f;
    // A is in row 1 with position 2 and gets G; C is in row 3 with position 3 and gets no mark. D
    // is in row 4 with position 5, but on lap 4 against the others' 5, so it stays plain.
    f.state.LiveOrder = rows({{"A", 0, 2, 5}, {"B", 0, 1, 5}, {"C", 0, 3, 5}, {"D", 0, 5, 4}});
    f.state.FillRunningOrderGrid(f.model);
    EXPECT_EQ(f.cell(1, u"P"_s), u"G2"_s);
    EXPECT_EQ(f.cell(2, u"P"_s), u"G1"_s); // position 1 wins over "*"
    EXPECT_EQ(f.cell(3, u"P"_s), u"3"_s);
    EXPECT_EQ(f.cell(4, u"P"_s), u"5"_s); // a lap down: no comparison
    EXPECT_EQ(f.cell(1, u"Lap"_s), u"5"_s);
    // The count includes the title row: four cars give 5.
    EXPECT_EQ(f.gridRows(), 5);
}

// Thresholds and gaps are in milliseconds, as the fixture's time unit is 1; the expected texts are
// seconds.
struct GapCase
{
    const char *track;
    int32_t green, caution;
    std::vector<int32_t> gaps;
    QStringList expected;
};

class GapMarks : public testing::TestWithParam<GapCase>
{
};

TEST_P(GapMarks, MarkSmallGapsUnderGreenAndLargeOnesUnderCaution)
{
    const GapCase &c = GetParam();
    RunningOrderFixture f;
    f.model.LiveSessionInfo.TrackStatus = QString::fromLatin1(c.track);
    // Copies the changed track status to the view, which would otherwise keep the fixture's green.
    f.sync();
    f.state.GapThreshold = c.green;
    f.state.CautionGapThreshold = c.caution;
    std::vector<Row> list;
    for (const int32_t gap : c.gaps)
        list.push_back(Row {"7", gap});
    f.state.LiveOrder = rows(list);
    f.state.FillRunningOrderGrid(f.model);
    QStringList cells;
    for (int32_t r = 1; r <= int32_t(c.gaps.size()); ++r)
        cells << f.cell(r, u"Gap"_s);
    EXPECT_EQ(cells, c.expected);
}

// Under green with a threshold of 1000, 500 lies below it and gets R, 1500 lies below twice the
// threshold and gets Y, 2500 stays plain, and so does a gap of 0. Under yellow with 3000 the sense
// turns: 4000 exceeds it and gets R, 2000 gets O, 1000 nothing. A caution threshold of 0 leaves
// the green rules in force under yellow.
INSTANTIATE_TEST_SUITE_P(Thresholds, GapMarks,
    testing::Values(GapCase {"G", 1000, 0, {500, 1500, 2500, 0},
                        {u"R0.500"_s, u"Y1.500"_s, u"2.500"_s, u"0.000"_s}},
        GapCase {"Y", 1000, 3000, {4000, 2000, 1000}, {u"R4.000"_s, u"O2.000"_s, u"1.000"_s}},
        GapCase {"Y", 1000, 0, {500, 1500, 2500}, {u"R0.500"_s, u"Y1.500"_s, u"2.500"_s}}));

TEST(RunningOrderFill, FrozenAndPitMarks)
{
    RunningOrderFixture f;
    f.model.GreenRollingLap.LapTime = 300000; // stale after 150000 without a crossing
    f.state.FrozenOrder = rows({{"5", 0, 1, 11, "SFP"}, {"6", 0, 2, 11, "SF", "P"}, {"8", 0, 3, 11},
        {"9", 0, 4, 11}, {"4", 0, 5, 11}});
    // Now at 1000000: car 8 last crossed 200000 ago, car 9 100000 ago.
    f.state.LiveOrder = rows({{"5", 0, 1, 11, "SFP", "P", 900000},
        {"6", 0, 2, 11, "PI", "P", 900000}, {"8", 0, 3, 11, "SF", "T", 800000},
        {"9", 0, 4, 11, "SF", "T", 900000}, {"2", 0, 5, 11, "", "P", 900000}});
    f.state.FillRunningOrderGrid(f.model);

    EXPECT_EQ(f.cell(1, u"Nr-"_s), u"P5"_s);
    // The frozen lap is shown one higher than stored, 11 as 12, whereas the live Lap column below
    // shows 11 as it is.
    EXPECT_EQ(f.cell(1, u"Lap-"_s), u"P12"_s);
    EXPECT_EQ(f.cell(1, u"P-"_s), u"1"_s);
    EXPECT_EQ(f.cell(1, u"Line-"_s), u"SFP"_s);
    // Car 6 was frozen at SF with status P, so the line gets a leading P; car 5's line already
    // ends in P and stays "SFP".
    EXPECT_EQ(f.cell(2, u"Line-"_s), u"PSF"_s);
    EXPECT_EQ(f.cell(2, u"Nr-"_s), u"P6"_s);
    // Car 8 has been without a crossing for 1000000 - 800000 = 200000, more than the 150000
    // allowed, and gets "*". Car 9 is at 100000 and does not.
    EXPECT_EQ(f.cell(3, u"Nr-"_s), u"*8"_s);
    EXPECT_EQ(f.cell(3, u"Lap-"_s), u"*12"_s);
    EXPECT_EQ(f.cell(4, u"Nr-"_s), u"9"_s);
    EXPECT_EQ(f.cell(1, u"Lap"_s), u"11"_s);

    // Car 6 was frozen in the pit; car 2 is not frozen: both only "P". Car 5 was frozen on a
    // pit-lane crossing too. A frozen car on track now in the pit gets "*P".
    EXPECT_EQ(f.cell(1, u"Nr"_s), u"P5"_s);
    EXPECT_EQ(f.cell(2, u"Nr"_s), u"P6"_s);
    EXPECT_EQ(f.cell(5, u"Nr"_s), u"P2"_s);
    // Car 8 has status T here, so its P comes from the pit line PI. The live order shrinks to one
    // car while the frozen order keeps its five rows.
    f.state.LiveOrder = rows({{"8", 0, 3, 11, "PI", "T"}});
    f.state.FillRunningOrderGrid(f.model);
    EXPECT_EQ(f.cell(1, u"Nr"_s), u"*P8"_s);
    EXPECT_EQ(f.cell(1, u"Line"_s), u"PI"_s);
    // Rows beyond the live order are emptied, the frozen ones stay.
    EXPECT_EQ(f.cell(2, u"Nr"_s), QString());
    EXPECT_EQ(f.cell(5, u"Nr-"_s), u"4"_s);
}

TEST(RunningOrderFill, SafetyCarRowPushesTheFrozenOrderDown)
{
    // With 5 cars behind the safety car, its row and the five frozen cars fit in six rows. With 4
    // there are five car rows, so the shifted frozen order loses its last car, E, and the grid
    // does not grow for it.
    for (const int32_t behind : {5, 4}) {
        RunningOrderFixture f;
        std::vector<Row> live {{"0"}};
        for (int32_t i = 0; i < behind; ++i)
            live.push_back(Row {"1"});
        f.state.LiveOrder = rows(live);
        TRunningOrderDetail &safety = f.state.LiveOrder[1];
        safety.ClassName = u"Safety"_s;
        f.state.FrozenOrder = rows({{"A"}, {"B"}, {"C"}, {"D"}, {"E"}});
        f.state.FillRunningOrderGrid(f.model);

        EXPECT_EQ(f.gridRows(), behind + 2);
        EXPECT_EQ(f.cell(1, u"Nr-"_s), QString());
        EXPECT_EQ(f.cell(1, u"#"_s), QString());
        for (int32_t r = 2; r < f.gridRows(); ++r) {
            // Numbering skips the safety car's row: row 2 shows 1 and, in the frozen column, A.
            EXPECT_EQ(f.cell(r, u"#"_s), QString::number(r - 1));
            EXPECT_EQ(f.cell(r, u"Nr-"_s), QString(QChar(char16_t(u'A' + (r - 2)))));
        }
    }
}

// Team car at live row 4; rows 5, 6, 7 are 1, 2 and 3 s behind the car ahead; the team car is
// 1.5 s behind row 3, row 3 0.5 s behind row 2, row 2 0.7 s behind row 1.
struct TeamGaps : RunningOrderFixture
{
    TeamGaps()
    {
        state.LiveOrder = rows(
            {{"1"}, {"2", 700}, {"3", 500}, {"T", 1500}, {"5", 1000}, {"6", 2000}, {"7", 3000}});
        // The team car is found in the live order by this number. Its lap time of 90000 is what a
        // car ahead needs added to count as behind, and the stop time of 2500 matters to the
        // rejoin marks.
        model.TeamCarInfo.Number = u"T"_s;
        model.TeamCarInfo.LapTime = 90000;
        state.Checks.Gap2Us = true;
        state.Settings.PitStopTime = 2500;
    }

    QStringList column(const QString &title) const
    {
        QStringList list;
        for (int32_t r = 1; r < gridRows(); ++r)
            list << cell(r, title);
        return list;
    }
};

TEST(RunningOrderFill, Gap2UsSumsTheGapsToTheTeamCar)
{
    TeamGaps f;
    f.state.FillRunningOrderGrid(f.model);
    // Gaps add up outwards from the team car. Ahead: row 3 is 1500, row 2 is 1500 + 500 = 2000,
    // row 1 is 2000 + 700 = 2700, all negative. Behind: 1000, then 1000 + 2000 = 3000, then 3000 +
    // 3000 = 6000. BehindUs adds the lap time to the negative ones: 90000 - 2700 = 87300.
    EXPECT_EQ(f.column(u"Gap2Us"_s),
        (QStringList {u"-2.700"_s, u"-2.000"_s, u"-1.500"_s, u"-.---"_s, u"1.000"_s, u"3.000"_s,
            u"6.000"_s}));
    // Ahead, a lap later.
    EXPECT_EQ(f.column(u"BehindUs"_s),
        (QStringList {u"87.300"_s, u"88.000"_s, u"88.500"_s, u"-.---"_s, u"1.000"_s, u"3.000"_s,
            u"6.000"_s}));

    // Times as minutes keep the sign.
    f.model.ShowMinutes = true;
    f.state.FillRunningOrderGrid(f.model);
    EXPECT_EQ(f.cell(3, u"Gap2Us"_s), u"-1.500"_s);
}

TEST(RunningOrderFill, PostPitRejoinMarks)
{
    TeamGaps f;
    f.state.Checks.PostPitCar = true;
    f.state.FillRunningOrderGrid(f.model);
    // A stop of 2500 brings the team car out between the cars 1000 and 3000 behind, so the first
    // gets "+" and the second "--". The second mark has two dashes, as a single one is the sign of
    // a car ahead.
    EXPECT_EQ(f.column(u"Gap2Us"_s),
        (QStringList {u"-2.700"_s, u"-2.000"_s, u"-1.500"_s, u"-.---"_s, u"+1.000"_s, u"--3.000"_s,
            u"6.000"_s}));

    // No car to rejoin beside: the marks go to the last row and row 1.
    f.model.TeamCarInfo.LapTime = 200000;
    // The stop now falls between the last car, 6000 behind, and the leader, 200000 - 2700 = 197300
    // behind. Row 1 then reads "--" followed by its own "-2.700".
    f.state.Settings.PitStopTime = 100000;
    f.state.FillRunningOrderGrid(f.model);
    EXPECT_EQ(f.cell(7, u"Gap2Us"_s), u"+6.000"_s);
    EXPECT_EQ(f.cell(1, u"Gap2Us"_s), u"---2.700"_s);
}

TEST(RunningOrderFill, HiddenNumberColumnFillsNoTeamGaps)
{
    TeamGaps f;
    std::vector<int32_t> widths(20, 64);
    // Width 0 hides a column. With Nr hidden the fill leaves the gap texts empty and does not
    // widen Gap2Us, although its check is on.
    widths[size_t(f.state.columnOf(u"Nr"_s))] = 0;
    widths[size_t(f.state.columnOf(u"Gap2Us"_s))] = 0;
    f.state.setColumns(DefaultRunningOrderTitles(), widths);
    f.state.FillRunningOrderGrid(f.model);
    EXPECT_EQ(f.column(u"Gap2Us"_s), QStringList(7, QString()));
    EXPECT_EQ(f.state.widths()[size_t(f.state.columnOf(u"Gap2Us"_s))], 0);

    // With the number shown, an unsized team column gets its width.
    widths[size_t(f.state.columnOf(u"Nr"_s))] = 40;
    f.state.setColumns(DefaultRunningOrderTitles(), widths);
    // The widths passed in still hold 0 for Gap2Us, so the 57 can only be set by the fill.
    f.state.Gap2UsWidth = 57;
    f.state.FillRunningOrderGrid(f.model);
    EXPECT_EQ(f.state.widths()[size_t(f.state.columnOf(u"Gap2Us"_s))], 57);
    EXPECT_EQ(f.cell(5, u"Gap2Us"_s), u"1.000"_s);
}

TEST(RunningOrderFill, FailingSectionShowsErrorAndTheFillGoesOn)
{
    TeamGaps f;
    // Row 5 directly follows the team car, so the sum for row 6 would be 2147483647 + 1, beyond
    // int32_t.
    f.state.LiveOrder[5].Gap = std::numeric_limits<int32_t>::max();
    f.state.LiveOrder[6].Gap = 1;
    f.state.FillRunningOrderGrid(f.model);
    EXPECT_EQ(f.state.Caption, u"Error"_s);
    // The flag must be cleared on failure too, or each later fill would be taken for a nested one
    // and only write "?".
    EXPECT_FALSE(f.state.Filling);
    EXPECT_EQ(f.cell(4, u"Gap2Us"_s), u"-.---"_s);
    EXPECT_EQ(f.cell(3, u"Gap2Us"_s), u"-1.500"_s);
    EXPECT_EQ(f.cell(7, u"Nr"_s), u"7"_s);
}

TEST(RunningOrderFill, FrozenColumnsComeAndGoWithTheFrozenOrder)
{
    RunningOrderFixture f;
    // The window's title builder: the frozen columns only while there is a frozen order.
    f.state.UpdateTitles = [&f] {
        std::vector<int32_t> widths(20, 64);
        if (f.state.FrozenOrder.isEmpty()) {
            for (const QString &title : {u"P-"_s, u"Nr-"_s})
                widths[size_t(f.state.columnOf(title))] = 0;
        }
        f.state.setColumns(DefaultRunningOrderTitles(), widths);
    };
    f.state.LiveOrder = rows({{"1"}});
    f.state.FrozenOrder = rows({{"9"}});
    f.state.FillRunningOrderGrid(f.model);
    EXPECT_EQ(f.cell(1, u"Nr-"_s), u"9"_s);

    f.state.FrozenOrder = {};
    f.state.FillRunningOrderGrid(f.model);
    EXPECT_EQ(f.state.widths()[size_t(f.state.columnOf(u"P-"_s))], 0);
    EXPECT_EQ(f.cell(1, u"Nr-"_s), u"9"_s); // hidden: kept as it was

    f.state.FrozenOrder = rows({{"8"}});
    f.state.FillRunningOrderGrid(f.model);
    EXPECT_EQ(f.state.widths()[size_t(f.state.columnOf(u"P-"_s))], 64);
    EXPECT_EQ(f.cell(1, u"Nr-"_s), u"8"_s);
}

TEST(RunningOrderFill, PostPitTimeFromFuel)
{
    // Fuel time is the last lap's use, limited to the capacity, divided by the flow rate and added
    // to the stop of 1000: with 3 used and a capacity of 2, 2 / 16 s = 125 gives 1125. A flow rate
    // of 0 adds nothing.
    struct Case
    {
        bool postPit;
        double flowRate, used, capacity;
        int32_t expected;
    };
    // 1 / 16 s = 62.5 ms and 3 / 16 s = 187.5 ms: halves round to even.
    const Case cases[] = {
        {true, 16, 1, 10, 1062},
        {true, 16, 3, 10, 1188},
        {true, 16, 3, 2, 1125}, // a tank holds no more than its capacity
        {true, 0, 3, 10, 1000},
        {false, 16, 3, 10, 1000},
    };
    for (const Case &c : cases) {
        RunningOrderFixture f;
        const int32_t team = f.addCar(u"T"_s);
        TCompetitorInfo &car = f.car(team);
        car.Laps = 2;
        car.FuelCapacity = c.capacity;
        // Laps is 2 and picks entry 2 of the lap list, so the list needs a length of 3.
        car.LapList.setLength(3);
        car.LapList[2].FuelUsed = c.used;
        // The car was changed after addCar had synced, so the view needs a second copy to see the
        // fuel data.
        f.sync();
        f.model.TeamCarIndex = team;
        RunningOrderChecks checks;
        checks.PostPitCar = c.postPit;
        RunningOrderSettings settings;
        settings.PitStopTime = 1000;
        settings.FuelFlowRate = c.flowRate;
        EXPECT_EQ(RunningOrderPostPitTime(f.model, checks, settings), c.expected) << c.used;
    }
}

TEST(RunningOrderFill, NestedFillOnlyMarksTheCaption)
{
    RunningOrderFixture f;
    f.state.LiveOrder = rows({{"1"}});
    // Stands in for a fill already in progress; the call must return before it adds rows, which
    // leaves the title row alone.
    f.state.Filling = true;
    f.state.FillRunningOrderGrid(f.model);
    EXPECT_EQ(f.state.Caption, u"?"_s);
    EXPECT_EQ(f.gridRows(), 1);
}

} // namespace
} // namespace vantrel
