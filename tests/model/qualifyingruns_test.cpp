/*
 * Checks how a car's best run of consecutive clean laps is found and stored, and how the field is
 * then ordered by those runs. The run length comes from the session header. The calculation tests
 * vary one thing around the same lap list, and the ordering test sets the run results by hand, so
 * it does not depend on the calculation.
 */
#include "model/qualifyingruns.h"

#include "fieldbuilder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

// Laps 1 .. 4 slow but clean, lap 5 30.000 and lap 6 29.500 clean; with
// lapSeven a record for lap 7 that is not clean (lap in progress).
TCompetitorInfo carWithRun(bool lapSeven)
{
    TCompetitorInfo car;
    addLaps(car, {40000, 40000, 40000, 40000, 30000, 29500});
    if (lapSeven) {
        // Its lap time and status are left at their defaults; the record's presence is what shows
        // that lap 6 is finished.
        TLapTimes next;
        next.Lap = 7;
        car.LapList.append(next);
    }
    return car;
}

SessionModel qualifying(int32_t runLaps)
{
    SessionModel m;
    m.LiveSessionInfo.QRunLaps = runLaps;
    return m;
}

TEST(CalcQualifyingRun, StoresTheRunOnceTheNextLapIsRecorded)
{
    const SessionModel m = qualifying(2);
    TCompetitorInfo car = carWithRun(true);
    CalcQualifyingRun(m, car, 0);
    // 30000 for lap 5 plus 29500 for lap 6.
    EXPECT_EQ(car.QTotalTime, 59500);
    EXPECT_EQ(car.QStartLap, 5);
    EXPECT_EQ(car.QLaps, 2);
    // One entry more than the run has laps: the lap before it, 4, comes first, followed by 5 and
    // 6.
    ASSERT_EQ(car.QLapTimes.length(), 3);
    EXPECT_EQ(car.QLapTimes[0].Lap, 4);
    EXPECT_EQ(car.QLapTimes[1].LapTime, 30000);
    EXPECT_EQ(car.QLapTimes[2].LapTime, 29500);
    EXPECT_EQ(car.QStatus, u"Calc."_s);
}

TEST(CalcQualifyingRun, WithoutTheNextLapOnlyTheTotalIsKept)
{
    const SessionModel m = qualifying(2);
    TCompetitorInfo car = carWithRun(false);
    CalcQualifyingRun(m, car, 0);
    EXPECT_EQ(car.QTotalTime, 59500);
    EXPECT_EQ(car.QStartLap, 5);
    // Total and start lap are already known, but the run does not count as complete until a record
    // for lap 7 exists.
    EXPECT_EQ(car.QLaps, 0);
    EXPECT_EQ(car.QStatus, u"N/A"_s);
}

struct BreakCase
{
    const char *what;
    const char *lapStatus;
    const char *trackStatus;
    int32_t gapOnTrack;
};

class RunBreaks : public testing::TestWithParam<BreakCase>
{
};

TEST_P(RunBreaks, LapThatIsNotCleanBreaksTheRun)
{
    const BreakCase &c = GetParam();
    const SessionModel m = qualifying(2);
    TCompetitorInfo car = carWithRun(true);
    // Index 6 is lap 6, because the list has an entry 0 ahead of lap 1.
    TLapTimes &lap6 = car.LapList[6];
    lap6.LapStatus = QString::fromLatin1(c.lapStatus);
    lap6.TrackStatus = QString::fromLatin1(c.trackStatus);
    lap6.GapOnTrack = c.gapOnTrack;
    CalcQualifyingRun(m, car, 0);
    // The slow clean laps 1 to 4 do not supply a total in place of the broken run.
    EXPECT_EQ(car.QTotalTime, 0) << c.what;
    EXPECT_EQ(car.QStatus, u"N/A"_s) << c.what;
}

// The last case sits exactly on the threshold, so a gap equal to it already breaks the run.
INSTANTIATE_TEST_SUITE_P(Cases, RunBreaks,
    testing::Values(BreakCase {"pit lap", "P", "G", 100000}, BreakCase {"yellow", "T", "Y", 100000},
        BreakCase {"gap equal to the tow threshold", "T", "G", 70000}));

TEST(CalcQualifyingRun, SlowerLaterRunLeavesTheStoredOne)
{
    const SessionModel m = qualifying(2);
    TCompetitorInfo car = carWithRun(true);
    // The stored total of 59000 beats the 59500 that laps 5 and 6 would give.
    car.QTotalTime = 59000;
    car.QStartLap = 2;
    CalcQualifyingRun(m, car, 0);
    EXPECT_EQ(car.QTotalTime, 59000);
    EXPECT_EQ(car.QStartLap, 2);
    // The lap details follow the stored start lap 2, not the slower run.
    EXPECT_EQ(car.QLapTimes[1].Lap, 2);
}

TEST(UpdateQualifyingOrder, CompleteRunsByTotalThenTheRestByRank)
{
    SessionModel m = qualifying(2);
    // Returns the index rather than a reference, since an index stays usable while later calls add
    // cars.
    const auto add = [&m](const char *number, int32_t total, int32_t laps, int32_t rank) {
        const int32_t i = addCar(m, number);
        TCompetitorInfo &car = m.LiveCompetitors[i];
        car.QTotalTime = total;
        car.QLaps = laps;
        car.Rank = rank;
        return i;
    };
    // Rank 1 does not help this car: with one lap of two its run is incomplete, so it sorts behind
    // the complete runs.
    const int32_t partial = add("1", 0, 1, 1);
    const int32_t equalWorseRank = add("2", 60000, 2, 5);
    const int32_t pit = add("3", 0, 0, 2);
    m.LiveCompetitors[pit].ElapsedTime = -1;
    m.LiveCompetitors[pit].Status = u"IN PIT"_s;
    const int32_t fastest = add("4", 59000, 2, 6);
    const int32_t equalBetterRank = add("5", 60000, 2, 3);

    UpdateQualifyingOrder(m);

    // 59000 leads, the two totals of 60000 are split by rank 3 before 5, and the incomplete cars
    // follow by rank 1 and 2.
    const std::vector<int32_t> expected = {fastest, equalBetterRank, equalWorseRank, partial, pit};
    EXPECT_EQ(placed(m.QualifyingScoreboard), expected);
    EXPECT_EQ(placed(m.BestTimeScoreboard), expected);
    EXPECT_EQ(m.LiveCompetitors[pit].QualifyingPosition, 5);
    EXPECT_EQ(m.LiveCompetitors[fastest].QualifyingPosition, 1);
    // Place 4 is the incomplete car; Value holds its number of run laps. Places start at index 1.
    EXPECT_EQ(m.QualifyingScoreboard[4].Value, 1);
    EXPECT_EQ(m.BestTimeScoreboard[1].Value, 2);
}

} // namespace
