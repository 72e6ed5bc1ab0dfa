/*
 * A small session is saved with SaveLineCrossingLog into the test database, and the
 * LineCrossingLog table is then read back with SQL. The fixture builds the same two cars for each
 * test, and their crossings have distinct elapsed times, so a test can pick out a row by
 * ElapsedTime alone. Besides the written columns, the tests cover lap numbering, saving over
 * existing rows, progress captions, cancelling and a missing table.
 */
#include "model/linecrossinglog.h"

#include "common/dbtools.h"
#include "crossinglogdb.h"
#include "fieldbuilder.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <vector>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

// The time of day is the elapsed time plus a fixed 36000000, so the crossing at 1000 must be
// stored with TOD 36001000.
TCrossingInfo crossing(const char *line, int64_t elapsed)
{
    TCrossingInfo c;
    c.TimeLine = QString::fromLatin1(line);
    c.ElapsedTime = elapsed;
    c.TOD = elapsed + 36000000;
    c.TrackStatus = u"G"_s;
    c.CrossingStatus = u"T"_s;
    return c;
}

// LeaderLap repeats the lap number, so a lap built with 0 is unnumbered in both fields.
TLapTimes lap(int32_t number, std::vector<TCrossingInfo> crossings)
{
    TLapTimes l;
    l.Lap = number;
    l.Driver = u"Alex Driver"_s;
    l.LeaderLap = number;
    l.Crossings = DynArray<TCrossingInfo>::fromVector(std::move(crossings));
    return l;
}

// Car 7 has crossings on lap element 0, lap 1 (with an empty slot), an
// unnumbered lap 2 and the lap in progress; car 8 has no laps.
class CrossingLog : public CrossingLogDatabase
{
protected:
    // The override hides the base SetUp, so it has to be called here, before the model is filled.
    void SetUp() override
    {
        CrossingLogDatabase::SetUp();
        m.LiveSessionInfo.SessionCode = u"R1"_s;
        TCompetitorInfo &car = m.LiveCompetitors[addCar(m, "7")];
        car.TransponderID = 1234;
        car.CurrentLap = 3;
        TCrossingInfo withGap = crossing("SF", 1000);
        withGap.GapOnTrack = 1500;
        withGap.PriorCar = u"3"_s;
        // The empty slot has no timing line and must not produce a row, which leaves 1 + 2 + 1 + 1
        // = 5 rows for car 7 and none for car 8.
        car.LapList = {lap(0, {crossing("SF", 500)}), lap(1, {withGap, crossing("T1", 2000), {}}),
            lap(0, {crossing("SF", 3000)}), lap(0, {crossing("SF", 4000)})};
        addCar(m, "8");
    }

    SessionModel m;
};

TEST_F(CrossingLog, WritesOneRowPerCrossing)
{
    EXPECT_TRUE(SaveLineCrossingLog(m, db()));

    EXPECT_EQ(rowCount(), 5);
    // An invalid value means that no row matched, so the empty slot was skipped and not written
    // with a blank line name.
    EXPECT_FALSE(valueWhere("IDX", "\"TimeLine\" = '' OR \"TimeLine\" IS NULL").isValid());
    QSqlQuery q(db());
    ASSERT_TRUE(q.exec(u"SELECT \"SessionCode\", \"Number\", \"TransponderID\", \"TOD\", "
                       u"\"TrackStatus\", \"CrossingStatus\", \"Driver\", \"Lap\", \"LeaderLap\", "
                       u"\"GapOnTrack\", \"PriorCar\" FROM \"LineCrossingLog\" "
                       u"WHERE \"ElapsedTime\" = 1000"_s));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), u"R1"_s);
    EXPECT_EQ(q.value(1).toString(), u"7"_s);
    EXPECT_EQ(q.value(2).toInt(), 1234);
    EXPECT_EQ(q.value(3).toLongLong(), 36001000);
    EXPECT_EQ(q.value(4).toString(), u"G"_s);
    EXPECT_EQ(q.value(5).toString(), u"T"_s);
    EXPECT_EQ(q.value(6).toString(), u"Alex Driver"_s);
    EXPECT_EQ(q.value(7).toInt(), 1);
    EXPECT_EQ(q.value(8).toInt(), 1);
    EXPECT_EQ(q.value(9).toLongLong(), 1500);
    EXPECT_EQ(q.value(10).toString(), u"3"_s);
}

struct LapCase
{
    int64_t elapsed;
    int32_t lap;
};

// The fixture already brings in the test base class, so the parameter is added through
// WithParamInterface instead of TestWithParam.
class CrossingLogLap : public CrossingLog, public testing::WithParamInterface<LapCase>
{
};

TEST_P(CrossingLogLap, NumbersEveryLap)
{
    ASSERT_TRUE(SaveLineCrossingLog(m, db()));
    const QString where = u"\"ElapsedTime\" = %1"_s.arg(GetParam().elapsed);
    EXPECT_EQ(valueWhere("Lap", where.toLatin1().constData()).toInt(), GetParam().lap);
}

INSTANTIATE_TEST_SUITE_P(Laps, CrossingLogLap,
    testing::Values(LapCase {500, 0}, // element 0 keeps 0
        LapCase {2000, 1}, LapCase {3000, 2}, // an unnumbered lap takes its index
        LapCase {4000, 3})); // the lap in progress takes CurrentLap

// The inserted row has the car, line and elapsed time of a crossing in the model but a different
// track status. The first save must update it and add the other four rows; the second must add
// none. Source keeps its A, which shows that an update leaves that column alone.
TEST_F(CrossingLog, SavingAgainUpdatesTheRowsItFinds)
{
    insertRow({"7", "SF", 1000, "Y", 9});
    QSqlQuery q(db());
    ASSERT_TRUE(q.exec(u"UPDATE \"LineCrossingLog\" SET \"Source\" = 'A'"_s));

    ASSERT_TRUE(SaveLineCrossingLog(m, db()));
    ASSERT_TRUE(SaveLineCrossingLog(m, db()));

    EXPECT_EQ(rowCount(), 5);
    EXPECT_EQ(valueWhere("TrackStatus", "\"ElapsedTime\" = 1000").toString(), u"G"_s);
    EXPECT_EQ(valueWhere("Lap", "\"ElapsedTime\" = 1000").toInt(), 1);
    EXPECT_EQ(valueWhere("Source", "\"ElapsedTime\" = 1000").toString(), u"A"_s);
}

// The callback returns true to go on. The percentage is the share of cars already done, so the
// second of two cars shows 50.0%, and car 8 is reported although it has no laps.
TEST_F(CrossingLog, ReportsEachCarBeforeItsRows)
{
    std::vector<QString> captions;
    SaveLineCrossingLog(m, db(), [&](const QString &caption, int64_t, int64_t) {
        captions.push_back(caption);
        return true;
    });

    EXPECT_EQ(captions,
        (std::vector<QString> {u"Saving Line Crossings for Car #7 (0.0%)"_s,
            u"Saving Line Crossings for Car #8 (50.0%)"_s}));
}

TEST_F(CrossingLog, CancelLeavesTheTableAsItWas)
{
    insertRow({"7", "SF", 1000, "Y", 9});

    // The callback accepts car 7 and refuses car 8. By then car 7 has had its turn, yet its four
    // new rows and the change from Y to G must not remain.
    const bool done = SaveLineCrossingLog(
        m, db(), [](const QString &, int64_t carIndex, int64_t) { return carIndex == 0; });

    EXPECT_FALSE(done);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(valueWhere("TrackStatus", "\"ElapsedTime\" = 1000").toString(), u"Y"_s);
}

// A failing statement has to surface as an exception; the false return is what a cancelled save
// gives.
TEST_F(CrossingLog, MissingTableIsADatabaseError)
{
    QSqlQuery q(db());
    ASSERT_TRUE(q.exec(u"DROP TABLE \"LineCrossingLog\""_s));

    EXPECT_THROW(SaveLineCrossingLog(m, db()), DatabaseError);
}

} // namespace
