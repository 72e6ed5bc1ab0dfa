#include "model/fuelwindows.h"

#include "fieldbuilder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantrel;
using namespace vantrel::test;

namespace {

struct FuelCase
{
    const char *name;
    bool individual;
    int32_t raceLaps;
    double fuelGreen;
    std::vector<int32_t> windows;
};

class FuelWindows : public testing::TestWithParam<FuelCase>
{
};

// A 2.5-mile track, 2 pace laps, a tank of 18.5 gallons: at 3.25 miles per
// gallon one tank lasts 24.05 laps. The car has run 150 laps with 30 to go;
// the leader is on lap 160 with 41 to go.
TEST_P(FuelWindows, CountBackFromTheLastLap)
{
    const FuelCase &c = GetParam();
    SessionModel m;
    m.LiveSessionInfo.TrackLength = 2.5;
    m.LiveSessionInfo.PaceLaps = 2;
    m.LiveSessionInfo.RaceLaps = c.raceLaps;
    m.LiveSessionInfo.LeaderCurrentLap = 160;
    m.LiveSessionInfo.LeaderLapsToGo = 41;
    m.UseIndividualMaxLaps = c.individual;
    TCompetitorInfo &car = m.LiveCompetitors[addCar(m, "7")];
    car.Laps = 150;
    car.LapsToGo = 30;
    car.FuelCapacity = 18.5;
    car.FuelGreen = c.fuelGreen;
    car.FuelWindows = {1, 2};

    CalcAllFuelWindows(m);

    EXPECT_EQ(car.FuelWindows.vector(), c.windows);
}

INSTANTIATE_TEST_SUITE_P(Cars, FuelWindows,
    testing::Values(FuelCase {"RaceLength", false, 200, 3.25, {8, 32, 56, 80, 104, 128, 152, 176}},
        // 182 / 24.05 = 7.57 windows from lap 180.
        FuelCase {"IndividualLaps", true, 200, 3.25, {12, 36, 60, 84, 108, 132, 156}},
        // 160 + 41 - 1 = 200.
        FuelCase {"LeaderWithoutRaceLength", false, 0, 3.25, {8, 32, 56, 80, 104, 128, 152, 176}},
        FuelCase {"NoEconomyKeepsTheWindows", false, 200, 0.0, {1, 2}},
        // 202 laps of fuel in one tank: no stop is needed.
        FuelCase {"OneTankIsEnough", false, 200, 30.0, {}}),
    [](const testing::TestParamInfo<FuelCase> &info) { return info.param.name; });

} // namespace
