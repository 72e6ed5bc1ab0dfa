/*
 * Builds small sessions by hand, runs UpdateLapTimes on them and checks the grid it returns:
 * titles, cell texts, averages, rankings, hints, captions and paint. A test adds cars with addCar,
 * adjusts the model, checks or state, and then calls run, which copies the live data into the view
 * copies before computing. Live data must therefore be complete before run. A test may change
 * something and run again, because model, checks and state last for the whole test. The hint and
 * paint tests pass the finished grid on to LapTimesHint and LapTimesCells.
 */
#include "analysis/laptimes/laptimesanalysis.h"
#include "analysis/laptimes/laptimesformat.h"
#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <QString>

#include <ostream>
#include <vector>

namespace vantrel {
namespace {

using namespace Qt::StringLiterals;

// One lap as the tests write it: time (ms), lap status, track status, gap on the straights.
struct LapInput
{
    // Counted in the session's own unit, so it is milliseconds only at TimeUnit 1. A test that
    // sets TimeUnit 10 passes tenths of a millisecond: 800000 then means 80 s.
    int64_t time = 0;
    const char *lapStatus = "T";
    const char *trackStatus = "G";
    // Must stay above zero by default: a gap of 0 is what makes the tow filter drop a lap, and the
    // tests pass 0 on purpose for that.
    int32_t straights = 100000;
};

// A session at TimeUnit 1 with three decimals and times in seconds (not minutes); cars are placed
// in the order they are added.
class LapTimesTest : public testing::Test
{
protected:
    LapTimesTest()
    {
        model.LiveSessionInfo.TimeUnit = 1;
        model.LiveSessionInfo.Decimals = 3;
        model.ShowMinutes = false;
    }

    // Returns the stored car, not the local copy, so a test can still change fields that LapInput
    // lacks. Finish with the reference before adding another car, as the tests here do, because
    // each call appends to the list it points into.
    TCompetitorInfo &addCar(const char *number, const std::vector<LapInput> &laps)
    {
        TCompetitorInfo car;
        car.Number = QString::fromLatin1(number);
        car.FirstName = u"Ann"_s;
        car.LastName = u"Lee"_s;
        car.ClassIndex = -1;
        // Entry 0 is a placeholder, so that lap n sits at LapList[n]. Tests rely on this when they
        // write LapList[2] for lap 2.
        car.LapList.setLength(1);
        int64_t elapsed = 0;
        for (const LapInput &input : laps) {
            TLapTimes lap;
            // The length before the append is the index the lap is about to get, so the first lap
            // reads 1.
            lap.Lap = int32_t(car.LapList.length());
            lap.LapTime = input.time;
            // A running sum: laps of 30000, 60000 and 200000 end at 30000, 90000 and 290000. The
            // time rows are placed by these end times.
            elapsed += input.time;
            lap.ElapsedTime = elapsed;
            lap.LapStatus = QString::fromLatin1(input.lapStatus);
            lap.TrackStatus = QString::fromLatin1(input.trackStatus);
            lap.MinGapOnStraights = input.straights;
            car.LapList.append(lap);
            // FastTime 0 means no fast lap yet. The strict comparison keeps the earlier of two
            // equal laps, and times of zero or less never qualify. The lap status is not looked
            // at, so a test with an invalidated lap has to set FastTime and FastLap itself.
            if (input.time > 0 && (car.FastTime == 0 || input.time < car.FastTime)) {
                car.FastTime = input.time;
                car.FastLap = lap.Lap;
            }
        }
        // Counts the laps passed in and leaves out the placeholder entry.
        car.Laps = int32_t(laps.size());
        const int64_t index = model.LiveCompetitors.append(car);
        TScoreboard entry;
        entry.CompetitorIndex = int32_t(index);
        model.OverallScoreboard.append(entry);
        return model.LiveCompetitors[index];
    }

    LapTimesGrid run()
    {
        // The view copies are refreshed on every call. A change to the live data shows up only
        // after the next run, and an edit made straight to these three copies would be overwritten
        // here.
        model.ViewCompetitors = model.LiveCompetitors;
        model.ViewScoreboard = model.OverallScoreboard;
        model.ViewSessionInfo = model.LiveSessionInfo;
        return UpdateLapTimes(model, checks, state);
    }

    // The texts of one grid column from the first lap row down.
    static std::vector<QString> lapCells(const LapTimesGrid &grid, int32_t column)
    {
        std::vector<QString> cells;
        for (int32_t r = grid.FirstLapRow; r < grid.RowCount; ++r)
            cells.push_back(grid.cell(r, column));
        return cells;
    }

    // googletest builds a new fixture for each test, so changes to these three members never reach
    // another test.
    SessionModel model;
    LapTimesChecks checks;
    LapTimesState state;
};

// Green and yellow laps, counted from the lap letters of the lap before.
struct CountCase
{
    const char *name;
    std::vector<LapInput> laps;
    int32_t green;
    int32_t yellow;
};

// googletest finds this overload by argument-dependent lookup when it prints a parameter. Without
// it, a failing case would be listed as raw bytes.
void PrintTo(const CountCase &c, std::ostream *os)
{
    *os << c.name;
}

// Takes WithParamInterface rather than TestWithParam because LapTimesTest already derives from
// testing::Test, and TestWithParam would bring in a second testing::Test base.
class GreenYellowCounts : public LapTimesTest, public testing::WithParamInterface<CountCase>
{
};

TEST_P(GreenYellowCounts, FollowTheLapBefore)
{
    const CountCase &c = GetParam();
    addCar("7", c.laps);
    const LapTimesGrid grid = run();
    // Stops the test here if the size differs, since the next lines index element 0.
    ASSERT_EQ(grid.AverageTimes.size(), 1u);
    EXPECT_EQ(grid.AverageTimes[0].ValidLaps, c.green) << c.name;
    EXPECT_EQ(grid.AverageTimes[0].YellowLaps, c.yellow) << c.name;
}

// A lap counts as green only if the lap before it was a plain green one, and as yellow only if
// that lap was yellow too. In "yellow after yellow", lap 2 follows a green lap and counts for
// nothing, lap 3 is the one yellow lap, lap 4 follows a yellow lap and is skipped, and lap 5 is
// the one green lap. The 1200000 lap follows a green lap and still does not count.
INSTANTIATE_TEST_SUITE_P(Laps, GreenYellowCounts,
    testing::Values(CountCase {"first lap never green", {{80000}}, 0, 0},
        CountCase {"second green lap counts", {{80000}, {81000}}, 1, 0},
        CountCase {"lap after a pit lap", {{80000}, {90000, "P"}, {81000}}, 0, 0},
        CountCase {"lap after a yellow lap", {{80000}, {95000, "T", "Y"}, {81000}}, 0, 0},
        CountCase {"yellow after green", {{80000}, {95000, "T", "Y"}}, 0, 0},
        CountCase {"yellow after yellow",
            {{80000}, {95000, "T", "Y"}, {96000, "T", "Y"}, {81000}, {82000}}, 1, 1},
        CountCase {"slow lap at MaxLapTime", {{80000}, {1200000}}, 0, 0}));

TEST_F(LapTimesTest, AveragesAndTitles)
{
    addCar("7", {{80000}, {81000}, {83000}});
    const LapTimesGrid grid = run();
    EXPECT_EQ(grid.HeaderRow, 5);
    EXPECT_EQ(grid.FirstLapRow, 8);
    const std::vector<QString> titles = {u"RANK"_s, u"Car #"_s, u"AVERAGE"_s, u"CAR #"_s,
        u"FASTTIME"_s, u"Lap/Car"_s, u"G Avg"_s, u"Y Avg"_s, u"1"_s, u"2"_s, u"3"_s};
    // Has to stop on a mismatch, because the loop below indexes titles by grid row.
    ASSERT_EQ(grid.RowCount, int32_t(titles.size()));
    for (int32_t r = 0; r < grid.RowCount; ++r)
        EXPECT_EQ(grid.cell(r, 0), titles[size_t(r)]) << r;
    EXPECT_EQ(grid.cell(5, 1), u"7"_s);
    EXPECT_EQ(grid.cell(6, 1), u"82.000"_s); // green laps 2 and 3
    // With no yellow lap to average the cell stays empty instead of showing a zero time.
    EXPECT_EQ(grid.cell(7, 1), QString());
    // In rows 1 to 4 a column stands for a rank, not for the car named in the header row. With a
    // single car the two agree.
    EXPECT_EQ(grid.cell(3, 1), u"7"_s);
    EXPECT_EQ(grid.cell(4, 1), u"80.000"_s);
    EXPECT_EQ(lapCells(grid, 1), (std::vector<QString> {u"80.000"_s, u"81.000"_s, u"83.000"_s}));
}

TEST_F(LapTimesTest, TowFilterLeavesOutLapsWithoutGapAndPaceCarsHaveNoColumn)
{
    addCar("P1", {{80000}, {81000}});
    addCar("UN3", {{80000}, {81000}});
    addCar("7", {{80000}, {81000}, {82000, "T", "G", 0}, {83000}, {84000}});
    // Car 7's third lap is the only one entered with a gap of 0, so it is the only one the filter
    // empties.
    checks.TowFilter = true;
    const LapTimesGrid grid = run();
    // One title column and car 7: both other cars were added first, yet neither takes a column.
    ASSERT_EQ(grid.ColumnCount, 2);
    EXPECT_EQ(grid.cell(grid.HeaderRow, 1), u"7"_s);
    EXPECT_EQ(lapCells(grid, 1),
        (std::vector<QString> {u"80.000"_s, u"81.000"_s, QString(), u"83.000"_s, u"84.000"_s}));
    // Lap 3 is gone, so laps 2, 4 and 5 are green.
    EXPECT_EQ(grid.AverageTimes[0].ValidLaps, 3);
    EXPECT_EQ(grid.AverageTimes[0].TotalTime, 81000 + 83000 + 84000);
}

TEST_F(LapTimesTest, ShortStintEndingInPitLap)
{
    // Laps 1, 2 and the pit lap 3 make one stint: 4 laps, the pit time twice.
    const std::vector<LapInput> laps = {{80000}, {81000}, {100000, "P"}, {82000}};
    addCar("7", laps);
    checks.StintAverages = true;
    LapTimesGrid grid = run();
    // The stint average replaces the pit lap's own 100.000: (80000 + 81000 + 2 x 100000) / 4 =
    // 90250. The P stays behind the average.
    EXPECT_EQ(lapCells(grid, 1),
        (std::vector<QString> {u"80.000"_s, u"81.000"_s, u"90.250P"_s, u"82.000"_s}));

    checks.ExcludeShortStint = true;
    // The stint counts 4 laps, one below this minimum, so laps 1 and 2 are emptied while the pit
    // lap keeps its average. Lap 4, after the stop, stays visible.
    state.MinStintLaps = 5;
    grid = run();
    EXPECT_EQ(lapCells(grid, 1),
        (std::vector<QString> {QString(), QString(), u"90.250P"_s, u"82.000"_s}));

    // Without stint averages the pit lap of a short stint loses its time as well, and only its
    // letter is left in the cell.
    checks.StintAverages = false;
    grid = run();
    EXPECT_EQ(
        lapCells(grid, 1), (std::vector<QString> {QString(), QString(), u"P"_s, u"82.000"_s}));
}

TEST_F(LapTimesTest, LapsToAverageFromTheFraction)
{
    // The two cars get different lap counts so that the result shows whose laps were used: 20 for
    // car 7, 15 for car 8.
    std::vector<LapInput> twenty(20, LapInput {80000});
    std::vector<LapInput> fifteen(15, LapInput {80000});
    addCar("7", twenty);
    addCar("8", fifteen);
    model.LiveSessionInfo.LeaderCurrentLap = 20;

    // No team car: the session's leader laps less one.
    LapTimesGrid grid = run();
    EXPECT_EQ(grid.LapsToAverage, 19);
    EXPECT_EQ(grid.LapsToAverageCaption, u"# Laps To Average (19Laps, 100%)"_s);

    // Car 7 (index 0) leads class 0 and car 8 (index 1) leads class 1. Once a team car is set, the
    // laps of its class leader are the base, and nothing is subtracted: 20 here instead of the 19
    // above.
    TClassLeader leader;
    leader.LeaderIndex = 0;
    model.ClassList.append(leader);
    TClassLeader second;
    second.LeaderIndex = 1;
    model.ClassList.append(second);
    model.TeamCarInfo.Number = u"7"_s;
    model.TeamCarInfo.ClassIndex = 0;
    grid = run();
    EXPECT_EQ(grid.LapsToAverage, 20);
    EXPECT_EQ(grid.LapsToAverageCaption, u"# Laps To Average (20Laps, 100%)"_s);

    // The base is now car 8's 15 laps. Staying with car 7 would give 10 instead of 8.
    model.TeamCarInfo.ClassIndex = 1;
    state.AverageFraction = 0.5; // 7.5 rounds to the even 8
    grid = run();
    EXPECT_EQ(grid.LapsToAverage, 8);
    EXPECT_EQ(grid.LapsToAverageCaption, u"# Laps To Average (8Laps, 50%)"_s);

    // A fraction of 0 switches to the fixed lap count in state, and the caption then drops the
    // percentage.
    state.AverageFraction = 0;
    state.LapsToAverage = 12;
    grid = run();
    EXPECT_EQ(grid.LapsToAverage, 12);
    EXPECT_EQ(grid.LapsToAverageCaption, u"# Laps To Average (12Laps)"_s);
}

TEST_F(LapTimesTest, InvalidatedLapShownButNotAveraged)
{
    TCompetitorInfo &car = addCar("7", {{81000}, {80000, "INVALIDATED"}, {82000}, {83000}});
    // addCar took the invalidated 80000 as the fast lap, so the best remaining lap is entered by
    // hand.
    car.FastTime = 81000;
    car.FastLap = 1;
    addCar("8", {{81500}, {82500}, {90000}});
    // Two laps per car are averaged, so the 83000 and the 90000 stay out of the figures below.
    state.AverageFraction = 0;
    state.LapsToAverage = 2;
    const LapTimesGrid grid = run();
    EXPECT_EQ(grid.cell(grid.FirstLapRow + 1, 1), u"80.000"_s);
    // Car 7 averages laps 1 and 3 (81.5 s), car 8 laps 1 and 2 (82 s): 0.61 % slower.
    EXPECT_EQ(grid.cell(1, 1), u"7"_s);
    EXPECT_EQ(grid.cell(2, 1), u"81.500"_s);
    // The number in brackets is the distance to the first-ranked average in percent: 500 / 81500 =
    // 0.61.
    EXPECT_EQ(grid.cell(1, 2), u"8 (0.61)"_s);
    EXPECT_EQ(grid.cell(2, 2), u"82.000"_s);
    // FASTTIME ranks by the best lap.
    EXPECT_EQ(grid.cell(3, 1), u"7"_s);
    EXPECT_EQ(grid.cell(3, 2), u"8"_s);
}

TEST_F(LapTimesTest, TimeRowsSliceTheSession)
{
    addCar("7", {{30000}, {60000}, {200000}});
    checks.VsLaps = false;
    const LapTimesGrid grid = run();
    // No ideal lap and no best lap of the leader: one-minute rows. Laps end at 30, 90 and 290 s.
    const int32_t first = grid.FirstLapRow;
    EXPECT_EQ(grid.cell(grid.HeaderRow, 0), u"Time/Car"_s);
    // The row offset is the number of minutes begun when the lap ends: 30 s gives 1, 90 s gives 2
    // and 290 s gives 5. The latest lap sets the last row, hence first + 6 rows in all.
    EXPECT_EQ(grid.cell(first + 1, 1), u"30.000"_s);
    EXPECT_EQ(grid.cell(first + 2, 1), u"60.000"_s);
    EXPECT_EQ(grid.cell(first + 2, 0), u"00:03:00"_s);
    EXPECT_EQ(grid.cell(first + 5, 1), u"200.000"_s);
    // No lap ends in the fourth minute, so this row exists but is empty.
    EXPECT_EQ(grid.cell(first + 3, 1), QString());
    EXPECT_EQ(grid.RowCount, first + 6);
}

TEST_F(LapTimesTest, TimeRowsBeyondTheLapLimitAreNotPlaced)
{
    // The laps end at 30000, at 2^40 + 30000 and at 30000 - 2^40. In one-minute rows the second
    // would ask for about 18 million rows and the third for a negative one. The 64-bit casts are
    // needed because shifting a plain int that far is undefined.
    addCar("7", {{30000}, {int64_t(1) << 40}, {-(int64_t(1) << 41)}});
    checks.VsLaps = false;
    const LapTimesGrid grid = run();
    EXPECT_EQ(grid.RowCount, grid.FirstLapRow + 2);
    // A negative row offset would land in or above the statistics block, so these two cells show
    // that the block was left intact.
    EXPECT_EQ(grid.cell(0, 0), u"RANK"_s);
    EXPECT_EQ(grid.cell(1, 1), u"7"_s);
}

TEST_F(LapTimesTest, HundredthsShortenLapCellsMoreThanAverages)
{
    model.LiveSessionInfo.TimeUnit = 10;
    model.LiveSessionInfo.Decimals = 4;
    // At TimeUnit 10 the second lap is 83.4567 s. Both texts are cut rather than rounded: the lap
    // cell to 83.45, not 83.46, and the average, which rests on this one green lap, to 83.456, not
    // 83.457.
    addCar("7", {{800000}, {834567}});
    checks.Hundredths = true;
    const LapTimesGrid grid = run();
    EXPECT_EQ(grid.cell(grid.FirstLapRow + 1, 1), u"83.45"_s);
    EXPECT_EQ(grid.cell(grid.HeaderRow + 1, 1), u"83.456"_s);
}

TEST_F(LapTimesTest, LetterOrderAndStates)
{
    TCompetitorInfo &car = addCar("7", {{80000, "P", "Y"}, {81000, "T", "R"}, {82000}});
    car.LapList[2].TireType = u"AW"_s;
    car.LapList[2].PushToPass = 5;
    // The count falls from 5 on lap 2 to 3 on lap 3, and lap 3 is the one that gets the O.
    car.LapList[3].PushToPass = 3;
    car.LapList[3].MinimumGap = 500;
    // Gives lap 3 no gap on the straights. That changes nothing in the first run and yields the T
    // once HighlightTow is on.
    car.LapList[3].MinGapOnStraights = 0;
    checks.HighlightP2PLaps = true;
    LapTimesGrid grid = run();
    EXPECT_EQ(
        lapCells(grid, 1), (std::vector<QString> {u"80.000PY"_s, u"81.000RAW"_s, u"82.000O"_s}));

    // Highlighting tow laps swaps the tyre letters for the qualifying run and adds "T".
    model.LiveCompetitors[0].QStartLap = 2;
    // A run of one lap from lap 2 on: lap 2 shows A for it in place of its AW, and lap 3 gets no
    // A. Lap 3 also shows T instead of O, although HighlightP2PLaps is still set.
    model.LiveSessionInfo.QRunLaps = 1;
    checks.HighlightTow = true;
    grid = run();
    EXPECT_EQ(
        lapCells(grid, 1), (std::vector<QString> {u"80.000PY"_s, u"81.000RA"_s, u"82.000T"_s}));
}

TEST_F(LapTimesTest, SortByLapTimesRanksTheLaps)
{
    addCar("7", {{82000}, {80000, "P"}, {81000}});
    checks.SortByLapTimes = true;
    const LapTimesGrid grid = run();
    // Lap 0 has no time and sorts last, where it leaves an empty cell.
    EXPECT_EQ(lapCells(grid, 1),
        (std::vector<QString> {u"80.000P"_s, u"81.000"_s, u"82.000"_s, QString()}));
    // When sorting, the title column counts ranks: this row is titled 3 but holds lap 1, the
    // slowest.
    EXPECT_EQ(grid.cell(grid.FirstLapRow + 2, 0), u"3"_s);
    // Invalidate Lap and the hint address the lap shown in the cell.
    EXPECT_EQ(grid.lapAt(grid.FirstLapRow, 1), 2);
    EXPECT_EQ(grid.lapAt(grid.FirstLapRow + 2, 1), 1);
    // Laps are numbered from 1, so 0 can mean that the row shows no lap.
    EXPECT_EQ(grid.lapAt(grid.HeaderRow, 1), 0);
}

TEST_F(LapTimesTest, SectionAnalysisUsesTheChosenSection)
{
    TSectionData s1;
    s1.Name = u"S1"_s;
    s1.Length = 0.5;
    model.TrackData.SectionList.append(s1);
    TCompetitorInfo &car = addCar("7", {{80000}, {81000}, {82000}});
    for (int i = 1; i <= 2; ++i) {
        TSectionTimes section;
        // Gives 21000 and 22000, which read as 2.100 and 2.200 s at the TimeUnit of 10 set below.
        section.SectionTime = 20000 + i * 1000;
        section.TrackStatus = u"G"_s;
        car.LapList[i].SectionTimes.append(section);
    }
    // Lap 3 has no entry for the section: the sentinel time, empty at any TimeUnit.
    model.LiveSessionInfo.TimeUnit = 10;
    model.LiveSessionInfo.Decimals = 3;
    checks.SectionAnalysis = true;
    state.SelectedSection = 0;
    const LapTimesGrid grid = run();
    EXPECT_EQ(lapCells(grid, 1), (std::vector<QString> {u"2.100"_s, u"2.200"_s, QString()}));
    // The best time comes from the section, not from the 80000 lap, and stays in session units. It
    // belongs to lap 1, so a lap that is never green can still be the best.
    EXPECT_EQ(grid.AverageTimes[0].BestTime, 21000);
}

TEST_F(LapTimesTest, ShowAllIsCheckedWhenNoCarIsSelected)
{
    addCar("7", {{80000}, {81000}});
    addCar("8", {{80500}, {81500}});
    // With no car selected, switching ShowAll off would leave nothing to show. The grid lists both
    // cars anyway and reports the box as checked.
    checks.ShowAll = false;
    LapTimesGrid grid = run();
    EXPECT_TRUE(grid.ShowAllChecked);
    EXPECT_EQ(grid.ColumnCount, 3);

    model.LiveCompetitors[1].Selected = true;
    grid = run();
    EXPECT_FALSE(grid.ShowAllChecked);
    ASSERT_EQ(grid.ColumnCount, 2);
    EXPECT_EQ(grid.cell(grid.HeaderRow, 1), u"8"_s);
}

TEST_F(LapTimesTest, HintNamesTheCarAndTheLapShown)
{
    TCompetitorInfo &car = addCar("7", {{82000}, {80000}, {81000}});
    // Only lap 2 names a driver. For the other laps the hint falls back to the car's own first and
    // last name.
    car.LapList[2].Driver = u"Bo Ray"_s;
    addCar("8", {{81500}});
    checks.SortByLapTimes = true;
    const LapTimesGrid grid = run();
    const int32_t first = grid.FirstLapRow;
    EXPECT_EQ(LapTimesHint(model, grid, true, first, 1), u"#7 (Lap 2) - Bo Ray"_s);
    EXPECT_EQ(LapTimesHint(model, grid, true, first + 1, 1), u"#7 (Lap 3) - Ann Lee"_s);
    // FASTTIME names the fast lap of the car ranked there; AVERAGE rows name the car only.
    EXPECT_EQ(LapTimesHint(model, grid, true, 4, 1), u"#7 (Lap 2) - Bo Ray"_s);
    // Column 2 of an AVERAGE row is the second rank, held here by car 8.
    EXPECT_EQ(LapTimesHint(model, grid, true, 2, 2), u"#8 - Ann Lee"_s);
    EXPECT_EQ(LapTimesHint(model, grid, true, grid.HeaderRow + 1, 2), u"#8 - Ann Lee"_s);
    // Column 0 holds the row titles and belongs to no car, so it has no hint.
    EXPECT_EQ(LapTimesHint(model, grid, true, first, 0), QString());
}

TEST_F(LapTimesTest, CellTablePaintsWithTheColumnsCar)
{
    TCompetitorInfo &car = addCar("7", {{80000}, {81000, "P"}});
    car.CarColor = 0x602020;
    car.PenColor = Colors::White;
    const LapTimesGrid grid = run();
    LapTimesPaintOptions options;
    // Lap rows take the car's own colours, but the pit lap's red still wins over them, as the
    // second lap shows.
    options.CarColorRows = true;
    const CellTable cells = LapTimesCells(grid, model, LapTimesPalette {}, options);
    ASSERT_EQ(cells.rowCount(), grid.RowCount);
    ASSERT_EQ(cells.columnCount(), 2);
    const GridCell &first = cells.at(grid.FirstLapRow, 1);
    EXPECT_EQ(first.Text, u"80.000"_s);
    EXPECT_EQ(first.Style.Background, 0x602020);
    EXPECT_EQ(first.Style.Font, Colors::White);
    const GridCell &pit = cells.at(grid.FirstLapRow + 1, 1);
    EXPECT_EQ(pit.Text, u"81.000P"_s);
    // Text keeps the letter while DrawnText drops it, so the P shows only as the red fill.
    EXPECT_EQ(pit.Style.DrawnText, u"81.000"_s);
    EXPECT_EQ(pit.Style.Background, Colors::Red);
    EXPECT_EQ(cells.at(grid.HeaderRow, 1).Style.Background, Colors::White);
    EXPECT_EQ(cells.at(0, 0).Style.Background, Colors::Silver);
}

TEST_F(LapTimesTest, CaptionsFollowDockingAndMode)
{
    model.LiveSessionInfo.SessionCode = u"R1"_s;
    model.LiveSessionInfo.ElapsedSeconds = 75.5;
    // The captions read the view copy, and this test never calls run, so it copies by hand.
    model.ViewSessionInfo = model.LiveSessionInfo;
    EXPECT_EQ(LapTimesCaption(model, checks, QString(), true), u"F3 - Lap Times"_s);
    // The time is written with minutes, 75.5 s as 1:15.500, although the fixture sets ShowMinutes
    // to false.
    EXPECT_EQ(LapTimesCaption(model, checks, QString(), false),
        u"F3 - Lap Times per Driver [R1 at 1:15.500]"_s);
    checks.SectionAnalysis = true;
    model.ViewSessionInfo.Metric = true;
    EXPECT_EQ(LapTimesCaption(model, checks, u"S1"_s, false),
        u"F3 - Section Analysis (S1) [R1 at 1:15.500] METRIC"_s);
    // With no section name the caption asks for one, and the session part behind it stays the
    // same.
    EXPECT_EQ(LapTimesCaption(model, checks, QString(), false),
        u"F3 - Section Analysis (Please Select Section) [R1 at 1:15.500] METRIC"_s);
}

} // namespace
} // namespace vantrel
