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

} // namespace
} // namespace vantrel
