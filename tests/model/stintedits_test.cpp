/*
 * Checks looking up, changing, inserting and deleting a car's stints after the fact. A test loads
 * rows with setStints, may record a pit crossing, then names the wanted stint by a key of car
 * number, start lap, end lap and driver. The edit works directly on the fixture's model, and
 * stints() turns the outcome into short texts to compare. Much of what is checked concerns the
 * neighbouring stints, whose laps and times have to follow the edited one.
 */
#include "model/stintedits.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// An argument given as {} leaves that field of the stint unchanged: values(19, 1800, {}, {}, {})
// moves the start and keeps driver and end.
StintValues values(std::optional<int32_t> startLap, std::optional<int32_t> startTime,
    std::optional<QString> driver, std::optional<int32_t> endLap, std::optional<int32_t> endTime)
{
    StintValues v;
    v.StartLap = startLap;
    v.StartTime = startTime;
    v.Driver = std::move(driver);
    v.EndLap = endLap;
    v.EndTime = endTime;
    return v;
}

// One row for setStints. Both laps come before both times, unlike in the text from stints(): {21,
// 44, 2000, 4400, "B", 3} reads back as "21-44 B 2000-4400".
struct S
{
    int32_t startLap;
    int32_t endLap;
    int32_t startTime;
    int32_t endTime;
    const char *driver;
    int32_t endRank = 0;
};

// Car 7 of a session timed in milliseconds that started at midnight (so a time of day is the
// elapsed time as a fraction of the day), on a track whose pit-in line is timing line 0 and
// pit-out line timing line 1, with 61 laps and no crossings until a test sets one.
class StintEditsTest : public testing::Test
{
protected:
    StintEditsTest()
    {
        model.LiveSessionInfo.TimeUnit = 1;
        model.PitInLineIndex = 0;
        model.PitOutLineIndex = 1;
        TCompetitorInfo car;
        car.Number = u"7"_s;
        car.Laps = 60;
        // Laps 0 to 60, so that a lap number is also its index in the list.
        car.LapList.setLength(61);
        for (int64_t n = 0; n <= 60; ++n) {
            // At 100 per lap, lap n ends at n * 100, which is where the stint times in the tests
            // come from: lap 20 ends at 2000, lap 44 at 4400.
            car.LapList[n].LapTime = 100;
            car.LapList[n].TrackStatus = u"G"_s;
            car.LapList[n].LapStatus = u"T"_s;
            car.LapList[n].Crossings.setLength(2);
        }
        model.LiveCompetitors.append(car);
    }

    TCompetitorInfo &car() { return model.LiveCompetitors[0]; }

    void setStints(const std::vector<S> &stints)
    {
        // Emptying the list first lets a test load fresh rows several times.
        car().Stints.setLength(0);
        for (const S &s : stints) {
            TStint stint;
            stint.StartLap = s.startLap;
            stint.EndLap = s.endLap;
            stint.StartTime = s.startTime;
            stint.EndTime = s.endTime;
            stint.DriverName = QString::fromLatin1(s.driver);
            stint.EndRank = s.endRank;
            // 86400000 is the number of milliseconds in a day. Setting the time of day here lets a
            // test see whether an edit moves it together with the end time.
            stint.EndTOD = s.endTime / 86400000.0;
            car().Stints.append(stint);
        }
    }

    void crossing(int32_t lap, int32_t line, int64_t elapsed)
    {
        car().LapList[lap].Crossings[line].ElapsedTime = elapsed;
    }

    // Each stint as "start-end driver startTime-endTime".
    QStringList stints()
    {
        QStringList texts;
        for (const TStint &s : car().Stints)
            texts.append(u"%1-%2 %3 %4-%5"_s.arg(s.StartLap)
                             .arg(s.EndLap)
                             .arg(s.DriverName)
                             .arg(s.StartTime)
                             .arg(s.EndTime));
        return texts;
    }

    SessionModel model;
    // The rows join without a gap: each next stint starts one lap after the previous end and at
    // the same time. The end ranks differ, so that after a merge it is clear whose end was taken
    // over.
    const std::vector<S> three {
        {1, 20, 0, 2000, "A", 5}, {21, 44, 2000, 4400, "B", 3}, {45, 60, 4400, 6000, "C", 2}};
};

TEST_F(StintEditsTest, FindsTheStintByCarLapsAndDriverWithoutAddingACar)
{
    setStints(three);
    // All four parts of the key have to match. The failing lookups below each change one of them.
    const auto place = FindStint(model, {u"7"_s, 21, 44, u"B"_s});
    ASSERT_TRUE(place);
    EXPECT_EQ(place->Car, 0);
    EXPECT_EQ(place->Stint, 1);
    EXPECT_FALSE(FindStint(model, {u"7"_s, 21, 44, u"b"_s})) << "the driver exactly";
    EXPECT_FALSE(FindStint(model, {u"7"_s, 21, 45, u"B"_s}));
    EXPECT_FALSE(FindStint(model, {u"8"_s, 21, 44, u"B"_s}));
    // An edit for a car that is not in the field returns false, and the car list keeps its single
    // entry.
    EXPECT_FALSE(EditStint(model, {u"8"_s, 21, 44, u"B"_s}, values({}, {}, u"X"_s, {}, {})));
    EXPECT_EQ(model.LiveCompetitors.length(), 1);
}

// Runs each case from the same three stints. A start moved back to 19 cuts the previous stint to
// lap 18, while a start moved on to 23 leaves it ending at 20. An end moved back to 40 pulls the
// next stint's start time to 4000 but keeps its start lap 45. An end moved on to 50 sets the next
// start lap to 51 but keeps its start time 4400. A recorded pit crossing takes precedence over the
// proposed time for the neighbour.
TEST_F(StintEditsTest, EditingPullsTheNeighboursIntoLine)
{
    struct Case
    {
        const char *name;
        StintKey key;
        StintValues values;
        std::vector<std::pair<int32_t, std::pair<int32_t, int64_t>>> crossings; // lap, line, time
        QStringList stints;
    };
    const Case cases[] = {
        {"start moved back from 21 to 19 at the proposed time", {u"7"_s, 21, 44, u"B"_s},
            values(19, 1800, {}, {}, {}), {},
            {u"1-18 A 0-1800"_s, u"19-44 B 1800-4400"_s, u"45-60 C 4400-6000"_s}},
        {"the previous end at the pit-in crossing of its new end lap", {u"7"_s, 21, 44, u"B"_s},
            values(19, 1800, {}, {}, {}), {{18, {0, 1790}}},
            {u"1-18 A 0-1790"_s, u"19-44 B 1800-4400"_s, u"45-60 C 4400-6000"_s}},
        {"a later start leaves the previous stint's end", {u"7"_s, 21, 44, u"B"_s},
            values(23, 2300, {}, {}, {}), {},
            {u"1-20 A 0-2000"_s, u"23-44 B 2300-4400"_s, u"45-60 C 4400-6000"_s}},
        {"ending earlier pulls the next start back", {u"7"_s, 21, 44, u"B"_s},
            values({}, {}, {}, 40, 4000), {},
            {u"1-20 A 0-2000"_s, u"21-40 B 2000-4000"_s, u"45-60 C 4000-6000"_s}},
        {"to the next stint's pit-out crossing", {u"7"_s, 21, 44, u"B"_s},
            values({}, {}, {}, 40, 4000), {{45, {1, 4050}}},
            {u"1-20 A 0-2000"_s, u"21-40 B 2000-4000"_s, u"45-60 C 4050-6000"_s}},
        {"ending later moves only the next start lap", {u"7"_s, 21, 44, u"B"_s},
            values({}, {}, {}, 50, 5000), {},
            {u"1-20 A 0-2000"_s, u"21-50 B 2000-5000"_s, u"51-60 C 4400-6000"_s}},
        {"the last stint touches only its predecessor", {u"7"_s, 45, 60, u"C"_s},
            values(40, 4000, u"D"_s, {}, {}), {},
            {u"1-20 A 0-2000"_s, u"21-39 B 2000-4000"_s, u"40-60 D 4000-6000"_s}},
    };
    for (const Case &c : cases) {
        setStints(three);
        // The crossings are replaced by empty arrays before they are sized again, so a crossing
        // time set for one case cannot decide the next.
        for (int64_t n = 0; n <= 60; ++n)
            car().LapList[n].Crossings = DynArray<TCrossingInfo>();
        for (int64_t n = 0; n <= 60; ++n)
            car().LapList[n].Crossings.setLength(2);
        for (const auto &[lap, at] : c.crossings)
            crossing(lap, at.first, at.second);
        ASSERT_TRUE(EditStint(model, c.key, c.values)) << c.name;
        EXPECT_EQ(stints(), c.stints) << c.name;
    }
    // A moved time takes its time of day along; the statistics are counted again.
    EXPECT_DOUBLE_EQ(car().Stints[1].EndTOD, 4000.0 / 86400000.0);
    // This looks at what the last case left behind: the stint of laps 40 to 60 has 60 - 40 + 1 =
    // 21 laps, all green in the fixture.
    EXPECT_EQ(car().Stints[2].GreenLaps, 21);
}

// The found stint keeps the laps before the new start and the inserted one follows it with the
// given values.
TEST_F(StintEditsTest, InsertingSplitsTheStint)
{
    // An ended single stint split at lap 31, the end left as it was.
    setStints({{1, 60, 0, 6000, "A", 4}});
    const StintValues split = values(31, 3000, u"B"_s, 60, 6000);
    ASSERT_TRUE(InsertStint(model, {u"7"_s, 1, 60, u"A"_s}, split));
    EXPECT_EQ(stints(), (QStringList {u"1-30 A 0-3000"_s, u"31-60 B 3000-6000"_s}));
    // The second half takes over the end of the split stint, so the old end rank goes with it.
    EXPECT_EQ(car().Stints[1].EndRank, 4);
    // With A's pit-in crossing on lap 30 known, A ends there.
    setStints({{1, 60, 0, 6000, "A", 4}});
    crossing(30, 0, 2980);
    ASSERT_TRUE(InsertStint(model, {u"7"_s, 1, 60, u"A"_s}, split));
    EXPECT_EQ(stints(), (QStringList {u"1-30 A 0-2980"_s, u"31-60 B 3000-6000"_s}));

    // Into a running stint: the found stint keeps running.
    setStints({{1, 0, 0, 0, "A"}});
    // An end lap and end time of 0 mark a running stint. Both stints stay open here, as the found
    // one is not ended at lap 30.
    ASSERT_TRUE(InsertStint(model, {u"7"_s, 1, 0, u"A"_s}, values(31, 3000, u"B"_s, 0, 0)));
    EXPECT_EQ(stints(), (QStringList {u"1-0 A 0-0"_s, u"31-0 B 3000-0"_s}));

    // In the middle: the following stint starts behind the new end lap.
    setStints(three);
    // The new end lap 47 reaches into C, whose start lap becomes 48. Its start time stays 4400, as
    // when an edit moves an end later.
    ASSERT_TRUE(InsertStint(model, {u"7"_s, 21, 44, u"B"_s}, values(30, 3000, u"X"_s, 47, 4700)));
    EXPECT_EQ(stints(),
        (QStringList {u"1-20 A 0-2000"_s, u"21-29 B 2000-3000"_s, u"30-47 X 3000-4700"_s,
            u"48-60 C 4400-6000"_s}));
}

// A deleted stint's laps go to the previous stint, or to the next one if it was the first. In both
// merges below the joined stint spans laps 1 to 44 and carries the driver of the deleted stint.
TEST_F(StintEditsTest, DeletingMergesIntoTheNeighbour)
{
    setStints(three);
    ASSERT_TRUE(DeleteStint(model, {u"7"_s, 21, 44, u"B"_s}));
    EXPECT_EQ(stints(), (QStringList {u"1-44 B 0-4400"_s, u"45-60 C 4400-6000"_s}));
    // setStints does not fill StopTime, so this value comes from the merge, equal to the new end
    // time.
    EXPECT_EQ(car().Stints[0].StopTime, 4400);
    EXPECT_EQ(car().Stints[0].EndRank, 3);

    setStints({three[0], three[1]});
    ASSERT_TRUE(DeleteStint(model, {u"7"_s, 1, 20, u"A"_s}));
    EXPECT_EQ(stints(), (QStringList {u"1-44 A 0-4400"_s}));
    const TStint &merged = car().Stints[0];
    EXPECT_EQ(merged.EndRank, 3);
    EXPECT_DOUBLE_EQ(merged.EndTOD, 4400 / 86400000.0);
    EXPECT_EQ(merged.StopTime, 4400);

    // With no neighbour to merge into, the list becomes empty, and the same key then finds
    // nothing.
    setStints({three[0]});
    ASSERT_TRUE(DeleteStint(model, {u"7"_s, 1, 20, u"A"_s}));
    EXPECT_TRUE(car().Stints.isEmpty());
    EXPECT_FALSE(DeleteStint(model, {u"7"_s, 1, 20, u"A"_s}));
}

} // namespace
} // namespace vantrel
