/*
 * Checks the clean-up of a session's field: cars that cannot be shown are dropped, the rest are
 * sorted by number, and indexes stored elsewhere are moved along with their cars. Each test builds
 * a SessionModel, adds cars, changes the few fields that matter, calls UpdateClassRank once and
 * reads the model back. The indexes returned while adding describe the field before that call, so
 * the expected values afterwards are written as new positions.
 */
#include "model/competitorcleanup.h"

#include "fieldbuilder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

// Gives the numbers in field order, so one comparison shows both which cars are left and how they
// were sorted.
std::vector<QString> numbers(const SessionModel &m)
{
    std::vector<QString> list;
    for (const TCompetitorInfo &car : m.LiveCompetitors)
        list.push_back(car.Number);
    return list;
}

struct KeyCase
{
    const char *number;
    const char *key;
};

class SortKey : public testing::TestWithParam<KeyCase>
{
};

TEST_P(SortKey, NumbersOfUpToThreeDigitsSortNumerically)
{
    EXPECT_EQ(CompetitorSortKey(QString::fromLatin1(GetParam().number)),
        QString::fromLatin1(GetParam().key));
}

// Letters are dropped, the digits are cut to the first three and padded on the left with blanks. A
// blank sorts before a digit, so as plain text "  7" comes before " 12" and " 12" before "101".
// The cut means that "1000" gets the key "100", the same as car 100 would.
INSTANTIATE_TEST_SUITE_P(Numbers, SortKey,
    testing::Values(KeyCase {"7", "  7"}, KeyCase {"12", " 12"}, KeyCase {"101", "101"},
        KeyCase {"12T", " 12"}, KeyCase {"t12", " 12"}, KeyCase {"x5", "  5"},
        KeyCase {"1000", "100"}, KeyCase {"", "   "}));

// "12" and "12T" share the key " 12", so their order comes from the order of adding. A sort that
// is not stable could swap them.
TEST(UpdateClassRank, SortsByCarNumberKeepingEqualKeysInOrder)
{
    SessionModel m;
    for (const char *number : {"101", "12", "7", "12T"})
        addCar(m, number);
    viewLive(m);
    UpdateClassRank(m);
    EXPECT_EQ(numbers(m), (std::vector<QString> {u"7"_s, u"12"_s, u"12T"_s, u"101"_s}));
    // The view was set on the live field before the call. It must share the sorted list
    // afterwards, not hold on to the unsorted one.
    EXPECT_TRUE(m.ViewCompetitors.sharesWith(m.LiveCompetitors));
    EXPECT_TRUE(m.ModelErrorText.isEmpty());
}

// The field laps works as a switch: any value above zero gives the car one lap time. The text in
// what is printed when a case fails.
struct RemovalCase
{
    const char *what;
    const char *displayNumber;
    const char *firstName;
    const char *lastName;
    const char *className;
    const char *status;
    int32_t laps;
    bool kept;
};

class Removal : public testing::TestWithParam<RemovalCase>
{
};

TEST_P(Removal, UnshowableRecordsWithoutTimingDataGo)
{
    const RemovalCase &c = GetParam();
    SessionModel m;
    addCar(m, "1");
    const int32_t i = addCar(m, "5");
    // Taken after the last addCar, because a further car could move the records. Car 1 stays
    // untouched, so the field holds two cars when car 5 is kept and one when it goes.
    TCompetitorInfo &car = m.LiveCompetitors[i];
    car.DisplayNumber = QString::fromLatin1(c.displayNumber);
    car.FirstName = QString::fromLatin1(c.firstName);
    car.LastName = QString::fromLatin1(c.lastName);
    car.ClassName = QString::fromLatin1(c.className);
    car.Status = QString::fromLatin1(c.status);
    if (c.laps > 0)
        addLaps(car, {90000});
    UpdateClassRank(m);
    EXPECT_EQ(m.LiveCompetitors.length(), c.kept ? 2 : 1) << c.what;
}

// A name of blanks counts as none, but one of the two names is enough. A missing class removes a
// car just when its status is exactly "IN PIT"; "In Pit" does not match. A recorded lap outweighs
// a missing name or class.
INSTANTIATE_TEST_SUITE_P(Cases, Removal,
    testing::Values(RemovalCase {"named", "5", "Ann", "", "GTD", "Active", 0, true},
        RemovalCase {"no names", "5", " ", "", "GTD", "Active", 0, false},
        RemovalCase {"no number", "", "Ann", "Berg", "GTD", "Active", 0, false},
        RemovalCase {"no class in pit", "5", "Ann", "Berg", "", "IN PIT", 0, false},
        RemovalCase {"no class, other case", "5", "Ann", "Berg", "", "In Pit", 0, true},
        RemovalCase {"no names but laps", "5", "", "", "GTD", "Active", 1, true},
        RemovalCase {"no class in pit but laps", "5", "Ann", "", "", "IN PIT", 1, true}));

TEST(UpdateClassRank, CarWithCrossingsButNoNameIsKept)
{
    SessionModel m;
    const int32_t i = addCar(m, "5");
    TCompetitorInfo &car = m.LiveCompetitors[i];
    car.FirstName.clear();
    car.LastName.clear();
    TLapTimes lap;
    TCrossingInfo crossing;
    crossing.TimeLine = u"SF"_s;
    // The crossing that names a time line comes second, behind a blank one.
    lap.Crossings = {TCrossingInfo {}, crossing};
    car.LapList = {lap};
    UpdateClassRank(m);
    EXPECT_EQ(m.LiveCompetitors.length(), 1);
}

// Field 101, 7, (nameless 3), 12: after the clean-up 7, 12, 101.
TEST(UpdateClassRank, HeldIndexesFollowTheirCars)
{
    // The cars start at 101 = 0, 7 = 1, 3 = 2 and 12 = 3. With car 3 gone and the rest sorted, old
    // index 0 becomes 2, 1 becomes 0 and 3 becomes 1.
    SessionModel m;
    const int32_t c101 = addCar(m, "101");
    const int32_t c7 = addCar(m, "7");
    const int32_t gone = addCar(m, "3");
    const int32_t c12 = addCar(m, "12");
    m.LiveCompetitors[gone].FirstName.clear();
    m.LiveCompetitors[gone].LastName.clear();
    m.LiveCompetitors[c101].Rank = 1;
    m.LiveCompetitors[c12].Rank = 2;
    m.LiveCompetitors[c7].Rank = 0; // not placed
    m.LiveCompetitors[c7].OverallRank = 3; // the last of the three cars
    m.LiveCompetitors[c12].OverallRank = 1;
    m.TeamCarIndex = c12;
    m.LineOrderScoreboard = {TScoreboard {}, TScoreboard {gone, 0}, TScoreboard {c7, 0}};
    m.LiveSessionInfo.BestValidLapCar = c101;
    m.ClassList = {TClassLeader {}};
    m.ClassList[0].LeaderIndex = c7;
    viewLive(m);

    UpdateClassRank(m);

    ASSERT_EQ(numbers(m), (std::vector<QString> {u"7"_s, u"12"_s, u"101"_s}));
    EXPECT_EQ(m.TeamCarIndex, 1);
    // The place that held the dropped car stays in the list with -1, so the places behind it do
    // not shift.
    EXPECT_EQ(placed(m.LineOrderScoreboard), (std::vector<int32_t> {-1, 0}));
    EXPECT_EQ(m.LiveSessionInfo.BestValidLapCar, 2);
    EXPECT_EQ(m.ClassList[0].LeaderIndex, 0);
    // Places serve as indexes into the scoreboards, counted from 1. The overall board follows
    // Rank, the best time board OverallRank: car 101 with Rank 1 is found at new index 2, car 7
    // with OverallRank 3 at new index 0.
    EXPECT_EQ(m.OverallScoreboard[1].CompetitorIndex, 2);
    EXPECT_EQ(m.OverallScoreboard[2].CompetitorIndex, 1);
    EXPECT_EQ(m.BestTimeScoreboard[3].CompetitorIndex, 0);
    EXPECT_EQ(m.BestTimeScoreboard[1].CompetitorIndex, 1);
    EXPECT_TRUE(m.ViewCompetitors.sharesWith(m.LiveCompetitors));
}

TEST(UpdateClassRank, ClassListIsGrownAndNamedFromTheCars)
{
    SessionModel m;
    const int32_t a = addCar(m, "1");
    const int32_t b = addCar(m, "2");
    const int32_t c = addCar(m, "3");
    m.ClassList = {TClassLeader {}};
    m.LiveCompetitors[a].ClassIndex = 0;
    m.LiveCompetitors[a].ClassName = u"LMP2"_s;
    m.LiveCompetitors[b].ClassIndex = 2;
    m.LiveCompetitors[b].ClassName = u"GTD"_s;
    // Index 2 makes the list grow to three entries, and entry 1 stays unnamed because no car has
    // that class. An index of 5000 must not make it grow to 5001.
    m.LiveCompetitors[c].ClassIndex = 5000; // not a class list size
    UpdateClassRank(m);
    ASSERT_EQ(m.ClassList.length(), 3);
    EXPECT_EQ(m.ClassList[0].Name, u"LMP2"_s);
    EXPECT_EQ(m.ClassList[1].Name, QString());
    EXPECT_EQ(m.ClassList[2].Name, u"GTD"_s);
}

TEST(UpdateClassRank, EmptyFieldIsLeftAlone)
{
    SessionModel m;
    UpdateClassRank(m);
    EXPECT_EQ(m.OverallScoreboard.length(), 1);
    EXPECT_TRUE(m.ModelErrorText.isEmpty());
}

} // namespace
