/*
 * Checks the comparison rows that a one-car time card gets when the session summary is switched
 * on: the session best, the leader, and the card car's differences to both. The fixture's SetUp
 * builds a model of three cars; a test then alters the model or the card options, calls fill with
 * the car numbers and reads the table back by the code in its Car column. Such changes have to
 * come before fill, because the rows are computed there. Lap times go in as milliseconds and are
 * read back as seconds.
 */
#include "analysis/timecard/timecardfill.h"
#include "timecardfixture.h"

#include <ostream>

using namespace Qt::StringLiterals;

namespace vantrel::testing_timecard {
namespace {

// Times are in milliseconds. Entry 0 is read back as column S1 and entry 2 as T1; entry 1 keeps
// its default, so no expectation here can rest on it.
TLapTimes timedLap(int64_t lapTime, int32_t s1, int32_t t1, const QString &driver = {})
{
    TLapTimes l;
    l.LapTime = lapTime;
    l.Driver = driver;
    l.SectionTimes.setLength(3);
    l.SectionTimes[0].SectionTime = s1;
    l.SectionTimes[2].SectionTime = t1;
    return l;
}

// Car 7 (index 0, the card's car), the overall leader car 3 (index 1) and
// car 12 (index 2), leader of the second class. Session best sections 58 s.
class TimeCardSummary : public TimeCardFixture
{
protected:
    void SetUp() override
    {
        TimeCardFixture::SetUp();
        card.Options.IncludeSessionSummary = true;
        model.SessionBestSections = timedLap(58000, 28000, 2900);

        TCompetitorInfo mine = car(u"7"_s, 1);
        mine.Rank = 2;
        // The optimal laps are spaced so that a mixed-up reference shows: car 7's 59.0 s is 1.0 s
        // behind the session best but only 0.5 s behind the leader's 58.5 s.
        mine.OptimalLap = timedLap(59000, 29000, 3000);
        mine.BestLap = timedLap(60000, 30000, 3100);
        TCompetitorInfo leader = car(u"3"_s, 1);
        leader.Rank = 1;
        leader.OptimalLap = timedLap(58500, 28500, 2950, u"Cy Fox"_s);
        leader.BestLap = timedLap(59000, 29000, 3000, u"Cy Fox"_s);
        leader.BestLap.Lap = 4;
        leader.BestLap.TrackStatus = u"G"_s;
        leader.BestLap.ElapsedTime = 240000;
        leader.BestLap.TOD = 1240000;
        TCompetitorInfo classLeader = car(u"12"_s, 1);
        classLeader.Rank = 3;
        classLeader.OptimalLap = timedLap(61000, 30000, 3300, u"Di Roe"_s);
        model.LiveCompetitors = {mine, leader, classLeader};
        // The first number of an entry is an index into LiveCompetitors. They are appended in rank
        // order: car 3, car 7, car 12.
        model.OverallScoreboard.append({1, 0});
        model.OverallScoreboard.append({0, 0});
        model.OverallScoreboard.append({2, 0});
        TClassLeader first;
        // Leader indexes point into LiveCompetitors too, so the order of that list must not change
        // without these.
        first.LeaderIndex = 1;
        TClassLeader second;
        second.LeaderIndex = 2;
        model.ClassList = {first, second};
    }

    QStringList summaryCodes()
    {
        static const QStringList codes
            = {u"BTL"_s, u"VsTL"_s, u"P1TL"_s, u"VsP1TL"_s, u"P1BL"_s, u"VsP1BL"_s};
        QStringList found;
        for (const QSqlRecord &r : rows()) {
            if (codes.contains(r.value(u"Car"_s).toString()))
                found.append(r.value(u"Car"_s).toString());
        }
        // Sorted, so the table's row order does not matter and expected lists are written
        // alphabetically. Duplicates are kept, so a code written twice fails the comparison.
        found.sort();
        return found;
    }

    QSqlRecord summary(const QString &code)
    {
        const std::optional<QSqlRecord> r = row(code);
        // A missing row fails the test here, yet an empty record is returned, so the remaining
        // expectations still run and no empty optional is read.
        EXPECT_TRUE(r) << code.toStdString();
        return r.value_or(QSqlRecord());
    }
};

TEST_F(TimeCardSummary, RowsSetTheCardCarAgainstTheSessionAndP1)
{
    fill(u"7"_s);

    const QSqlRecord best = summary(u"BTL"_s);
    EXPECT_EQ(best.value(u"Driver"_s).toString(), u"Best Theoretical"_s);
    EXPECT_DOUBLE_EQ(best.value(u"LapTime"_s).toDouble(), 58.0);
    EXPECT_NEAR(best.value(u"Speed"_s).toDouble(), 124.137931, 1e-6);
    EXPECT_DOUBLE_EQ(best.value(u"S1"_s).toDouble(), 28.0);
    EXPECT_DOUBLE_EQ(best.value(u"T1"_s).toDouble(), 2.9);

    const QSqlRecord vsBest = summary(u"VsTL"_s);
    EXPECT_EQ(vsBest.value(u"P"_s).toString(), u"0"_s);
    EXPECT_DOUBLE_EQ(vsBest.value(u"LapTime"_s).toDouble(), 1.0);
    // Speed differences are reference minus card car, the reverse of the times, so a slower card
    // car is positive in both: 7200 / 58 - 7200 / 59 = 2.104033, beside 59.0 - 58.0 = 1.0 for the
    // lap.
    EXPECT_NEAR(vsBest.value(u"Speed"_s).toDouble(), 2.104033, 1e-6);
    EXPECT_DOUBLE_EQ(vsBest.value(u"S1"_s).toDouble(), 1.0);
    // 3.0 - 2.9 is not exactly 0.1 in binary floating point, hence the tolerance.
    EXPECT_NEAR(vsBest.value(u"T1"_s).toDouble(), 0.1, 1e-12);

    const QSqlRecord p1 = summary(u"P1TL"_s);
    EXPECT_EQ(p1.value(u"P"_s).toString(), u"1"_s);
    EXPECT_EQ(p1.value(u"Driver"_s).toString(), u"Cy Fox"_s);
    EXPECT_DOUBLE_EQ(p1.value(u"LapTime"_s).toDouble(), 58.5);

    const QSqlRecord vsP1 = summary(u"VsP1TL"_s);
    EXPECT_DOUBLE_EQ(vsP1.value(u"LapTime"_s).toDouble(), 0.5);
    EXPECT_NEAR(vsP1.value(u"Speed"_s).toDouble(), 1.043025, 1e-6);
    EXPECT_DOUBLE_EQ(vsP1.value(u"S1"_s).toDouble(), 0.5);

    const QSqlRecord p1Best = summary(u"P1BL"_s);
    EXPECT_EQ(p1Best.value(u"Lap"_s).toInt(), 4);
    EXPECT_EQ(p1Best.value(u"Flag"_s).toString(), u"G"_s);
    EXPECT_DOUBLE_EQ(p1Best.value(u"ElapsedTime"_s).toDouble(), 240.0);
    EXPECT_DOUBLE_EQ(p1Best.value(u"TOD"_s).toDouble(), 1240.0);
    EXPECT_DOUBLE_EQ(p1Best.value(u"S1"_s).toDouble(), 29.0);

    const QSqlRecord vsP1Best = summary(u"VsP1BL"_s);
    EXPECT_DOUBLE_EQ(vsP1Best.value(u"LapTime"_s).toDouble(), 1.0);
    EXPECT_NEAR(vsP1Best.value(u"Speed"_s).toDouble(), 2.033898, 1e-6);

    // Written again in place by the next fill.
    fill(u"7"_s);
    // One row besides the six summary rows: the second fill replaced them and did not append
    // another set.
    EXPECT_EQ(rows().size(), 1u + 6u);
}

TEST_F(TimeCardSummary, TwoCarCardGetsNone)
{
    // The summary option is still on from SetUp; the second car number alone suppresses the rows.
    fill(u"7 3"_s);
    EXPECT_EQ(summaryCodes(), QStringList());
}

struct ReferenceCase
{
    bool excludeOtherClasses;
    int32_t teamCarClass;
    const char *p1Driver; // nullptr: no P1 rows
};

// GoogleTest finds this by argument-dependent lookup and prints it with a failing case, in place
// of the struct's raw bytes.
void PrintTo(const ReferenceCase &c, std::ostream *os)
{
    *os << (c.excludeOtherClasses ? "own class " : "overall ") << c.teamCarClass;
}

class TimeCardSummaryReference : public TimeCardSummary,
                                 public testing::WithParamInterface<ReferenceCase>
{
};

TEST_P(TimeCardSummaryReference, ChoosesTheLeaderOfTheTeamCarsClassOrOverall)
{
    const ReferenceCase &c = GetParam();
    card.Options.ExcludeOtherClasses = c.excludeOtherClasses;
    model.TeamCarInfo.ClassIndex = c.teamCarClass;
    fill(u"7"_s);
    if (!c.p1Driver) {
        EXPECT_EQ(summaryCodes(), (QStringList {u"BTL"_s, u"VsTL"_s}));
        return;
    }
    EXPECT_EQ(summary(u"P1TL"_s).value(u"Driver"_s).toString(), QString::fromLatin1(c.p1Driver));
}

// Class 1 gives its own leader, car 12. Classes -1 and 2 lie outside the two-entry class list and
// fall back to the overall leader. With the option off the class is ignored, and class 0 happens
// to be led by the overall leader.
INSTANTIATE_TEST_SUITE_P(Cases, TimeCardSummaryReference,
    testing::Values(ReferenceCase {true, 1, "Di Roe"}, ReferenceCase {true, -1, "Cy Fox"},
        ReferenceCase {true, 2, "Cy Fox"}, ReferenceCase {false, 1, "Cy Fox"},
        ReferenceCase {true, 0, "Cy Fox"}));

TEST_F(TimeCardSummary, ClassWithoutLeaderGivesNoP1Rows)
{
    // Unlike a class index outside the list, a valid class with no leader does not fall back to
    // the overall leader.
    model.ClassList[1].LeaderIndex = -1;
    card.Options.ExcludeOtherClasses = true;
    model.TeamCarInfo.ClassIndex = 1;
    fill(u"7"_s);
    EXPECT_EQ(summaryCodes(), (QStringList {u"BTL"_s, u"VsTL"_s}));
}

TEST_F(TimeCardSummary, ScoreboardWithOnlyItsPlaceholderGivesTheSessionRowsOnly)
{
    // Entry 0 does not count as a car, so a length of 1 means that nobody leads yet.
    model.OverallScoreboard.setLength(1);
    fill(u"7"_s);
    EXPECT_EQ(summaryCodes(), (QStringList {u"BTL"_s, u"VsTL"_s}));
}

TEST_F(TimeCardSummary, P1WithoutOptimalLapDriverIsNamedByTeamOrNumber)
{
    // The name is chosen in steps: the optimal lap's driver, then number and team, then the number
    // alone.
    model.LiveCompetitors[1].OptimalLap.Driver.clear();
    fill(u"7"_s);
    EXPECT_EQ(summary(u"P1TL"_s).value(u"Driver"_s).toString(), u"#3 - Blue Team"_s);

    model.LiveCompetitors[1].TeamName.clear();
    fill(u"7"_s);
    EXPECT_EQ(summary(u"P1TL"_s).value(u"Driver"_s).toString(), u"Car #3"_s);
}

TEST_F(TimeCardSummary, CardCarBeingP1GivesZeroDifferences)
{
    fill(u"3"_s);
    for (const QString &code : {u"VsP1TL"_s, u"VsP1BL"_s}) {
        const QSqlRecord r = summary(code);
        EXPECT_DOUBLE_EQ(r.value(u"LapTime"_s).toDouble(), 0.0) << code.toStdString();
        // A zero difference has to be a stored 0, since null stands for a difference that could
        // not be computed.
        EXPECT_FALSE(r.isNull(u"S1"_s));
        EXPECT_DOUBLE_EQ(r.value(u"S1"_s).toDouble(), 0.0);
        EXPECT_DOUBLE_EQ(r.value(u"T1"_s).toDouble(), 0.0);
        EXPECT_DOUBLE_EQ(r.value(u"Speed"_s).toDouble(), 0.0);
    }
}

TEST_F(TimeCardSummary, NoOptimalLapYetGivesSpeedZeroAndEmptyDifferences)
{
    // Without a lap of its own the car has no time to subtract: time differences become null,
    // while Speed is written as 0.
    model.LiveCompetitors[0].OptimalLap = TLapTimes();
    fill(u"7"_s);
    for (const QString &code : {u"VsTL"_s, u"VsP1TL"_s}) {
        const QSqlRecord r = summary(code);
        EXPECT_DOUBLE_EQ(r.value(u"Speed"_s).toDouble(), 0.0) << code.toStdString();
        EXPECT_TRUE(r.isNull(u"LapTime"_s)) << code.toStdString();
        EXPECT_TRUE(r.isNull(u"S1"_s)) << code.toStdString();
    }
}

TEST_F(TimeCardSummary, CarWithoutModelEntryGetsNoComparisonRows)
{
    // The reference rows need only the session and the leader, so they remain; the three Vs rows
    // need the card car's laps and are left out.
    fill(u"99"_s);
    EXPECT_EQ(summaryCodes(), (QStringList {u"BTL"_s, u"P1BL"_s, u"P1TL"_s}));
}

} // namespace
} // namespace vantrel::testing_timecard
