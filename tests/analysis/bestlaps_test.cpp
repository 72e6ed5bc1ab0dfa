/*
 * Checks the numbers behind the best-lap table: which lap serves as the reference, which lap
 * stands for each car, how a row's columns are derived and in what order the rows are listed. Most
 * tests add cars to the live model with addLaps, adjust them, and then call compute, which copies
 * the live data to the view, fills bestTable and leaves the rows to be looked up by number.
 * Changes to a car therefore have to come before compute. The reference lap, push-to-pass and
 * strike tests call their function directly instead. Expected values are worked out by hand from
 * the lap times.
 */
#include "analysis/splitanalysis/bestlaps.h"
#include "analysis/splitanalysis/splitrows.h"
#include "bestlapsfixture.h"

#include <QCoreApplication>

#include <ostream>

using namespace Qt::StringLiterals;

namespace vantrel::testing_splits {
namespace {

// Three cars whose best laps tell the reference apart: car 1 leads the overall order (best lap
// 81000), car 2 the best-time order (80000), car 3 the best-valid-lap order (non-tow lap 82000).
struct ReferenceCase
{
    const char *name;
    const char *runType;
    bool combineQualifying;
    bool towFilter;
    bool incompleteLeader;
    // Identifies the chosen lap by its time alone, which works because the four candidates differ:
    // 79000 for the session bests, then 80000, 81000 and 82000 for cars 2, 1 and 3.
    int64_t referenceTime;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name when a test
// fails; without it the parameter would be shown as raw bytes.
void PrintTo(const ReferenceCase &c, std::ostream *os)
{
    *os << c.name;
}

class BestLapReferenceLap : public BestLapsFixture,
                            public testing::WithParamInterface<ReferenceCase>
{
};

TEST_P(BestLapReferenceLap, ComesFromTheOrderTheSessionRanksBy)
{
    const ReferenceCase &c = GetParam();
    model.LiveSessionInfo.RunType = QString::fromLatin1(c.runType);
    model.TowFilter = c.towFilter;
    addLaps(u"1"_s, {timedLap(1, 81000, {40000, 41000, 9000})});
    addLaps(u"2"_s, {timedLap(1, 80000, {39000, 41000, 9000})});
    TCompetitorInfo &three = addLaps(u"3"_s, {timedLap(1, 83000, {41000, 42000, 9000})});
    // Car 3's ordinary fast lap is 83000 and its non-tow record 82000, so the tow filter case also
    // shows which of the two laps was read.
    three.NonTowFastLapRecord = timedLap(1, 82000, {40500, 41500, 9000});
    if (c.incompleteLeader)
        model.LiveCompetitors[0].BestLap.SectionTimes.setLength(2);
    // The indexes are positions in the car list, so 0 stands for car 1. rank keeps an empty entry
    // at the front of each board, which puts the first-placed car at board index 1.
    rank(model.OverallScoreboard, {0, 1, 2});
    rank(model.BestTimeScoreboard, {1, 0, 2});
    rank(model.BestValidLapScoreboard, {2, 1, 0});
    // Faster than any lap a car has, so 79000 can only come from falling back to the session's
    // best sections.
    model.SessionBestSections = timedLap(0, 79000, {39000, 40000, 9000});
    // The view is set by hand because this test does not go through compute. It comes after the
    // changes to the live cars and boards, so that the view starts from their final state.
    model.ViewCompetitors = model.LiveCompetitors;
    model.ViewScoreboard = model.OverallScoreboard;
    model.ViewSessionInfo = model.LiveSessionInfo;

    EXPECT_EQ(BestLapReference(model, c.combineQualifying).LapTime, c.referenceTime);
}

// The pairs differ in one input. Qualifying gives 81000 by the overall order and 80000 once
// combining is on, while the same flag in practice leaves 81000, so it matters only for run type
// Q. The tow filter case uses a race, where 80000 would be the answer without the filter.
INSTANTIATE_TEST_SUITE_P(Sessions, BestLapReferenceLap,
    testing::Values(ReferenceCase {"race: best-time P1", "R", false, false, false, 80000},
        ReferenceCase {"practice: overall P1", "P", false, false, false, 81000},
        ReferenceCase {"qualifying: overall P1", "Q", false, false, false, 81000},
        ReferenceCase {"combined qualifying: best-time P1", "Q", true, false, false, 80000},
        ReferenceCase {"combine outside Q: overall P1", "P", true, false, false, 81000},
        ReferenceCase {"tow filter: best-valid P1's non-tow lap", "R", false, true, false, 82000},
        ReferenceCase {"incomplete lap: session bests", "R", false, false, true, 79000}));

TEST_F(BestLapsFixture, LiveRowsLeaveOutReservedNumbersAndUnrankedCarsAndPadNumbers)
{
    bestChecks.ShowAll = true;
    // Pos2 and UN1 are reserved and drop out, whereas P5 is an ordinary number here despite its
    // letter.
    for (const QString &number : {u"7"_s, u"12"_s, u"1234"_s, u"Pos2"_s, u"UN1"_s, u"P5"_s})
        addLaps(number, {timedLap(1, 80000, {39000, 41000, 9000})});
    // The rank is cleared after the car is added, so only the missing rank can keep car 9 out of
    // the table.
    addLaps(u"9"_s, {timedLap(1, 80000, {39000, 41000, 9000})}).Rank = 0;
    compute();
    QStringList numbers;
    for (const BestLapRow &row : bestTable.Rows)
        numbers.append(row.No);
    // Numbers are padded on the left to three characters, so 7 gets two spaces and 12 one, while
    // 1234 is longer already and stays as it is. Code that compares row numbers has to trim them,
    // as bestRow does.
    EXPECT_EQ(numbers, (QStringList {u"  7"_s, u" 12"_s, u"1234"_s, u" P5"_s}));
    // The process id in front makes the table name differ between programs running at the same
    // time.
    EXPECT_EQ(
        bestTable.Name, QString::number(QCoreApplication::applicationPid()) + u"FastestLaps"_s);
}

TEST_F(BestLapsFixture, LiveRowHoldsTheChosenLapAndTheCarsContext)
{
    model.LiveSessionInfo.Metric = true;
    TLapTimes fast = timedLap(2, 80000, {39000, 0, 9000});
    fast.TOD = 864000000; // past the day: no time of day
    fast.MinGapOnStraights = 1500;
    fast.TireType = u"P"_s;
    fast.TrackTemp = 212;
    fast.Humidity = 0.5;
    fast.PushToPass = 7;
    TLapTimes first = timedLap(1, 82000, {40000, 41000, 9000});
    first.PushToPass = 10;
    // The slowest lap comes first and the fastest in the middle, so that the chosen lap (2), the
    // lap before it and the last lap (3) are three different laps with different roles in the
    // columns below.
    TCompetitorInfo &car = addLaps(u"7"_s, {first, fast, timedLap(3, 81000, {40000, 40000, 9000})});
    car.Points = 30;
    car.PracticeTime = 80500;
    car.AvgLapTime = 81000;
    car.Engine = u"V6"_s;
    // Everything set through the car reference is done before this second car is added, so the
    // test does not depend on the reference staying valid while the list grows.
    addLaps(u"8"_s, {timedLap(1, 80500, {39500, 40500, 9000})});
    model.SessionBestSections = timedLap(0, 78000, {39000, 40000, 9000});
    compute();

    const BestLapRow *row = bestRow(u"7"_s);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->BestTime, 80000);
    EXPECT_EQ(row->FL, 2);
    EXPECT_EQ(row->Delta, 0) << "car 7 leads: its own best lap is the reference";
    EXPECT_FALSE(row->TOD.has_value());
    EXPECT_EQ(row->Tow, 1500);
    // The counter fell from 10 at the end of lap 1 to 7 at the end of lap 2, which makes three
    // uses on the chosen lap.
    EXPECT_EQ(row->P2P, 3);
    EXPECT_EQ(row->Tire, u"P"_s);
    // Metric is on, so 212 degrees Fahrenheit becomes (212 - 32) x 5 / 9 = 100 degrees Celsius.
    // Humidity is stored as a fraction and shown in percent.
    EXPECT_EQ(row->Track, 100.0);
    EXPECT_EQ(row->Humidity, 50.0);
    // Both differences start from the last lap, 81000: less the fast lap of 80000 it gives 1000,
    // and less the practice time of 80500 it gives 500.
    EXPECT_EQ(row->FLT, 1000);
    EXPECT_EQ(row->PT, 500);
    EXPECT_EQ(row->PTS, 30);
    EXPECT_EQ(row->Average, 81000);
    EXPECT_EQ(row->Engine, u"V6"_s);

    // S2: car 7's chosen lap has no time there; the marker ranks it after the timed car.
    ASSERT_EQ(bestTable.Sections.size(), 3u);
    EXPECT_EQ(row->Sections[1].Value, MissingLapSection);
    EXPECT_EQ(row->Sections[1].Rank, 2);
    EXPECT_EQ(bestRow(u"8"_s)->Sections[1].Rank, 1);
    EXPECT_EQ(row->Sections[0].Rank, 1);
    EXPECT_EQ(row->Sections[0].Delta, 0);
    EXPECT_EQ(bestRow(u"8"_s)->Sections[0].Delta, 500);
}

TEST_F(BestLapsFixture, SectionDeltasTakeTheFastestCarWhereTheReferenceHasNoTime)
{
    // The leader's best lap lacks a section: the session's best sections are the reference.
    addLaps(u"7"_s, {timedLap(1, 80000, {39000, 41000, 9000})}).BestLap.SectionTimes.setLength(2);
    addLaps(u"8"_s, {timedLap(1, 80500, {39500, 40500, 8000})});
    model.SessionBestSections = timedLap(0, 78000, {38000, 0, 9000});
    compute();
    // The reference has 38000 in S1, so car 7's 39000 is 1000 behind, although no car is faster
    // there.
    EXPECT_EQ(bestRow(u"7"_s)->Sections[0].Delta, 1000) << "S1 against the reference lap";
    // With 0 in the reference, the fastest car takes over: car 8's 40500 against car 7's 41000.
    EXPECT_EQ(bestRow(u"7"_s)->Sections[1].Delta, 500) << "S2: the reference has no time";
    EXPECT_EQ(bestRow(u"8"_s)->Sections[1].Delta, 0);
    // The trap is a speed: thousandths of mph, positive for the faster car.
    EXPECT_EQ(bestRow(u"8"_s)->Sections[2].Delta, 25000);
    EXPECT_EQ(bestRow(u"7"_s)->Sections[2].Delta, 0);

    bestChecks.DeltaVsBestSectionTime = true;
    // Runs on the existing table without a rebuild, so changing the option has to be enough to
    // change the deltas. In S1 car 7's own 39000 is now the reference.
    compute(false);
    EXPECT_EQ(bestRow(u"7"_s)->Sections[0].Delta, 0) << "against the fastest car";
}

struct P2PCase
{
    const char *name;
    std::vector<std::pair<int64_t, int32_t>> laps; // time, push-to-pass counter at the lap's end
    std::vector<int32_t> gaps; // minimum gap on the straights per lap; empty: all 100000
    bool towFilter;
    int32_t chosen;
};

void PrintTo(const P2PCase &c, std::ostream *os)
{
    *os << c.name;
}

class ExcludeP2PLaps : public testing::TestWithParam<P2PCase>
{
};

TEST_P(ExcludeP2PLaps, ChoosesTheFastestLapWithoutPushToPass)
{
    const P2PCase &c = GetParam();
    SessionModel model;
    model.TowFilter = c.towFilter;
    model.TowThreshold = 70000;
    TCompetitorInfo car;
    // Entry 0 is an empty placeholder, so lap n sits at index n, and a result of 0 means that no
    // lap was chosen.
    car.LapList.setLength(1);
    for (size_t i = 0; i < c.laps.size(); ++i) {
        TLapTimes lap;
        lap.Lap = int32_t(i) + 1;
        lap.LapTime = c.laps[i].first;
        lap.PushToPass = c.laps[i].second;
        // The default gap of 100000 lies above the threshold of 70000, so cases without gaps never
        // count as towed.
        lap.MinGapOnStraights = c.gaps.empty() ? 100000 : c.gaps[i];
        car.LapList.append(lap);
    }
    car.Laps = int32_t(c.laps.size());
    EXPECT_EQ(ChosenBestLap(model, car, true).Lap, c.chosen);
}

// In the first case the counter falls from 10 to 8 on lap 3, which rules out its 78000 and leaves
// lap 2 with 79000. A first lap with a counter above 0 is ruled out too, but with counters at 0 it
// counts, as the tie won by lap 1 shows. A gap of 70000 equals the threshold and is a tow; 70001
// is not.
INSTANTIATE_TEST_SUITE_P(Laps, ExcludeP2PLaps,
    testing::Values(
        P2PCase {"a counter drop excludes the lap",
            {{80000, 10}, {79000, 10}, {78000, 8}, {79500, 8}}, {}, false, 2},
        P2PCase {"drop on the first lap", {{79000, 10}, {80000, 10}}, {}, false, 2},
        P2PCase {"all counters 0: every lap", {{80000, 0}, {79000, 0}, {81000, 0}}, {}, false, 2},
        P2PCase {"equal times keep the earlier", {{80000, 0}, {80000, 0}}, {}, false, 1},
        P2PCase {
            "gap at the threshold is a tow", {{79000, 0}, {80000, 0}}, {70000, 70001}, true, 2},
        P2PCase {"no eligible lap", {{79000, 5}}, {}, false, 0}));

TEST_F(BestLapsFixture, NoSelectedCarChecksShowAllAndRunsAgain)
{
    addLaps(u"7"_s, {timedLap(1, 80000, {39000, 41000, 9000})}).Selected = false;
    const BestLapRun run = compute();
    EXPECT_TRUE(run.ShowAllChecked);
    EXPECT_TRUE(bestChecks.ShowAll);
    ASSERT_EQ(bestTable.Rows.size(), 1u);
    EXPECT_EQ(run.Caption, u"F4 - Best Lap Analysis"_s);

    model.TowFilter = true;
    model.TowThreshold = 1500;
    model.LiveSessionInfo.ElapsedSeconds = 65;
    // ShowAll is still set from the first run, so the car keeps its row. The threshold of 1500
    // reads as 1.50 and the 65 elapsed seconds as 1:05.000.
    EXPECT_EQ(compute().Caption, u"F4 - Best Non-Tow Lap Analysis (1.50 ) [R1 at 1:05.000]"_s);
}

TEST_F(BestLapsFixture, OrderSortsNullFirstAndKeepsTableOrderOnTies)
{
    bestChecks.ShowAll = true;
    addLaps(u"7"_s, {timedLap(1, 81000, {39000, 42000, 9000})});
    addLaps(u"8"_s, {timedLap(1, 80000, {39000, 41000, 9000})});
    addLaps(u"9"_s, {timedLap(1, 80000, {40000, 40000, 9000})});
    compute();
    // The result lists row indexes, not car numbers. Rows 1 and 2 tie at 80000 and stay in table
    // order, ahead of row 0 with 81000.
    EXPECT_EQ(OrderBestLaps(bestTable, u"BestTime"_s), (std::vector<int32_t> {1, 2, 0}));
    // The second field settles ties only: row 0 leads with 81000, then row 2 goes before row 1
    // because its first section is 40000 against 39000. Section fields count from 0, so S0 is the
    // first section.
    EXPECT_EQ(OrderBestLaps(bestTable, u"BestTime DESC"_s, u"S0 DESC"_s),
        (std::vector<int32_t> {0, 2, 1}));
    EXPECT_FALSE(OrderBestLaps(bestTable, u"S7"_s).has_value());
    EXPECT_FALSE(OrderBestLaps(bestTable, u"Bogus"_s).has_value());
}

TEST_F(BestLapsFixture, DatabaseModeTakesEachCarsBestStoredLapWithItsSections)
{
    bestChecks.UseDatabase = true;
    bestChecks.ShowAll = true;
    const auto lap = [this](const QString &session, const QString &number, int laps, int time,
                         int gap, int fastTime) {
        insertRow(u"SessionLog"_s,
            {{u"SessionCode"_s, session}, {u"Number"_s, number}, {u"Driver"_s, u"Lee"_s},
                {u"Laps"_s, laps}, {u"LapTime"_s, time}, {u"FastTime"_s, fastTime},
                {u"MinGapOnStraights"_s, gap}, {u"ElapsedTime"_s, laps * 90000},
                {u"TOD"_s, 1000 + laps}, {u"TrackTemp"_s, 90.0}});
    };
    for (const char *number : {"7", "8", "P1"})
        insertRow(
            u"Competitors"_s, {{u"Number"_s, QString::fromLatin1(number)}, {u"Class"_s, u"GT"_s}});
    lap(u"Q1"_s, u"7"_s, 3, 80000, 1000, 80000);
    lap(u"R1"_s, u"7"_s, 5, 79000, 50000, 79000);
    // A stored lap counts as a best when its time equals the fast time logged with it. Here 78000
    // stands beside 79000, so lap 5 stays the best.
    lap(u"R1"_s, u"7"_s, 6, 78000, 50000, 79000); // faster than its fast time then: not a best
    lap(u"R1"_s, u"8"_s, 2, 79500, 50000, 79500);
    lap(u"R1"_s, u"P1"_s, 2, 70000, 50000, 70000);
    // Section times belong to a session, car and lap together, so these two attach to lap 5, the
    // one expected to be chosen.
    sectionTime(u"R1"_s, u"7"_s, u"S1"_s, 39000, 5);
    sectionTime(u"R1"_s, u"7"_s, u"S2"_s, 40000, 5);
    sectionTime(u"R1"_s, u"8"_s, u"S1"_s, 38000, 2);

    compute();
    ASSERT_EQ(bestTable.Rows.size(), 2u);
    const BestLapRow *seven = bestRow(u"7"_s);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->BestTime, 79000);
    EXPECT_EQ(seven->FL, 5);
    EXPECT_EQ(seven->SessionCode, u"R1"_s);
    EXPECT_EQ(seven->Rank, 1);
    EXPECT_EQ(bestRow(u"8"_s)->Rank, 2);
    EXPECT_EQ(bestRow(u"8"_s)->Delta, 500);
    EXPECT_EQ(seven->Sections[1].Value, 40000);
    // Car 8 has no stored S2 time and gets 0, unlike a live row, which holds MissingLapSection.
    EXPECT_EQ(bestRow(u"8"_s)->Sections[1].Value, 0);
    EXPECT_EQ(bestRow(u"8"_s)->Sections[0].Rank, 1);
    EXPECT_EQ(seven->Sections[0].Rank, 2);
    EXPECT_FALSE(seven->Laps.has_value());
    EXPECT_EQ(model.LiveCompetitors.length(), 0) << "stored cars are looked up, never added";

    // With the tow filter only laps out of the tow count.
    model.TowFilter = true;
    model.TowThreshold = 40000;
    // At 77000 this would be the new best, but its gap equals the threshold and so counts as a
    // tow. The 79000 lap with a gap of 50000 remains.
    lap(u"R1"_s, u"7"_s, 7, 77000, 40000, 77000);
    compute();
    EXPECT_EQ(bestRow(u"7"_s)->BestTime, 79000);
}

TEST_F(BestLapsFixture, FastLapToStrikeOffersTheCountedLap)
{
    TCompetitorInfo &car = addLaps(u"12"_s,
        {timedLap(1, 90000, {}), timedLap(2, 91000, {}), timedLap(3, 81000, {}),
            timedLap(4, 92000, {}), timedLap(5, 80500, {}), timedLap(6, 93000, {}),
            timedLap(7, 80900, {})});
    // The second argument is the car's position in the list, not its number, so 0 means car 12.
    const std::optional<FastLapStrike> strike = FastLapToStrike(model, 0);
    ASSERT_TRUE(strike.has_value());
    EXPECT_EQ(strike->Lap, 5);
    EXPECT_EQ(strike->Question, u"Invalidate Lap #5 for Car #12?"_s);

    model.TowFilter = true;
    // With the filter on, the non-tow fast lap decides, and 0 stands for none, even though lap 5
    // is still the car's fastest.
    car.NonTowFastLap = 0;
    EXPECT_FALSE(FastLapToStrike(model, 0).has_value()) << "no non-tow lap: nothing to strike";
    car.NonTowFastLap = 7;
    EXPECT_EQ(FastLapToStrike(model, 0)->Lap, 7);
    // There is one car, so index 1 is past the end and gives an empty result.
    EXPECT_FALSE(FastLapToStrike(model, 1).has_value());
}

} // namespace
} // namespace vantrel::testing_splits
