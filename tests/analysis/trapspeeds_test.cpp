/*
 * Runs the trap-speed computation on a small made-up session and checks the table it fills:
 * speeds, ranks, deltas, and which cars or drivers get a row. Tests set up traps and cars in the
 * live half of the model, and run() copies that into the view half before computing, so a change
 * takes effect at the next run. A run with rebuild true takes its fields from the current trap
 * set, while run(false) refills the fields already there. Pointers from row() point into the
 * table, so they are looked up again after each run.
 */
#include "analysis/splitanalysis/trapspeeds.h"

#include "trapspeedsfixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_traps::TrapsFixture;

class TrapSpeeds : public TrapsFixture
{
};

// Speed is length over time: 0.25 mile in 4.8 s gives 0.25 x 3600 / 4.8 = 187.5 mph, and 5.0 s
// gives 180.
TEST_F(TrapSpeeds, QuarterMileTrapRanksAndDeltasToTheFastestCar)
{
    traps({"T1"});
    addCar(u"7"_s, lapRecord(3, {{1, 4800}}));
    addCar(u"12"_s, lapRecord(4, {{1, 5000}}));
    const TrapSpeedRun result = run();

    EXPECT_TRUE(result.Rebuilt);
    // The process id is part of the name, so the expected value is built at run time.
    EXPECT_EQ(table.Name, QString::number(QCoreApplication::applicationPid()) + u"TrapSpeed"_s);
    ASSERT_EQ(table.Traps.size(), 1u);
    EXPECT_EQ(table.Traps[0].Name, u"T1"_s);
    const TrapSpeedRow *a = row(u"7"_s);
    const TrapSpeedRow *b = row(u"12"_s);
    ASSERT_TRUE(a && b);
    EXPECT_DOUBLE_EQ(*a->TopSpeed, 187.5);
    EXPECT_DOUBLE_EQ(*b->TopSpeed, 180.0);
    EXPECT_EQ(a->Traps[0].Value, 4800);
    EXPECT_EQ(a->Traps[0].Rank, 1);
    EXPECT_EQ(b->Traps[0].Rank, 2);
    EXPECT_DOUBLE_EQ(*a->Traps[0].Delta, 0.0);
    // The stored delta leaves out the trap's length: 3600 / 5.0 - 3600 / 4.8 = 720 - 750 = -30.
    // Multiplied by 0.25 it is the real gap of -7.5 mph.
    EXPECT_NEAR(*b->Traps[0].Delta, -30.0, 1e-9);
    EXPECT_EQ(a->Traps[0].Lap, 3);
    EXPECT_EQ(a->Traps[0].ElapsedTime, 3000);
    EXPECT_EQ(a->Traps[0].TOD, 15000);
    EXPECT_EQ(a->Driver, u"Lee7"_s);
    EXPECT_EQ(a->Engine, u"V8"_s);
    EXPECT_EQ(a->LapTime, 60001) << "FastTime without the tow filter";

    checks.TowFilter = true;
    run(false);
    // The fixture gives the first car a FastTime of 60001 and a best lap of 61001, so the value
    // shows which one was read.
    EXPECT_EQ(row(u"7"_s)->LapTime, 61001) << "the best lap with it";
    EXPECT_EQ(result.Caption, u"F2 - Trap Speeds"_s);
}

TEST_F(TrapSpeeds, NoSpeedTrapsKeepsTheFixedFieldsAndTopSpeedZero)
{
    addCar(u"7"_s);
    addCar(u"12"_s);
    TrapSpeedRun result = run();
    EXPECT_TRUE(table.Traps.empty());
    ASSERT_EQ(table.Rows.size(), 2u);
    for (const TrapSpeedRow &r : table.Rows)
        EXPECT_EQ(r.TopSpeed, 0.0);
    EXPECT_EQ(result.Layout.Header,
        (QStringList {QString(), u"P"_s, u"Nr"_s, u"Driver"_s, u"Best Time"_s, u"Engine"_s}));
    EXPECT_EQ(result.Layout.TopSpeedColumn, -1);

    checks.SortByTopSpeed = true;
    result = run(false);
    // Sorting by top speed brings its column in even without traps, at the index that Engine held
    // before.
    EXPECT_EQ(result.Layout.TopSpeedColumn, 5);
    EXPECT_EQ(result.Layout.Header.value(5), u"TopSpeed"_s);
}

TEST_F(TrapSpeeds, InvalidatedLapsKeepEachTrapsOwnBestCrossing)
{
    traps({"T1", "T2"});
    checks.IncludeInvalidatedLaps = true;
    // The car has no optimal lap, so its times can come only from the lap list. Entry 0 is a blank
    // lap, which makes the index equal the lap number.
    TCompetitorInfo &car = addCar(u"7"_s);
    // T2 is always slower than T1; lap 2 is T1's best, T2 ties on laps 1 and 3.
    car.LapList = {TLapTimes {}, lapRecord(1, {{1, 5000}, {2, 6000}}),
        lapRecord(2, {{1, 4800}, {2, 6100}}), lapRecord(3, {{1, 0}, {2, 6000}})};
    car.LapList[2].LapStatus = u"I"_s;
    run();

    const TrapSpeedRow *r = row(u"7"_s);
    ASSERT_TRUE(r);
    // The zero on lap 3 is no time and must not win as the smallest value. Lap 2 gives T1's best
    // but T2's worst, so each trap has to be searched on its own.
    EXPECT_EQ(r->Traps[0].Value, 4800);
    EXPECT_EQ(r->Traps[0].Lap, 2) << "an invalidated lap counts";
    EXPECT_EQ(r->Traps[1].Value, 6000);
    EXPECT_EQ(r->Traps[1].Lap, 1) << "equal speeds keep the earlier lap";
    EXPECT_DOUBLE_EQ(*r->TopSpeed, 187.5);
}

TEST_F(TrapSpeeds, ACarWithoutATrapTimeStaysListedAndRanksLast)
{
    traps({"T1", "T2"});
    addCar(u"7"_s, lapRecord(3, {{1, 4800}, {2, 5000}}));
    addCar(u"12"_s, lapRecord(4, {{1, 0}, {2, 0}}));
    addCar(u"15"_s, lapRecord(4, {{1, 4900}, {2, 5100}}));
    run();

    const TrapSpeedRow *none = row(u"12"_s);
    ASSERT_TRUE(none);
    // The zero entries still carry lap 4, elapsed 4000 and time of day 20000, but the row must
    // show none of that.
    EXPECT_EQ(none->Traps[0].Value, NoTrapTime);
    EXPECT_EQ(none->Traps[0].Rank, 3);
    EXPECT_EQ(none->Traps[0].Lap, 0);
    EXPECT_EQ(none->Traps[0].ElapsedTime, 0);
    EXPECT_EQ(none->Traps[0].TOD, 0);
    EXPECT_EQ(none->TopSpeed, 0.0);

    // Without any time in the last trap a car still keeps its row, whatever the mode.
    model.LiveCompetitors[1].LapList = {TLapTimes {}, lapRecord(1, {{1, 5200}}, 60000, u"Bo"_s)};
    // Car 12 now has a T1 time by driver Bo and nothing in T2. All four mixes of the two modes
    // must still list it.
    for (const bool invalidated : {false, true}) {
        for (const bool byDrivers : {false, true}) {
            checks.IncludeInvalidatedLaps = invalidated;
            checks.ShowByDrivers = byDrivers;
            run(false);
            EXPECT_TRUE(numbers().contains(u"12"_s)) << invalidated << byDrivers;
        }
    }
}

TEST_F(TrapSpeeds, ReservedNumbersLaplessAndUnrankedCarsAreNeverListed)
{
    traps({"T1"});
    // At 4000 the two reserved numbers would be fastest, so any leak into the ranking would push
    // car 12 off first place.
    addCar(u"P1"_s, lapRecord(1, {{1, 4000}}));
    addCar(u"UN5"_s, lapRecord(1, {{1, 4000}}));
    addCar(u"7"_s, lapRecord(1, {{1, 4800}})).Laps = 0;
    addCar(u"8"_s, lapRecord(1, {{1, 4800}})).Rank = 0;
    addCar(u"12"_s, lapRecord(1, {{1, 5000}}));
    addCar(u"15"_s, lapRecord(1, {{1, 5100}})).Selected = false;
    TrapSpeedRun result = run();
    EXPECT_EQ(numbers(), QStringList {u"12"_s});
    EXPECT_FALSE(result.ShowAllChecked);
    EXPECT_EQ(row(u"12"_s)->Traps[0].Rank, 1) << "the reserved cars' times rank nothing";

    // With no car selected the run checks Show All and lists every car.
    for (TCompetitorInfo &car : model.LiveCompetitors)
        car.Selected = false;
    // checks is passed by reference and the run itself sets ShowAll. Cars 7 and 8 stay out even
    // so, for want of laps and of a rank.
    result = run(false);
    EXPECT_TRUE(result.ShowAllChecked);
    EXPECT_TRUE(checks.ShowAll);
    EXPECT_EQ(numbers(), (QStringList {u"12"_s, u"15"_s}));
}

TEST_F(TrapSpeeds, ByDriversKeysRowsByCarAndDriverAndListsCheckedRatings)
{
    traps({"T1"});
    checks.ShowByDrivers = true;
    TCompetitorInfo &car = addCar(u"7"_s);
    car.Rank = 0; // rows by driver need no rank
    car.LapList = {TLapTimes {}, lapRecord(1, {{1, 5000}}, 62000, u"Ann"_s),
        lapRecord(2, {{1, 4800}}, 61000, u"  "_s), lapRecord(3, {{1, 4900}}, 60500, u"Bob"_s),
        lapRecord(4, {{1, 4950}}, 60000, u"Ann"_s), lapRecord(5, {}, 59000, u"Cy"_s)};
    // All writes through car come before this call, since appending another car may move the list
    // that the reference points into.
    addCar(u"12"_s).LapList = {TLapTimes {}, lapRecord(1, {{1, 4700}}, 63000, u"Ann"_s)};
    QStringList asked;
    checks.RatingOf
        = [](const QString &driver) { return driver == u"Cy"_s ? u"Bronze"_s : u"Gold"_s; };
    // Records each rating it is asked about and accepts them all, which shows below that Cy's
    // Bronze was looked up.
    checks.RatingListed = [&asked](const QString &rating) {
        asked.append(rating);
        return true;
    };
    run();

    ASSERT_EQ(table.Rows.size(), 4u);
    const TrapSpeedRow *ann = row(u"7"_s, u"Ann"_s);
    ASSERT_TRUE(ann);
    // Ann drove laps 1 and 4 in car 7, at 5000 and 4950. Lap 2's 4800 has only spaces for a driver
    // and belongs to nobody.
    EXPECT_EQ(ann->Traps[0].Value, 4950) << "the blank driver's lap 2 is skipped";
    EXPECT_EQ(ann->Traps[0].Lap, 4) << "the lap index";
    EXPECT_EQ(ann->LapTime, 60000);
    EXPECT_EQ(ann->Rank, 0);
    EXPECT_TRUE(ann->Engine.isEmpty());
    const TrapSpeedRow *cy = row(u"7"_s, u"Cy"_s);
    ASSERT_TRUE(cy);
    // Differs from rows by car, where a missing time becomes NoTrapTime and ranks last: here it is
    // 0 with no rank.
    EXPECT_EQ(cy->Traps[0].Value, 0) << "a driver without a time";
    EXPECT_FALSE(cy->Traps[0].Rank);
    // Ranks run across cars and drivers together: 4700, 4900, then 4950.
    EXPECT_EQ(row(u"12"_s, u"Ann"_s)->Traps[0].Rank, 1);
    EXPECT_EQ(row(u"7"_s, u"Bob"_s)->Traps[0].Rank, 2);
    EXPECT_EQ(ann->Traps[0].Rank, 3);
    EXPECT_TRUE(asked.contains(u"Bronze"_s));
    EXPECT_EQ(TrapSpeedCaption(model, true, false), u"F2 - Driver Trap Speeds"_s);

    // Laps of an unchecked rating are left out.
    checks.RatingListed = [](const QString &rating) { return rating != u"Bronze"_s; };
    run(false);
    EXPECT_FALSE(row(u"7"_s, u"Cy"_s));
    EXPECT_EQ(table.Rows.size(), 3u);
}

TEST_F(TrapSpeeds, ARebuildTakesNewTrapsAndSkipsUnusableOnes)
{
    traps({"T1", "XX", "T1"});
    // traps() gives T3 a length of 0.25 in the trap set, while the track's own section has 0. The
    // name is known, yet T3 gets no field.
    model.TrackData.SectionList.append(section(u"T3"_s, u"T"_s, 0));
    addCar(u"7"_s, lapRecord(3, {{1, 4800}}));
    run();
    ASSERT_EQ(table.Traps.size(), 1u) << "unknown names and repeats get no fields";

    traps({"T1", "T3", "T2"});
    // The layout notices that T2 has no field in the table and reports TrapMissing, the sign that
    // a rebuild is due.
    TrapSpeedRun result = run(false);
    EXPECT_EQ(table.Traps.size(), 1u) << "a refill keeps the fields of the build";
    EXPECT_TRUE(result.Layout.TrapMissing);
    result = run(true);
    ASSERT_EQ(table.Traps.size(), 2u);
    EXPECT_EQ(table.Traps[1].Position, 2);
    EXPECT_EQ(table.Traps[1].Name, u"T2"_s);
    EXPECT_FALSE(result.Layout.TrapMissing);
}

TEST_F(TrapSpeeds, CaptionNamesTheSessionWhileFloating)
{
    // Set on the view half directly, as no run follows to copy it over. 3725.5 s is 1 h, 2 min and
    // 5.5 s.
    model.ViewSessionInfo.SessionCode = u"R1"_s;
    model.ViewSessionInfo.ElapsedSeconds = 3725.5;
    EXPECT_EQ(TrapSpeedCaption(model, false, true), u"F2 - Trap Speeds [R1 at 1:02:05.500]"_s);
    EXPECT_EQ(TrapSpeedCaption(model, false, false), u"F2 - Trap Speeds"_s);
}

TEST(TrapSpeedRatings, ItemNamesAreCleanedRatings)
{
    // Hyphen and slash turn into underscores, while the space is dropped.
    EXPECT_EQ(RatingItemName(u"Pro-Am Gold"_s), u"mnuPro_AmGold"_s);
    EXPECT_EQ(RatingItemName(u"A/B"_s), u"mnuA_B"_s);
}

} // namespace
} // namespace vantrel
