#include "model/runningorder.h"

#include "fieldbuilder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

SessionModel runningOrderSession(const char *runType)
{
    SessionModel m;
    m.LiveSessionInfo.RunType = QString::fromLatin1(runType);
    m.LiveSessionInfo.TrackStatus = u"G"_s;
    m.LiveSessionInfo.TimeUnit = 1;
    m.LiveSessionInfo.Decimals = 3;
    m.TrackData.TimeLines.setLength(8);
    return m;
}

// A car on track past line `line` (index into the track's lines), crossed at
// elapsed time `crossed`.
void atLine(TCompetitorInfo &car, int32_t line, int32_t crossed, const char *lineName = "T1")
{
    car.Telemetry.TrackLineIndex = line;
    car.Telemetry.LastLineIndex = line;
    car.Telemetry.LastLineTime = crossed;
    car.Telemetry.LastLineName = QString::fromLatin1(lineName);
}

void inPitLane(TCompetitorInfo &car, const char *lineName)
{
    car.Status = u"IN PIT"_s;
    car.Telemetry.LastLineName = QString::fromLatin1(lineName);
}

// --- FormatGapOnTrack -------------------------------------------------------

struct GapCase
{
    int32_t gap;
    int32_t timeUnit;
    const char *text;
};

class GapOnTrackMarks : public testing::TestWithParam<GapCase>
{
};

TEST_P(GapOnTrackMarks, MarkTellsHowCloseTheCarAheadIs)
{
    const GapCase &c = GetParam();
    SessionModel m = runningOrderSession("R");
    m.LiveSessionInfo.TimeUnit = c.timeUnit;
    TCompetitorInfo &car = at(m, addCar(m, "7"));
    car.GapOnTrackText = u"old"_s;
    car.GapOnTrack = c.gap;

    FormatGapOnTrack(m, car);

    EXPECT_EQ(car.GapOnTrackText, QString::fromLatin1(c.text)) << c.gap;
}

INSTANTIATE_TEST_SUITE_P(Gaps, GapOnTrackMarks,
    testing::Values(GapCase {490, 1, "*0.490"}, GapCase {250, 1, "*0.250"},
        GapCase {249, 1, "+0.249"}, GapCase {100, 1, "+0.100"}, GapCase {99, 1, "**0.099"},
        GapCase {500, 1, "0.500"}, GapCase {61500, 1, "1:01.500"},
        GapCase {4900, 10, "*0.490"}, // tenths of a millisecond
        GapCase {0, 1, "old"}, GapCase {-20, 1, "old"})); // no gap: text kept

TEST(GapOnTrack, EmptiedForCarNotActiveOrPastTheKnownLines)
{
    SessionModel m = runningOrderSession("R");
    const int32_t first = addCar(m, "7");
    const int32_t second = addCar(m, "8");
    TCompetitorInfo &pitted = at(m, first);
    pitted.Status = u"IN PIT"_s;
    pitted.GapOnTrack = 300;
    pitted.GapOnTrackText = u"old"_s;
    TCompetitorInfo &lost = at(m, second);
    lost.Telemetry.LastLineIndex = 8; // the track has lines 0..7
    lost.GapOnTrack = 300;
    lost.GapOnTrackText = u"old"_s;

    FormatGapOnTrack(m, pitted);
    FormatGapOnTrack(m, lost);

    EXPECT_EQ(pitted.GapOnTrackText, QString());
    EXPECT_EQ(lost.GapOnTrackText, QString());
}

TEST(GapOnTrack, DecimalsAreTheSmallerOfSessionAndLiveSections)
{
    SessionModel m = runningOrderSession("R");
    m.LiveSessionInfo.Decimals = 4;
    m.LiveSectionsDigits = 2;
    TCompetitorInfo &car = at(m, addCar(m, "7"));
    car.GapOnTrack = 1234;

    FormatGapOnTrack(m, car);

    EXPECT_EQ(car.GapOnTrackText, u"1.23"_s);
}

// --- UpdateRunningOrder: who is on track, in the pit lane or nowhere ---------

enum class Place { Track, Pit, Nowhere };

struct PlaceCase
{
    const char *number;
    const char *status;
    const char *lastLine;
    Place place;
};

class RunningOrderPlaces : public testing::TestWithParam<PlaceCase>
{
};

TEST_P(RunningOrderPlaces, StatusAndLastLineDecideWhereACarIsListed)
{
    const PlaceCase &c = GetParam();
    SessionModel m = runningOrderSession("P");
    TCompetitorInfo &car = at(m, addCar(m, c.number));
    car.Status = QString::fromLatin1(c.status);
    car.Telemetry.LastLineName = QString::fromLatin1(c.lastLine);
    viewLive(m);

    UpdateRunningOrder(m, false, ViewSource::Live);

    EXPECT_EQ(placed(m.TrackOrderScoreboard).size(), c.place == Place::Track ? 1u : 0u);
    EXPECT_EQ(placed(m.PitLaneScoreboard).size(), c.place == Place::Pit ? 1u : 0u);
    EXPECT_EQ(at(m, 0).RunningPosition, c.place == Place::Nowhere ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cars, RunningOrderPlaces,
    testing::Values(PlaceCase {"7", "Active", "", Place::Track},
        PlaceCase {"7", "IN PIT", "SFP", Place::Pit}, PlaceCase {"7", "IN PIT", "", Place::Pit},
        PlaceCase {"7", "IN PIT", "PI", Place::Pit},
        PlaceCase {"7", "In Pit", "PO", Place::Track}, // the blend line
        PlaceCase {"7", "IN PIT", "PT2", Place::Track},
        PlaceCase {"7", "IN PIT", "PSS1", Place::Track},
        PlaceCase {"7", "IN PIT", "T3", Place::Track}, // last seen on the track
        PlaceCase {"PPS", "IN PIT", "PI", Place::Nowhere},
        PlaceCase {"7", "Finished", "SF", Place::Nowhere}));

TEST(RunningOrder, CarWithoutDisplayNumberIsLeftOut)
{
    SessionModel m = runningOrderSession("P");
    TCompetitorInfo &car = at(m, addCar(m, "7"));
    car.DisplayNumber.clear();
    car.RunningPosition = 4;
    viewLive(m);

    UpdateRunningOrder(m, false, ViewSource::Live);

    EXPECT_TRUE(placed(m.RunningOrderScoreboard).empty());
    EXPECT_EQ(car.RunningPosition, 0);
}

// --- UpdateRunningOrder: orders ----------------------------------------------

// Practice: the running order is the track order. On one line the crossing
// time 0 comes first, then earlier crossings; two cars without times by rank.
TEST(RunningOrder, SameLineOrderedByLastLineTimeThenRank)
{
    SessionModel m = runningOrderSession("P");
    const int32_t x = addCar(m, "X");
    const int32_t y = addCar(m, "Y");
    const int32_t z = addCar(m, "Z");
    const int32_t w = addCar(m, "W");
    const int32_t v = addCar(m, "V");
    atLine(at(m, x), 3, 5000);
    atLine(at(m, y), 3, 0);
    atLine(at(m, z), 3, 4000);
    atLine(at(m, w), 3, 0);
    atLine(at(m, v), 5, 9000); // further round the lap
    at(m, y).Rank = 2;
    at(m, w).Rank = 1;
    viewLive(m);

    UpdateRunningOrder(m, false, ViewSource::Live);

    EXPECT_EQ(placed(m.TrackOrderScoreboard), (std::vector<int32_t> {v, w, y, z, x}));
    EXPECT_EQ(placed(m.RunningOrderScoreboard), (std::vector<int32_t> {v, w, y, z, x}));
    EXPECT_EQ(at(m, v).RunningPosition, 1);
    EXPECT_EQ(at(m, x).RunningPosition, 5);
}

// The track order starts from the order of the last update. Whatever the board held before, the
// cars come out as the rule and then field order place them; with a negative crossing time,
// which both passes and is passed by a time of 0, one car after the other in field order.
TEST(RunningOrder, TrackOrderWhateverTheBoardHeldBefore)
{
    struct Car
    {
        int32_t line;
        int32_t crossed;
        int32_t rank;
    };
    const auto field = [](std::initializer_list<Car> cars) {
        SessionModel m = runningOrderSession("P");
        for (const Car &c : cars) {
            TCompetitorInfo &car = at(m, addCar(m, "1"));
            atLine(car, c.line, c.crossed);
            car.Rank = c.rank;
        }
        viewLive(m);
        return m;
    };
    SessionModel ordered = field({{3, 5000, 0}, {3, 0, 2}, {3, 4000, 0}, {3, 0, 1}, {5, 9000, 0},
        {3, 4000, 0}, {3, 0, 2}});
    SessionModel negative = field({{3, 0, 2}, {3, -5, 3}, {3, 0, 1}});
    const std::vector<std::vector<int32_t>> before
        = {{}, {6, 5, 4, 3, 2, 1, 0}, {5, 2, 6, 1}, {6, 6, 99, -1, 0, 4}, {0, 1, 2, 3, 4, 5, 6, 7, 8}};
    for (const std::vector<int32_t> &cars : before) {
        for (SessionModel *m : {&ordered, &negative}) {
            m->TrackOrderScoreboard.setLength(int64_t(cars.size()) + 1);
            for (size_t p = 0; p < cars.size(); ++p)
                m->TrackOrderScoreboard[int64_t(p) + 1] = TScoreboard {cars[p], 77};
            UpdateRunningOrder(*m, false, ViewSource::Live);
        }
        EXPECT_EQ(placed(ordered.TrackOrderScoreboard), (std::vector<int32_t> {4, 3, 1, 6, 2, 5, 0}))
            << cars.size();
        EXPECT_EQ(placed(ordered.RunningOrderScoreboard), (std::vector<int32_t> {4, 3, 1, 6, 2, 5, 0}));
        EXPECT_EQ(ordered.TrackOrderScoreboard[7].Value, 0); // the car's lap, not the board's
        // The negative time passes car 0 on the way in; car 2 passes it back by rank.
        EXPECT_EQ(placed(negative.TrackOrderScoreboard), (std::vector<int32_t> {2, 1, 0}))
            << cars.size();
    }
}

TEST(RunningOrder, NonRaceLapsDownAgainstFirstTrackCar)
{
    SessionModel m = runningOrderSession("Q");
    const int32_t first = addCar(m, "1");
    const int32_t behind = addCar(m, "2");
    const int32_t ahead = addCar(m, "3");
    atLine(at(m, first), 5, 1000);
    atLine(at(m, behind), 2, 1500);
    at(m, behind).LastLineElapsed = 1500;
    atLine(at(m, ahead), 5, 1200); // same line as the first car, crossed later
    at(m, first).Laps = 8;
    at(m, behind).Laps = 5;
    at(m, ahead).Laps = 6;
    at(m, ahead).LapsDown = 9;
    viewLive(m);

    UpdateRunningOrder(m, false, ViewSource::Live);

    EXPECT_EQ(placed(m.RunningOrderScoreboard), (std::vector<int32_t> {first, ahead, behind}));
    EXPECT_EQ(at(m, behind).LapsDown, 3);
    // Same line, crossed after the first car (LastLineElapsed not greater):
    // left as it was.
    EXPECT_EQ(at(m, ahead).LapsDown, 9);
}

// Race: the leader on the road leads; the cars behind it follow; the cars
// ahead of it on track (about to be lapped) come next; the pit lane last.
TEST(RunningOrder, RaceWrapsAtTheLeader)
{
    SessionModel m = runningOrderSession("R");
    const int32_t leader = addCar(m, "1");
    const int32_t lapped = addCar(m, "2");
    const int32_t second = addCar(m, "3");
    const int32_t last = addCar(m, "4");
    const int32_t pitted = addCar(m, "5");
    const int32_t pace = addCar(m, "PPS");
    struct Setup
    {
        int32_t index, laps, line, crossed, rank;
    };
    for (const Setup &s : {Setup {leader, 10, 5, 1000, 1}, Setup {lapped, 9, 7, 900, 3},
             Setup {second, 10, 3, 800, 2}, Setup {last, 9, 1, 700, 4}}) {
        TCompetitorInfo &car = at(m, s.index);
        car.Laps = s.laps;
        car.CurrentLap = s.laps + 1;
        car.Rank = s.rank;
        atLine(car, s.line, s.crossed);
    }
    at(m, lapped).LapsDown = 7;
    inPitLane(at(m, pitted), "SFP");
    at(m, pitted).CurrentLap = 9;
    inPitLane(at(m, pace), "PI");
    m.OverallScoreboard = {TScoreboard {}, TScoreboard {leader, 10}, TScoreboard {second, 10},
        TScoreboard {lapped, 9}, TScoreboard {last, 9}};
    viewLive(m);

    UpdateRunningOrder(m, false, ViewSource::Live);

    EXPECT_EQ(
        placed(m.TrackOrderScoreboard), (std::vector<int32_t> {lapped, leader, second, last}));
    EXPECT_EQ(placed(m.PitLaneScoreboard), (std::vector<int32_t> {pitted}));
    EXPECT_EQ(placed(m.RunningOrderScoreboard),
        (std::vector<int32_t> {leader, second, last, lapped, pitted}));
    EXPECT_EQ(at(m, leader).RunningPosition, 1);
    EXPECT_EQ(at(m, lapped).RunningPosition, 4);
    EXPECT_EQ(at(m, pitted).RunningPosition, 5);
    EXPECT_EQ(at(m, pace).RunningPosition, 0);
    EXPECT_EQ(at(m, last).LapsDown, 1);
    EXPECT_EQ(at(m, lapped).LapsDown, 7); // placed by the wrap: not touched
    EXPECT_EQ(m.RunningOrderScoreboard[5].Value, 9); // value = CurrentLap
}

// Before the first lap the leader is the rank-1 car; when it sits in the pit
// lane no track car is placed and the pit lane heads the running order.
TEST(RunningOrder, RaceBeforeFirstLapWithLeaderInPitLane)
{
    SessionModel m = runningOrderSession("R");
    const int32_t leader = addCar(m, "1");
    const int32_t moving = addCar(m, "2");
    const int32_t seen = addCar(m, "3");
    const int32_t waiting = addCar(m, "4");
    const int32_t first = addCar(m, "5");
    const int32_t gridded = addCar(m, "6");
    inPitLane(at(m, leader), "PI");
    at(m, leader).Rank = 1;
    at(m, moving).Rank = 2;
    at(m, moving).ElapsedTime = 4000;
    at(m, seen).Rank = 3;
    at(m, seen).Telemetry.SampleTime = 45000.6;
    at(m, waiting).Rank = 4;
    at(m, waiting).Telemetry.SampleTime = 45000.4;
    at(m, waiting).CurrentLap = 3;
    at(m, first).Rank = 5;
    at(m, first).ElapsedTime = 0; // crossed the line at the start itself
    at(m, first).Telemetry.LastLineName = u"SF"_s;
    at(m, gridded).Rank = 6;
    at(m, gridded).ElapsedTime = 0; // named by an overall record before the start
    m.LiveSessionInfo.StartDateTime = 45000.5;
    m.OverallScoreboard
        = {TScoreboard {}, TScoreboard {leader, 0}, TScoreboard {moving, 0}, TScoreboard {seen, 0},
            TScoreboard {waiting, 0}, TScoreboard {first, 0}, TScoreboard {gridded, 0}};
    m.RunningOrderScoreboard = {TScoreboard {}, TScoreboard {2, 0}, TScoreboard {1, 0},
        TScoreboard {0, 0}, TScoreboard {3, 0}, TScoreboard {3, 0}}; // an earlier order
    viewLive(m);

    UpdateRunningOrder(m, false, ViewSource::Live);

    EXPECT_EQ(placed(m.RunningOrderScoreboard), (std::vector<int32_t> {leader}));
    EXPECT_EQ(at(m, leader).RunningPosition, 1);
    EXPECT_EQ(at(m, moving).RunningPosition, 0);
    EXPECT_EQ(at(m, moving).CurrentLap, 1); // has an elapsed time
    EXPECT_EQ(at(m, seen).CurrentLap, 1); // reported after the start
    EXPECT_EQ(at(m, waiting).CurrentLap, 0);
    EXPECT_EQ(at(m, first).CurrentLap, 1); // elapsed time 0 is a time
    EXPECT_EQ(at(m, gridded).CurrentLap, 0); // but not a crossing
}

TEST(RunningOrder, PitLaneByLineThenTelemetryArrival)
{
    SessionModel m = runningOrderSession("P");
    m.PitInLineIndex = 2;
    const int32_t before = addCar(m, "A");
    const int32_t past = addCar(m, "B");
    const int32_t atPitIn = addCar(m, "C");
    const int32_t pastEarlier = addCar(m, "D");
    struct Setup
    {
        int32_t index, line;
        double sampled;
    };
    for (const Setup &s : {Setup {before, 1, 1.0}, Setup {past, 3, 2.0}, Setup {atPitIn, 2, 1.0},
             Setup {pastEarlier, 3, 1.5}}) {
        inPitLane(at(m, s.index), "PI");
        at(m, s.index).Telemetry.TrackLineIndex = s.line;
        at(m, s.index).Telemetry.SampleTime = s.sampled;
    }
    viewLive(m);

    UpdateRunningOrder(m, false, ViewSource::Live);

    EXPECT_EQ(
        placed(m.PitLaneScoreboard), (std::vector<int32_t> {pastEarlier, past, atPitIn, before}));
}

TEST(RunningOrder, MergedPitLaneByPitEntry)
{
    SessionModel m = runningOrderSession("P");
    const auto enteredAt = [](TCompetitorInfo &car, int32_t tod) {
        TSectionTimes passage;
        passage.StartTOD = tod;
        car.PitLanePassages.append(passage);
    };
    const int32_t a = addCar(m, "A");
    const int32_t b = addCar(m, "B");
    const int32_t c = addCar(m, "C");
    const int32_t d = addCar(m, "D");
    for (const int32_t i : {a, b, c, d})
        inPitLane(at(m, i), "PI");
    enteredAt(at(m, a), 5000);
    enteredAt(at(m, b), 3000);
    enteredAt(at(m, d), 1000);
    enteredAt(at(m, d), 4000); // the last passage counts
    viewLive(m);

    UpdateRunningOrder(m, true, ViewSource::Live);

    EXPECT_EQ(placed(m.PitLaneScoreboard), (std::vector<int32_t> {b, d, a, c}));
}

TEST(RunningOrder, MergedPitLanePrefersPitInTime)
{
    SessionModel m = runningOrderSession("P");
    const int32_t late = addCar(m, "A");
    const int32_t early = addCar(m, "B");
    inPitLane(at(m, late), "PI");
    inPitLane(at(m, early), "PI");
    at(m, late).PitInTime = 2.0;
    at(m, early).PitInTime = 1.0;
    viewLive(m);

    UpdateRunningOrder(m, true, ViewSource::Live);

    EXPECT_EQ(placed(m.PitLaneScoreboard), (std::vector<int32_t> {early, late}));
}

TEST(RunningOrder, CopiesTheTeamCar)
{
    SessionModel m = runningOrderSession("P");
    addCar(m, "1");
    const int32_t team = addCar(m, "2");
    at(m, team).GapOnTrack = 1234;
    m.TeamCarIndex = team;
    viewLive(m);

    UpdateRunningOrder(m, false, ViewSource::Live);

    EXPECT_EQ(m.TeamCarInfo.Number, u"2"_s);
    EXPECT_EQ(m.TeamCarInfo.GapOnTrack, 1234);
}

// --- FindLastCarOnLap ---------------------------------------------------------

struct LastCarCase
{
    const char *runType;
    int32_t lineLeaderPosition; // position with ProjectedPosition 1, 0 none
    bool firstRunning; // whether the car at track position 1 is a running car
    int32_t expected; // competitor index, -1 none
};

class LastCarOnLap : public testing::TestWithParam<LastCarCase>
{
};

// Track order: cars 0, 1, 2, 3 at positions 1..4; car 3 sits on a pit line.
TEST_P(LastCarOnLap, ScansBackFromTheLineLeader)
{
    const LastCarCase &c = GetParam();
    SessionModel m = runningOrderSession(c.runType);
    for (const char *number : {"10", "11", "12", "13"}) {
        TCompetitorInfo &car = at(m, addCar(m, number));
        car.TrackStatus = u"G"_s;
        car.Telemetry.LastLineName = u"T1"_s;
    }
    at(m, 3).Telemetry.LastLineName = u"PI"_s;
    if (!c.firstRunning)
        at(m, 0).ClassName = u"Safety"_s;
    if (c.lineLeaderPosition > 0)
        at(m, c.lineLeaderPosition - 1).ProjectedPosition = 1;
    m.TrackOrderScoreboard = {TScoreboard {}, TScoreboard {0, 1}, TScoreboard {1, 1},
        TScoreboard {2, 1}, TScoreboard {3, 1}};
    viewLive(m);

    EXPECT_EQ(FindLastCarOnLap(m), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LastCarOnLap,
    testing::Values(LastCarCase {"R", 2, true, 0}, // the car just ahead of the line leader
        LastCarCase {"R", 2, false, 2}, // none ahead: the last running car of all
        LastCarCase {"R", 1, true, 2}, // line leader first: scan from the end
        LastCarCase {"R", 0, true, -1}, // no line leader
        LastCarCase {"P", 0, true, 2}));

// --- MarkOverdueCars ----------------------------------------------------------

TEST(OverdueCars, NothingWhileHideInactiveIsOff)
{
    SessionModel m = runningOrderSession("R");
    TCompetitorInfo &car = at(m, addCar(m, "7"));
    addLaps(car, {60000});
    m.LiveSessionInfo.ElapsedSeconds = 3600;

    MarkOverdueCars(m, {});

    EXPECT_EQ(car.Status, u"Active"_s);
}

// The option's own click marks at once; switching it on otherwise (start-up, another item)
// waits for the next pass, and switching it off marks nothing.
TEST(OverdueCars, HideInactiveMarksAtOnceOnlyWhenItsItemIsClicked)
{
    SessionModel m = runningOrderSession("R");
    TCompetitorInfo &car = at(m, addCar(m, "7"));
    addLaps(car, {60000});
    m.LiveSessionInfo.ElapsedSeconds = 3600;

    SetHideInactive(m, false, true, {});
    EXPECT_EQ(car.Status, u"Active"_s);
    SetHideInactive(m, true, false, {});
    EXPECT_TRUE(m.HideInactive);
    EXPECT_EQ(car.Status, u"Active"_s);
    SetHideInactive(m, true, true, {});
    EXPECT_EQ(car.Status, u"(Active)"_s);
}

TEST(OverdueCars, DemotesCarsNotSeenForTooLong)
{
    SessionModel m = runningOrderSession("R");
    m.HideInactive = true;
    m.LiveSessionInfo.ElapsedSeconds = 400; // 400000 time units
    const int32_t leader = addCar(m, "1");
    addLaps(at(m, leader), {50000, 50000, 50000, 50000, 50000, 50000, 50000, 50000}); // at 400000
    const int32_t stale = addCar(m, "2");
    addLaps(at(m, stale), {60000, 60000}); // last seen at 120000: 280000 > 3 x 60000
    TStint open;
    open.EndTime = 0;
    at(m, stale).Stints.append(open);
    const int32_t noStint = addCar(m, "3");
    addLaps(at(m, noStint), {60000, 60000});
    const int32_t pitted = addCar(m, "4");
    addLaps(at(m, pitted), {60000, 60000, 60000, 60000, 60000, 60000});
    at(m, pitted).LastPitLap = 6;
    at(m, pitted).Telemetry.LastLineTime = 340000; // 60000 > the leader's 50000
    const int32_t waiting = addCar(m, "5"); // no lap, seen at 380000: within a leader lap
    at(m, waiting).Telemetry.LastLineTime = 380000;
    m.OverallScoreboard = {TScoreboard {}, TScoreboard {leader, 8}};

    std::vector<int32_t> closed;
    StintHooks hooks;
    hooks.CloseStint = [&](SessionModel &, TCompetitorInfo &car, int32_t endTime, int32_t endLap,
                           double endTimeOfDay, int32_t endRank, int32_t stintIndex) {
        EXPECT_EQ(endTime, car.ElapsedTime);
        EXPECT_EQ(endLap, -1);
        EXPECT_EQ(endTimeOfDay, -1.0);
        EXPECT_EQ(endRank, -1);
        EXPECT_EQ(stintIndex, -1);
        closed.push_back(car.Number.toInt());
    };

    MarkOverdueCars(m, hooks);

    EXPECT_EQ(at(m, leader).Status, u"Active"_s);
    EXPECT_EQ(at(m, stale).Status, u"(Active)"_s);
    EXPECT_EQ(at(m, noStint).Status, u"(Active)"_s);
    EXPECT_EQ(at(m, pitted).Status, u"(Active)"_s);
    EXPECT_EQ(at(m, waiting).Status, u"Active"_s);
    EXPECT_EQ(closed, (std::vector<int32_t> {2}));
}

} // namespace
