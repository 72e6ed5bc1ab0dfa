// The live order rebuilt from the running-order scoreboard, and the blend order's two crossing
// hooks.

#include "runningorderfixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_ro::RunningOrderFixture;

// Puts cars and options into a RunningOrderFixture, calls RefreshRunningOrder or one of the two
// crossing hooks, and reads the result back from LiveOrder, BlendOrder and Caption. Cars are named
// by their model index throughout: addCar returns it, the scoreboard is a list of such indexes,
// and the hooks take one. The refresh rebuilds the live order from that scoreboard, while the
// hooks move a single car within the blend order. Both orders hold their first car at element 1,
// so one car makes a length of 2. Tables of cases drive the filter tests and the hook tests; the
// rest are single scenarios.
struct LiveCar
{
    const char *number;
    const char *status = "Active";
    int64_t lapTime = 0;
    int32_t lastLineTime = 0;
};

// The last three fields have defaults, so a row gives them only where it departs from them. The
// rows are positional: a field added in the middle would shift the values of the existing cases.
struct LiveOrderCase
{
    const char *name;
    const char *trackStatus;
    std::vector<LiveCar> cars; // in scoreboard order
    QStringList expected;
    // Off by default, so that the plain yellow case shows the emergency car.
    bool excludeEmergency = false;
    bool hideInactive = true;
    QStringList hidden = {};
};

class LiveOrderBuild : public testing::TestWithParam<LiveOrderCase>
{
};

// Each case adds its cars in scoreboard order and compares only the numbers that remain after the
// refresh, so it checks filter and order together.
TEST_P(LiveOrderBuild, ListsTheCarsInRunningOrder)
{
    const LiveOrderCase &c = GetParam();
    RunningOrderFixture f;
    f.model.LiveSessionInfo.TrackStatus = QString::fromLatin1(c.trackStatus);
    // This is the "now" that last crossings are measured against: a crossing at 5000 is 95000 old.
    f.model.LiveSessionInfo.ElapsedSeconds = 100; // 100000 time units
    std::vector<int32_t> board;
    for (const LiveCar &car : c.cars) {
        // The board takes indexes and not numbers, so "f12" and "F12" stay two separate cars.
        const int32_t i
            = f.addCar(QString::fromLatin1(car.number), QString::fromLatin1(car.status));
        f.car(i).LapTime = car.lapTime;
        f.car(i).Telemetry.LastLineTime = car.lastLineTime;
        board.push_back(i);
    }
    f.sync();
    f.runningOrder(board);
    f.state.Checks.ExcludeEmergencyCars = c.excludeEmergency;
    f.state.Checks.HideInactive = c.hideInactive;
    f.state.HiddenCars = c.hidden;

    f.state.RefreshRunningOrder(f.model);

    EXPECT_EQ(RunningOrderFixture::numbers(f.state.LiveOrder), c.expected) << c.name;
}

// Positions 1 .. 9 carry cars "1" .. "9", the safety car SC2 at position 4; 2 and 7 are in the
// pit lane.
const std::vector<LiveCar> CautionField
    = {{"1"}, {"2", "In Pit"}, {"3"}, {"SC2"}, {"5"}, {"6"}, {"7", "In Pit"}, {"8"}, {"9"}};

// The caution field starts behind SC2 with 5, 6, 8, 9, goes on with 1 and 3 from ahead of it, and
// ends with the pit cars 2 and 7; SC2 itself is not listed. In the case with a lap time, E1
// crossed at 99000, only 1000 ago, so Hide Inactive would have kept it and the exclusion alone
// removes it. With Hide Inactive off, car 1 is listed although its crossing is 95000 old.
INSTANTIATE_TEST_SUITE_P(Filters, LiveOrderBuild,
    testing::Values(
        // Behind the safety car first, then the cars ahead of it, then those not running.
        LiveOrderCase {"safety car", "Y", CautionField,
            {u"5"_s, u"6"_s, u"8"_s, u"9"_s, u"1"_s, u"3"_s, u"2"_s, u"7"_s}},
        LiveOrderCase {"green: scoreboard order", "G", CautionField,
            {u"1"_s, u"2"_s, u"3"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s}},
        LiveOrderCase {"green hides E and SC", "G", {{"E1"}, {"SC"}, {"7"}}, {u"7"_s}},
        LiveOrderCase {"yellow shows E", "Y", {{"E1"}, {"7"}}, {u"E1"_s, u"7"_s}},
        LiveOrderCase {"yellow, E excluded", "Y", {{"E1"}, {"7"}}, {u"7"_s}, true},
        LiveOrderCase {"E excluded under Hide Inactive with a lap time", "Y",
            {{"E1", "Active", 90000, 99000}, {"7"}}, {u"7"_s}, true},
        LiveOrderCase {"service numbers are upper case", "G",
            {{"f12"}, {"F12"}, {"M1"}, {"W3"}, {"X9"}}, {u"f12"_s}},
        // Last crossing 95000 ago against a 90000 lap: hidden; 80000 ago: listed; no lap time:
        // never hidden.
        LiveOrderCase {"hide inactive", "G",
            {{"1", "Active", 90000, 5000}, {"2", "Active", 90000, 20000}, {"3", "Active", 0, 0}},
            {u"2"_s, u"3"_s}},
        LiveOrderCase {"hide inactive off", "G",
            {{"1", "Active", 90000, 5000}, {"2", "Active", 90000, 20000}}, {u"1"_s, u"2"_s}, false,
            false},
        LiveOrderCase {
            "hidden car", "G", {{"1"}, {"2"}, {"3"}}, {u"1"_s, u"3"_s}, false, true, {u"2"_s}}));

// Gives the sources of a row different values wherever two could be confused, so that a field
// filled from the wrong one shows up.
TEST(RunningOrderLive, RowTakesTheCarsValues)
{
    RunningOrderFixture f;
    // One unit is now 0.1 ms, which makes 905000 units 90.5 seconds.
    f.model.LiveSessionInfo.TimeUnit = 10;
    f.sync();
    const int32_t a = f.addCar(u"7"_s);
    TCompetitorInfo &car = f.car(a);
    car.Driver = u"Ann Lee Smith"_s;
    car.GapOnTrack = 1234;
    car.Telemetry.LastLineName = u"SF"_s;
    car.Telemetry.LastLineTime = 55000;
    car.Telemetry.String384 = u"Y"_s;
    car.CurrentLap = 12;
    car.Laps = 11;
    car.LastPitLap = 4;
    car.LapTime = 905000; // 90.5 s at 0.1 ms
    // Rank and LineRank differ, so Position tells which of the two the refresh used.
    car.Rank = 3;
    car.LineRank = 2;
    car.ClassName = u"GT"_s;
    car.LapsDown = 1;
    f.sync();
    f.runningOrder({a});
    f.state.Checks.HideInactive = false; // its last crossing is long past

    f.state.RefreshRunningOrder(f.model);
    // One car at element 1 and the unused element 0.
    ASSERT_EQ(f.state.LiveOrder.length(), 2);
    // This is a copy; the refreshes further down are checked on LiveOrder itself.
    TRunningOrderDetail row = f.state.LiveOrder[1];
    EXPECT_EQ(row.Name, u"Ann Lee Smith"_s);
    EXPECT_EQ(row.Gap, 1234);
    EXPECT_EQ(row.LineName, u"SF"_s);
    EXPECT_EQ(row.LineTime, 55000);
    EXPECT_EQ(row.LineFlag, u"Y"_s);
    EXPECT_EQ(row.Lap, 12);
    EXPECT_DOUBLE_EQ(row.LastLap, 90.5);
    EXPECT_EQ(row.Position, 2); // Live Rank
    EXPECT_EQ(row.Status, u"T"_s);
    // Laps minus LastPitLap, 11 - 4. Counting from CurrentLap would give 8.
    EXPECT_EQ(row.LapsSincePit, 7);

    // Without Live Rank a visible window takes Rank, here 3.
    f.state.Checks.LiveRank = false;
    f.state.RefreshRunningOrder(f.model);
    EXPECT_EQ(f.state.LiveOrder[1].Position, 3);
    f.state.Visible = false; // a hidden window ranks by the last line
    f.state.RefreshRunningOrder(f.model);
    EXPECT_EQ(f.state.LiveOrder[1].Position, 2);

    // Laps since the pit stop that do not fit 32 bits fail the refresh and keep the order.
    f.car(a).LastPitLap = -int64_t(3000000000);
    f.sync();
    // 11 + 3000000000 is above 2147483647, the largest 32-bit value.
    EXPECT_ANY_THROW(f.state.RefreshRunningOrder(f.model));
    // The row of the earlier refresh is still there, so the failure must come before the order is
    // replaced.
    EXPECT_EQ(f.state.LiveOrder[1].LapsSincePit, 7);
}

// With only the last name wanted, the first word of the driver text is dropped, so "Ann Lee Smith"
// gives "Lee Smith" and a lone "Ann" gives nothing. The separate first and last names count when
// the driver text is empty.
TEST(RunningOrderLive, LastNameOnly)
{
    struct Case
    {
        const char *driver, *first, *last;
        bool lastOnly;
        const char *expected;
    };
    const Case cases[] = {
        {"Ann Lee Smith", "", "", true, "Lee Smith"},
        {"Ann", "", "", true, ""},
        {"Ann Lee Smith", "", "", false, "Ann Lee Smith"},
        {"", "Ann", "Lee", false, "Ann Lee"},
        {"", "Ann", "Lee", true, "Lee"},
    };
    for (const Case &c : cases) {
        TCompetitorInfo car;
        car.Driver = QString::fromLatin1(c.driver);
        car.FirstName = QString::fromLatin1(c.first);
        car.LastName = QString::fromLatin1(c.last);
        EXPECT_EQ(RunningOrderName(car, c.lastOnly), QString::fromLatin1(c.expected)) << c.driver;
    }
}

// The change is the live place minus the place in the blend order: 5 - 3 = 2 for car 4. With a car
// of class "Safety" at the head, the live place is counted without it, which gives 4 - 3 = 1.
TEST(RunningOrderLive, PlaceChangeAgainstTheReferenceOrder)
{
    for (const bool safety : {false, true}) {
        RunningOrderFixture f;
        std::vector<int32_t> board;
        for (const QString &n : {u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s})
            board.push_back(f.addCar(n));
        if (safety)
            f.car(board[0]).ClassName = u"Safety"_s;
        f.sync();
        f.runningOrder(board);
        // Car 4 is third in the blend order and fifth in the live order.
        f.state.BlendOrder = RunningOrderFixture::order({u"1"_s, u"2"_s, u"4"_s});
        // The blend order is the reference here, with the blend line on and the display not
        // paused.
        f.state.Checks.BlendLine = true;
        f.state.Checks.Pause = false;
        f.state.RefreshRunningOrder(f.model);
        // Car 4 is in row 5 in both runs: the safety car keeps its row and is only left out of the
        // count.
        ASSERT_EQ(f.state.LiveOrder[5].Number, u"4"_s);
        EXPECT_EQ(f.state.LiveOrder[5].PlaceChange, safety ? 1 : 2);
        EXPECT_EQ(f.state.LiveOrder[1].PlaceChange, 0); // not in the blend order
    }
}

// Follows the caption prefix and the live order through a pause, an empty scoreboard and the
// return of a car.
TEST(RunningOrderLive, PauseAndAnEmptyScoreboard)
{
    RunningOrderFixture f;
    const int32_t a = f.addCar(u"1"_s);
    f.runningOrder({a});

    f.state.Checks.Pause = true;
    f.state.RefreshRunningOrder(f.model);
    // The second refresh shows that the prefix is not added twice.
    f.state.RefreshRunningOrder(f.model);
    EXPECT_EQ(f.state.Caption, u"PAUSED - Running Order"_s);
    EXPECT_TRUE(f.state.LiveOrder.isEmpty());

    // The scoreboard holds no car: nothing changes, the prefix included.
    f.state.Checks.Pause = false;
    // The pause is already off, yet the prefix stays, because a refresh without cars ends before
    // it touches the caption.
    f.runningOrder({});
    f.state.RefreshRunningOrder(f.model);
    EXPECT_EQ(f.state.Caption, u"PAUSED - Running Order"_s);
    EXPECT_TRUE(f.state.LiveOrder.isEmpty());

    f.runningOrder({a});
    f.state.RefreshRunningOrder(f.model);
    // The first refresh that finds a car removes the prefix and fills the order together.
    EXPECT_EQ(f.state.Caption, u"Running Order"_s);
    EXPECT_EQ(RunningOrderFixture::numbers(f.state.LiveOrder), QStringList {u"1"_s});
}

// The field holds a car's model index, and the caption shows that car's number. An index of -1
// stands for no car and leaves the normal caption.
TEST(RunningOrderLive, LastCarOnLapCaption)
{
    RunningOrderFixture f;
    const int32_t a = f.addCar(u"1"_s);
    f.runningOrder({a});
    f.state.Checks.ShowLastCaronLap = true;
    f.model.LiveSessionInfo.Int1149 = -1;
    f.state.RefreshRunningOrder(f.model);
    EXPECT_EQ(f.state.Caption, u"Running Order"_s);
    f.model.LiveSessionInfo.Int1149 = a;
    f.state.RefreshRunningOrder(f.model);
    EXPECT_EQ(f.state.Caption, u"First Car Checker: 1"_s);
}

// The blend hooks, from the order A, B, C, D.
struct HookCase
{
    const char *name;
    bool blendLine; // a blend-line crossing; else a lap-line crossing
    const char *car;
    const char *prior; // the car ahead in the running order
    QStringList expected;
    // A crossing that succeeds leaves this caption, so only the failing case names another.
    const char *caption = "Running Order";
};

class BlendHooks : public testing::TestWithParam<HookCase>
{
};

// All six cars exist in the model, but only A to D are in the blend order. That leaves E as a
// newcomer and Z as a prior car the order does not hold.
TEST_P(BlendHooks, MoveTheCrossingCar)
{
    const HookCase &c = GetParam();
    RunningOrderFixture f;
    std::vector<int32_t> index;
    for (const QString &n : {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"Z"_s})
        index.push_back(f.addCar(n));
    // Turns a letter into a model index by its place in the string. The letters must stand in the
    // order in which the cars were added, and a case may use no others.
    const auto find = [&](const char *n) {
        return index[size_t(QStringView(u"ABCDEZ").indexOf(QChar::fromLatin1(n[0])))];
    };
    const int32_t car = find(c.car);
    // The prior car ahead of the crossing car in the running order.
    f.runningOrder({find(c.prior), car});
    // The scoreboard has the prior car first and the crossing car second, so the car's own
    // position has to be 2 for the hook to find the one ahead of it.
    f.car(car).RunningPosition = 2;
    f.sync();
    f.state.BlendOrder = RunningOrderFixture::order({u"A"_s, u"B"_s, u"C"_s, u"D"_s});
    // The live order must not be empty, since a lap-line crossing leaves a known car in place
    // without one.
    f.state.LiveOrder = RunningOrderFixture::order({u"A"_s});

    if (c.blendLine)
        f.state.AddBlendLineCrossing(f.model, car);
    else
        f.state.AddStartFinishCrossing(f.model, car);

    EXPECT_EQ(RunningOrderFixture::numbers(f.state.BlendOrder), c.expected) << c.name;
    EXPECT_EQ(f.state.Caption, QString::fromLatin1(c.caption)) << c.name;
}

// At the blend line the car is taken out and put directly behind its prior car: A behind C turns
// A, B, C, D into B, C, A, D. If the prior car is not in the order, nothing moves and the caption
// says so. At the lap line the prior car plays no part: B goes to the tail, and an unknown E is
// appended there.
INSTANTIATE_TEST_SUITE_P(Crossings, BlendHooks,
    testing::Values(HookCase {"C behind A", true, "C", "A", {u"A"_s, u"C"_s, u"B"_s, u"D"_s}},
        HookCase {"A behind C", true, "A", "C", {u"B"_s, u"C"_s, u"A"_s, u"D"_s}},
        HookCase {"new E behind B", true, "E", "B", {u"A"_s, u"B"_s, u"E"_s, u"C"_s, u"D"_s}},
        HookCase {"prior not in the order", true, "C", "Z", {u"A"_s, u"B"_s, u"C"_s, u"D"_s},
            "Could not find prior Car"},
        HookCase {"lap line B", false, "B", "A", {u"A"_s, u"C"_s, u"D"_s, u"B"_s}},
        HookCase {"lap line new E", false, "E", "A", {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s}}));

// A heads the blend order and crosses the lap line, so it goes to the tail. C, with the most laps,
// becomes the new head with D behind it, and B, which stood ahead of C, comes in after D.
TEST(RunningOrderLive, HeadCrossingReanchorsTheQueue)
{
    RunningOrderFixture f;
    std::vector<int32_t> index;
    for (const QString &n : {u"A"_s, u"B"_s, u"C"_s, u"D"_s})
        index.push_back(f.addCar(n));
    // C is a lap ahead of everybody: it heads the queue once A has crossed.
    for (const int32_t i : index)
        f.car(i).Laps = 5;
    f.car(index[2]).Laps = 6;
    f.sync();
    TArrayOfScoreboard track;
    // A blank element 0, so that the first car on track sits at index 1.
    track.append(TScoreboard {});
    for (const int32_t i : index)
        track.append(TScoreboard {i, 0});
    f.model.TrackOrderScoreboard = track;
    f.state.BlendOrder = RunningOrderFixture::order({u"A"_s, u"B"_s, u"C"_s, u"D"_s});
    f.state.LiveOrder = RunningOrderFixture::order({u"A"_s});

    f.state.AddStartFinishCrossing(f.model, index[0]);
    EXPECT_EQ(RunningOrderFixture::numbers(f.state.BlendOrder),
        (QStringList {u"C"_s, u"D"_s, u"B"_s, u"A"_s}));
    // A is now fourth, and its row carries the 5 set as its Laps above.
    EXPECT_EQ(f.state.BlendOrder[4].Lap, 5);

    // Without a live order a known car stays where it is.
    f.state.LiveOrder = {};
    // C is the head and would otherwise go to the tail.
    f.state.AddStartFinishCrossing(f.model, index[2]);
    EXPECT_EQ(RunningOrderFixture::numbers(f.state.BlendOrder),
        (QStringList {u"C"_s, u"D"_s, u"B"_s, u"A"_s}));
}

// The hooks move cars within an existing blend order and do not start one: even a valid car
// crossing either line leaves it empty.
TEST(RunningOrderLive, EmptyBlendOrderStaysEmpty)
{
    RunningOrderFixture f;
    const int32_t a = f.addCar(u"A"_s);
    f.runningOrder({a});
    f.state.LiveOrder = RunningOrderFixture::order({u"A"_s});
    f.state.AddStartFinishCrossing(f.model, a);
    f.state.AddBlendLineCrossing(f.model, a);
    f.state.AddBlendLineCrossing(f.model, 99); // not a car: ignored
    EXPECT_TRUE(f.state.BlendOrder.isEmpty());
    EXPECT_EQ(f.state.Caption, u"Running Order"_s);
}

// C follows A on the scoreboard, so its crossing changes A, B, C into A, C, B, which puts C in the
// second row.
TEST(RunningOrderLive, BlendCrossingCaptionWithBlendLine)
{
    RunningOrderFixture f;
    const int32_t a = f.addCar(u"A"_s);
    const int32_t c = f.addCar(u"C"_s);
    f.car(c).RunningPosition = 2;
    // 83250 units are 83.25 seconds, shown as 1:23.2500 with four decimals.
    f.car(c).Telemetry.LastLineTime = 83250;
    f.car(c).Telemetry.LastLineName = u"SF"_s;
    f.sync();
    f.runningOrder({a, c});
    f.state.BlendOrder = RunningOrderFixture::order({u"A"_s, u"B"_s, u"C"_s});
    f.state.Checks.BlendLine = true;
    f.state.AddBlendLineCrossing(f.model, c);
    EXPECT_EQ(f.state.Caption, u"BlendedFreeze at: 1:23.2500"_s);
    // The blend columns were drawn: C beside A in the frozen columns.
    EXPECT_EQ(f.cell(2, u"Nr-"_s), u"C"_s);
}

} // namespace
} // namespace vantrel
