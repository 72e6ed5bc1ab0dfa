// A car's fuel model: figures from "FuelEconomy.ini", pit-window laps from the race laps and the
// lap fuel in its reading and saving forms.

#include "model/competitorregistry.h"
#include "model/fueleconomy.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// A 1.5-mile oval with 2 pace laps and a 200-lap race; the data folder starts without files.
class FuelModel : public testing::Test
{
protected:
    void SetUp() override
    {
        // Without a folder the test body is skipped.
        ASSERT_TRUE(m_dir.isValid());
        TSessionInfo &s = m_model.LiveSessionInfo;
        s.TrackLength = 1.5;
        s.PaceLaps = 2;
        s.RaceLaps = 200;
        // The tank size used when the file gives no Capacity.
        m_model.FuelCapacity = 18.5;
    }

    // Truncates the file, so a test can call this repeatedly and see only the last text. It needs
    // a non-null pointer; the figures test checks for that first.
    void writeFile(const char *text)
    {
        QFile file(QDir(m_dir.path()).filePath(u"FuelEconomy.ini"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Works on a copy and returns the result, so the car passed in stays as it was and can be read
    // again.
    TCompetitorInfo read(TCompetitorInfo car) const
    {
        return getFuelEconomy(m_model, std::move(car), m_dir.path());
    }

    static TCompetitorInfo car(const char *number)
    {
        TCompetitorInfo c;
        c.Number = QString::fromLatin1(number);
        return c;
    }

    QTemporaryDir m_dir;
    SessionModel m_model;
};

struct FigureCase
{
    const char *file; // nullptr: no file
    double green;
    double yellow;
    double capacity;
};

class FuelFigures : public FuelModel, public testing::WithParamInterface<FigureCase>
{
};

// Each figure is looked up by itself: first in the car's section, then in [FuelEconomy], then
// among the built-in values. In the third case green 3.5 comes from the defaults, yellow 6.5 from
// the car and capacity 18.5 from the model.
TEST_P(FuelFigures, ReadFromTheCarThenTheDefaultsThenBuiltIn)
{
    const FigureCase &c = GetParam();
    if (c.file)
        writeFile(c.file);
    const TCompetitorInfo twelve = read(car("12"));
    EXPECT_DOUBLE_EQ(twelve.FuelGreen, c.green);
    EXPECT_DOUBLE_EQ(twelve.FuelYellow, c.yellow);
    EXPECT_DOUBLE_EQ(twelve.FuelCapacity, c.capacity);

    // Car creation reads the same keys the same way.
    SessionModel created;
    // A fresh model does not share the fixture's tank size, so it has to be set again for the
    // built-in capacity to match.
    created.FuelCapacity = 18.5;
    const int32_t index
        = FindOrAddCompetitor(created, u"12"_s, -1, true, -1, -1, false, {m_dir.path(), {}});
    const TCompetitorInfo &added = created.LiveCompetitors[index];
    EXPECT_DOUBLE_EQ(added.FuelGreen, c.green);
    EXPECT_DOUBLE_EQ(added.FuelYellow, c.yellow);
    EXPECT_DOUBLE_EQ(added.FuelCapacity, c.capacity);
}

// The text "x" is no number and falls through to 3.25 instead of giving 0. In the same case the
// car's capacity of 20.5 wins over the general 22.
INSTANTIATE_TEST_SUITE_P(Files, FuelFigures,
    testing::Values(FigureCase {nullptr, 3.25, 7.0, 18.5},
        FigureCase {"[Car_12]\nYellow=6.5\n", 3.25, 6.5, 18.5},
        FigureCase {"[FuelEconomy]\nGreen=3.5\n[Car_12]\nYellow=6.5\n", 3.5, 6.5, 18.5},
        // Older files were written with the locale's decimal comma.
        FigureCase {"[Car_12]\nYellow=6,5\n", 3.25, 6.5, 18.5},
        FigureCase {"[FuelEconomy]\nCapacity=22\nGreen=x\n[Car_12]\nCapacity=20.5\n", 3.25, 7.0,
            20.5},
        // Another car's section is not this car's.
        FigureCase {"[Car_1]\nGreen=9\n", 3.25, 7.0, 18.5}));

TEST_F(FuelModel, PitWindowLapsCountBackFromTheRaceLaps)
{
    // A full tank lasts 18.5 * 3.25 / 1.5 = 40.08 laps, cut to 40. Stepping back from lap 200
    // gives 160, 120, 80, 40 and 0, stored in ascending order.
    EXPECT_EQ(read(car("7")).FuelWindows.vector(), (std::vector<int32_t> {0, 40, 80, 120, 160}));

    m_model.LiveSessionInfo.RaceLaps = 0;
    TCompetitorInfo withWindows = car("7");
    withWindows.FuelWindows = {5, 6};
    // Without race laps there is nothing to count back from, and windows from an earlier reading
    // are dropped.
    EXPECT_TRUE(read(withWindows).FuelWindows.isEmpty());
}

// With no track length even the economy figures stay unset, and no lap list is created.
TEST_F(FuelModel, NoTrackLengthLeavesTheCarAsItIs)
{
    m_model.LiveSessionInfo.TrackLength = 0;
    const TCompetitorInfo seven = read(car("7"));
    EXPECT_EQ(seven.FuelGreen, 0.0);
    EXPECT_TRUE(seven.LapList.isEmpty());
}

// Windows need capacity and green economy; the lap count needs both economies. So a yellow of -1
// still gives five windows but no lap fuel, and a capacity of 0 gives no windows while the lap
// fuel may be counted.
TEST_F(FuelModel, ZeroCapacityOrEconomyGivesNoWindowsAndLeavesTheLapFuel)
{
    for (const char *file : {"[FuelEconomy]\nCapacity=0\n", "[Car_7]\nGreen=0\n",
             "[Car_7]\nYellow=-1\n"}) {
        writeFile(file);
        TCompetitorInfo seven = car("7");
        seven.Laps = 2;
        seven.FuelWindows = {5};
        seven.LapList.setLength(3);
        seven.LapList[2].FuelUsed = 0;
        const TCompetitorInfo got = read(seven);
        const bool windows = got.FuelCapacity > 0 && got.FuelGreen > 0;
        EXPECT_EQ(got.FuelWindows.length(), windows ? 5 : 0) << file;
        const bool counted = got.FuelYellow > 0 && got.FuelGreen > 0;
        for (int64_t lap = 0; lap < 3; ++lap) {
            // A division by a zero economy would show up here as infinity or NaN.
            EXPECT_TRUE(std::isfinite(got.LapList[lap].FuelUsed)) << file;
            EXPECT_TRUE(counted || got.LapList[lap].FuelUsed == 0.0) << file;
        }
    }
}

// Two pace laps at the yellow rate use 2 * 1.5 / 7 = 0.4286 gallons. The reading form makes
// entries for laps 0 and 1, the saving form for lap 0 only.
TEST_F(FuelModel, CarWithoutLapsStartsWithThePaceLapFuel)
{
    const TCompetitorInfo seven = read(car("7"));
    ASSERT_EQ(seven.LapList.length(), 2);
    EXPECT_NEAR(seven.LapList[0].FuelUsed, 0.4286, 5e-5);
    EXPECT_NEAR(seven.LapList[1].FuelUsed, 0.4286, 5e-5);

    TCompetitorInfo empty = car("7");
    empty.FuelGreen = 3.25;
    empty.FuelYellow = 7.0;
    empty.FuelCapacity = 18.5;
    RefreshLapFuel(m_model.LiveSessionInfo, empty, LapFuelForm::Saving);
    ASSERT_EQ(empty.LapList.length(), 1);
    EXPECT_NEAR(empty.LapList[0].FuelUsed, 0.4286, 5e-5);
}

// Lap 3 without a stop yet, laps 1 to 3 green, lap 0 without a track status and nothing counted.
TCompetitorInfo lapThreeCar()
{
    TCompetitorInfo c;
    c.Number = u"7"_s;
    c.Laps = 3;
    c.LastPitLap = 0;
    c.LapList.setLength(4);
    for (int64_t lap = 1; lap <= 3; ++lap)
        c.LapList[lap].TrackStatus = u"G"_s;
    return c;
}

TEST_F(FuelModel, StintIsRecountedFromTheLastStop)
{
    // Lap 0 holds the pace laps, 0.4286. Lap 1 is charged at the yellow rate because lap 0 before
    // it was not green, giving 0.6429; laps 2 and 3 add 0.4615 each, up to 1.5659.
    const double pace = 1.5 / 7.0 * 2;
    const std::vector<double> expected
        = {pace, pace + 1.5 / 7.0, pace + 1.5 / 7.0 + 1.5 / 3.25, pace + 1.5 / 7.0 + 3 / 3.25};
    const TCompetitorInfo read3 = read(lapThreeCar());
    for (int64_t lap = 0; lap <= 3; ++lap)
        EXPECT_NEAR(read3.LapList[lap].FuelUsed, expected[size_t(lap)], 1e-12) << lap;

    TCompetitorInfo saved = lapThreeCar();
    saved.FuelGreen = 3.25;
    saved.FuelYellow = 7.0;
    saved.FuelCapacity = 18.5;
    RefreshLapFuel(m_model.LiveSessionInfo, saved, LapFuelForm::Saving);
    for (int64_t lap = 0; lap <= 3; ++lap)
        EXPECT_NEAR(saved.LapList[lap].FuelUsed, expected[size_t(lap)], 1e-12) << lap;

    // A count that lies between 0 and the capacity is kept by both forms.
    TCompetitorInfo kept = lapThreeCar();
    // A plausible count on the current lap stops the recount altogether, so lap 2 keeps its 0 as
    // well.
    kept.LapList[3].FuelUsed = 5;
    EXPECT_EQ(read(kept).LapList[3].FuelUsed, 5.0);
    EXPECT_EQ(read(kept).LapList[2].FuelUsed, 0.0);
}

TEST_F(FuelModel, CountAboveTheCapacityOnThePitLap)
{
    // A stop on lap 3 that the count did not see: the reading form zeroes that lap, the saving
    // form recounts from it, which zeroes it too.
    TCompetitorInfo pitted = lapThreeCar();
    pitted.LastPitLap = 3;
    pitted.LapList[2].FuelUsed = 17;
    // Above the capacity of 18.5, so the count cannot be right. As lap 3 is itself the stop lap,
    // it becomes 0 and the 17 before it stays.
    pitted.LapList[3].FuelUsed = 19;
    const TCompetitorInfo got = read(pitted);
    EXPECT_EQ(got.LapList[3].FuelUsed, 0.0);
    EXPECT_EQ(got.LapList[2].FuelUsed, 17.0);

    // After the stop, on lap 5: both forms recount laps 4 and 5 from the stop.
    TCompetitorInfo later = got;
    later.Laps = 5;
    later.LapList.setLength(6);
    later.LapList[4].TrackStatus = u"G"_s;
    later.LapList[5].TrackStatus = u"Y"_s;
    // Again more than the tank holds, which sets off the recount from lap 3.
    later.LapList[5].FuelUsed = 30;
    later.LapList[3].FuelUsed = 4; // recounting starts with 0 on the stop lap
    RefreshLapFuel(m_model.LiveSessionInfo, later, LapFuelForm::Saving);
    EXPECT_EQ(later.LapList[3].FuelUsed, 0.0);
    EXPECT_NEAR(later.LapList[4].FuelUsed, 1.5 / 3.25, 1e-12);
    EXPECT_NEAR(later.LapList[5].FuelUsed, 1.5 / 3.25 + 1.5 / 7.0, 1e-12);
}

TEST_F(FuelModel, LastStopOutsideTheLapsIsLeftAlone)
{
    TCompetitorInfo odd = lapThreeCar();
    // Lap 9 lies beyond the four entries of the list, so there is no stop lap to count from and
    // the fuel stays at 0.
    odd.LastPitLap = 9;
    const TCompetitorInfo got = read(odd);
    for (int64_t lap = 0; lap <= 3; ++lap)
        EXPECT_EQ(got.LapList[lap].FuelUsed, 0.0);
}

// A figure of 0 counts as missing, and each is filled separately: the first car keeps its green 4
// and gets yellow 8. The second call finds the pace laps already at 2 and does not replace them
// with 5.
TEST(FuelDefaults, OnlyMissingEconomiesAndPaceLapsAreFilled)
{
    SessionModel m;
    m.LiveCompetitors.setLength(2);
    m.LiveCompetitors[0].FuelGreen = 4;
    m.LiveCompetitors[1].FuelYellow = 6;
    FillFuelDefaults(m, 3.2, 8, 2);
    EXPECT_EQ(m.LiveCompetitors[0].FuelGreen, 4.0);
    EXPECT_EQ(m.LiveCompetitors[0].FuelYellow, 8.0);
    EXPECT_EQ(m.LiveCompetitors[1].FuelGreen, 3.2);
    EXPECT_EQ(m.LiveCompetitors[1].FuelYellow, 6.0);
    EXPECT_EQ(m.LiveSessionInfo.PaceLaps, 2);
    FillFuelDefaults(m, 3.2, 8, 5);
    EXPECT_EQ(m.LiveSessionInfo.PaceLaps, 2);
}

} // namespace
