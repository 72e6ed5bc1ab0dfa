// The fuel corrections of the live cars: recount of the current stint, the minimum pit time,
// undoing a refuelling for one car or for the cars that refuelled under caution, and the fuel
// typed in for a car.

#include "model/fuelcorrections.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// A 1.5-mile track, 2 pace laps; 3 mpg green and 6 mpg yellow, so a green lap uses 0.5 gallons
// and a caution lap 0.25.
struct FuelField
{
    SessionModel model;

    FuelField()
    {
        model.LiveSessionInfo.TrackLength = 1.5;
        model.LiveSessionInfo.PaceLaps = 2;
    }

    // A car on lap `laps`, every lap green, that refuelled on the given stop laps; each stop's
    // pit-lane time in seconds.
    TCompetitorInfo &addCar(int32_t laps, const std::vector<std::pair<int32_t, int32_t>> &stops)
    {
        TCompetitorInfo car;
        car.Number = u"7"_s;
        car.Status = u"Active"_s;
        car.Laps = laps;
        car.FuelGreen = 3;
        car.FuelYellow = 6;
        car.FuelCapacity = 18.5;
        car.LapList.setLength(laps + 1);
        for (int32_t j = 0; j <= laps; ++j)
            car.LapList[j].TrackStatus = u"G"_s;
        for (const auto &[lap, seconds] : stops) {
            TSectionTimes stop;
            stop.Lap = lap;
            stop.SectionTime = seconds * 1000;
            car.PitLanePassages.append(stop);
            car.LastPitLap = lap;
        }
        double used = 0.5;
        for (int32_t j = 0; j <= laps; ++j) {
            bool refuel = false;
            for (const auto &stop : stops)
                refuel = refuel || stop.first == j;
            used = refuel ? 0 : used + (j == 0 ? 0 : 0.5);
            car.LapList[j].FuelUsed = used;
        }
        return model.LiveCompetitors[model.LiveCompetitors.append(car)];
    }

    static double fuel(const TCompetitorInfo &car, int32_t lap)
    {
        return car.LapList[lap].FuelUsed;
    }
};

TEST(FuelCorrections, RecalculateCurrentStintFromThePaceLaps)
{
    FuelField f;
    TCompetitorInfo &car = f.addCar(3, {});
    car.LapList[0].TrackStatus.clear();
    car.LapList[2].TrackStatus = u"Y"_s;
    TCompetitorInfo &dry = f.addCar(3, {});
    dry.FuelYellow = 0;
    const double before = FuelField::fuel(dry, 3);
    // A lap list behind the laps is lengthened first.
    f.addCar(3, {}).LapList.setLength(2);
    RecalculatePitWindows(f.model);
    EXPECT_EQ(f.model.LiveCompetitors[2].LapList.length(), 4);
    TCompetitorInfo &counted = f.model.LiveCompetitors[0];
    EXPECT_DOUBLE_EQ(FuelField::fuel(counted, 0), 0.5); // 2 pace laps at 0.25
    EXPECT_DOUBLE_EQ(FuelField::fuel(counted, 1), 0.75); // lap 0 was not green
    EXPECT_DOUBLE_EQ(FuelField::fuel(counted, 2), 1.0); // lap 2 itself under caution
    EXPECT_DOUBLE_EQ(FuelField::fuel(counted, 3), 1.25); // lap 2 before it was not green
    EXPECT_DOUBLE_EQ(FuelField::fuel(f.model.LiveCompetitors[1], 3), before);
}

TEST(FuelCorrections, ShortStopKeepsTheFuelCounting)
{
    FuelField f;
    f.addCar(60, {{30, 35}, {55, 12}});
    ASSERT_DOUBLE_EQ(FuelField::fuel(f.model.LiveCompetitors[0], 55), 0);
    EXPECT_TRUE(RecountAfterShortStops(f.model, 20000).empty());
    const TCompetitorInfo &car = f.model.LiveCompetitors[0];
    EXPECT_DOUBLE_EQ(FuelField::fuel(car, 30), 0); // the long stop keeps its reset
    EXPECT_DOUBLE_EQ(FuelField::fuel(car, 54), 12);
    EXPECT_DOUBLE_EQ(FuelField::fuel(car, 55), 12.5);
    EXPECT_DOUBLE_EQ(FuelField::fuel(car, 60), 15);
}

TEST(FuelCorrections, MinimumPitTimeWalkEndingOnTheNewestStop)
{
    FuelField f;
    // One stop above the minimum: its reset stays; one below: it goes.
    f.addCar(20, {{10, 35}});
    f.addCar(20, {{10, 12}});
    // A stop on a lap the car never ran is stepped over and named.
    TCompetitorInfo &odd = f.addCar(20, {{5, 35}, {10, 35}});
    odd.PitLanePassages[1].Lap = 99;
    const std::vector<SkippedPitStop> skipped = RecountAfterShortStops(f.model, 20000);
    EXPECT_DOUBLE_EQ(FuelField::fuel(f.model.LiveCompetitors[0], 10), 0);
    EXPECT_DOUBLE_EQ(FuelField::fuel(f.model.LiveCompetitors[1], 10), 5.5);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].number, u"7"_s);
    EXPECT_EQ(skipped[0].index, 1);
    EXPECT_EQ(skipped[0].lap, 99);
}

TEST(FuelCorrections, UndoRefuellingOfTheLastRefuellingStop)
{
    FuelField f;
    TCompetitorInfo &car = f.addCar(40, {{20, 30}, {30, 30}});
    // The stop on lap 30 did not refuel: the one on lap 20 is the last refuelling.
    car.LapList[30].FuelUsed = 5;
    EXPECT_EQ(LastRefuellingLap(car), 20);
    UndoRefuelling(f.model, car, 20);
    EXPECT_EQ(car.PitLanePassages.length(), 2);
    EXPECT_DOUBLE_EQ(FuelField::fuel(car, 20), 10.5);
    EXPECT_DOUBLE_EQ(FuelField::fuel(car, 40), 20.5);
    EXPECT_EQ(LastRefuellingLap(TCompetitorInfo {}), -1);
}

TEST(FuelCorrections, UndoLastCautionRefuellingOnlyForRunningCarsUnderCaution)
{
    FuelField f;
    f.addCar(40, {{30, 30}}); // refuelled under green: stays
    TCompetitorInfo &caution = f.addCar(40, {{30, 30}});
    caution.LapList[30].TrackStatus = u"Y"_s;
    TCompetitorInfo &parked = f.addCar(40, {{30, 30}});
    parked.LapList[30].TrackStatus = u"Y"_s;
    parked.Status = u"Finished"_s;
    EXPECT_EQ(UndoLastCautionRefuelling(f.model), 1);
    EXPECT_DOUBLE_EQ(FuelField::fuel(f.model.LiveCompetitors[0], 30), 0);
    EXPECT_DOUBLE_EQ(FuelField::fuel(f.model.LiveCompetitors[1], 30), 15.5);
    EXPECT_DOUBLE_EQ(FuelField::fuel(f.model.LiveCompetitors[2], 30), 0);
}

TEST(FuelCorrections, FuelInCarIsClampedToTheTank)
{
    FuelField f;
    TCompetitorInfo &car = f.addCar(12, {});
    EXPECT_TRUE(SetFuelInCar(car, 10));
    EXPECT_DOUBLE_EQ(FuelField::fuel(car, 12), 8.5);
    EXPECT_TRUE(SetFuelInCar(car, 25));
    EXPECT_DOUBLE_EQ(FuelField::fuel(car, 12), 0);
    EXPECT_TRUE(SetFuelInCar(car, -3));
    EXPECT_DOUBLE_EQ(FuelField::fuel(car, 12), 18.5);
    car.LapList.setLength(5);
    EXPECT_FALSE(SetFuelInCar(car, 10));
}

} // namespace
