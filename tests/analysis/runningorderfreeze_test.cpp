// The orders built from crossing groups: freeze, start and restart orders, Set Leader and
// Freeze Field.

#include "runningorderfixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_ro::RunningOrderFixture;

// Builds crossings by hand and checks the orders derived from them: the frozen order of one group,
// the start and restart orders found by searching the lap list, and the blend order turned to a
// new leader. crossing() and group() make the crossings of one timing line, and lapsAtSF() stacks
// such groups into the list the searches read. Lap and line indexes count from 0, and -1 means
// that none is chosen. The state keeps its indexes and orders between calls, so several tests
// build on what their earlier steps left behind.
TCrossingInfo crossing(const QString &number, const QString &status = u"T"_s,
    const QString &track = u"G"_s, int32_t lap = 0, int64_t elapsed = 0)
{
    TCrossingInfo c;
    c.Number = number;
    c.CrossingStatus = status;
    c.TrackStatus = track;
    c.Lap = lap;
    c.ElapsedTime = elapsed;
    return c;
}

TLineCrossings group(const QString &line, const std::vector<TCrossingInfo> &crossings)
{
    TLineCrossings g;
    g.TimeLine = line;
    for (const TCrossingInfo &c : crossings)
        g.Crossings.append(c);
    // front() needs an element, so an empty group keeps the default LastElapsed.
    if (!crossings.empty())
        g.LastElapsed = crossings.front().ElapsedTime;
    return g;
}

// One lap per entry, each with the line SF (index 0) whose first crossing has that track status
// ("" for an empty group).
DynArray<TLapDetails> lapsAtSF(const std::vector<const char *> &firstStatus)
{
    DynArray<TLapDetails> laps;
    int32_t lap = 0;
    for (const char *status : firstStatus) {
        TLapDetails details;
        std::vector<TCrossingInfo> crossings;
        // An empty status still gives a lap with the line SF, just without crossings. Otherwise
        // the first car crosses at 100000 * (lap + 1), lap 0 at 100 s, and the second 500 ms
        // later.
        if (*status) {
            crossings.push_back(
                crossing(u"1"_s, u"T"_s, QString::fromLatin1(status), lap, 100000 * (lap + 1)));
            crossings.push_back(crossing(
                u"2"_s, u"T"_s, QString::fromLatin1(status), lap, 100000 * (lap + 1) + 500));
        }
        details.Lines.append(group(u"SF"_s, crossings));
        laps.append(details);
        ++lap;
    }
    return laps;
}

TEST(RunningOrderFreeze, FreezeFollowsTheGroup)
{
    RunningOrderFixture f;
    f.addCar(u"7"_s, u"In Pit"_s);
    f.addCar(u"8"_s, u"Retired"_s);
    // These checks and the grid lap are set so that the expectations below can show the freeze
    // clearing them.
    f.state.Checks.StartGrid = true;
    f.state.Checks.Restart = true;
    f.state.Checks.BlendLine = true;
    f.state.GridLap = 3;
    const TLineCrossings g = group(u"SF"_s,
        {crossing(u"W1"_s, u"T"_s, u"Y"_s, 11, 100000), crossing(u"5"_s, u"T"_s, u"Y"_s, 11),
            crossing(u"6"_s, u"P"_s, u"Y"_s, 11), crossing(u"7"_s, u"T"_s, u"Y"_s, 11),
            crossing(u"8"_s, u"T"_s, u"Y"_s, 11), crossing(u"9"_s, u"T"_s, u"Y"_s, 11)});

    f.state.FreezeAtCrossing(f.model, g, 100000, 11, 0);

    // W1 is a service car; "Retired" goes under Hide Inactive, "In Pit" and unknown cars stay.
    EXPECT_EQ(RunningOrderFixture::numbers(f.state.FrozenOrder),
        (QStringList {u"5"_s, u"6"_s, u"7"_s, u"9"_s}));
    // The position counts the place in the group, not in the order: W1 is left out but still takes
    // place 1, so car 5 in row 1 has position 2.
    EXPECT_EQ(f.state.FrozenOrder[1].Position, 2);
    EXPECT_EQ(f.model.LiveCompetitors.length(), 2); // the look-up added no car
    EXPECT_EQ(f.state.FrozenOrder[1].LineName, u"SF"_s);
    // A crossing with status P gets a P added to the line name, while car 5 with status T keeps
    // plain "SF".
    EXPECT_EQ(f.state.FrozenOrder[2].LineName, u"SFP"_s);
    EXPECT_EQ(f.state.FrozenOrder[2].Status, u"P"_s);
    // The caption shows the lap index plus one, 11 as 12, and 100000 ms as 1:40.
    EXPECT_EQ(f.state.Caption, u"Freeze @ Lap 12 Line:SF at: 1:40.0000"_s);
    EXPECT_EQ(f.state.FreezeLap, 11);
    EXPECT_EQ(f.state.FreezeLine, 0);
    EXPECT_EQ(f.state.GridLap, -1);
    EXPECT_FALSE(f.state.Checks.StartGrid || f.state.Checks.Restart || f.state.Checks.BlendLine);
    EXPECT_EQ(f.state.UpdateInterval, 1000);

    // Without Hide Inactive the retired car stays too.
    f.state.Checks.HideInactive = false;
    f.state.FreezeAtCrossing(f.model, g, 100000, 11, 0);
    // Six entries are the placeholder and cars 5 to 9; W1 is left out even without Hide Inactive.
    EXPECT_EQ(f.state.FrozenOrder.length(), 6);

    // A group nobody has crossed yet, and a docked window that keeps its caption.
    f.state.FreezeAtCrossing(f.model, group(u"T3"_s, {}), 100000, 11, 0);
    EXPECT_EQ(f.state.Caption, u"Freeze @ Line:T3 at: 1:40.0000"_s);
    // Only the placeholder is left, and the caption above names no lap, as the group has no
    // crossing.
    EXPECT_EQ(f.state.FrozenOrder.length(), 1);
    f.state.Docked = true;
    f.state.FreezeAtCrossing(f.model, g, 100000, 11, 0);
    EXPECT_EQ(f.state.Caption, u"Freeze @ Line:T3 at: 1:40.0000"_s);
}

TEST(RunningOrderFreeze, FollowFreezeReadsTheListAndEndsOutsideIt)
{
    RunningOrderFixture f;
    f.model.LapDetailList = lapsAtSF({"G", "Y"});
    f.state.FreezeLap = 1;
    f.state.FreezeLine = 0;
    f.state.FollowFreeze(f.model);
    EXPECT_EQ(RunningOrderFixture::numbers(f.state.FrozenOrder), (QStringList {u"1"_s, u"2"_s}));
    // The time is the session's elapsed 1000 s, 16:40, and not the 200 s at which the group was
    // crossed.
    EXPECT_EQ(f.state.Caption, u"Freeze @ Lap 2 Line:SF at: 16:40.0000"_s);

    // The list holds laps 0 and 1, so index 2 is just past its end and both freeze indexes are
    // reset.
    f.state.FreezeLap = 2;
    f.state.FollowFreeze(f.model);
    EXPECT_EQ(f.state.FreezeLap, -1);
    EXPECT_EQ(f.state.FreezeLine, -1);
}

TEST(RunningOrderFreeze, RestartSearch)
{
    struct Case
    {
        std::vector<const char *> laps;
        int32_t gridLap;
        const char *caption;
    };
    // In the first list lap 5 is the first green one after yellow laps 3 and 4, crossed at 100000
    // * 6 ms = 10:00; this caption shows the index itself, not index plus one. The second list
    // ends under yellow, so the earlier restart no longer counts and the grid lap is 10, one past
    // the last. In the third the only change to green is at the beginning, which gives -1.
    const Case cases[] = {
        {{"Y", "G", "G", "Y", "Y", "G", "G", "G", "G", "G"}, 5,
            "Race Restart:SF on Lap 5 at 10:00.0000"},
        {{"Y", "G", "G", "Y", "Y", "G", "G", "G", "G", "Y"}, 10, "Restart not found"},
        {{"Y", "G", "G"}, -1, "Restart not found"},
    };
    for (const Case &c : cases) {
        RunningOrderFixture f;
        f.model.LiveSessionInfo.TrackStatus = u"Y"_s;
        f.sync();
        f.model.LapDetailList = lapsAtSF(c.laps);
        f.state.Checks.Restart = true;
        f.state.BuildRestartOrder(f.model);
        EXPECT_EQ(f.state.GridLap, c.gridLap) << c.caption;
        EXPECT_EQ(f.state.Caption, QString::fromLatin1(c.caption));
        if (c.gridLap == 5) {
            EXPECT_EQ(
                RunningOrderFixture::numbers(f.state.LiveOrder), (QStringList {u"1"_s, u"2"_s}));
            EXPECT_EQ(f.state.LiveOrder[2].Position, 2);
        } else {
            EXPECT_TRUE(f.state.LiveOrder.isEmpty());
        }
    }
}

TEST(RunningOrderFreeze, StartOrderOnlyUnderYellow)
{
    RunningOrderFixture f;
    // Lap 0 has status U and lap 1 no crossings, so the start is taken from lap 2, crossed at
    // 100000 * 3 ms = 5:00.
    f.model.LapDetailList = lapsAtSF({"U", "", "Y", "G"});
    f.state.Checks.StartGrid = true;
    f.state.FrozenOrder = RunningOrderFixture::order({u"2"_s, u"1"_s});
    // The start lap and caption are found under any of the three statuses, but cars are listed for
    // "Y" alone; "YY" leaves just the placeholder, as green does.
    for (const char *status : {"G", "Y", "YY"}) {
        f.model.LiveSessionInfo.TrackStatus = QString::fromLatin1(status);
        f.sync();
        f.state.BuildStartGrid(f.model);
        EXPECT_EQ(f.state.GridLap, 2) << status;
        EXPECT_EQ(f.state.Caption, u"Start of Race:SF at: 5:00.0000"_s);
        if (std::strcmp(status, "Y") == 0) {
            ASSERT_EQ(
                RunningOrderFixture::numbers(f.state.LiveOrder), (QStringList {u"1"_s, u"2"_s}));
            // Place change is the new row less the frozen one: car 1 goes from row 2 to row 1,
            // which is -1, and car 2 the other way.
            EXPECT_EQ(f.state.LiveOrder[1].PlaceChange, -1);
            EXPECT_EQ(f.state.LiveOrder[2].PlaceChange, 1);
        } else {
            EXPECT_EQ(f.state.LiveOrder.length(), 1) << status;
        }
    }
    // The refresh keeps the start order in place of the live order.
    const int32_t a = f.addCar(u"9"_s);
    // Car 9 is the only one on the scoreboard, so its absence after the refresh shows that the
    // start order was kept, and its appearance later that the start order has ended.
    f.runningOrder({a});
    f.model.LiveSessionInfo.TrackStatus = u"Y"_s;
    f.sync();
    f.state.RefreshRunningOrder(f.model);
    EXPECT_EQ(RunningOrderFixture::numbers(f.state.LiveOrder), (QStringList {u"1"_s, u"2"_s}));

    // A new session (no elapsed time) ends it.
    f.model.LiveSessionInfo.ElapsedSeconds = 0;
    f.sync();
    f.state.RefreshRunningOrder(f.model);
    EXPECT_EQ(f.state.GridLap, -1);
    EXPECT_EQ(RunningOrderFixture::numbers(f.state.LiveOrder), QStringList {u"9"_s});
}

TEST(RunningOrderFreeze, StartSearchFindsNoStartOnALapWithoutTheLine)
{
    RunningOrderFixture f;
    f.model.LapDetailList = lapsAtSF({"U", "G"});
    f.model.TrackData.StartLineIndex = 1; // no lap has a second line
    f.state.Checks.StartGrid = true;
    int32_t titleRuns = 0;
    f.state.UpdateTitles = [&titleRuns] { ++titleRuns; };
    f.state.BuildStartGrid(f.model);
    EXPECT_EQ(f.state.GridLap, -1);
    // The titles are rebuilt once even though the search found no start.
    EXPECT_EQ(titleRuns, 1);
    EXPECT_TRUE(f.state.LiveOrder.isEmpty());
}

TEST(RunningOrderFreeze, SetLeaderRotatesTheBlendOrder)
{
    RunningOrderFixture f;
    const QStringList start {u"A"_s, u"B"_s, u"C"_s, u"D"_s};
    // The track order: its placeholder row and one row per car.
    const auto trackOrder = [&f](int cars) {
        // The scoreboard is emptied first because the lambda runs once per case and would
        // otherwise add to the rows of the case before.
        f.model.TrackOrderScoreboard = {};
        for (int i = 0; i <= cars; ++i)
            f.model.TrackOrderScoreboard.append(TScoreboard {});
    };
    struct Case
    {
        const char *answer;
        int trackCars;
        QStringList expected;
    };
    // The order turns one row at a time until the answer leads: for " C ", trimmed, A B C D
    // becomes B C D A, then C D A B. An unknown car never leads, so four turns restore the start.
    // With three cars on track only the first three rows turn, giving C A B and D; D itself is
    // outside them, so its case ends unchanged.
    const Case cases[] = {
        {" C ", 4, {u"C"_s, u"D"_s, u"A"_s, u"B"_s}},
        {"Z", 4, start}, // not in the order: a full turn
        {"", 4, start},
        // Three cars in the track order: D stays where it is.
        {"C", 3, {u"C"_s, u"A"_s, u"B"_s, u"D"_s}}, {"D", 3, start},
        {"B", 6, {u"B"_s, u"C"_s, u"D"_s, u"A"_s}}, // more cars than rows: all rows turn
    };
    for (const Case &c : cases) {
        trackOrder(c.trackCars);
        f.state.BlendOrder = RunningOrderFixture::order(start);
        f.state.SetLeader(f.model, QString::fromLatin1(c.answer));
        EXPECT_EQ(RunningOrderFixture::numbers(f.state.BlendOrder), c.expected)
            << c.answer << " " << c.trackCars;
    }
    f.state.BlendOrder = {};
    f.state.SetLeader(f.model, u"A"_s);
    EXPECT_TRUE(f.state.BlendOrder.isEmpty());

    // The default answer is the frozen car of a clicked "Nr-" cell.
    f.state.FrozenOrder = RunningOrderFixture::order(start);
    const int32_t nrFrozen = f.state.columnOf(u"Nr-"_s);
    // Row 2 gives the second frozen car. A row past the end, another column or the title row 0
    // gives an empty default.
    EXPECT_EQ(f.state.SetLeaderDefault(nrFrozen, 2), u"B"_s);
    EXPECT_EQ(f.state.SetLeaderDefault(nrFrozen, 9), QString());
    EXPECT_EQ(f.state.SetLeaderDefault(f.state.columnOf(u"Nr"_s), 2), QString());
    EXPECT_EQ(f.state.SetLeaderDefault(nrFrozen, 0), QString());
}

TEST(RunningOrderFreeze, ResetFreezeEndsEveryOrder)
{
    RunningOrderFixture f;
    // None of the four indexes starts at -1, so the expectations below hold only if the reset
    // writes them.
    f.state.FreezeLap = 2;
    f.state.FreezeLine = 1;
    f.state.GridLap = 4;
    f.state.GridLine = 0;
    f.state.FrozenOrder = RunningOrderFixture::order({u"A"_s});
    f.state.ResetFreeze();
    EXPECT_EQ(f.state.FreezeLap, -1);
    EXPECT_EQ(f.state.FreezeLine, -1);
    EXPECT_EQ(f.state.GridLap, -1);
    EXPECT_EQ(f.state.GridLine, -1);
    EXPECT_TRUE(f.state.FrozenOrder.isEmpty());
}

} // namespace
} // namespace vantrel
