#include "model/teamcar.h"

#include "fieldbuilder.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

struct ListCase
{
    const char16_t *typed;
    const char16_t *kept;
};

class TeamCarList : public testing::TestWithParam<ListCase>
{
};

TEST_P(TeamCarList, NormalisedAsKept)
{
    EXPECT_EQ(NormalizeTeamCarList(QString::fromUtf16(GetParam().typed)),
        QString::fromUtf16(GetParam().kept));
}

INSTANTIATE_TEST_SUITE_P(Answers, TeamCarList,
    testing::Values(ListCase {u"12, 7", u"12,7"}, ListCase {u"12  7", u"12,7"},
        // The double-comma rule runs once: three blanks leave two commas.
        ListCase {u"12   7", u"12,,7"}, ListCase {u" ,12,", u"12"}, ListCase {u"", u""}));

struct ToggleCase
{
    const char16_t *list;
    const char16_t *number;
    bool append;
    const char16_t *result;
};

class TeamCarToggle : public testing::TestWithParam<ToggleCase>
{
};

TEST_P(TeamCarToggle, AddsInFrontAppendsOrRemoves)
{
    const ToggleCase &c = GetParam();
    EXPECT_EQ(ToggleTeamCar(QString::fromUtf16(c.list), QString::fromUtf16(c.number), c.append),
        QString::fromUtf16(c.result));
}

INSTANTIATE_TEST_SUITE_P(Gestures, TeamCarToggle,
    testing::Values(ToggleCase {u"", u"5", false, u"5"},
        ToggleCase {u"12,7", u"5", false, u"5,12,7"}, // the new car is the team car
        ToggleCase {u"12,7", u"5", true, u"12,7,5"}, // with Alt: the team car stays
        ToggleCase {u"12,7", u"12", false, u"7"}, // the next car becomes the team car
        ToggleCase {u"12,7,3", u"7", true, u"12,3"},
        // A number inside another one is not that car.
        ToggleCase {u"112,7", u"12", false, u"12,112,7"}));

TEST(InTeamCarList, WholeNumbersOnlyAndNeverAnEmptyOne)
{
    EXPECT_TRUE(InTeamCarList(u"12,7"_s, u"7"_s));
    EXPECT_TRUE(InTeamCarList(u"12,7"_s, u"12"_s));
    EXPECT_FALSE(InTeamCarList(u"112,7"_s, u"12"_s));
    // A list kept with a double comma holds no empty car.
    EXPECT_FALSE(InTeamCarList(u"12,,7"_s, QString()));
    EXPECT_FALSE(InTeamCarList(QString(), QString()));
}

TEST(ResolveTeamCar, FirstNumberWithoutAddingACar)
{
    SessionModel model;
    test::addCar(model, "7");
    const int32_t twelve = test::addCar(model, "12");
    model.LiveCompetitors[twelve].Laps = 9;

    EXPECT_EQ(ResolveTeamCar(model, u"12,7"_s), twelve);
    EXPECT_EQ(model.TeamCarInfo.Number, u"12"_s);
    EXPECT_EQ(model.TeamCarInfo.Laps, 9);

    EXPECT_EQ(ResolveTeamCar(model, u"99,7"_s), -1);
    EXPECT_EQ(model.LiveCompetitors.length(), 2) << "a number not in the field adds no car";

    EXPECT_EQ(ResolveTeamCar(model, QString()), -1);
    EXPECT_TRUE(model.TeamCarInfo.Number.isEmpty());
}

// The option items keep the last copy of a team car that is not (or no longer) in the field.
TEST(LookUpTeamCar, KeepsTheLastCopyWhenTheCarIsAbsent)
{
    SessionModel model;
    const int32_t twelve = test::addCar(model, "12");
    model.LiveCompetitors[twelve].Laps = 9;

    EXPECT_EQ(LookUpTeamCar(model, u" 12 ,7"_s), twelve);
    EXPECT_EQ(model.TeamCarInfo.Laps, 9);
    for (const QString &list : {u"99,12"_s, QString()}) {
        EXPECT_EQ(LookUpTeamCar(model, list), -1) << list.toStdString();
        EXPECT_EQ(model.TeamCarIndex, -1);
        EXPECT_EQ(model.TeamCarInfo.Number, u"12"_s);
        EXPECT_EQ(model.LiveCompetitors.length(), 1);
    }
}

// The map meets the view's cars one by one: only the one wearing the team car's number moves
// TeamCarIndex, to its place in the view.
TEST(FollowTeamCarInView, OnlyTheTeamCarsNumberMovesTheIndex)
{
    SessionModel model;
    test::addCar(model, "3");
    test::addCar(model, "12");
    test::viewLive(model);
    model.TeamCarInfo.Number = u"12"_s;
    model.TeamCarIndex = 7;
    EXPECT_FALSE(FollowTeamCarInView(model, 0));
    EXPECT_EQ(model.TeamCarIndex, 7);
    EXPECT_TRUE(FollowTeamCarInView(model, 1));
    EXPECT_EQ(model.TeamCarIndex, 1);
    EXPECT_THROW(FollowTeamCarInView(model, 2), RangeError);
}

// Padding a copy of a field car gives the splits a current lap and section slots without
// touching the car it came from; a car below lap 0 counts from 0.
TEST(PadCarLists, CopiesGetTheTracksSectionsAndTheFieldCarKeepsItsLists)
{
    SessionModel model;
    const int32_t c = test::addCar(model, "12");
    test::addLaps(model.LiveCompetitors[c], {90000, 91000});
    model.LiveCompetitors[c].BestLap.SectionTimes.setLength(5);
    model.TeamCarInfo = model.LiveCompetitors[c];

    PadTeamCarLists(model, 3);
    const TCompetitorInfo &team = model.TeamCarInfo;
    EXPECT_EQ(team.BestLap.SectionTimes.length(), 3);
    EXPECT_EQ(team.OptimalLap.SectionTimes.length(), 3);
    EXPECT_EQ(team.BestLapDelta.SectionTimes.length(), 3);
    EXPECT_EQ(team.OptimalLapDelta.SectionTimes.length(), 3);
    ASSERT_EQ(team.LapList.length(), 4); // laps 0..2 and the lap in progress
    EXPECT_EQ(team.LapList[3].SectionTimes.length(), 3);
    EXPECT_EQ(team.LapList[2].LapTime, 91000);

    const TCompetitorInfo &field = model.LiveCompetitors[c];
    EXPECT_EQ(field.LapList.length(), 3);
    EXPECT_EQ(field.BestLap.SectionTimes.length(), 5);

    TCompetitorInfo fresh;
    fresh.Laps = -1;
    PadCarLists(fresh, 2);
    EXPECT_EQ(fresh.Laps, 0);
    ASSERT_EQ(fresh.LapList.length(), 2);
    EXPECT_EQ(fresh.LapList[1].SectionTimes.length(), 2);
}

} // namespace
} // namespace vantrel
