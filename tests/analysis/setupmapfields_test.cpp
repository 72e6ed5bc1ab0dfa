// The pit-stop settings, the map and GPS edits and the post-pit-car window's team list and fuel
// calculator, as the setup windows read them.

#include "analysis/setup/mapsetupfields.h"
#include "analysis/setup/pitstopsettings.h"
#include "analysis/setup/postpitfields.h"
#include "analysis/setup/setupfields.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// The boxes are read in order: stop time, range, fuel flow. A bad text leaves its own value and
// those after it unset, while the values before it are kept.
TEST(PitTimeBoxesRead, StopAtTheFirstTextThatIsNoNumber)
{
    PitTimeBoxes read = ReadPitTimeBoxes(u"23.5"_s, u"2"_s, u"3.5"_s, 1, true);
    EXPECT_EQ(read.PitStopTime, 23500);
    EXPECT_EQ(read.PitStopRange, 2000);
    // Fatal, because the fuel flow is dereferenced next.
    ASSERT_TRUE(read.ok());
    EXPECT_NEAR(*read.FuelFlowRate, 0.9246, 0.00005); // litres per second into gallons
    // The same 23.5 seconds at 10 units per millisecond. Zero is a valid entry for the other two
    // boxes.
    EXPECT_EQ(ReadPitTimeBoxes(u"23.5"_s, u"0"_s, u"0"_s, 10, false).PitStopTime, 235000);

    // A time with a colon is no number here, and as it is the first box nothing is set.
    read = ReadPitTimeBoxes(u"1:05.0"_s, u"2"_s, u"1"_s, 1, false);
    EXPECT_FALSE(read.PitStopTime || read.PitStopRange || read.FuelFlowRate);
    read = ReadPitTimeBoxes(u"20"_s, u"x"_s, u"1"_s, 1, false);
    EXPECT_EQ(read.PitStopTime, 20000);
    EXPECT_FALSE(read.PitStopRange || read.FuelFlowRate);
    read = ReadPitTimeBoxes(u"20"_s, u"1"_s, u""_s, 1, false);
    EXPECT_EQ(read.PitStopRange, 1000);
    // Two values were read, but ok() also needs the fuel flow, and an empty box counts as no
    // number.
    EXPECT_FALSE(read.ok());

    // The thresholds are read as the setup window's integer edits.
    EXPECT_EQ(ReadSetupInteger(u"32"_s), 32);
    EXPECT_EQ(ReadSetupInteger(u"3.5"_s), std::nullopt);
    EXPECT_EQ(ThresholdErrorText(u"x"_s), u"Error setting Threshold :x not a valid lap count."_s);
}

TEST(MapRefreshIntervalText, RoundsHalfToEvenAndSkipsEmptyText)
{
    EXPECT_EQ(MapRefreshIntervalFromText(u"99.6"_s), 100);
    // The two halves belong together: rounding up would turn 100.5 into 101, rounding down would
    // turn 101.5 into 101, and only rounding to the even neighbour gives 100 and 102.
    EXPECT_EQ(MapRefreshIntervalFromText(u"100.5"_s), 100);
    EXPECT_EQ(MapRefreshIntervalFromText(u"101.5"_s), 102);
    EXPECT_EQ(MapRefreshIntervalFromText(u""_s), std::nullopt);
    EXPECT_EQ(MapRefreshIntervalFromText(u"fast"_s), std::nullopt);
}

// One key press in one edit, with the full set of values expected after it, so a step that also
// moved another value would fail.
struct GpsStepCase
{
    GpsEdit edit;
    int key;
    bool shift;
    GpsReference expected;
};

class GpsStep : public testing::TestWithParam<GpsStepCase> {};

TEST_P(GpsStep, CtrlArrowsStepOneValue)
{
    const GpsStepCase &c = GetParam();
    GpsReference gps {-86.0, 39.0, 86300, 112300, 0.5};
    const bool changed = StepGpsReference(gps, c.edit, c.key, c.shift);
    // Steps such as 0.000001 have no exact binary form, so a tolerance far below the smallest step
    // is allowed.
    EXPECT_NEAR(gps.SFLongitude, c.expected.SFLongitude, 1e-12);
    EXPECT_NEAR(gps.SFLatitude, c.expected.SFLatitude, 1e-12);
    EXPECT_DOUBLE_EQ(gps.LongitudeScale, c.expected.LongitudeScale);
    EXPECT_DOUBLE_EQ(gps.LatitudeScale, c.expected.LatitudeScale);
    EXPECT_NEAR(gps.GPSRotation, c.expected.GPSRotation, 1e-12);
    const GpsReference start {-86.0, 39.0, 86300, 112300, 0.5};
    // The return value must be true exactly when some value moved. The comparison is exact and
    // uses a second copy of the start values, because the first was changed in place.
    EXPECT_EQ(changed,
        gps.SFLongitude != start.SFLongitude || gps.SFLatitude != start.SFLatitude
            || gps.LongitudeScale != start.LongitudeScale
            || gps.LatitudeScale != start.LatitudeScale || gps.GPSRotation != start.GPSRotation);
}

// These equal Qt::Key_Left, Qt::Key_Up, Qt::Key_Right and Qt::Key_Down; StepGpsReference takes the
// key as a plain int.
constexpr int KeyLeft = 0x01000012;
constexpr int KeyUp = 0x01000013;
constexpr int KeyRight = 0x01000014;
constexpr int KeyDown = 0x01000015;

// Shift makes a step ten times as large: positions move by 0.000001 or 0.00001, scales by 100 or
// 1000. For the scales the arrow decides which one moves, not the edit: Up in LongitudeScale
// changes the fourth value, Left in LatitudeScale the third. Rotation falls by 0.01 with Down but
// ignores Left, and MapRotation leaves all five values alone.
INSTANTIATE_TEST_SUITE_P(Keys, GpsStep,
    testing::Values(GpsStepCase {GpsEdit::SFLongitude, KeyRight, true,
                        {-85.99999, 39.0, 86300, 112300, 0.5}},
        GpsStepCase {GpsEdit::SFLatitude, KeyDown, false, {-86.0, 38.999999, 86300, 112300, 0.5}},
        GpsStepCase {GpsEdit::LongitudeScale, KeyUp, false, {-86.0, 39.0, 86300, 112400, 0.5}},
        GpsStepCase {GpsEdit::LatitudeScale, KeyLeft, true, {-86.0, 39.0, 85300, 112300, 0.5}},
        GpsStepCase {GpsEdit::RotationAdjustment, KeyDown, false, {-86.0, 39.0, 86300, 112300, 0.49}},
        GpsStepCase {GpsEdit::RotationAdjustment, KeyLeft, false, {-86.0, 39.0, 86300, 112300, 0.5}},
        GpsStepCase {GpsEdit::MapRotation, KeyUp, true, {-86.0, 39.0, 86300, 112300, 0.5}}));

struct TeamListCase
{
    const char16_t *list;
    const char16_t *car;
    const char16_t *expected;
};

class TeamListOrder : public testing::TestWithParam<TeamListCase> {};

TEST_P(TeamListOrder, TypedCarGoesFirst)
{
    const TeamListCase &c = GetParam();
    EXPECT_EQ(MoveTeamCarFirst(QString::fromUtf16(c.list), QString::fromUtf16(c.car)),
        QString::fromUtf16(c.expected));
}

// A car that is not in the list is put in front of it. With an empty list the comma is still
// written, which gives "7,".
INSTANTIATE_TEST_SUITE_P(Lists, TeamListOrder,
    testing::Values(TeamListCase {u"5,12,20", u"12", u"12,5,20"},
        TeamListCase {u"5,12,20", u"20", u"20,5,12"},
        TeamListCase {u"5,12,20", u"5", u"5,12,20"},
        TeamListCase {u"", u"7", u"7,"},
        TeamListCase {u"51,5", u"5", u"5,51"}, // a number inside another stays
        TeamListCase {u"5,12", u"9", u"9,5,12"}));

// The arguments after the box are its value, the tank size, the lap length in miles and whether
// units are metric. The box that was left is the input, and the other two values are worked out
// from it.
TEST(FuelCalculator, RowsFollowTheBoxThatWasLeft)
{
    std::optional<FuelRowTexts> row
        = FuelCalculatorRow(FuelRowBox::Economy, 3.25, 18.5, 1.5, false);
    ASSERT_TRUE(row);
    // 1.5 miles / 3.25 mpg is 0.462 gallons per lap, and 3.25 * 18.5 / 1.5 is 40.083 laps per
    // tank.
    EXPECT_EQ(row->PerLap, u"0.462"_s);
    EXPECT_EQ(row->PerTank, u"40.083"_s);
    row = FuelCalculatorRow(FuelRowBox::Economy, 7.0, 18.5, 1.5, false);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->PerLap, u"0.214"_s);
    EXPECT_EQ(row->PerTank, u"86.333"_s);
    row = FuelCalculatorRow(FuelRowBox::PerTank, 40, 18.5, 1.5, false);
    ASSERT_TRUE(row);
    // Backwards from 40 laps: 40 * 1.5 / 18.5 is 3.243 mpg, and 18.5 / 40 is 0.4625 gallons per
    // lap.
    EXPECT_EQ(row->Economy, u"3.243"_s);
    EXPECT_EQ(row->PerLap, u"0.463"_s);
    row = FuelCalculatorRow(FuelRowBox::PerLap, 0.5, 18.5, 1.5, false);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Economy, u"3.000"_s);
    EXPECT_EQ(row->PerTank, u"37.000"_s);

    // Metric: 70.029 litres and 72.375 L/100 km are 18.5 gallons and 3.25 mpg.
    row = FuelCalculatorRow(FuelRowBox::Economy, 72.374, 70.030, 1.5, true);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->PerLap, u"1.747"_s); // litres per lap
    // The same laps as in the first case, since only the units differ; the lap length stays in
    // miles.
    EXPECT_EQ(row->PerTank, u"40.083"_s);

    // A tank, economy or lap length of zero would end up as a divisor, so no row is given.
    EXPECT_FALSE(FuelCalculatorRow(FuelRowBox::PerTank, 40, 0, 1.5, false));
    EXPECT_FALSE(FuelCalculatorRow(FuelRowBox::Economy, 0, 18.5, 1.5, false));
    EXPECT_FALSE(FuelCalculatorRow(FuelRowBox::Economy, 3.25, 18.5, 0, false));
    // The typed text is repeated as it is, and the number is converted: 235.21 / 10 is 23.521.
    EXPECT_EQ(MetricEconomyNote(u"10"_s, 10), u"10L/100Km=23.521mpg"_s);
}

} // namespace
