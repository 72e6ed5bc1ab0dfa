/*
 * Fills single rows of the live sections table and checks the text of their cells: the fixed
 * columns, the projection, the section times with their deltas, and the marks in front of them.
 * The fixture prepares a leader and a car on its fourth lap, copies both into the view and sets
 * the clock to one second after the line. A test then edits the view's car, the options or the
 * clock and fills the row again into a new table. Times are in milliseconds, while the clock is in
 * seconds, so a crossing at 221000 is compared with a clock of 221.
 */
#include "analysis/livesections/livesectionsrow.h"

#include "livesectionsfixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_live::LiveSession;

// Car 7, ranked 2 behind car 1, three laps done and on its fourth; the leader's best lap is
// faster in every section, so nothing below is a P1 best unless a case says so.
class LiveRow : public testing::Test
{
protected:
    void SetUp() override
    {
        // Both members are indices rather than references. They fit the live list and the view's
        // list alike, because view() copies the list as a whole.
        leader = s.addCar(u"1"_s, 1);
        TCompetitorInfo &l = s.car(leader);
        l.FastTime = 58000;
        // The entries follow the track's section list: S1, S2, S3 and then the trap T1. The
        // leader's trap time of 1.900 s is also quicker than the car's 2.250 s.
        l.BestLap = LiveSession::lap({{19000, 0}, {19000, 0}, {19000, 0}, {1900, 0}});
        l.BestLap.LapTime = 58000;
        l.Laps = 3;

        car = s.addCar(u"7"_s, 2);
        TCompetitorInfo &c = s.car(car);
        c.Laps = 3;
        c.FastLap = 2;
        c.FastTime = 60000;
        c.LapTime = 61234;
        c.ElapsedTime = 200000;
        c.BestLap = LiveSession::lap({{20000, 0}, {20000, 0}, {20000, 0}, {2250, 0}});
        c.BestLap.LapTime = 60000;
        // The list is indexed by lap number, so this blank entry is needed to put lap 3 at index 3
        // and the lap in progress at index 4.
        c.LapList.append(TLapTimes {}); // lap 0
        for (int lap = 1; lap <= 2; ++lap)
            c.LapList.append(LiveSession::lap({{20500, 0}, {20500, 0}, {20500, 0}, {2300, 0}}));
        // Lap 3 finished at 200 s: S1 at 160 s, S2 at 180 s, S3 at the line.
        c.LapList.append(
            LiveSession::lap({{20700, 160000}, {20600, 180000}, {21000, 200000}, {2400, 150000}}));
        // Lap 4 has begun: nothing yet.
        c.LapList.append(LiveSession::lap({{0, 0}, {0, 0}, {0, 0}, {0, 0}}));
        c.ProjectedLapTime = 60500;
        c.DeltaToOwnBest = 500;
        c.GapOnTrackText = u"1.2"_s;
        // The row is filled from the view, so the copy has to be made after the last change to the
        // live cars.
        s.view();
        s.setNow(201);
    }

    // Gives the copy the row is filled from. A later s.view() replaces it with the live car and
    // drops edits made here.
    TCompetitorInfo &viewCar() { return s.model.ViewCompetitors[car]; }

    // Lap 4 with S1 done at 221 s in `time`, the rest still open.
    void firstSectionDone(int32_t time, const QString &trackStatus = {})
    {
        // The trap is passed at 215 s, before S1 ends at 221 s, as it lies inside that section.
        // The clock then goes to 222 s, one second after S1, so a test that needs another time
        // must set it afterwards.
        TLapTimes lap = LiveSession::lap({{time, 221000}, {0, 0}, {0, 0}, {2000, 215000}});
        lap.SectionTimes[0].TrackStatus = trackStatus;
        viewCar().LapList[4] = lap;
        s.setNow(222);
    }

    LiveSession s;
    int32_t leader = -1;
    int32_t car = -1;
};

TEST_F(LiveRow, FixedColumns)
{
    // The best lap is 60000 ms and the last one 61234 ms, shown with minutes. Three laps are done,
    // so the Lap cell shows 4.
    const CellTable cells = s.fill(car);
    EXPECT_EQ(s.text(cells, u"P"_s), u"2"_s);
    EXPECT_EQ(s.text(cells, u"Nr"_s), u"7"_s);
    EXPECT_EQ(s.text(cells, u"Name"_s), u"Driver 7"_s);
    EXPECT_EQ(s.text(cells, u"Time"_s), u"1:01.234"_s);
    EXPECT_EQ(s.text(cells, u"FastTime"_s), u"1:00.000"_s);
    EXPECT_EQ(s.text(cells, u"FL"_s), u"2"_s);
    EXPECT_EQ(s.text(cells, u"Gap"_s), u"1.2"_s);
    EXPECT_EQ(s.text(cells, u"Lap"_s), u"4"_s); // green: the lap in progress
}

TEST_F(LiveRow, TwoSectionsShowOnlyTheFixedColumns)
{
    // Cuts the section list alone and leaves the track's section count at 4. With two sections the
    // projection and section cells stay blank, even though S1 has a time.
    s.model.TrackData.SectionList.setLength(2);
    firstSectionDone(20000);
    const CellTable cells = s.fill(car);
    EXPECT_EQ(s.text(cells, u"P"_s), u"2"_s);
    for (const QString &title : {u"S1"_s, u"DS1"_s, u"Proj."_s, u"\u00b1 FLT"_s, u"\u00b1 P1"_s})
        EXPECT_EQ(s.text(cells, title), QString()) << title.toStdString();
}

TEST_F(LiveRow, AnInPitCarOnATimedLapHasNoProjectionAndItsStatusInGap)
{
    // The car does have a projected time of 60.500 s and a finished S1, so the blank cells come
    // from the status. That status also takes the place of the gap text "1.2".
    firstSectionDone(20000);
    viewCar().Status = u"In Pit"_s;
    const CellTable cells = s.fill(car);
    for (const QString &title : {u"Proj."_s, u"\u00b1 FLT"_s, u"\u00b1 P1"_s, u"\u00b1 P6"_s})
        EXPECT_EQ(s.text(cells, title), QString()) << title.toStdString();
    EXPECT_EQ(s.text(cells, u"Gap"_s), u"In Pit"_s);
}

// "Pace Lap" needs both a run type R and a clock still near zero. At 30 s the race case turns to
// "Out Lap", and practice shows that from the start.
struct PaceCase
{
    const char *name;
    const char16_t *runType;
    double now;
    const char16_t *expected;
};

class LiveRowPace : public LiveRow, public testing::WithParamInterface<PaceCase>
{
};

TEST_P(LiveRowPace, ACarWithoutProjectionShowsPaceOrOutLap)
{
    const PaceCase &c = GetParam();
    s.model.ViewSessionInfo.RunType = QString::fromUtf16(c.runType);
    firstSectionDone(20000);
    // Must follow firstSectionDone, which sets the clock to 222 s.
    s.setNow(c.now);
    // With no lap completed the current lap is number 1, so the record of lap 4 is copied there. A
    // projected time of 0 stands for no projection.
    viewCar().Laps = 0;
    viewCar().LapList[1] = viewCar().LapList[4];
    viewCar().ProjectedLapTime = 0;
    const CellTable cells = s.fill(car);
    EXPECT_EQ(s.text(cells, u"Proj."_s), QString::fromUtf16(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, LiveRowPace,
    testing::Values(PaceCase {"race_before_green", u"R", 0.5, u"Pace Lap"},
        PaceCase {"race_after_green", u"R", 30, u"Out Lap"},
        PaceCase {"practice", u"P", 0.5, u"Out Lap"}),
    [](const auto &info) { return std::string(info.param.name); });

struct HoldCase
{
    const char *name;
    double now; // the car crossed the line at 200 s
    const char16_t *expected;
};

class LiveRowHold : public LiveRow, public testing::WithParamInterface<HoldCase>
{
};

TEST_P(LiveRowHold, TheLastLapStaysForTheHoldTime)
{
    const HoldCase &c = GetParam();
    // 50000 ms, counted from the line at 200 s. At 249 s the last lap of 61.234 s is still shown;
    // at 250.5 s the hold is over and the projection of 60.500 s takes its place.
    s.options.HoldTime = 50000;
    viewCar().LapList[4] = LiveSession::lap({{20000, 195000}, {0, 0}, {0, 0}, {0, 0}});
    s.setNow(c.now);
    const CellTable cells = s.fill(car);
    EXPECT_EQ(s.text(cells, u"Proj."_s), QString::fromUtf16(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, LiveRowHold,
    testing::Values(HoldCase {"20_s_after", 220, u"1:01.234"},
        HoldCase {"49_s_after", 249, u"1:01.234"}, HoldCase {"50_s_after", 250.5, u"1:00.500"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LiveRow, ProjectionCellsAndTheirMarks)
{
    firstSectionDone(20000);
    CellTable cells = s.fill(car);
    EXPECT_EQ(s.text(cells, u"Proj."_s), u"1:00.500"_s);
    // Projected 60.500 minus the car's own best of 60.000. The cell below it uses the leader's
    // best instead: 60.500 - 58.000 = 2.500.
    EXPECT_EQ(s.text(cells, u"\u00b1 FLT"_s), u"0.500"_s);
    EXPECT_EQ(s.text(cells, u"\u00b1 P1"_s), u"2.500"_s); // projected minus the leader's best

    // A negative difference beats the car's own best and earns one star. Two stars are kept for
    // beating the leader.
    viewCar().DeltaToOwnBest = -250;
    cells = s.fill(car);
    EXPECT_EQ(s.text(cells, u"\u00b1 FLT"_s), u"*-0.250"_s);

    viewCar().ProjectedLapTime = 57000; // beats the leader's fastest lap
    cells = s.fill(car);
    EXPECT_EQ(s.text(cells, u"Proj."_s), u"**57.000"_s);

    // One hour in milliseconds, too long for a lap, so a slash stands in for the time.
    viewCar().ProjectedLapTime = 3600000;
    cells = s.fill(car);
    EXPECT_EQ(s.text(cells, u"Proj."_s), u"/"_s);
}

TEST_F(LiveRow, PlusSixNeedsASixthCarWithAFastTime)
{
    // Gives the car a projection, so that the missing sixth car is the one reason for an empty
    // cell.
    firstSectionDone(20000);
    for (int rank = 3; rank <= 5; ++rank)
        s.car(s.addCar(QString::number(rank * 10), rank)).FastTime = 59000;
    s.view();
    // Needed again, since s.view() has just replaced the view's car with the live one, whose
    // fourth lap is still empty.
    firstSectionDone(20000);
    EXPECT_EQ(s.text(s.fill(car), u"\u00b1 P6"_s), QString()); // five cars

    // The sixth car's best of 61.000 s becomes the reference: 60.500 - 61.000 = -0.500, a gain
    // with one star.
    s.car(s.addCar(u"60"_s, 6)).FastTime = 61000;
    s.view();
    firstSectionDone(20000);
    EXPECT_EQ(s.text(s.fill(car), u"\u00b1 P6"_s), u"*-0.500"_s);
}

// IncludeProjTimes picks the source: the line order position when set, the projected position when
// not. The value not in use differs from the expected one, so reading the wrong field fails the
// case.
struct PlusCase
{
    const char *name;
    bool includeProjTimes;
    int32_t lineOrderPosition;
    int32_t projectedPosition;
    const char16_t *expected;
};

class LiveRowPlus : public LiveRow, public testing::WithParamInterface<PlusCase>
{
};

TEST_P(LiveRowPlus, ProjectedPosition)
{
    const PlusCase &c = GetParam();
    s.options.IncludeProjTimes = c.includeProjTimes;
    // Both sources are compared with rank 5. A smaller number is a gain and gets a star, a larger
    // one stands plain, and 0 means no position and leaves the cell blank.
    viewCar().Rank = 5;
    viewCar().LiveProjectedRank = c.lineOrderPosition;
    viewCar().ProjectedPosition = c.projectedPosition;
    EXPECT_EQ(s.text(s.fill(car), u"P+"_s), QString::fromUtf16(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, LiveRowPlus,
    testing::Values(PlusCase {"projected_gain", false, 9, 3, u"*3"},
        PlusCase {"line_order_loss", true, 6, 3, u"6"},
        PlusCase {"line_order_gain", true, 4, 9, u"*4"}, PlusCase {"none", true, 0, 3, u""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LiveRow, NameNumberLetterAndLapByTrackStatus)
{
    // The name field holds two drivers separated by a slash, and the cell shows the one now
    // driving. The car's status letter is added to its number, giving "7C", until the session's
    // own status becomes F.
    viewCar().LastName = u"Alder/Brook"_s;
    viewCar().Driver = u"Brook"_s;
    viewCar().TrackStatus = u"C"_s;
    s.model.ViewSessionInfo.TrackStatus = u"K"_s;
    CellTable cells = s.fill(car);
    EXPECT_EQ(s.text(cells, u"Name"_s), u"Brook"_s);
    EXPECT_EQ(s.text(cells, u"Nr"_s), u"7C"_s);
    EXPECT_EQ(s.text(cells, u"Lap"_s), u"4"_s);

    s.model.ViewSessionInfo.TrackStatus = u"F"_s; // finished: the completed laps
    viewCar().Diff = u"1L"_s;
    cells = s.fill(car);
    EXPECT_EQ(s.text(cells, u"Nr"_s), u"7"_s);
    EXPECT_EQ(s.text(cells, u"Lap"_s), u"*3"_s);
    EXPECT_EQ(s.text(cells, u"Gap"_s), u"*1.2"_s);
}

// --- Section cells ---------------------------------------------------------------------------

TEST_F(LiveRow, JustAfterTheLineTheLastSectionOfTheCompletedLapShows)
{
    // At 201 s lap 4 has no times yet, so S3 comes from lap 3, crossed one second ago. Its delta
    // is 21.000 - 20.000 = 1.000 against the car's best lap.
    const CellTable cells = s.fill(car);
    EXPECT_EQ(s.text(cells, u"S3"_s), u"21.000"_s);
    EXPECT_EQ(s.text(cells, u"DS3"_s), u"1.000"_s);
    EXPECT_EQ(s.text(cells, u"S1"_s), QString());
    EXPECT_EQ(s.text(cells, u"DS1"_s), QString());
}

TEST_F(LiveRow, ALateSectionKeepsThePreviousLapUntilItIsDone)
{
    // Without clearing, the S2 time of lap 3 remains although it was set at 180 s, 42 s before the
    // clock, longer than the half fast lap after which it would otherwise vanish.
    s.options.ClearSectionsOnNewLap = false;
    firstSectionDone(20500);
    CellTable cells = s.fill(car);
    EXPECT_EQ(s.text(cells, u"S1"_s), u"20.500"_s);
    EXPECT_EQ(s.text(cells, u"S2"_s), u"20.600"_s); // lap 3's
    EXPECT_EQ(s.text(cells, u"DS2"_s), u"0.600"_s);

    // The new S2 time of 19.900 s replaces the old lap's value once its crossing at 241 s has
    // passed. It beats the car's 20.000 but not the leader's 19.000, hence one star.
    viewCar().LapList[4].SectionTimes[1] = TSectionTimes {};
    viewCar().LapList[4].SectionTimes[1].SectionTime = 19900;
    viewCar().LapList[4].SectionTimes[1].ElapsedTime = 241000;
    s.setNow(242);
    cells = s.fill(car);
    EXPECT_EQ(s.text(cells, u"S2"_s), u"*19.900"_s);
}

struct ClearCase
{
    const char *name;
    double now;
    bool shown;
};

class LiveRowClear : public LiveRow, public testing::WithParamInterface<ClearCase>
{
};

// The fast lap is 60 s: a value stays half of it after its section.
TEST_P(LiveRowClear, AValueClearsHalfAFastLapAfterItsSection)
{
    const ClearCase &c = GetParam();
    // S3 was crossed at 200 s and half of the fast lap is 30 s. The limit itself already counts as
    // over: 229 still shows the value, 230 does not.
    s.setNow(c.now);
    const QString text = s.text(s.fill(car), u"S3"_s);
    EXPECT_EQ(text, c.shown ? u"21.000"_s : QString());
}

INSTANTIATE_TEST_SUITE_P(Cases, LiveRowClear,
    testing::Values(ClearCase {"after_29_s", 229, true}, ClearCase {"after_30_s", 230, false},
        ClearCase {"after_45_s", 245, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LiveRow, AReplayHidesValuesAfterItsClock)
{
    firstSectionDone(20500);
    s.model.ReplayState.Active = 1;
    // S1 ends at 221 s. The replay data already holds that time at clock 220, so the row has to
    // compare the crossing with the clock and hold the value back.
    s.setNow(220);
    EXPECT_EQ(s.text(s.fill(car), u"S1"_s), QString());
    s.setNow(221.5);
    EXPECT_EQ(s.text(s.fill(car), u"S1"_s), u"20.500"_s);
}

// A time equal to or under the car's own best gets one star; one that beats the leader or equals
// the session best gets two. Delta references differ: the best lap gives 18.900 - 20.000 = -1.100,
// while the best splits give 18.000 - 18.000, and a zero delta is left blank. Status Y goes in
// front of the stars.
struct MarkCase
{
    const char *name;
    LiveDeltaReference delta;
    int32_t time;
    int32_t sessionBest;
    const char16_t *status;
    const char16_t *timeText;
    const char16_t *deltaText;
};

class LiveRowMarks : public LiveRow, public testing::WithParamInterface<MarkCase>
{
};

TEST_P(LiveRowMarks, MarkTheSectionAgainstItsReferences)
{
    const MarkCase &c = GetParam();
    s.options.Delta = c.delta;
    // Sets a session best for S1 alone, the one section these cases look at.
    s.model.SessionBestSections = LiveSession::lap({{c.sessionBest, 0}});
    firstSectionDone(c.time, QString::fromUtf16(c.status));
    const CellTable cells = s.fill(car);
    EXPECT_EQ(s.text(cells, u"S1"_s), QString::fromUtf16(c.timeText));
    EXPECT_EQ(s.text(cells, u"DS1"_s), QString::fromUtf16(c.deltaText));
}

// The car's best S1 is 20.000, the leader's 19.000.
INSTANTIATE_TEST_SUITE_P(Cases, LiveRowMarks,
    testing::Values(
        MarkCase {"slower", LiveDeltaReference::BestLap, 20500, 18000, u"", u"20.500", u"0.500"},
        MarkCase {
            "equals_own_best", LiveDeltaReference::BestLap, 20000, 18000, u"", u"*20.000", u""},
        MarkCase {"beats_own_best", LiveDeltaReference::BestLap, 19950, 18000, u"", u"*19.950",
            u"*-0.050"},
        MarkCase {
            "beats_p1", LiveDeltaReference::BestLap, 18900, 18000, u"", u"**18.900", u"**-1.100"},
        MarkCase {"equals_session_best", LiveDeltaReference::BestSplits, 18000, 18000, u"",
            u"**18.000", u""},
        MarkCase {"under_yellow", LiveDeltaReference::BestLap, 19950, 18000, u"Y", u"Y*19.950",
            u"Y*-0.050"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LiveRow, ATrapShowsASpeedAndASpeedDelta)
{
    firstSectionDone(20500);
    const CellTable cells = s.fill(car);
    // 0.1 mile in 2.000 s is 180 mph; against 2.250 s (160 mph) it is 20 mph faster.
    EXPECT_EQ(s.text(cells, u"T1"_s), u"*180.000"_s);
    // For a speed the larger value is better, so here the positive delta carries the star. The
    // leader's trap time of 1.900 s is faster still, which keeps it at one star.
    EXPECT_EQ(s.text(cells, u"DT1"_s), u"*20.000"_s);
}

TEST_F(LiveRow, APercentDeltaAndAMissingReference)
{
    // The delta becomes a share of the reference: 0.500 s on 20.000 s is 2.5 percent, shown with
    // the same three digits.
    s.options.DeltaPercentage = true;
    firstSectionDone(20500);
    EXPECT_EQ(s.text(s.fill(car), u"DS1"_s), u"2.500"_s);

    // An open section shows the previous lap's value, "-.---" without a reference.
    s.options.DeltaPercentage = false;
    s.options.ClearSectionsOnNewLap = false;
    // Removes the only reference for the delta. The time itself still comes from lap 3, because S1
    // of lap 4 is set back to 0 below.
    viewCar().BestLap = TLapTimes {};
    viewCar().LapList[4].SectionTimes[0].SectionTime = 0;
    const CellTable cells = s.fill(car);
    EXPECT_EQ(s.text(cells, u"S1"_s), u"20.700"_s);
    EXPECT_EQ(s.text(cells, u"DS1"_s), u"-.---"_s);
}

TEST_F(LiveRow, AFreshValueGetsItsBarOnlyWithoutClearing)
{
    // S1 was crossed one second before the clock, so its value is fresh in both passes and only
    // the clearing option differs.
    firstSectionDone(20500);
    CellTable cells = s.fill(car);
    const int32_t s1 = int32_t(LiveSession::titles().indexOf(u"S1"_s));
    EXPECT_EQ(cells.at(0, s1).Style.BarHeight, 0);
    s.options.ClearSectionsOnNewLap = false;
    cells = s.fill(car);
    EXPECT_EQ(cells.at(0, s1).Style.BarHeight, 2);
    // The delta column directly follows its time column in the fixture's titles, which is why the
    // next index is DS1. It gets the same bar.
    EXPECT_EQ(cells.at(0, s1 + 1).Style.BarHeight, 2);
}

} // namespace
} // namespace vantrel
