// The pit-lane monitor's orders (cars in the lane, recent stops, the reference frozen under
// caution, hiding, undo, pause, sort), its cell texts and looks, and its title file.

#include "analysis/pitlane/pitlanemonitor.h"
#include "analysis/pitlane/pitlanemonitorcells.h"
#include "model/carselection.h"
#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// A session in milliseconds at 100 s elapsed with the lines "SF", "PI" and "PO"; the monitor
// shows the default titles, every column at width 30.
struct PitLaneFixture
{
    SessionModel model;
    PitLaneMonitor monitor;

    // Leaves a session outside a race, with run type "P", track status "G" and nobody in the lane.
    // A test then changes just the values it is about before it calls BuildPitLaneList,
    // TimerRefresh or FreezeAtCrossing.
    PitLaneFixture()
    {
        TSessionInfo &s = model.LiveSessionInfo;
        s.TimeUnit = 1;
        s.Decimals = 1;
        s.RunType = u"P"_s;
        s.TrackStatus = u"G"_s;
        s.ElapsedSeconds = 100;
        for (const QString &name : {u"SF"_s, u"PI"_s, u"PO"_s}) {
            TTimeLine line;
            line.Name = name;
            model.TrackData.TimeLines.append(line);
        }
        // The scoreboards start with their placeholder entry.
        monitor.setColumns(DefaultPitLaneMonitorTitles(),
            std::vector<int32_t>(size_t(PitLaneMonitorColumnCount), 30));
    }

    // A car in the pit lane since pitIn seconds (its newest passage open), at the end of the
    // lane scoreboard.
    int32_t laneCar(const QString &number, double pitIn, const QString &status = u"In Pit"_s)
    {
        // The index from addCar ties the two lists together: it selects the live entry filled in
        // below and goes into the scoreboard entry, which is how a lane row leads back to its car.
        const int32_t k = addCar(number, status);
        TCompetitorInfo &car = model.LiveCompetitors[k];
        car.Telemetry.LastLineName = u"PI"_s;
        // Seconds become milliseconds: 95 is stored as 95000, which against 100 s elapsed gives a
        // car 5 s in the lane.
        car.Telemetry.LastLineTime = int32_t(pitIn * 1000);
        // A lane car with an empty passage list is left out of the order, so without this entry
        // the car would get no row.
        car.PitLanePassages.append(TSectionTimes {});
        model.PitLaneScoreboard.append(TScoreboard {k, 0});
        return k;
    }

    // Puts a car among the competitors but on no scoreboard, so it gets no monitor row by itself.
    // The first car added has index 0, which tests rely on when they write LiveCompetitors[0] or
    // TScoreboard {0, 0}.
    int32_t addCar(const QString &number, const QString &status = u"Active"_s)
    {
        TCompetitorInfo car;
        car.Number = number;
        car.Status = status;
        const auto k = int32_t(model.LiveCompetitors.append(car));
        model.ViewCompetitors = model.LiveCompetitors;
        return k;
    }

    // Reflects the last BuildPitLaneList, not the model: a car added since then is missing until
    // the next build.
    QStringList current() const { return numbers(monitor.CurrentOrder); }
    static QStringList numbers(const TPitLaneArray &order)
    {
        QStringList list;
        // Starts at 1 because entry 0 is the placeholder. An order with nothing but the
        // placeholder and an order with no entries at all both give an empty list.
        for (int64_t i = 1; i < order.length(); ++i)
            list << order[i].CarNumber;
        return list;
    }

    // Grid rows count from 1, as the entries of CurrentOrder do, while the table counts from 0. So
    // cell(2, ...) reads table row 1 and belongs to CurrentOrder[2].
    QString cell(int32_t gridRow, const QString &title) const
    {
        return monitor.cells().at(gridRow - 1, monitor.columnOf(title)).Text;
    }
    // The styled table as the window gets it.
    CellTable styled(const PitLaneMonitorDrawOptions &options = {}) const
    {
        // Styling fills in a local table, which is what a test must inspect for colours and
        // DrawnText. Rows are matched with CurrentOrder, so BuildPitLaneList has to run before
        // this.
        CellTable cells = monitor.cells();
        StylePitLaneMonitorCells(cells, monitor.CurrentOrder, model, options);
        return cells;
    }
};

// Being a competitor is not enough to be listed outside a race; the car must also be on the lane
// scoreboard. Even with no cars the table keeps one row, so code that reads row 0 has cells to
// read.
TEST(PitLaneOrders, EmptyLaneOutsideARaceGivesNoDataRow)
{
    PitLaneFixture f;
    f.addCar(u"3"_s); // on track, not in the lane scoreboard
    f.monitor.BuildPitLaneList(f.model);
    EXPECT_EQ(f.monitor.CurrentOrder.length(), 1) << "the placeholder alone";
    ASSERT_EQ(f.monitor.cells().rowCount(), 1) << "the one empty row after the data";
    for (int32_t c = 0; c < PitLaneMonitorColumnCount; ++c)
        EXPECT_TRUE(f.monitor.cells().at(0, c).Text.isEmpty()) << c;
}

struct LaneFilterCase
{
    const char *name;
    // When true, the TeamCars text has no effect on the list; when false, only the cars named in
    // it remain.
    bool showAllCars;
    QStringList expected;
};

class PitLaneFilters : public testing::TestWithParam<LaneFilterCase>
{
};

TEST_P(PitLaneFilters, ListsLaneCarsWithAPassage)
{
    const LaneFilterCase &c = GetParam();
    PitLaneFixture f;
    f.laneCar(u"1"_s, 80);
    f.laneCar(u"12"_s, 81);
    const int32_t bare = f.laneCar(u"8"_s, 82);
    // Car 8 is missing from both expected lists, so the passage check applies before and apart
    // from the team filter.
    f.model.LiveCompetitors[bare].PitLanePassages = {}; // in the lane without a passage
    f.laneCar(u"5"_s, 83);
    f.monitor.Settings.TeamCars = u"12,5"_s;
    f.monitor.Checks.ShowAllCars = c.showAllCars;
    f.monitor.BuildPitLaneList(f.model);
    EXPECT_EQ(f.current(), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(TeamCars, PitLaneFilters,
    testing::Values(LaneFilterCase {"all cars", true, {u"1"_s, u"12"_s, u"5"_s}},
        // Membership is by whole numbers between commas: "1" is not in "12,5".
        LaneFilterCase {"team cars only", false, {u"12"_s, u"5"_s}}));

// In a race the list has two parts: the cars in the lane, then cars from the overall scoreboard
// whose newest stop is complete. The second part depends on ShowLastStops, which the end of the
// test switches off.
TEST(PitLaneOrders, RaceListsCompletedRecentStopsWithTheirTimes)
{
    PitLaneFixture f;
    f.model.LiveSessionInfo.RunType = u"R"_s;
    // Builds a car that is back on track: status "Active", one passage with the given times in
    // milliseconds, and a place on the overall scoreboard but none on the lane scoreboard. An end
    // of 0 stands for a stop that is not finished.
    const auto backOut = [&f](const QString &number, int32_t start, int32_t end) {
        const int32_t k = f.addCar(number);
        TSectionTimes stop;
        stop.StartTOD = start;
        stop.EndTOD = end;
        f.model.LiveCompetitors[k].PitLanePassages.append(stop);
        f.model.OverallScoreboard.append(TScoreboard {k, 0});
    };
    f.laneCar(u"9"_s, 95);
    backOut(u"4"_s, 40000, 62000);
    backOut(u"6"_s, 50000, 0); // its stop has no end yet
    // Index 0 is car 9, the first one added. It is now on both scoreboards, and without a check
    // for that it would get two rows.
    f.model.OverallScoreboard.append(TScoreboard {0, 0}); // car 9, in the pit: not again
    f.monitor.BuildPitLaneList(f.model);
    ASSERT_EQ(f.current(), (QStringList {u"9"_s, u"4"_s}));
    EXPECT_EQ(f.monitor.CurrentOrder[2].PitInTime, 40000);
    EXPECT_EQ(f.monitor.CurrentOrder[2].PitOutTime, 62000);
    EXPECT_EQ(f.cell(2, u"PitIn"_s), u"40.0"_s);
    // A finished stop shows out minus in, 62000 - 40000 = 22000 ms, with the session's one
    // decimal. The open stop of car 9 is measured against the session clock instead: 100 - 95 = 5.
    EXPECT_EQ(f.cell(2, u"PitLane"_s), u"22.0"_s);
    EXPECT_EQ(f.monitor.CurrentOrder[1].PitOutTime, 0);
    EXPECT_EQ(f.cell(1, u"PitLane"_s), u"5"_s) << "whole seconds while in the lane";
    // The session clock a fraction of a second behind the pit-in crossing: no "-0".
    f.model.LiveSessionInfo.ElapsedSeconds = 94.7;
    f.monitor.BuildPitLaneList(f.model);
    // 94.7 - 95 is -0.3 s, which plain rounding to whole seconds could print as "-0".
    EXPECT_EQ(f.cell(1, u"PitLane"_s), u"0"_s);
    f.model.LiveSessionInfo.ElapsedSeconds = 100;

    f.monitor.Checks.ShowLastStops = false;
    f.monitor.BuildPitLaneList(f.model);
    EXPECT_EQ(f.current(), (QStringList {u"9"_s}));
}

// A crossing group of cars "1" .. "4" at line "SF"; car 3 crossed into the pit.
TLineCrossings pitLaneGroup()
{
    // The order of the numbers is the order of crossing, and so gives the reference its ranks. The
    // "P" of car 3 makes it a car already in the pit when the reference is taken; the other three
    // have "T".
    TLineCrossings group;
    group.TimeLine = u"SF"_s;
    for (const QString &number : {u"1"_s, u"2"_s, u"3"_s, u"4"_s}) {
        TCrossingInfo crossing;
        crossing.Number = number;
        crossing.Lap = 7;
        crossing.CrossingStatus = number == u"3"_s ? u"P"_s : u"T"_s;
        crossing.ElapsedTime = 90000;
        group.Crossings.append(crossing);
    }
    return group;
}

// One track status and the reference it should lead to; an empty list means that no reference is
// taken.
struct ReferenceCase
{
    const char *trackStatus;
    QStringList expected;
};

class PitLaneReference : public testing::TestWithParam<ReferenceCase>
{
};

// Lets TimerRefresh find the group in LapDetailList by itself, without a call to FreezeAtCrossing.
// The column reset and the timer restart are expected for every status, also where the reference
// stays empty.
TEST_P(PitLaneReference, TakenOnlyUnderCaution)
{
    PitLaneFixture f;
    f.model.LiveSessionInfo.TrackStatus = QString::fromLatin1(GetParam().trackStatus);
    TLapDetails lap;
    lap.Lines.append(pitLaneGroup());
    f.model.LapDetailList.append(lap);
    int resets = 0;
    f.monitor.SetupColumns = [&resets] { ++resets; };
    // An interval of 0 is the stopped timer. Starting from it makes the restart visible, as the
    // refresh has to bring the interval to 1000.
    f.monitor.UpdateInterval = 0;
    f.monitor.TimerRefresh(f.model);
    EXPECT_EQ(PitLaneFixture::numbers(f.monitor.ReferenceOrder), GetParam().expected);
    EXPECT_EQ(resets, 1) << "every reference build resets the columns";
    EXPECT_EQ(f.monitor.UpdateInterval, 1000) << "a stopped timer restarts to follow it";
}

// The status has to be exactly "Y". "YF" contains that letter and still gives no reference, so a
// test for a contained or leading "Y" would fail here.
INSTANTIATE_TEST_SUITE_P(TrackStatus, PitLaneReference,
    testing::Values(ReferenceCase {"Y", {u"1"_s, u"2"_s, u"3"_s, u"4"_s}}, ReferenceCase {"G", {}},
        ReferenceCase {"YF", {}}));

TEST(PitLaneOrders, ReferenceRowsAndCaptionAndGoingOff)
{
    PitLaneFixture f;
    f.model.LiveSessionInfo.TrackStatus = u"Y"_s;
    f.monitor.HiddenCars = {u"2"_s};
    // The time is in milliseconds: 90500 appears in the caption as 1:30.5000. The crossings carry
    // lap 7 and the caption names lap 8.
    f.monitor.FreezeAtCrossing(f.model, pitLaneGroup(), 90500, 0, 0);
    ASSERT_EQ(
        PitLaneFixture::numbers(f.monitor.ReferenceOrder), (QStringList {u"1"_s, u"3"_s, u"4"_s}));
    // Index 2 is the second car, after the placeholder and car 1. Its rank of 3 differs from its
    // position because car 2 is hidden. The line name is "SF" with the crossing status "P" added.
    const TPitLaneDetail &three = f.monitor.ReferenceOrder[2];
    EXPECT_EQ(three.Rank, 3) << "the place among all crossings, the hidden one counted";
    EXPECT_EQ(three.LineName, u"SFP"_s);
    EXPECT_EQ(f.monitor.Caption, u"Freeze @ Lap 8 Line:SF at: 1:30.5000"_s);

    // The group is gone: the reference goes off for good.
    f.monitor.TimerRefresh(f.model);
    // The group was handed to FreezeAtCrossing directly and LapDetailList was never filled, so the
    // refresh cannot find it again. Both indexes fall to -1 together.
    EXPECT_EQ(f.monitor.FreezeLapIndex, -1);
    EXPECT_EQ(f.monitor.FreezeLineIndex, -1);
}

// Hiding takes two calls: HideActiveCar changes the car's status in the model, HideCar drops it
// from the monitor's lists. Undo reverses only the second.
TEST(PitLaneOrders, HideCarAndUndo)
{
    PitLaneFixture f;
    f.model.LiveSessionInfo.TrackStatus = u"Y"_s;
    f.laneCar(u"7"_s, 90, u"Active"_s);
    f.laneCar(u"3"_s, 91, u"In Pit"_s);
    TLineCrossings group = pitLaneGroup();
    // Replaces car 4, so the reference is 1, 2, 3, 7 and both cars to be hidden stand in it as
    // well as in the lane.
    group.Crossings[3].Number = u"7"_s;
    f.monitor.FreezeAtCrossing(f.model, group, 0, 0, 0);

    for (const QString &number : {u"7"_s, u"3"_s}) {
        HideActiveCar(f.model, number);
        f.monitor.HideCar(f.model, number);
    }
    EXPECT_EQ(f.model.LiveCompetitors[0].Status, u"(Active)"_s);
    EXPECT_EQ(f.model.LiveCompetitors[1].Status, u"In Pit"_s) << "only \"Active\" changes";
    // The reference has lost both cars without a refresh in between; the current order is checked
    // only after its next build.
    EXPECT_EQ(PitLaneFixture::numbers(f.monitor.ReferenceOrder), (QStringList {u"1"_s, u"2"_s}));
    f.monitor.BuildPitLaneList(f.model);
    EXPECT_TRUE(f.current().isEmpty());

    f.monitor.Undo();
    // Undo empties the reference instead of putting the hidden cars back into it, whereas the lane
    // list regains them at the next build.
    EXPECT_TRUE(f.monitor.ReferenceOrder.isEmpty());
    f.monitor.BuildPitLaneList(f.model);
    EXPECT_EQ(f.current(), (QStringList {u"7"_s, u"3"_s}));
    EXPECT_EQ(f.model.LiveCompetitors[0].Status, u"(Active)"_s) << "Undo leaves the status";
}

// The sort has to be stable. Pit-in times 70, 60, 70, 50, 60 for cars 1 to 5 give 4 (50), then 2
// and 5 (60), then 1 and 3 (70), with equal times in lane order.
TEST(PitLaneOrders, SortByPitInKeepsEqualTimesInLaneOrder)
{
    PitLaneFixture f;
    f.laneCar(u"1"_s, 70);
    f.laneCar(u"2"_s, 60);
    f.laneCar(u"3"_s, 70);
    f.laneCar(u"4"_s, 50);
    f.laneCar(u"5"_s, 60);
    f.monitor.Checks.SortByPitInTime = true;
    f.monitor.BuildPitLaneList(f.model);
    EXPECT_EQ(f.current(), (QStringList {u"4"_s, u"2"_s, u"5"_s, u"1"_s, u"3"_s}));
}

TEST(PitLaneOrders, PauseKeepsListsAndCellsUntilUnchecked)
{
    PitLaneFixture f;
    f.laneCar(u"1"_s, 70);
    f.monitor.BuildPitLaneList(f.model);
    // Kept from before the pause to show that the cells, and not only the order, stay as they
    // were.
    const CellTable before = f.monitor.cells();
    f.monitor.Checks.Pause = true;
    f.laneCar(u"2"_s, 80);
    f.monitor.BuildPitLaneList(f.model);
    // The second build while paused checks that the "PAUSED - " prefix is not added twice.
    f.monitor.BuildPitLaneList(f.model);
    EXPECT_EQ(f.monitor.Caption, u"PAUSED - Pit Lane Monitor"_s);
    EXPECT_EQ(f.current(), (QStringList {u"1"_s}));
    EXPECT_EQ(f.monitor.cells(), before);

    // Car 2 entered during the pause and appears with the first build after it, because the model
    // kept changing while the monitor stood still.
    f.monitor.Checks.Pause = false;
    f.monitor.BuildPitLaneList(f.model);
    EXPECT_EQ(f.monitor.Caption, u"Pit Lane Monitor"_s);
    EXPECT_EQ(f.current(), (QStringList {u"1"_s, u"2"_s}));
}

// The count-down of a car 20 s, 40 s and 61 s into the lane, minimum 60 s.
struct CountDownCase
{
    double inLane;
    int32_t launch; // ms
    int32_t gapThreshold; // ms
    const char *text;
    TColor background;
};

class PitLaneCountDown : public testing::TestWithParam<CountDownCase>
{
};

// The time left is the minimum less the time in the lane. It is red while more than the limit
// remains, yellow within the limit, and lime once the minimum has passed.
TEST_P(PitLaneCountDown, ShowsTimeLeftOnItsColour)
{
    const CountDownCase &c = GetParam();
    PitLaneFixture f;
    // Turns the time in the lane into a pit-in time: with 100 s elapsed, 40 s in the lane means in
    // at 60.
    f.laneCar(u"1"_s, 100 - c.inLane);
    f.monitor.Settings.MinimumRequiredTime = 60000;
    f.monitor.BuildPitLaneList(f.model);
    PitLaneMonitorDrawOptions options;
    // The minimum is set twice because it is used twice: from Settings when the rows are built,
    // and from the draw options when they are styled.
    options.MinimumRequiredTime = 60000;
    options.PitBoxToPitOutTime = c.launch;
    options.GapThreshold = c.gapThreshold;
    const CellTable cells = f.styled(options);
    const GridCell &cell = cells.at(0, f.monitor.columnOf(u"CountDown"_s));
    EXPECT_EQ(cell.Text, QString::fromLatin1(c.text));
    EXPECT_EQ(cell.Style.Background, c.background) << c.inLane;
}

// With a launch time of 25 s, 60 - 20 = 40 s left is red and 60 - 40 = 20 s is yellow. In the last
// two cases the limit is the gap threshold: 20 s left is within 30 s but not within 10 s.
INSTANTIATE_TEST_SUITE_P(Limits, PitLaneCountDown,
    testing::Values(CountDownCase {20, 25000, 0, "40", Colors::Red},
        CountDownCase {40, 25000, 0, "20", Colors::Yellow},
        CountDownCase {61, 25000, 0, "-1", Colors::Lime},
        // Without a launch time the gap threshold is the yellow limit.
        CountDownCase {40, 0, 30000, "20", Colors::Yellow},
        CountDownCase {40, 0, 10000, "20", Colors::Red}));

struct GapCase
{
    int32_t gap; // ms
    int32_t threshold; // ms
    const char *text;
    const char *drawn;
    TColor background;
    TColor font;
};

class PitLaneGap : public testing::TestWithParam<GapCase>
{
};

// The threshold is set on the monitor and the draw options keep their defaults. The build puts a
// letter before a close gap, and the drawn text leaves that letter out.
TEST_P(PitLaneGap, MarksCloseGaps)
{
    const GapCase &c = GetParam();
    PitLaneFixture f;
    const int32_t k = f.laneCar(u"1"_s, 90);
    f.model.LiveCompetitors[k].GapOnTrack = c.gap;
    f.monitor.GapThreshold = c.threshold;
    f.monitor.BuildPitLaneList(f.model);
    const CellTable cells = f.styled();
    const GridCell &cell = cells.at(0, f.monitor.columnOf(u"Gap"_s));
    EXPECT_EQ(cell.Text, QString::fromLatin1(c.text));
    EXPECT_EQ(cell.Style.Background, c.background);
    EXPECT_EQ(cell.Style.Font, c.font);
    EXPECT_EQ(cell.Style.DrawnText, QString::fromLatin1(c.drawn));
}

// Against a threshold of 1000 ms, 800 is marked "R", 1500 still gets "Y" and 2500 gets nothing. A
// threshold of 0 turns the marking off, so 800 stays plain.
INSTANTIATE_TEST_SUITE_P(Threshold, PitLaneGap,
    testing::Values(GapCase {800, 1000, "R0.8", "0.8", Colors::Red, Colors::White},
        GapCase {1500, 1000, "Y1.5", "1.5", Colors::Yellow, Colors::Black},
        GapCase {2500, 1000, "2.5", "2.5", Colors::White, Colors::Black},
        GapCase {800, 0, "0.8", "0.8", Colors::White, Colors::Black}));

TEST(PitLaneCells, CautionRowIsYellowWithBlackTextEverywhere)
{
    PitLaneFixture f;
    const int32_t k = f.laneCar(u"1"_s, 90);
    // This telemetry field makes it a caution row. It must be set before the build.
    f.model.LiveCompetitors[k].Telemetry.String384 = u"Y"_s;
    f.monitor.BuildPitLaneList(f.model);
    PitLaneMonitorDrawOptions options;
    // Row shading is off so that the yellow is compared unaltered.
    options.ShadedRows = false;
    const CellTable cells = f.styled(options);
    for (const QString &title : {u"#"_s, u"Gap"_s, u"Lap"_s, u"PitIn"_s, u"PitLane"_s}) {
        const CellStyle &style = cells.at(0, f.monitor.columnOf(title)).Style;
        EXPECT_EQ(style.Background, Colors::Yellow) << qPrintable(title);
        EXPECT_EQ(style.Font, Colors::Black) << qPrintable(title);
    }
    // The "Nr" cell carries the caution marker and the pit marker: "P" frames the cell.
    EXPECT_EQ(f.cell(1, u"Nr"_s), u"P1"_s);
    const CellStyle &nr = cells.at(0, f.monitor.columnOf(u"Nr"_s)).Style;
    EXPECT_EQ(nr.DrawnText, u"1"_s);
    EXPECT_EQ(nr.OutlineWidth, 2);
}

// The marker compares two moments. Car 2 crossed with "T" and is in the lane now, so it gets "*P";
// car 3 crossed with "P" and gets a plain "P". Styling strips both characters from the drawn text.
TEST(PitLaneCells, CarFrozenOnTrackAndNowInThePitIsStarP)
{
    PitLaneFixture f;
    f.model.LiveSessionInfo.TrackStatus = u"Y"_s;
    f.laneCar(u"2"_s, 95);
    f.laneCar(u"3"_s, 96);
    f.monitor.FreezeAtCrossing(f.model, pitLaneGroup(), 0, 0, 0);
    f.monitor.BuildPitLaneList(f.model);
    EXPECT_EQ(f.cell(1, u"Nr"_s), u"*P2"_s) << "on track in the reference";
    EXPECT_EQ(f.cell(2, u"Nr"_s), u"P3"_s) << "already in the pit in the reference";
    const CellTable cells = f.styled();
    const CellStyle &star = cells.at(0, f.monitor.columnOf(u"Nr"_s)).Style;
    EXPECT_EQ(star.Background, Colors::Red);
    EXPECT_EQ(star.DrawnText, u"2"_s);
    // Rows past the lane keep the reference's row numbers; one empty row follows.
    ASSERT_EQ(f.monitor.cells().rowCount(), 5);
    EXPECT_EQ(f.cell(4, u"#"_s), u"4"_s);
    EXPECT_TRUE(f.cell(4, u"Nr"_s).isEmpty());
    EXPECT_TRUE(f.cell(5, u"#"_s).isEmpty());
}

// The looks a cell takes from its row besides its markers.
struct RowLookCase
{
    const char *name;
    const char *title;
    const char *text;
    int32_t row;
    PitLaneMonitorRowFacts facts;
    bool race;
    const char *drawn;
    TColor background;
    TColor font;
    bool frame = false;
};

class PitLaneRowLook : public testing::TestWithParam<RowLookCase>
{
};

// Calls the style function directly with made-up row facts, so a rule can be checked without a
// model or a build.
TEST_P(PitLaneRowLook, FollowsTheDrawingRules)
{
    const RowLookCase &c = GetParam();
    PitLaneMonitorDrawOptions options;
    options.TeamCars = u"5,9"_s;
    options.TeamCarColor = 0x00A5FF;
    options.TeamCarNumber = u"9"_s;
    options.Race = c.race;
    const CellStyle style = PitLaneMonitorCellStyle(
        QString::fromLatin1(c.title), QString::fromLatin1(c.text), c.row, c.facts, options);
    EXPECT_EQ(style.DrawnText, QString::fromLatin1(c.drawn)) << c.name;
    EXPECT_EQ(style.Background, c.background) << c.name;
    EXPECT_EQ(style.Font, c.font) << c.name;
    // Checks only whether there is a frame; its width of 2 is checked in the caution row test.
    EXPECT_EQ(style.OutlineWidth > 0, c.frame) << c.name;
}

// The facts are, in order, the car number, the caution flag of the row, the laps down, and the
// flag under which the stop began. This car has none of the special conditions, so a look that
// differs comes from the title, text or row.
const PitLaneMonitorRowFacts Car7 {u"7"_s, QString(), 0, QString()};

// Shading takes white to 0xBFBFBF in row 2, while the user's own car keeps its full colour there.
// A leading "P" is normally a marker and not drawn, but in the "Line" column it is part of the
// text, so "PSF" is drawn whole and framed.
INSTANTIATE_TEST_SUITE_P(Rules, PitLaneRowLook,
    testing::Values(
        RowLookCase {"plain", "Gap", "1.5", 1, Car7, false, "1.5", Colors::White, Colors::Black},
        RowLookCase {
            "second row shaded", "Gap", "1.5", 2, Car7, false, "1.5", 0xBFBFBF, Colors::Black},
        RowLookCase {"team car list", "#", "1", 1, {u"5"_s, QString(), 0, QString()}, false, "1",
            0x00A5FF, Colors::Black},
        RowLookCase {"the user's own car is never shaded", "#", "2", 2,
            {u"9"_s, QString(), 0, QString()}, false, "2", 0x00A5FF, Colors::Black},
        RowLookCase {"stop begun under caution", "PitIn", "5:45.0", 1,
            {u"7"_s, QString(), 0, u"Y"_s}, false, "5:45.0", Colors::Yellow, Colors::Black},
        RowLookCase {"laps down in a race", "Lap", "12", 1, {u"7"_s, QString(), 2, QString()}, true,
            "12", Colors::Yellow, Colors::Black},
        // Red text on yellow, darkened until it stands out.
        RowLookCase {"laps down on a caution row", "LD", "2", 1, {u"7"_s, u"Y"_s, 2, QString()},
            true, "2", Colors::Yellow, 0x0000BF},
        RowLookCase {"laps down outside a race", "Lap", "12", 1, {u"7"_s, QString(), 2, QString()},
            false, "12", Colors::White, Colors::Black},
        RowLookCase {"pit line keeps its P", "Line", "PSF", 1, Car7, false, "PSF", Colors::White,
            Colors::Black, true},
        RowLookCase {"green place", "P", "G1", 1, Car7, false, "1", Colors::Lime, Colors::Black},
        RowLookCase {
            "star: red text", "P", "*3", 1, Car7, false, "3", Colors::White, Colors::Red}));

TEST(PitLaneTitles, FileLoadsFirstElevenTitlesAndRejectsDamage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A fixed date makes the name of the dated copy predictable.
    const QDate today(2026, 5, 24);
    const QString file = PitLaneMonitorFieldsFile(dir.path());
    const QStringList current = DefaultPitLaneMonitorTitles();

    // No file: the defaults.
    EXPECT_EQ(PitLaneMonitorTitlesFromFile(dir.path(), {}, false, today).titles, current);

    // Opening for writing replaces the earlier content, and the file is closed when the lambda
    // ends, so the next load sees just these bytes. A failed ASSERT_TRUE leaves the lambda, not
    // the test.
    const auto write = [&file](const QByteArray &bytes) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    write(
        "#\r\nNr\r\nCLS\r\nGap\r\nLap\r\nLine\r\nElapsed\r\nP\r\nPitIn\r\nPitLane\r\nCountDown\r\n"
        "Extra\r\n");
    const PitLaneMonitorTitlesRead read
        = PitLaneMonitorTitlesFromFile(dir.path(), current, false, today);
    ASSERT_EQ(read.titles.size(), 11);
    EXPECT_EQ(read.titles.at(2), u"CLS"_s);
    EXPECT_FALSE(read.titles.contains(u"Extra"_s)) << "lines past the 11th are ignored";
    EXPECT_EQ(PitLaneMonitorTitlesFromFile(dir.path(), current, true, today).titles, current)
        << "reset";

    // A title with a control character fails the load: the file goes to its dated name.
    write("#\r\nN\x1br\r\n");
    // In "N\x1br" the escape ends before the "r", which is no hex digit, so the title is N, the
    // control character 0x1B, and r.
    const QString dated = QDir(dir.path()).filePath(u"PitLaneMonitor_2026-05-24.fields"_s);
    const QStringList kept = {u"#"_s, u"Nr"_s, u"CLS"_s};
    PitLaneMonitorTitlesRead damaged = PitLaneMonitorTitlesFromFile(dir.path(), kept, false, today);
    // A rejected file leaves the titles that were passed in. Only the first three are compared, as
    // kept has no more.
    EXPECT_EQ(damaged.titles.mid(0, 3), kept);
    EXPECT_FALSE(damaged.keepFile);
    EXPECT_TRUE(QFile::exists(dated));
    EXPECT_FALSE(QFile::exists(file));

    // A second damaged file that day stays where it is: the dated copy is never replaced.
    write("\x07\r\n");
    damaged = PitLaneMonitorTitlesFromFile(dir.path(), kept, false, today);
    // keepFile reports that the damaged file is still under its own name. It was false after the
    // first failure, when the dated name was free.
    EXPECT_TRUE(damaged.keepFile);
    EXPECT_TRUE(QFile::exists(file));
    QFile first(dated);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_TRUE(first.readAll().startsWith("#\r\nN\x1br"));
}

TEST(PitLaneTitles, WidthsFollowTheOptions)
{
    // Ten pixels a character makes the expected widths readable: 40 is four characters.
    const auto sample = [](const QString &text) { return int32_t(text.size() * 10); };
    QStringList titles = DefaultPitLaneMonitorTitles();
    titles[2] = u"CLS"_s; // a column of the file's own keeps its width
    PitLaneMonitorWidthOptions options;
    std::vector<int32_t> widths = PitLaneMonitorWidths(titles, {}, 44, options, sample);
    ASSERT_EQ(widths.size(), 11u);
    EXPECT_EQ(widths[2], 44);
    EXPECT_EQ(widths[4], 40) << "Lap: \"0000\" without a reference";
    EXPECT_EQ(widths[5], 0) << "Line without Show Details";
    EXPECT_EQ(widths[10], 0) << "CountDown without a minimum time";

    options.MinimumRequiredTime = 60000;
    options.ShowDetails = true;
    options.ReferenceEmpty = false;
    // 7 is no multiple of ten, so it cannot come from the sample function; finding it in the
    // result proves that the current width was kept.
    std::vector<int32_t> current(11, 7);
    widths = PitLaneMonitorWidths(titles, current, 44, options, sample);
    EXPECT_EQ(widths[10], 90);
    EXPECT_EQ(widths[5], 30);
    EXPECT_EQ(widths[4], 30);
    EXPECT_EQ(widths[8], 7) << "PitIn keeps its width while a reference is on";
}

} // namespace
} // namespace vantrel
