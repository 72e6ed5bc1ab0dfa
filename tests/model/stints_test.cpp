/*
 * Checks how a stint's lap statistics are computed and how stints are opened, closed and given a
 * driver. The statistics tests build a lap list by hand and compare counts and averages. The
 * others start from runningSession() and runningCar() and pass -1 where a value is to come from
 * the car or session instead of the caller. StartStint closes a stint that is still open before
 * adding its own, and ApplyDriverChange relies on the same idea to hand a car from one driver to
 * the next.
 */
#include "model/stints.h"

#include "platform/checked.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// --- CalcStintStatistics -------------------------------------------------------

struct StatisticsCase
{
    const char *name;
    // Needs at least as many letters as times has entries, since the test reads one letter for
    // each time; the same holds for lapStatus.
    const char *trackStatus; // one letter per lap, lap 0 first
    const char *lapStatus;
    std::vector<int64_t> times; // lap 0 first
    int32_t startLap;
    int32_t endLap; // 0: the stint is open and runs to carLaps
    int32_t carLaps;
    // Time units per millisecond: with 10, a lap time of 900000 is 90 s.
    int32_t timeUnit;
    int32_t greenLaps;
    int32_t yellowLaps;
    // The lap's number, or 0 when no lap of the stint has a time.
    int32_t fastLap;
    double average; // seconds; the previous value 1.5 stays when no lap has a time
    double greenAverage;
    double yellowAverage;
    // In seconds. Without a timed lap it is 2147483.647, the largest 32-bit integer read as
    // milliseconds.
    double fastTime;
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside StatisticsCase.
// Failures then show the case's name instead of its raw bytes.
void PrintTo(const StatisticsCase &c, std::ostream *os)
{
    *os << c.name;
}

class StintStatistics : public testing::TestWithParam<StatisticsCase>
{
};

TEST_P(StintStatistics, CountsTheStintsLaps)
{
    const StatisticsCase &c = GetParam();
    SessionModel m;
    m.LiveSessionInfo.TimeUnit = c.timeUnit;
    TCompetitorInfo car;
    car.Laps = c.carLaps;
    // The list is sized by the times and not by carLaps, so a case can have a stint that runs past
    // the recorded laps.
    car.LapList.setLength(int64_t(c.times.size()));
    for (size_t n = 0; n < c.times.size(); ++n) {
        car.LapList[int64_t(n)].TrackStatus = QString(QChar::fromLatin1(c.trackStatus[n]));
        car.LapList[int64_t(n)].LapStatus = QString(QChar::fromLatin1(c.lapStatus[n]));
        car.LapList[int64_t(n)].LapTime = c.times[n];
    }
    TStint stint;
    stint.StartLap = c.startLap;
    stint.EndLap = c.endLap;
    // A closed stint needs an end time besides its end lap; any positive value does here. With 0
    // the stint counts as open.
    stint.EndTime = c.endLap > 0 ? 1 : 0;
    // This old value has to give way even when no lap is timed, where 0 is expected. The average
    // below is treated differently and survives in that case.
    stint.FastLap = 9; // from an earlier computation
    stint.AverageTime = 1.5;
    car.Stints = {stint};

    CalcStintStatistics(m, car);

    const TStint &s = car.Stints[0];
    EXPECT_EQ(s.GreenLaps, c.greenLaps);
    EXPECT_EQ(s.YellowLaps, c.yellowLaps);
    EXPECT_EQ(s.FastLap, c.fastLap);
    EXPECT_DOUBLE_EQ(s.AverageTime, c.average);
    EXPECT_DOUBLE_EQ(s.GreenAverage, c.greenAverage);
    EXPECT_DOUBLE_EQ(s.YellowAverage, c.yellowAverage);
    EXPECT_DOUBLE_EQ(s.FastTime, c.fastTime);
}

// A lap counts as green when it and the lap before it are green, and laps without a time are not
// counted at all. In the first case laps 1 to 4 average (90 + 91 + 120 + 92) / 4 = 98.25 s, the
// green laps 1 and 2 give 90.5 and the yellow laps 3 and 4 give 106. In the pit case lap 1 is a
// pit lap and lap 2 follows one, so the green average is lap 3 alone, 91.0, although lap 2 is
// still the fastest.
INSTANTIATE_TEST_SUITE_P(Laps, StintStatistics,
    testing::Values(
        // Lap 3 is yellow; lap 4 is green again but follows a yellow lap.
        StatisticsCase {"yellow breaks the green run", "GGGYG", "TTTTT",
            {0, 90000, 91000, 120000, 92000}, 1, 4, 4, 1, 2, 2, 1, 98.25, 90.5, 106.0, 90.0},
        // Laps 1 and 2 are green but touch a pit lap: counted, not averaged.
        StatisticsCase {"pit laps stay out of the green average", "GGGG", "TPTT",
            {0, 95000, 90000, 91000}, 1, 3, 3, 1, 3, 0, 2, 92.0, 91.0, 0.0, 90.0},
        StatisticsCase {"an unknown lap before green counts as green", "UG", "TT", {0, 90000}, 0, 1,
            1, 1, 1, 0, 1, 90.0, 90.0, 0.0, 90.0},
        StatisticsCase {"a stint that ends on its start lap counts nothing", "GG", "TT", {0, 90000},
            1, 1, 1, 1, 0, 0, 0, 1.5, 0.0, 0.0, 2147483.647},
        StatisticsCase {"the earlier of two equal laps is the fastest", "GGGG", "TTTT",
            {0, 91000, 90000, 90000}, 1, 3, 3, 1, 3, 0, 2, 90.0 + 1000.0 / 3000.0,
            90.0 + 1000.0 / 3000.0, 0.0, 90.0},
        StatisticsCase {"no timed lap: no fastest lap", "GGY", "TTT", {0, 0, 0}, 1, 2, 2, 1, 0, 0,
            0, 1.5, 0.0, 0.0, 2147483.647},
        StatisticsCase {"tenths of a millisecond", "GGG", "TTT", {0, 900000, 905000}, 1, 2, 2, 10,
            2, 0, 1, 90.25, 90.25, 0.0, 90.0},
        StatisticsCase {"an open stint runs to the car's laps", "GGGGG", "TTTTT",
            {0, 80000, 90000, 91000, 99000}, 2, 0, 3, 1, 2, 0, 2, 90.5, 90.5, 0.0, 90.0},
        StatisticsCase {"laps past the lap list are skipped", "GGG", "TTT", {0, 90000, 92000}, 1, 6,
            6, 1, 2, 0, 1, 91.0, 91.0, 0.0, 90.0}));

// Statuses of more than one letter: a track status counts as green when it starts with G, the
// lap before may be exactly "U", and only a lap status of exactly "P" keeps a lap out of the
// green average.
TEST(StintStatistics, StatusTextsLongerThanALetter)
{
    SessionModel m;
    m.LiveSessionInfo.TimeUnit = 1;
    TCompetitorInfo car;
    car.Laps = 3;
    car.LapList.setLength(4);
    const struct
    {
        QString trackStatus;
        QString lapStatus;
        int64_t time;
    } laps[] = {
        {u"UU"_s, u"T"_s, 0}, // not "U": the next lap is not green
        {u"GY"_s, u"PT"_s, 90000}, // yellow, after "UU"
        {u"G"_s, QString(), 92000}, // green after "GY", averaged: "PT" is no pit lap
        {QString(), u"T"_s, 95000}, // no status: yellow
    };
    for (int64_t n = 0; n < 4; ++n) {
        car.LapList[n].TrackStatus = laps[n].trackStatus;
        car.LapList[n].LapStatus = laps[n].lapStatus;
        car.LapList[n].LapTime = laps[n].time;
    }
    TStint stint;
    stint.StartLap = 1;
    stint.EndLap = 3;
    stint.EndTime = 1;
    car.Stints = {stint};

    CalcStintStatistics(m, car);

    const TStint &s = car.Stints[0];
    EXPECT_EQ(s.GreenLaps, 1);
    EXPECT_EQ(s.YellowLaps, 2);
    EXPECT_EQ(s.FastLap, 1);
    // (90 + 92 + 95) / 3. Lap 2 alone makes the green average, and laps 1 and 3 the yellow one:
    // (90 + 95) / 2 = 92.5.
    EXPECT_DOUBLE_EQ(s.AverageTime, 277.0 / 3.0);
    EXPECT_DOUBLE_EQ(s.GreenAverage, 92.0);
    EXPECT_DOUBLE_EQ(s.YellowAverage, 92.5);
    EXPECT_DOUBLE_EQ(s.FastTime, 90.0);
}

// Each lap time fits in 32 bits, but their sum of 4,000,000,000 exceeds 2,147,483,647. The
// computation has to throw rather than store a wrapped average.
TEST(StintStatistics, ALapTimeSumBeyond32BitsThrows)
{
    SessionModel m;
    TCompetitorInfo car;
    car.LapList.setLength(3);
    car.LapList[1].LapTime = 2000000000;
    car.LapList[2].LapTime = 2000000000;
    TStint stint;
    stint.StartLap = 1;
    stint.EndLap = 2;
    car.Stints = {stint};
    EXPECT_THROW(CalcStintStatistics(m, car), OverflowError);
}

// --- StartStint, CloseStint, SetStintDriver --------------------------------------

// A running session: started at 10:00 (36,000,000 ms) on day 46000, the car's
// last crossing 95 s in.
SessionModel runningSession(double startDateTime = 46000.0)
{
    SessionModel m;
    m.LiveSessionInfo.TimeUnit = 1;
    m.LiveSessionInfo.StartTime = 36000000;
    // Dated times of day are this value plus the elapsed time. StartTime serves to turn the car's
    // last crossing into elapsed time: 36,095,000 - 36,000,000 = 95,000.
    m.LiveSessionInfo.StartDateTime = startDateTime;
    return m;
}

TCompetitorInfo runningCar()
{
    TCompetitorInfo car;
    car.Number = u"7"_s;
    car.Driver = u"Ada Brandt"_s;
    car.Rank = 4;
    car.CurrentLap = 3;
    car.Laps = 2;
    car.Tire = u"S"_s;
    car.LastCrossingTOD = 36095000;
    // Holds a stint's start time and not an index: a start at 60000 is later found here as 60000.
    // -1 means unset.
    car.CurrentStint = -1;
    return car;
}

// With every value passed as -1, the start lap is the car's current lap 3 and not its 2 completed
// laps. The result is the index of the new stint.
TEST(StartStint, TakesThePresentStateOfTheCar)
{
    for (const double startDateTime : {46000.0, 0.0}) {
        SessionModel m = runningSession(startDateTime);
        TCompetitorInfo car = runningCar();
        EXPECT_EQ(StartStint(m, car, -1, -1, -1.0, -1, {}), 0);
        ASSERT_EQ(car.Stints.length(), 1);
        const TStint &s = car.Stints[0];
        EXPECT_EQ(s.StartTime, 95000);
        EXPECT_EQ(s.StartLap, 3);
        EXPECT_EQ(s.StartRank, 4);
        EXPECT_EQ(s.DriverName, u"Ada Brandt"_s);
        EXPECT_EQ(s.TireType, u"S"_s);
        EXPECT_EQ(s.EndTime, 0);
        // With a session date the start is dated; without, it is the time of day alone.
        const double expected = startDateTime > 0 ? 46000.0 + 95.0 / 86400.0 : 36095.0 / 86400.0;
        EXPECT_DOUBLE_EQ(s.StartTOD, expected);
        EXPECT_EQ(car.CurrentStint, -1); // a start time of -1 is kept as the unset mark
    }
}

// The new stint's start time, lap, time of day and rank become the end of the open one, so the two
// join without a gap.
TEST(StartStint, ClosesTheOpenStintAtTheNewStart)
{
    SessionModel m = runningSession();
    TCompetitorInfo car = runningCar();
    StartStint(m, car, 10000, 1, -1.0, -1, {});
    EXPECT_EQ(StartStint(m, car, 60000, 2, 46000.5, 2, {}), 1);
    ASSERT_EQ(car.Stints.length(), 2);
    EXPECT_EQ(car.Stints[0].EndTime, 60000);
    EXPECT_EQ(car.Stints[0].EndLap, 2);
    EXPECT_DOUBLE_EQ(car.Stints[0].EndTOD, 46000.5);
    EXPECT_EQ(car.Stints[0].EndRank, 2);
    EXPECT_EQ(car.Stints[1].StartTime, 60000);
    EXPECT_EQ(car.CurrentStint, 60000);
}

// A start on lap 0 is accepted while the car has no stint. Once there is one, the call returns -1
// and leaves the open stint untouched.
TEST(StartStint, OnLapZeroOnlyOpensTheFirstStint)
{
    SessionModel m = runningSession();
    TCompetitorInfo car = runningCar();
    EXPECT_EQ(StartStint(m, car, 0, 0, -1.0, -1, {}), 0);
    EXPECT_DOUBLE_EQ(car.Stints[0].StartTOD, 46000.0);
    EXPECT_EQ(StartStint(m, car, 5000, 0, -1.0, -1, {}), -1);
    EXPECT_EQ(car.Stints.length(), 1);
    EXPECT_EQ(car.Stints[0].EndTime, 0);
}

// 5,000,000,000 - 36,000,000 = 4,964,000,000 ms elapsed, which no 32-bit start time can hold.
TEST(StartStint, AnElapsedTimeBeyond32BitsThrows)
{
    SessionModel m = runningSession();
    TCompetitorInfo car = runningCar();
    car.LastCrossingTOD = 5000000000LL;
    EXPECT_THROW(StartStint(m, car, -1, -1, -1.0, -1, {}), OverflowError);
}

// Without a session date the time of day is start time plus elapsed time: 2,147,000,000 +
// 1,000,000 is above 2,147,483,647. Unlike an elapsed time that is too large, this does not throw
// but falls back to the clock.
TEST(StartStint, ATimeOfDayBeyond32BitsTakesTheClock)
{
    SessionModel m = runningSession(0.0);
    m.LiveSessionInfo.StartTime = 2147000000;
    TCompetitorInfo car = runningCar();
    StintWriting writing;
    // A fixed clock handed in by the test, so the result does not depend on when it runs.
    writing.now = [] { return 46001.25; };
    StartStint(m, car, 1000000, 1, -1.0, -1, writing);
    EXPECT_DOUBLE_EQ(car.Stints[0].StartTOD, 46001.25);
}

// The scheduled length is in seconds and the end in time units: 3600 s * 1000 * 10 = 36,000,000,
// so the given end is 10 units too late. Once cut, the time of day is computed from the session
// start and the given 46000.9 is dropped, while the end lap stays as passed.
TEST(CloseStint, CutsAStintPastTheScheduledLength)
{
    SessionModel m = runningSession(46000.25);
    m.LiveSessionInfo.ScheduledDuration = 3600;
    m.LiveSessionInfo.TimeUnit = 10;
    TCompetitorInfo car = runningCar();
    StartStint(m, car, 100, 1, -1.0, -1, {});
    CloseStint(m, car, 36000010, 40, 46000.9, 3, -1, {});
    const TStint &s = car.Stints[0];
    EXPECT_EQ(s.EndTime, 36000000);
    EXPECT_DOUBLE_EQ(s.EndTOD, 46000.25 + 3600.0 / 86400.0);
    EXPECT_EQ(s.EndLap, 40);
}

// Unset values come from the car, as at a start, but the end's time of day is 10:01:35 as a
// fraction of the day even though the session has a date. A start taken the same way would be
// dated.
TEST(CloseStint, EndsAtThePresentStateWithATimeOfDayWithoutDate)
{
    SessionModel m = runningSession();
    TCompetitorInfo car = runningCar();
    StartStint(m, car, 1000, 1, -1.0, -1, {});
    // Changed after the start, so that the check on the tyre shows it is read again at the close.
    car.Tire = u"H"_s;
    CloseStint(m, car, -1, -1, -1.0, -1, -1, {});
    const TStint &s = car.Stints[0];
    EXPECT_EQ(s.EndTime, 95000);
    EXPECT_EQ(s.EndLap, 3);
    EXPECT_EQ(s.EndRank, 4);
    EXPECT_DOUBLE_EQ(s.EndTOD, 36095.0 / 86400.0);
    EXPECT_EQ(s.TireType, u"H"_s); // ends on the car's own lap: the car's tyre
}

// The end at 40000 lies before the start at 50000. The stint stays open, with end time and end lap
// still 0, and its start lap drops from 5 to 4.
TEST(CloseStint, AnEndBeforeTheStartOnlyMovesTheStartLap)
{
    SessionModel m = runningSession();
    TCompetitorInfo car = runningCar();
    StartStint(m, car, 50000, 5, -1.0, -1, {});
    CloseStint(m, car, 40000, 4, -1.0, -1, -1, {});
    EXPECT_EQ(car.Stints[0].StartLap, 4);
    EXPECT_EQ(car.Stints[0].EndTime, 0);
    EXPECT_EQ(car.Stints[0].EndLap, 0);
}

// Closing does not need an earlier StartStint: a stint from lap 0 is added and closed at the given
// time and lap.
TEST(CloseStint, GivesACarWithoutStintsOneClosedStint)
{
    SessionModel m = runningSession();
    TCompetitorInfo car = runningCar();
    CloseStint(m, car, 20000, 2, -1.0, -1, -1, {});
    ASSERT_EQ(car.Stints.length(), 1);
    EXPECT_EQ(car.Stints[0].StartLap, 0);
    EXPECT_EQ(car.Stints[0].EndTime, 20000);
    EXPECT_EQ(car.Stints[0].EndLap, 2);
}

// The end lap 5 is ahead of the car's current lap 3, so the car's own tyre "S" does not apply. The
// lap list is searched backwards from the end lap until a lap names a tyre.
TEST(CloseStint, AnEndAheadOfTheCarTakesTheTyreOfItsLastLaps)
{
    SessionModel m = runningSession();
    TCompetitorInfo car = runningCar();
    car.LapList.setLength(6);
    car.LapList[4].TireType = u"W"_s;
    TStint stint;
    stint.StartLap = 1;
    car.Stints = {stint};
    CloseStint(m, car, 90000, 5, -1.0, -1, -1, {}); // lap 5 has no tyre: lap 4's
    EXPECT_EQ(car.Stints[0].TireType, u"W"_s);
}

// With nothing given, the first stint starts at lap 1 and time 0, not at the car's present lap 3
// and 95 s as StartStint would have it. The empty name is replaced by the car's driver.
TEST(SetStintDriver, OpensTheFirstStintFromTheSessionStart)
{
    SessionModel m = runningSession();
    TCompetitorInfo car = runningCar();
    SetStintDriver(m, car, QString(), -1, -1, -1, -1, -1.0, {});
    ASSERT_EQ(car.Stints.length(), 1);
    const TStint &s = car.Stints[0];
    EXPECT_EQ(s.StartLap, 1);
    EXPECT_EQ(s.StartTime, 0);
    EXPECT_DOUBLE_EQ(s.StartTOD, 46000.0);
    EXPECT_EQ(s.DriverName, u"Ada Brandt"_s);
}

// A name listing several drivers is less exact than a single one, so it is taken for a stint
// without a driver but does not overwrite "Ada Brandt". A different single name does replace it.
TEST(SetStintDriver, ASharedNameFillsButNeverReplacesADriver)
{
    struct Case
    {
        QString stintDriver;
        QString given;
        QString expected;
    };
    const std::vector<Case> cases = {{u"Ada Brandt"_s, u"Ada Brandt / Tom Moy"_s, u"Ada Brandt"_s},
        {QString(), u"Ada Brandt / Tom Moy"_s, u"Ada Brandt / Tom Moy"_s},
        {u"Ada Brandt"_s, u"Tom Moy"_s, u"Tom Moy"_s}};
    for (const Case &c : cases) {
        SessionModel m = runningSession();
        TCompetitorInfo car = runningCar();
        TStint stint;
        stint.StartLap = 2;
        stint.DriverName = c.stintDriver;
        car.Stints = {stint};
        // Start lap 3, rank 5 and the time of day are applied in all three cases, also when the
        // given name is not taken.
        SetStintDriver(m, car, c.given, -1, -1, 3, 5, 46000.75, {});
        EXPECT_EQ(car.Stints[0].DriverName, c.expected) << c.given.toStdString();
        EXPECT_EQ(car.Stints[0].StartLap, 3);
        EXPECT_EQ(car.Stints[0].StartRank, 5);
        EXPECT_DOUBLE_EQ(car.Stints[0].StartTOD, 46000.75);
    }
}

// The finished stint keeps the name it got at its start, and the new one reads the car's present
// driver. Both meet at the car's last crossing, 95 s in.
TEST(ApplyDriverChange, EndsTheStintAndStartsOneForTheNewDriver)
{
    SessionModel m = runningSession();
    TCompetitorInfo car = runningCar();
    StartStint(m, car, 1000, 1, -1.0, -1, {});
    // The car has to carry the new name before the call, since ApplyDriverChange is not passed
    // one.
    car.Driver = u"Tom Moy"_s;
    ApplyDriverChange(m, car, {});
    ASSERT_EQ(car.Stints.length(), 2);
    EXPECT_EQ(car.Stints[0].DriverName, u"Ada Brandt"_s);
    EXPECT_EQ(car.Stints[0].EndTime, 95000);
    EXPECT_EQ(car.Stints[1].DriverName, u"Tom Moy"_s);
    EXPECT_EQ(car.Stints[1].StartTime, 95000);
    EXPECT_EQ(car.Stints[1].StartLap, 3);
    EXPECT_EQ(car.Stints[1].EndTime, 0);
}

// There is no stint to end here, so none is closed; CloseStint on its own would have added one.
// The start on lap 0 is allowed because the list is still empty.
TEST(ApplyDriverChange, TheFirstDriverOfACarOnlyStartsItsFirstStint)
{
    SessionModel m = runningSession();
    TCompetitorInfo car = runningCar();
    car.CurrentLap = 0;
    ApplyDriverChange(m, car, {});
    ASSERT_EQ(car.Stints.length(), 1);
    EXPECT_EQ(car.Stints[0].DriverName, u"Ada Brandt"_s);
    EXPECT_EQ(car.Stints[0].StartLap, 0);
    EXPECT_EQ(car.Stints[0].EndTime, 0);
}

} // namespace
} // namespace vantrel
