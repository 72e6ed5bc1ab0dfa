/*
 * Checks three small decisions: how an answer typed for a car edits the comma-separated team car
 * list, which competitor becomes the team car, and which times a timeline check is run for. The
 * first and last are table-driven and compare a returned value; the team car test calls the
 * resolver repeatedly on one model, so each call must also undo what the previous one left.
 */
#include "model/racecontrol.h"
#include "model/teamcar.h"

#include "fieldbuilder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

struct FindCarCase
{
    const char *name;
    const char *list;
    const char *answer;
    const char *expected;
};

class FindCar : public testing::TestWithParam<FindCarCase>
{
};

TEST_P(FindCar, EditsTheTeamCarList)
{
    const FindCarCase &c = GetParam();
    EXPECT_EQ(FindCarList(QString::fromUtf8(c.list), QString::fromUtf8(c.answer)),
        QString::fromUtf8(c.expected));
}

// The answer is read in one of three ways. A lone x of either case empties the list, a lower-case
// x with a number removes that car, and other text goes to the front: 7 on 5,7,9 gives 7,5,9
// without a duplicate, and 12 14 becomes 12,14 ahead of the old entries. Removal compares whole
// entries, so x7 on 5,17,7 keeps 17.
INSTANTIATE_TEST_SUITE_P(Answers, FindCar,
    testing::Values(FindCarCase {"LowerXClears", "5,7,9", "x", ""},
        FindCarCase {"UpperXClears", "5,7,9", "X", ""},
        // Only a lower-case x removes: X5 is a car number.
        FindCarCase {"UpperXBeforeNumberAdds", "5,7,9", "X5", "X5,5,7,9"},
        FindCarCase {"ListedCarMovesToFront", "5,7,9", "7", "7,5,9"},
        FindCarCase {"FirstCarStays", "5,7,9", "5", "5,7,9"},
        FindCarCase {"LastCarMovesToFront", "5,7,9", "9", "9,5,7"},
        FindCarCase {"RemovesOne", "5,7,9", "x7", "5,9"},
        FindCarCase {"RemovesOnlyWholeNumbers", "5,17,7", "x7", "5,17"},
        FindCarCase {"BlankSeparatedCarsAdded", "5,7,9", "12 14", "12,14,5,7,9"},
        FindCarCase {"NewCarInFront", "5,7,9", "3", "3,5,7,9"},
        FindCarCase {"CancelledAddsNothing", "5,7,9", "", "5,7,9"},
        FindCarCase {"FirstCarOfEmptyList", "", "7", "7"}),
    [](const testing::TestParamInfo<FindCarCase> &info) { return info.param.name; });

TEST(TeamCar, IsTheListsFirstCarWhenItIsInTheField)
{
    SessionModel m;
    addCar(m, "5");
    const int32_t seven = addCar(m, "7");

    // The first entry decides, although car 5 was added to the field earlier.
    ResolveTeamCarClearingAbsent(m, u"7,5"_s);
    EXPECT_EQ(m.TeamCarIndex, seven);
    EXPECT_EQ(m.TeamCarInfo.Number, u"7"_s);

    // A first car that is not in the field leaves no team car and adds none.
    ResolveTeamCarClearingAbsent(m, u"99,5"_s);
    // Car 5, second in the list, is in the field but is not used as a substitute. The index and
    // the copied car record are both reset.
    EXPECT_EQ(m.TeamCarIndex, -1);
    EXPECT_TRUE(m.TeamCarInfo.Number.isEmpty());
    EXPECT_EQ(m.LiveCompetitors.length(), 2);

    // An empty list gives the same result as an absent first car.
    ResolveTeamCarClearingAbsent(m, QString());
    EXPECT_EQ(m.TeamCarIndex, -1);
}

struct TimelineCase
{
    const char *name;
    const char *runType;
    int32_t startTime;
    int32_t leaderLaps; // -1: nobody at position 1
    std::vector<int32_t> times;
};

class TimelineChecks : public testing::TestWithParam<TimelineCase>
{
};

TEST_P(TimelineChecks, RunForTheSessionsStart)
{
    const TimelineCase &c = GetParam();
    SessionModel m;
    m.LiveSessionInfo.RunType = QString::fromLatin1(c.runType);
    m.LiveSessionInfo.StartTime = c.startTime;
    if (c.leaderLaps >= 0) {
        const int32_t leader = addCar(m, "7");
        m.LiveCompetitors[leader].Laps = c.leaderLaps;
        // Position 1 is at index 1, so two entries are needed to hold a leader.
        m.OverallScoreboard.setLength(2);
        m.OverallScoreboard[1].CompetitorIndex = leader;
    }
    EXPECT_EQ(TimelineCheckTimes(m), c.times);
}

// A start time of 0 means no check at all, even with a leader on lap 3. A race is checked at 0 and
// at its start time whether or not there is a leader. Practice adds the check at 0 once the leader
// has completed a lap; with no leader, or one on 0 laps, the start time stands alone.
INSTANTIATE_TEST_SUITE_P(Sessions, TimelineChecks,
    testing::Values(TimelineCase {"NotStarted", "R", 0, 3, {}},
        TimelineCase {"Race", "R", 36000000, -1, {0, 36000000}},
        TimelineCase {"PracticeLeaderWithoutLap", "P", 36000000, 0, {36000000}},
        TimelineCase {"PracticeWithoutLeader", "P", 36000000, -1, {36000000}},
        TimelineCase {"PracticeLeaderWithLap", "P", 36000000, 1, {0, 36000000}}),
    [](const testing::TestParamInfo<TimelineCase> &info) { return info.param.name; });

} // namespace
