/*
 * Tests the values typed or clicked to change the session's parameters, and what the model does
 * with them. One part is text: averages, seconds, lap numbers and filters are read, and captions
 * are formed from stored values. The rest changes a SessionModel through one command at a time and
 * checks the results that follow from it. Times are whole counts of the session's time unit: unit
 * 1 gives 1000 to the second and unit 10 gives 10000.
 */
#include "model/sessionparameters.h"

#include "model/lapvalidity.h"

#include "fieldbuilder.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

// What a typed value becomes: the custom average, a minimum section time, a whole number.
struct TypedCase
{
    const char *name;
    const char *text;
    int32_t timeUnit;
    std::optional<int32_t> customAverage;
    std::optional<int32_t> seconds;
    std::optional<int32_t> wholeNumber;
};

class TypedValue : public testing::TestWithParam<TypedCase>
{
};

TEST_P(TypedValue, IsReadAsItsPromptReadsIt)
{
    const TypedCase &c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(ReadCustomAverage(text, c.timeUnit), c.customAverage);
    EXPECT_EQ(SecondsTextToTimeUnits(text, c.timeUnit), c.seconds);
    EXPECT_EQ(ReadWholeNumber(text), c.wholeNumber);
}

// With unit 10, 83.4567 becomes 834567, while 1:23.4567 is cut to 83456 ms and then times 10 gives
// 834560. In unit 1, 0.0025 s is 2.5, a tie that goes to the even 2. 3000000 s would be 3000000000
// ms, above the 32-bit limit of 2147483647, so both time readers refuse it although it is a valid
// whole number.
INSTANTIATE_TEST_SUITE_P(Texts, TypedValue,
    testing::Values(
        // Seconds keep their sub-millisecond digits in 0.1 ms units ...
        TypedCase {"TenthMsSeconds", "83.4567", 10, 834567, 834567, std::nullopt},
        // ... a lap time text is cut to whole milliseconds first.
        TypedCase {"TenthMsLapTime", "1:23.4567", 10, 834560, std::nullopt, std::nullopt},
        TypedCase {"MsLapTime", " 1:23.456 ", 1, 83456, std::nullopt, std::nullopt},
        TypedCase {"Zero", "0", 1, 0, 0, 0},
        TypedCase {"HalfUnitRoundsToEven", "0.0025", 1, 2, 2, std::nullopt},
        TypedCase {"NegativeHours", "-2", 1, -2000, -2000, -2},
        TypedCase {"BeyondThirtyTwoBits", "3000000", 1, std::nullopt, std::nullopt, 3000000},
        TypedCase {"NoNumber", "fast", 1, std::nullopt, std::nullopt, std::nullopt},
        TypedCase {"Empty", "", 1, std::nullopt, std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<TypedCase> &info) { return info.param.name; });

TEST(SessionParameterTexts, CaptionsShowTheStoredValue)
{
    // An average of 0 means that none is set, so the caption has no value in brackets.
    EXPECT_EQ(OverrideAverageCaption(0, 10, 4), u"OverRide Average Laptime"_s);
    EXPECT_EQ(OverrideAverageCaption(834567, 10, 4), u"OverRide Average Laptime [83.4567]"_s);
    EXPECT_EQ(OverrideAverageCaption(83456, 1, 3), u"OverRide Average Laptime [83.456]"_s);
    EXPECT_EQ(QRankPlusCaption(3), u"Sort By QRank_3"_s);
    EXPECT_EQ(QRankPlusCaption(0), u"Sort By QRank_0"_s);
    // A -1 gives the plain caption, whereas 0 is shown as a number just like 3; a test for values
    // above 0 would lose that case.
    EXPECT_EQ(QRankPlusCaption(-1), u"Sort By QRank+"_s);
    // Four decimals are stored and three asked for: 83.4567 is rounded to 83.457, not cut.
    EXPECT_EQ(TimeUnitsToSecondsText(834567, 10, 3), u"83.457"_s);
}

TEST(SessionParameterTexts, QRankPlusLapIsTrimmedAndABadOneIsNamed)
{
    EXPECT_EQ(ReadQRankPlusLap(u" 3 "_s).lap, 3);
    EXPECT_EQ(ReadQRankPlusLap(u"-1"_s).lap, -1);
    const QRankPlusInput bad = ReadQRankPlusLap(u" 3a "_s);
    EXPECT_FALSE(bad.lap.has_value());
    EXPECT_EQ(bad.message, u"Invalid Lap Number 3a. Lap not changed."_s);
}

TEST(SessionParameterTexts, OnlyAWildcardFilterMayOutliveTheRun)
{
    EXPECT_EQ(SessionFilterFromInput(u"r1*"_s), u"R1*"_s);
    EXPECT_TRUE(SessionFilterMayBeSaved(u"R1*"_s));
    EXPECT_FALSE(SessionFilterMayBeSaved(u"R1"_s));
    EXPECT_FALSE(SessionFilterMayBeSaved(QString()));
    EXPECT_TRUE(QRollingAverageNeedsConfirmation(u"Q"_s));
    EXPECT_TRUE(QRollingAverageNeedsConfirmation(u"I"_s));
    EXPECT_FALSE(QRollingAverageNeedsConfirmation(u"P"_s));
}

// Sections S1 and S2 (alias "Turn 3"), each with a minimum time.
class SectionMinimum : public testing::Test
{
protected:
    void SetUp() override
    {
        // MinSectionTimes runs in step with SectionList: entry i holds the minimum of section i,
        // so both are appended in the same pass.
        for (const char *name : {"S1", "S2"}) {
            TSectionData section;
            section.Name = QString::fromLatin1(name);
            m.TrackData.SectionList.append(section);
            TSectionTimes minimum;
            minimum.Section = section.Name;
            m.MinSectionTimes.append(minimum);
        }
        m.TrackData.SectionList[1].Alias = u"Turn 3"_s;
    }
    SessionModel m;
};

struct CellCase
{
    const char *name;
    int32_t column;
    int32_t row;
    const char *title;
    SectionMinimumCell::Action action;
    int32_t section;
};

class SectionMinimumCellCase : public SectionMinimum, public testing::WithParamInterface<CellCase>
{
};

TEST_P(SectionMinimumCellCase, ChoosesWhatTheDoubleClickDoes)
{
    const CellCase &c = GetParam();
    const SectionMinimumCell cell
        = SectionMinimumCellAction(m, c.column, c.row, QString::fromUtf8(c.title));
    EXPECT_EQ(cell.action, c.action);
    if (c.action == SectionMinimumCell::Action::SetMinimum) {
        EXPECT_EQ(cell.section, c.section);
    }
}

using Action = SectionMinimumCell::Action;
// In column 2, row 0 does nothing, row 1 rechecks the session bests and the later rows recompute
// all bests. The section cells go by the title, not by the column number: S2* in column 4 still
// gives section 1, with the trailing star ignored, and an alias is accepted in place of the name.
INSTANTIATE_TEST_SUITE_P(Cells, SectionMinimumCellCase,
    testing::Values(CellCase {"OptimalTitle", 2, 0, "", Action::Nothing, -1},
        CellCase {"SessionOptimal", 2, 1, "", Action::RecheckSessionBests, -1},
        CellCase {"CarOptimal", 2, 2, "", Action::RecomputeAllBests, -1},
        CellCase {"LaterCarOptimal", 2, 7, "", Action::RecomputeAllBests, -1},
        CellCase {"MarkedSectionTitle", 4, 1, "S2*", Action::SetMinimum, 1},
        CellCase {"SectionByAlias", 5, 3, "Turn 3", Action::SetMinimum, 1},
        CellCase {"SectionTitleRow", 4, 0, "S1", Action::Nothing, -1},
        CellCase {"UnknownSection", 4, 1, "S9", Action::Nothing, -1},
        CellCase {"NameColumn", 3, 1, "S1", Action::Nothing, -1}),
    [](const testing::TestParamInfo<CellCase> &info) { return info.param.name; });

TEST_F(SectionMinimum, SectionWithoutMinimumEntryIsNotOffered)
{
    // S2 is still in the track data at index 1, but the minimum list now ends at index 0, so there
    // is no entry to write to.
    m.MinSectionTimes.setLength(1);
    EXPECT_EQ(SectionMinimumCellAction(m, 4, 1, u"S2"_s).action, Action::Nothing);
    SetSectionMinimumTime(m, 0, 25000);
    EXPECT_EQ(m.MinSectionTimes[0].SectionTime, 25000);
}

// The team car is found by TeamCarInfo's number, never added.
TEST(CustomAverage, GoesToTheTeamCarAndItsCopy)
{
    SessionModel m;
    addCar(m, "5");
    const int32_t team = addCar(m, "7");
    m.LiveCompetitors[team].RollingAverage = 91000;
    // Cars are in the field, but TeamCarInfo has been given no number to match yet, so nothing is
    // offered and the change is refused.
    EXPECT_FALSE(TeamCarAverage(m).has_value());
    EXPECT_FALSE(ApplyCustomAverage(m, 90000));

    m.TeamCarInfo.Number = u"7"_s;
    ASSERT_TRUE(TeamCarAverage(m).has_value());
    EXPECT_EQ(TeamCarAverage(m)->offered(), 91000); // none set: the car's own average
    EXPECT_TRUE(ApplyCustomAverage(m, 90000));
    // Both records are checked because TeamCarInfo is a record of its own: writing just one would
    // leave the two with different averages.
    EXPECT_EQ(m.LiveCompetitors[team].OverrideAverageLapTime, 90000);
    EXPECT_EQ(m.TeamCarInfo.OverrideAverageLapTime, 90000);
    EXPECT_EQ(TeamCarAverage(m)->offered(), 90000);
    EXPECT_EQ(m.LiveCompetitors.length(), 2);

    m.TeamCarInfo.Number = u"99"_s;
    EXPECT_FALSE(ApplyCustomAverage(m, 1));
    EXPECT_EQ(m.LiveCompetitors.length(), 2);
}

// The command starts at lap 1 and finds each car's fastest two-lap run; the field is ordered by
// those runs.
TEST(QualifyingRollingAverage, RaisesTheRunToTwoLapsAndOrdersTheField)
{
    SessionModel m;
    // The best pair for car 5 is laps 2 and 3, 91000 + 92000 = 183000; for car 7 it is laps 1 and
    // 2, 90000 + 90500 = 180500. The lower total leads, so index 1 stands before index 0.
    addLaps(m.LiveCompetitors[addCar(m, "5")], {95000, 91000, 92000, 93000, 94000});
    addLaps(m.LiveCompetitors[addCar(m, "7")], {90000, 90500, 99000, 99000, 99000});
    CalculateQRollingLapAverage(m, 1);

    EXPECT_EQ(m.LiveSessionInfo.QRunLaps, 2);
    EXPECT_EQ(m.LiveCompetitors[0].QTotalTime, 183000);
    EXPECT_EQ(m.LiveCompetitors[0].QStartLap, 2);
    EXPECT_EQ(m.LiveCompetitors[1].QTotalTime, 180500);
    EXPECT_EQ(m.LiveCompetitors[1].QStartLap, 1);
    EXPECT_EQ(placed(m.QualifyingScoreboard), (std::vector<int32_t> {1, 0}));

    m.LiveSessionInfo.QRunLaps = 3; // a longer run is never cut back
    CalculateQRollingLapAverage(m, 1);
    EXPECT_EQ(m.LiveSessionInfo.QRunLaps, 3);
}

// Use Individual Max Laps clicked: the fuel windows count back from the car's own finish (150
// laps run, 30 to go) instead of the race length of 200 laps; another item leaves them as they
// are. A 2.5-mile track, 2 pace laps and 18.5 gallons at 3.25 miles per gallon: 24.05 laps a tank.
TEST(OptionFlags, FuelWindowsFollowTheIndividualMaxLapsClick)
{
    SessionModel m;
    m.LiveSessionInfo.TrackLength = 2.5;
    m.LiveSessionInfo.PaceLaps = 2;
    m.LiveSessionInfo.RaceLaps = 200;
    TCompetitorInfo &car = m.LiveCompetitors[addCar(m, "7")];
    car.Laps = 150;
    car.LapsToGo = 30;
    car.FuelCapacity = 18.5;
    car.FuelGreen = 3.25;
    car.FuelWindows = {1, 2};

    ModelOptionFlags flags;
    flags.UseIndividualMaxLaps = true;
    flags.Metric = true;
    SetOptionFlags(m, flags, false);
    EXPECT_EQ(car.FuelWindows.vector(), (std::vector<int32_t> {1, 2}));
    EXPECT_TRUE(m.LiveSessionInfo.Metric);
    // The car's own finish is lap 150 + 30 = 180. One tank back is 180 - 24.05 = 155.95, which
    // appears as 156, and six more steps go down to 11.65, which appears as 12. Counting from 200
    // laps would start at 175.95 instead.
    SetOptionFlags(m, flags, true);
    EXPECT_EQ(car.FuelWindows.vector(), (std::vector<int32_t> {12, 36, 60, 84, 108, 132, 156}));
}

TEST(SessionDisplay, ATimeUnitBelowOneCountsInMilliseconds)
{
    for (const auto &[stored, used] : {std::pair {0, 1}, std::pair {-3, 1}, std::pair {10, 10}}) {
        TSessionInfo info;
        info.TimeUnit = stored;
        // The usable unit is returned and also written back to the header, so later readers of the
        // field do not meet 0 or -3.
        EXPECT_EQ(UsableTimeUnit(info), used) << stored;
        EXPECT_EQ(info.TimeUnit, used) << stored;
    }
}

// Exclude Slow Laps: the bound typed in the lap-times window is what every average leaves out
// from then on, the bound itself included.
TEST(MaxLapTime, SetBoundLeavesSlowerLapsOutOfTheAverages)
{
    SessionModel m;
    const int32_t car = addCar(m, "5");
    addLaps(m.LiveCompetitors[car], {90000, 100000, 130000});
    const TLapTimesArray &laps = m.LiveCompetitors[car].LapList;

    SetMaxLapTime(m, 120000);
    // 130000 is over the bound, so the average is (90000 + 100000) / 2 = 95000. With the bound at
    // 100000 the lap equal to it goes too, and 90000 remains.
    EXPECT_EQ(AverageLapTime(m, laps, 0, {}, {}), 95000);
    SetMaxLapTime(m, 100000);
    EXPECT_EQ(AverageLapTime(m, laps, 0, {}, {}), 90000);
}

// A display template's run type reaches the live header only; the rest of the header stays.
TEST(RunType, TemplateRunTypeGoesToTheLiveHeader)
{
    SessionModel model;
    model.LiveSessionInfo.RunType = u"P"_s;
    model.LiveSessionInfo.RunName = u"Practice 1"_s;
    // The view header starts with the same run type, so a change that reached both headers would
    // show here.
    model.ViewSessionInfo.RunType = u"P"_s;
    SetRunType(model, u"Q"_s);
    EXPECT_EQ(model.LiveSessionInfo.RunType, u"Q"_s);
    EXPECT_EQ(model.LiveSessionInfo.RunName, u"Practice 1"_s);
    EXPECT_EQ(model.ViewSessionInfo.RunType, u"P"_s);
}

} // namespace
