/*
 * Checks the texts that set a car against the team car: the gap in the timing, the gap on track,
 * and the time behind and ahead of it on track. A case takes a session from gapsSession, adds
 * cars, points TeamCarIndex at one of them and calls viewLive before it asks for a text. Times are
 * whole milliseconds, so 2500 reads as 2.500. The timing gap rests on laps and elapsed times, or
 * on best laps outside a race. The on-track gap comes from the running order or, when its bool
 * argument is false, from both cars' crossings of one line.
 */
#include "model/teamcargaps.h"

#include "fieldbuilder.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int32_t Digits = 4; // the results grid's; the session's 3 decimals win

// Only the run type differs between callers: "R" compares laps and crossing times, "Q" compares
// best laps. With ShowMinutes off, 90123 reads 90.123 and not 1:30.123.
SessionModel gapsSession(const char *runType)
{
    SessionModel m;
    m.LiveSessionInfo.RunType = QString::fromLatin1(runType);
    m.LiveSessionInfo.TimeUnit = 1;
    m.LiveSessionInfo.Decimals = 3;
    m.ShowMinutes = false;
    return m;
}

// The team car "20": 20 laps, last lap 100 s, latest crossing at 1000 s.
int32_t addTeamCar(SessionModel &m)
{
    const int32_t team = addCar(m, "20");
    at(m, team).Laps = 20;
    at(m, team).ElapsedTime = 1000000;
    at(m, team).LapTime = 100000;
    m.TeamCarIndex = team;
    return team;
}

struct AllTexts
{
    QString gap, track, behind, ahead;
};

AllTexts allTexts(SessionModel &m, const TCompetitorInfo &car)
{
    return {GapToTeamCarText(m, car, Digits), TrackGapToTeamCarText(m, car, true, Digits),
        BehindTeamCarText(m, car, Digits), AheadOfTeamCarText(m, car, Digits)};
}

TEST(TeamCarGaps, EmptyWithoutAUsableTeamCar)
{
    // The two cars have indexes 0 and 1, so -1 names no car and 2 lies one past the end. Index 0
    // is valid, but a team car without a completed lap gives nothing to compare with.
    for (const int32_t index : {-1, 2, 0}) {
        SessionModel m = gapsSession("R");
        addTeamCar(m);
        const int32_t car = addCar(m, "7");
        at(m, car).Laps = 20;
        m.TeamCarIndex = index;
        if (index == 0)
            at(m, 0).Laps = 0; // no completed lap yet
        viewLive(m);

        const AllTexts texts = allTexts(m, at(m, car));

        EXPECT_EQ(texts.gap, QString()) << index;
        EXPECT_EQ(texts.track, QString()) << index;
        EXPECT_EQ(texts.behind, QString()) << index;
        EXPECT_EQ(texts.ahead, QString()) << index;
    }
}

// A dash means the on-track question does not apply to this row, while an empty text means that
// there is no usable team car. The timing gap is still worked out, as 1000 s - 1000 s.
TEST(TeamCarGaps, TeamCarsOwnRow)
{
    SessionModel m = gapsSession("R");
    const int32_t team = addTeamCar(m);
    viewLive(m);

    const AllTexts texts = allTexts(m, at(m, team));

    EXPECT_EQ(texts.gap, u"0.000"_s);
    EXPECT_EQ(texts.track, u"-"_s);
    EXPECT_EQ(texts.behind, u"-"_s);
    EXPECT_EQ(texts.ahead, u"-"_s);
}

// First the other car is in the pit, then the team car; either is enough for the dashes. The
// timing gap needs only laps and elapsed times, so it stays at 1002.5 - 1000 = 2.5 s.
TEST(TeamCarGaps, OnTrackTextsNeedBothCarsActive)
{
    for (const bool teamPitted : {false, true}) {
        SessionModel m = gapsSession("R");
        const int32_t team = addTeamCar(m);
        const int32_t car = addCar(m, "7");
        at(m, car).Laps = 20;
        at(m, car).ElapsedTime = 1002500;
        at(m, teamPitted ? team : car).Status = u"IN PIT"_s;
        viewLive(m);

        const AllTexts texts = allTexts(m, at(m, car));

        EXPECT_EQ(texts.gap, u"2.500"_s);
        EXPECT_EQ(texts.track, u"-"_s);
        EXPECT_EQ(texts.behind, u"-"_s);
        EXPECT_EQ(texts.ahead, u"-"_s);
    }
}

struct RaceGapCase
{
    int32_t laps;
    int64_t elapsed;
    int64_t lapTime;
    const char *text;
};

class RaceGapToTeamCar : public testing::TestWithParam<RaceGapCase>
{
};

TEST_P(RaceGapToTeamCar, TimeOrLapsAgainstTheTeamCar)
{
    const RaceGapCase &c = GetParam();
    SessionModel m = gapsSession("R");
    addTeamCar(m);
    TCompetitorInfo &car = at(m, addCar(m, "7"));
    car.Laps = c.laps;
    car.ElapsedTime = c.elapsed;
    car.LapTime = c.lapTime;
    viewLive(m);

    EXPECT_EQ(GapToTeamCarText(m, car, Digits), QString::fromLatin1(c.text));
}

// A difference of one lap is still given as time, after a shift by one lap: 1090 - 95 = 995 s is 5
// s before the team car's 1000 s, and 950 + 100 = 1050 s is 50 s after it. From two laps on the
// text counts laps, plus one when the car's latest crossing is the later one: 20 - 18 = 2 becomes
// 3 at 1100 s, and 20 - 22 = -2 becomes -1 at 1050 s.
INSTANTIATE_TEST_SUITE_P(Cases, RaceGapToTeamCar,
    testing::Values(RaceGapCase {20, 1002500, 100000, "2.500"},
        RaceGapCase {20, 997000, 100000, "-3.000"},
        RaceGapCase {21, 1090000, 95000, "-5.000"}, // a lap ahead, 5 s before our line
        RaceGapCase {19, 950000, 100000, "50.000"}, // a lap behind, 50 s after us
        RaceGapCase {18, 900000, 100000, "2 L"}, // crossed earlier
        RaceGapCase {18, 1100000, 100000, "3 L"}, // crossed later
        RaceGapCase {22, 1050000, 100000, "-1 L"}));

// The team car's best is 0, so the car's 90123 comes through whole. The smaller count of decimals
// wins: Digits is cut from 4 to the session's 3, but an argument of 2 shortens the text further.
TEST(TeamCarGaps, OutsideRacesTheBestLapDifference)
{
    SessionModel m = gapsSession("Q");
    const int32_t team = addTeamCar(m);
    at(m, team).FastTime = 0;
    TCompetitorInfo &car = at(m, addCar(m, "7"));
    viewLive(m);

    EXPECT_EQ(GapToTeamCarText(m, car, Digits), u"-.---"_s);
    car.FastTime = 90123;
    EXPECT_EQ(GapToTeamCarText(m, car, Digits), u"90.123"_s);
    m.ShowMinutes = true;
    EXPECT_EQ(GapToTeamCarText(m, car, Digits), u"1:30.123"_s);
    EXPECT_EQ(GapToTeamCarText(m, car, 2), u"1:30.12"_s);
}

// Running order 1..5 = cars 0..4, gaps on track 1, 2 and 3 s at positions 3,
// 4 and 5; the team car and the car sit at the given positions.
class TeamCarOnTrack : public testing::Test
{
protected:
    // Positions count from 1 and cars from 0, hence the blank first scoreboard entry and the "- 1"
    // on both indexes. GapOnTrack is the gap to the car one place in front, so positions 2 and 5
    // are 1 + 2 + 3 = 6 s apart. The team car's LapTime gives the full way round, 100 s.
    void build(int32_t teamPosition, int32_t carPosition)
    {
        m = gapsSession("R");
        for (const char *number : {"10", "11", "12", "13", "14"})
            addCar(m, number);
        const int32_t gaps[] = {0, 0, 1000, 2000, 3000};
        for (int32_t i = 0; i < 5; ++i) {
            at(m, i).RunningPosition = i + 1;
            at(m, i).GapOnTrack = gaps[i];
            at(m, i).Laps = 20;
        }
        m.RunningOrderScoreboard = {TScoreboard {}, TScoreboard {0, 21}, TScoreboard {1, 21},
            TScoreboard {2, 21}, TScoreboard {3, 21}, TScoreboard {4, 21}};
        m.TeamCarIndex = teamPosition - 1;
        at(m, m.TeamCarIndex).LapTime = 100000;
        car = carPosition - 1;
        viewLive(m);
    }

    std::vector<int32_t> trackGaps()
    {
        std::vector<int32_t> gaps;
        for (const TCompetitorInfo &c : m.LiveCompetitors)
            gaps.push_back(c.TrackGapToTeamCar);
        return gaps;
    }

    SessionModel m;
    int32_t car = 0;
};

// The sum starts at the car in front and grows down to the team car, 1, 3, then 6 s, stored as
// negative because the car is ahead. The team car ends up with the whole sum and the car asked
// about keeps 0. The way round the other side is 100 - 6 = 94 s.
TEST_F(TeamCarOnTrack, CarAheadOfTheTeamCar)
{
    build(5, 2);

    EXPECT_EQ(AheadOfTeamCarText(m, at(m, car), Digits), u"6.000"_s);
    EXPECT_EQ(BehindTeamCarText(m, at(m, car), Digits), u"94.000"_s);
    EXPECT_EQ(TrackGapToTeamCarText(m, at(m, car), true, Digits), u"-6.000"_s);
    EXPECT_EQ(trackGaps(), (std::vector<int32_t> {0, 0, -1000, -3000, -6000}));
}

// Now the sum starts at the team car, so the values are positive and the whole 6 s lands on the
// car asked about.
TEST_F(TeamCarOnTrack, CarBehindTheTeamCar)
{
    build(2, 5);

    EXPECT_EQ(AheadOfTeamCarText(m, at(m, car), Digits), u"94.000"_s);
    EXPECT_EQ(BehindTeamCarText(m, at(m, car), Digits), u"6.000"_s);
    EXPECT_EQ(TrackGapToTeamCarText(m, at(m, car), true, Digits), u"6.000"_s);
    EXPECT_EQ(trackGaps(), (std::vector<int32_t> {0, 0, 1000, 3000, 6000}));
}

// The read-only text is the same, without the partial sums stored.
TEST_F(TeamCarOnTrack, ReadOnlyTextStoresNothing)
{
    for (const auto &[team, carAt, text] :
        {std::tuple {5, 2, u"-6.000"_s}, std::tuple {2, 5, u"6.000"_s}}) {
        // Each build begins with a new session, so a sum found below could only come from the
        // calls of this pass.
        build(team, carAt);
        const SessionModel &view = m;
        EXPECT_EQ(TrackGapToTeamCarReadOnly(view, at(m, car), true, Digits), text);
        EXPECT_EQ(trackGaps(), (std::vector<int32_t> {0, 0, 0, 0, 0}));
        EXPECT_EQ(TrackGapToTeamCarReadOnly(view, at(m, m.TeamCarIndex), true, Digits), u"-"_s);
    }
}

// An entry that names no car restarts the sum behind the team car; the other
// sums pass over it.
TEST_F(TeamCarOnTrack, EntryWithoutACar)
{
    build(5, 2);
    // Index 99 lies outside the five cars, so the 2 s at position 4 drop out. The restart also
    // loses the 1 s before it, which is why the two texts add up to 101 s and not to one lap.
    m.RunningOrderScoreboard[4].CompetitorIndex = 99;

    EXPECT_EQ(BehindTeamCarText(m, at(m, car), Digits), u"97.000"_s); // 100 - 3
    EXPECT_EQ(AheadOfTeamCarText(m, at(m, car), Digits), u"4.000"_s); // 1 + 3
    EXPECT_EQ(TrackGapToTeamCarText(m, at(m, car), true, Digits), u"-4.000"_s);
}

struct CrossingCase
{
    const char *name;
    int32_t currentLap;
    std::vector<std::pair<int32_t, int64_t>> crossings; // (lap, elapsed) at line 2
    const char *text;
};

class TrackGapAtTheTeamCarsLine : public testing::TestWithParam<CrossingCase>
{
};

// The team car is on lap 5 and crossed line 2 at 500 s; its last lap took 100 s.
TEST_P(TrackGapAtTheTeamCarsLine, ComparesTheCrossings)
{
    const CrossingCase &c = GetParam();
    // The list is only ever lengthened here, since setting a shorter length would drop later laps.
    const auto crossLine2 = [](TCompetitorInfo &car, int32_t lap, int64_t elapsed) {
        if (car.LapList.length() < lap + 1)
            car.LapList.setLength(lap + 1);
        car.LapList[lap].Crossings.setLength(4);
        car.LapList[lap].Crossings[2].ElapsedTime = elapsed;
    };
    SessionModel m = gapsSession("R");
    const int32_t team = addTeamCar(m);
    at(m, team).CurrentLap = 5;
    at(m, team).Telemetry.LastLineIndex = 2;
    crossLine2(at(m, team), 5, 500000);
    TCompetitorInfo &car = at(m, addCar(m, "7"));
    car.CurrentLap = c.currentLap;
    // Laps 0 to 3 exist but hold no crossings, so the case without crossings has laps to look at
    // and still finds no time.
    car.LapList.setLength(4);
    for (const auto &[lap, elapsed] : c.crossings)
        crossLine2(car, lap, elapsed);
    viewLive(m);

    EXPECT_EQ(TrackGapToTeamCarText(m, car, false, Digits), QString::fromLatin1(c.text)) << c.name;
}

// When only lap 4 has a crossing, its age decides. At 410 s it is 90 s older than the team car's,
// so the car is due at the line in 100 - 90 = 10 s; at 505 s it is already the later one and the
// plain difference of 5 s is used. A current lap of 9 falls back to lap 5, the last in the list.
INSTANTIATE_TEST_SUITE_P(Cases, TrackGapAtTheTeamCarsLine,
    testing::Values(CrossingCase {"same lap", 5, {{4, 403000}, {5, 503000}}, "3.000"},
        CrossingCase {"a lap behind", 5, {{4, 410000}}, "10.000"}, // 100 s - 90 s
        CrossingCase {"a lap behind, later", 5, {{4, 505000}}, "5.000"},
        CrossingCase {"current lap beyond the list", 9, {{5, 498000}}, "-2.000"},
        CrossingCase {"no crossing", 5, {}, ""}));

} // namespace
