/*
 * Checks AssignFlagsToLaps, which gives laps, sections and crossings the flag in force at their
 * elapsed time, in the model as well as in the stored crossing rows. The same call compares a lap
 * with the leader's lap chart and fills LeaderLap, Diff and Gap. The flag tests share a fixture
 * with three flag periods and a database; the leader tests use a bare model without periods and an
 * unconnected database. Starting values mostly differ from the expected ones, so a step that did
 * not run shows up.
 */
#include "model/trackstatus.h"

#include "crossinglogdb.h"
#include "fieldbuilder.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

// A period has only a start and lasts until the next one begins, so the calls must come in rising
// order of start.
void addPeriod(SessionModel &m, const char *flag, int32_t start)
{
    TFlagInfo period;
    period.TrackStatus = QString::fromLatin1(flag);
    period.StartElapsed = start;
    m.FlagPeriods.append(period);
}

// The flag given is the one before the stamping, chosen by the test to be overwritten or kept.
TCrossingInfo crossingAt(int64_t elapsed, const char *flag)
{
    TCrossingInfo crossing;
    crossing.ElapsedTime = elapsed;
    crossing.TrackStatus = QString::fromLatin1(flag);
    return crossing;
}

TSectionTimes sectionAt(int32_t elapsed)
{
    TSectionTimes section;
    section.ElapsedTime = elapsed;
    section.TrackStatus = u"U"_s;
    return section;
}

TLapTimes lapEndingAt(int64_t elapsed, const char *flag)
{
    TLapTimes lap;
    lap.ElapsedTime = elapsed;
    lap.TrackStatus = QString::fromLatin1(flag);
    return lap;
}

// G from 100000, Y from 600000, G from 900000.
class FlagStamping : public CrossingLogDatabase
{
protected:
    void SetUp() override
    {
        // The override hides the base class's SetUp, so it has to be called here for the database
        // fixture to be prepared.
        CrossingLogDatabase::SetUp();
        addPeriod(m, "G", 100000);
        addPeriod(m, "Y", 600000);
        addPeriod(m, "G", 900000);
        TCompetitorInfo &car = m.LiveCompetitors[addCar(m, "7")];
        // An empty lap 0, so that the index into LapList equals the lap number.
        car.LapList.append(TLapTimes {});
        car.LapList.append(lapEndingAt(50000, "X"));
        TLapTimes lap = lapEndingAt(700000, "G");
        // 600000 is exactly where Y begins and 50000 lies before the first period: the two edges
        // of the lookup.
        lap.Crossings = {crossingAt(600000, "G"), crossingAt(50000, "U")};
        // 599999 is one unit before Y and must still be G; 950000 falls into the second G period.
        lap.SectionTimes = {sectionAt(50000), sectionAt(950000), sectionAt(599999)};
        car.LapList.append(lap);

        TLineCrossings line;
        line.Crossings = {crossingAt(650000, "G")};
        m.LineCrossingList = {line};
        TLapDetails row;
        row.Lines = {line};
        row.Lines[0].Crossings = {crossingAt(1000000, "Y")};
        m.LapDetailList = {row};
    }

    const TLapTimes &lap(int64_t n) { return m.LiveCompetitors[0].LapList[n]; }

    SessionModel m;
};

// Laps and their contents differ before the first period at 100000: lap 1, ended at 50000, keeps
// its X, while a crossing and a section at the same 50000 become G, which is also the first
// period's flag.
TEST_F(FlagStamping, LapsSectionsAndCrossingsTakeTheFlagOfTheirTime)
{
    AssignFlagsToLaps(m, db());

    EXPECT_EQ(lap(1).TrackStatus, u"X"_s); // ended before the first period
    EXPECT_EQ(lap(2).TrackStatus, u"Y"_s);
    EXPECT_EQ(lap(2).Crossings[0].TrackStatus, u"Y"_s); // exactly at the start of Y
    EXPECT_EQ(lap(2).Crossings[1].TrackStatus, u"G"_s); // before the first period
    EXPECT_EQ(lap(2).SectionTimes[0].TrackStatus, u"G"_s);
    EXPECT_EQ(lap(2).SectionTimes[1].TrackStatus, u"G"_s);
    EXPECT_EQ(lap(2).SectionTimes[2].TrackStatus, u"G"_s);
    EXPECT_EQ(m.LineCrossingList[0].Crossings[0].TrackStatus, u"Y"_s);
    EXPECT_EQ(m.LapDetailList[0].Lines[0].Crossings[0].TrackStatus, u"G"_s);
}

// Rows are found again by elapsed time, so each needs its own value. The row at 0 keeps its Y
// although 0 is before the first period, unlike the row at 50000, which turns from Y to G. An
// empty flag is filled like a wrong one.
TEST_F(FlagStamping, StoredCrossingsGetTheLetterOfTheirTime)
{
    insertRow({"7", "SF", 650000, "G"});
    insertRow({"7", "T1", 0, "Y"});
    insertRow({"7", "T1", 950000, "G"});
    insertRow({"7", "T1", 120000, ""});
    insertRow({"8", "SF", 50000, "Y"});

    AssignFlagsToLaps(m, db());

    EXPECT_EQ(valueWhere("TrackStatus", "\"ElapsedTime\" = 650000").toString(), u"Y"_s);
    EXPECT_EQ(valueWhere("TrackStatus", "\"ElapsedTime\" = 0").toString(), u"Y"_s);
    EXPECT_EQ(valueWhere("TrackStatus", "\"ElapsedTime\" = 950000").toString(), u"G"_s);
    EXPECT_EQ(valueWhere("TrackStatus", "\"ElapsedTime\" = 120000").toString(), u"G"_s);
    EXPECT_EQ(valueWhere("TrackStatus", "\"ElapsedTime\" = 50000").toString(), u"G"_s);
    // Rows are updated in place: none is added or lost.
    EXPECT_EQ(rowCount(), 5);
}

// With no periods there is no flag to look up, so even a U stays as it is, in memory and in the
// database.
TEST_F(FlagStamping, WithoutFlagPeriodsNothingIsStamped)
{
    m.FlagPeriods = {};
    insertRow({"7", "SF", 650000, "G"});

    AssignFlagsToLaps(m, db());

    EXPECT_EQ(lap(2).TrackStatus, u"G"_s);
    EXPECT_EQ(lap(2).Crossings[1].TrackStatus, u"U"_s);
    EXPECT_EQ(m.LineCrossingList[0].Crossings[0].TrackStatus, u"G"_s);
    EXPECT_EQ(valueWhere("TrackStatus", "\"ElapsedTime\" = 650000").toString(), u"G"_s);
    EXPECT_EQ(lap(2).LeaderLap, 0);
}

// A lap chart whose leader ended lap m at m x 100000 up to lap 12; rows 13 to
// 20 exist for the race still to run and hold nobody yet.
void leaderChart(SessionModel &m)
{
    m.LapChartPositions.setLength(21);
    for (int64_t row = 0; row <= 20; ++row) {
        // Entries 0 to 4, with the leader at 1: a rank is used directly as the index, and 4 is the
        // last that fits.
        m.LapChartPositions[row].setLength(5);
        if (row >= 1 && row <= 12) {
            m.LapChartPositions[row][1].CarNumber = u"1"_s;
            m.LapChartPositions[row][1].ElapsedTime = int32_t(row * 100000);
        }
    }
}

// Gives car 7 a lap 10 and returns a reference into the model, so the test sees what the stamping
// writes. The "old" texts tell a cleared or rewritten gap from one left alone.
TLapTimes &lapTen(SessionModel &m, int32_t rank, int64_t elapsed)
{
    TCompetitorInfo &car = m.LiveCompetitors[addCar(m, "7")];
    car.LapList.setLength(11);
    TLapTimes &lap = car.LapList[10];
    lap.Rank = rank;
    lap.ElapsedTime = elapsed;
    lap.Diff = u"old"_s;
    lap.Gap = u"old"_s;
    return lap;
}

// At 1250000 the leader has ended lap 12 (1200000), and the rows after it hold no car. 12 - 10 = 2
// laps down, hence "2L".
TEST(LeaderLap, LappedCarCountsTheLeadersLaps)
{
    SessionModel m;
    leaderChart(m);
    TLapTimes &lap = lapTen(m, 4, 1250000);

    // No flag periods and no open database: the comparison with the leader must run without
    // either.
    AssignFlagsToLaps(m, QSqlDatabase());

    EXPECT_EQ(lap.LeaderLap, 12);
    EXPECT_EQ(lap.Diff, u"2L"_s);
}

// The leader's LeaderLap is its own lap, 10, and stale gap texts are emptied.
TEST(LeaderLap, LeaderClearsItsGapTexts)
{
    SessionModel m;
    leaderChart(m);
    TLapTimes &lap = lapTen(m, 1, 1000000);

    AssignFlagsToLaps(m, QSqlDatabase());

    EXPECT_EQ(lap.LeaderLap, 10);
    EXPECT_TRUE(lap.Diff.isEmpty());
    EXPECT_TRUE(lap.Gap.isEmpty());
}

// Same time as the lapped car, but rank 5 lies beyond the row's last index 4, so the lap is passed
// over and LeaderLap stays 0.
TEST(LeaderLap, RankOutsideTheChartRowKeepsItsTexts)
{
    SessionModel m;
    leaderChart(m);
    TLapTimes &lap = lapTen(m, 5, 1250000);

    AssignFlagsToLaps(m, QSqlDatabase());

    EXPECT_EQ(lap.LeaderLap, 0);
    EXPECT_EQ(lap.Diff, u"old"_s);
}

struct GapCase
{
    const char *name;
    const char *locale;
    int32_t timeUnit;
    int32_t decimals;
    int64_t behind; // time units behind the leader
    const char *diff;
};

class LeaderGap : public testing::TestWithParam<GapCase>
{
protected:
    // The default locale belongs to the whole process; left at de_DE it would change the decimal
    // separator in later tests.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_P(LeaderGap, IsWrittenInSecondsWithTheSessionDecimals)
{
    const GapCase &c = GetParam();
    QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
    SessionModel m;
    leaderChart(m);
    m.LiveSessionInfo.TimeUnit = c.timeUnit;
    m.LiveSessionInfo.Decimals = c.decimals;
    // The chart is written for time unit 1, so its times are scaled to stay comparable with the
    // lap's.
    for (DynArray<TLapInfo> &row : m.LapChartPositions) {
        for (TLapInfo &entry : row)
            entry.ElapsedTime *= c.timeUnit;
    }
    // Rank 2 on the leader's lap: the leader ends lap 11 only 100000 x unit later, so the gap is
    // given as time, not laps.
    TLapTimes &lap = lapTen(m, 2, 1000000 * int64_t(c.timeUnit) + c.behind);

    AssignFlagsToLaps(m, QSqlDatabase());

    EXPECT_EQ(lap.LeaderLap, 10);
    EXPECT_EQ(lap.Diff, QString::fromLatin1(c.diff));
}

// With unit 10, 15000 units are 1500 ms, written with two decimals as 1.50. The case names become
// test names and so hold letters only.
INSTANTIATE_TEST_SUITE_P(Texts, LeaderGap,
    testing::Values(GapCase {"ThreeDecimals", "C", 1, 3, 1500, "1.500"},
        GapCase {"LocaleSeparator", "de_DE", 1, 3, 1500, "1,500"},
        GapCase {"TenthMilliseconds", "C", 10, 2, 15000, "1.50"}),
    [](const testing::TestParamInfo<GapCase> &info) { return info.param.name; });

} // namespace
