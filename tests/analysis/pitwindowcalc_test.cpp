// The pre-race pit-window calculator: race laps, stops and finishing times with and without the
// expected yellows.

#include "analysis/setup/pitwindowcalc.h"
#include "platform/checked.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// A 1.5-mile track, 18.5 gallons, 3.25 mpg green, 7.0 mpg yellow, 2 pace laps, green laps of
// 40 s, stops of 25 s and 20 yellow laps of 60 s, in milliseconds.
PitWindowCalcInput commonFigures(int32_t raceLaps, int32_t durationMs)
{
    PitWindowCalcInput in;
    in.Capacity = 18.5;
    in.Green = 3.25;
    in.Yellow = 7.0;
    in.TrackLength = 1.5;
    in.PaceLaps = 2;
    in.RaceLaps = raceLaps;
    in.Duration = durationMs;
    in.GreenLapTime = 40000;
    in.YellowLapTime = 60000;
    in.PitTime = 25000;
    in.YellowLaps = 20;
    in.TimeUnit = 1;
    return in;
}

constexpr int32_t TwoHours = 7200000;

struct CalcCase
{
    const char *name;
    int32_t raceLaps;
    int32_t duration;
    int32_t totalLaps;
    const char *stops;
    const char *greenFinish;
    const char *yellowFinish;
    const char *yellowLaps;
    std::optional<int32_t> sessionRaceLaps;
};

class PitWindowCalc : public testing::TestWithParam<CalcCase>
{
};

TEST_P(PitWindowCalc, CommonFigures)
{
    const CalcCase &c = GetParam();
    const PitWindowCalcResult r = CalculatePitWindows(commonFigures(c.raceLaps, c.duration));
    EXPECT_TRUE(r.Error.isEmpty()) << r.Error.toStdString();
    EXPECT_EQ(r.TotalLaps, c.totalLaps);
    EXPECT_EQ(r.StopsText, QString::fromLatin1(c.stops));
    EXPECT_EQ(r.GreenFinishText, QString::fromLatin1(c.greenFinish));
    EXPECT_EQ(r.YellowFinishText, QString::fromLatin1(c.yellowFinish));
    EXPECT_EQ(r.YellowLapsText, QString::fromLatin1(c.yellowLaps));
    EXPECT_EQ(r.SessionRaceLaps, c.sessionRaceLaps);
}

INSTANTIATE_TEST_SUITE_P(Races, PitWindowCalc,
    testing::Values(
        // S = 4.0128 (5 whole stops); with yellows 180 green laps, S = 3.7455.
        CalcCase {"Laps", 200, 0, 200, "4.0 stops", "2:15:25.000", "2:21:40.000",
            "200L (3.7 PS)", std::nullopt},
        // 178 laps, S = 3.5138 (4 whole stops); with yellows 149 green laps.
        CalcCase {"Timed", 0, TwoHours, 178, "3.5 stops", "2:00:20.000", "2:00:35.000",
            "169L (3.0 PS)", 178},
        // The 178 laps of the duration come first.
        CalcCase {"TimeFirst", 200, TwoHours, 178, "3.5 stops", "2:00:20.000", "2:00:35.000",
            "169L (3.0 PS)", 178},
        // The lap limit comes first: S = 2.77, 2.77 + 1 truncated = 3 stops in the finish;
        // with yellows the 169 laps of the duration are capped to 150.
        CalcCase {"LapsFirst", 150, TwoHours, 150, "2.8 stops", "1:41:15.000", "1:47:55.000",
            "150L (2.5 PS)", 150}),
    [](const testing::TestParamInfo<CalcCase> &info) { return std::string(info.param.name); });

TEST(PitWindowCalcLimits, TimedRaceWhoseStopCountsNeverAgreeKeepsTheValuesReached)
{
    // At 159 laps S(159, 0) = 2.99 and A(159) = 3.02 straddle 3 for good.
    const PitWindowCalcResult r = CalculatePitWindows(commonFigures(0, 6420000));
    EXPECT_TRUE(r.Error.isEmpty());
    EXPECT_EQ(r.TotalLaps, 159);
    EXPECT_NEAR(r.Stops, 2.99, 0.005);
    EXPECT_EQ(r.SessionRaceLaps, 159);
    // 159 x 40 s and 3 stops of 25 s.
    EXPECT_EQ(r.GreenFinish, 6435000);
}

TEST(PitWindowCalcLimits, MissingFiguresAreReportedNotDividedBy)
{
    struct Missing
    {
        PitWindowCalcInput in;
        QString error;
    };
    PitWindowCalcInput noLapTime = commonFigures(0, TwoHours);
    noLapTime.GreenLapTime = 0;
    PitWindowCalcInput noLength = commonFigures(200, 0);
    noLength.TrackLength = 0;
    PitWindowCalcInput noCapacity = commonFigures(200, 0);
    noCapacity.Capacity = 0;
    PitWindowCalcInput noYellow = commonFigures(200, 0);
    noYellow.Yellow = -1;
    const QString figures = u"Track Length, Fuel Tank Capacity and Fuel Economy must be entered"_s;
    for (const Missing &m : {Missing {commonFigures(0, 0), u"Race Distance or Duration must be entered"_s},
             Missing {commonFigures(-3, 0), u"TotalLaps or Race Duration Required"_s},
             Missing {noLapTime, u"Green Lap Time must be entered"_s},
             Missing {noLength, figures}, Missing {noCapacity, figures},
             Missing {noYellow, figures}}) {
        const PitWindowCalcResult r = CalculatePitWindows(m.in);
        EXPECT_EQ(r.Error, m.error);
        EXPECT_TRUE(r.StopsText.isEmpty());
    }
}

TEST(PitWindowCalcLimits, ARaceWithinTheFirstTankNeedsNoStop)
{
    // Ten laps burn about a quarter of the tank: S = 0.27 - 1 would be -0.73 stops.
    struct ShortRace
    {
        const char *name;
        int32_t raceLaps;
        int32_t duration;
        int32_t totalLaps;
        const char *greenFinish;
        const char *yellowFinish;
        const char *yellowLaps;
    };
    for (const ShortRace &c : {
             // 10 x 40 s; with 2 yellow laps 8 x 40 s + 2 x 60 s.
             ShortRace {"Laps", 10, 0, 10, "6:40.000", "7:20.000", "10L (0.0 PS)"},
             // 5 minutes: 8 laps of 40 s; with yellows 5 green laps and 2 yellow make 5:20.
             ShortRace {"Timed", 0, 300000, 8, "5:20.000", "5:20.000", "7L (0.0 PS)"},
             // The 8 laps of the 5 minutes come before the 10 laps; no stop adds its 25 s.
             ShortRace {"Both", 10, 300000, 8, "5:20.000", "5:20.000", "7L (0.0 PS)"},
         }) {
        PitWindowCalcInput in = commonFigures(c.raceLaps, c.duration);
        in.YellowLaps = 2;
        const PitWindowCalcResult r = CalculatePitWindows(in);
        EXPECT_TRUE(r.Error.isEmpty()) << c.name;
        EXPECT_EQ(r.TotalLaps, c.totalLaps) << c.name;
        EXPECT_EQ(r.Stops, 0.0) << c.name;
        EXPECT_EQ(r.StopsText, u"0.0 stops"_s) << c.name;
        EXPECT_EQ(r.YellowStops, 0.0) << c.name;
        EXPECT_EQ(r.GreenFinishText, QString::fromLatin1(c.greenFinish)) << c.name;
        EXPECT_EQ(r.YellowFinishText, QString::fromLatin1(c.yellowFinish)) << c.name;
        EXPECT_EQ(r.YellowLapsText, QString::fromLatin1(c.yellowLaps)) << c.name;
    }
}

TEST(PitWindowCalcLimits, RaceByLapsWithoutLapTimeStillCountsStops)
{
    PitWindowCalcInput in = commonFigures(200, 0);
    in.GreenLapTime = 0;
    const PitWindowCalcResult r = CalculatePitWindows(in);
    EXPECT_EQ(r.StopsText, u"4.0 stops"_s);
    EXPECT_EQ(r.GreenFinish, 5 * 25000); // only the stops
    EXPECT_FALSE(r.SessionRaceLaps);
}

TEST(PitWindowCalcLimits, TenthsOfMillisecondsAndOverflow)
{
    PitWindowCalcInput in = commonFigures(200, 0);
    in.TimeUnit = 10;
    in.GreenLapTime = 400000;
    in.YellowLapTime = 600000;
    in.PitTime = 250000;
    EXPECT_EQ(CalculatePitWindows(in).GreenFinishText, u"2:15:25.000"_s);

    in.GreenLapTime = std::numeric_limits<int32_t>::max() / 100;
    EXPECT_THROW(CalculatePitWindows(in), OverflowError);
}

} // namespace
