/*
 * Checks what WriteSessionTables stores from a SessionModel in the Competitors, Session and
 * SessionInfo tables. The fixture opens a database and fills the model with three cars; each test
 * changes the model or the tables, runs the write with a fixed time and reads the rows back. Two
 * further fixtures build on it to run value tables, one for the gap columns and one for the
 * overall best time. Changes to the model have to come before the write, which also sets some
 * fields in the model itself.
 */
#include "store/sessiontables.h"

#include "model/sessionmodel.h"
#include "store/sessiondatabase.h"
#include "store/tablecursor.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// A fixed day number with a fraction, 0.75 of a day being 18:00, so the stored TimeStamp can be
// compared with a known value.
constexpr double Now = 46000.75;

class SessionTablesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db.setDatabaseFolder(m_dir.path());
        m_db.setDataFolder(m_dir.path());
        OpenSessionDatabase(m_db, u"Race.db"_s, true);

        TSessionInfo &info = m_model.LiveSessionInfo;
        info.SessionCode = u"R1"_s;
        info.EventName = u"Corvo 500"_s;
        info.RunName = u"Race"_s;
        info.RunType = u"R"_s;
        info.TrackStatus = u"Y"_s;
        info.TimeUnit = 1;
        info.StartDate = 46000;
        info.QLaps = 2; // pit laps
        // The names cross over: this value is stored in the QLaps column, and the model's QLaps in
        // PitLaps. The two differ, 4 and 2, so that a mix-up would show.
        info.QRunLaps = 4;
        m_model.TrackData.TrackName = u"Corvo Park"_s;
        m_model.TrackData.Sections = 5;
        TClassLeader gt;
        gt.Name = u"GT"_s;
        m_model.ClassList = {gt};
        // Positions are used as indexes and start at 1, so two positions need a length of 3.
        m_model.OverallScoreboard.setLength(3);
        m_model.OverallScoreboard[1].Value = 50;
        m_model.OverallScoreboard[2].Value = 49;

        TCompetitorInfo leader;
        leader.Number = u"7"_s;
        leader.FirstName = u"Ada"_s;
        leader.LastName = u"Brandt"_s;
        leader.ClassIndex = 0;
        leader.Rank = 1;
        leader.Laps = 50;
        // Length 51 makes index 50 valid, the entry for the leader's latest lap. The second car
        // gets no list, which is why its LeaderLap is stored as null.
        leader.LapList.setLength(51);
        leader.LapList[50].LeaderLap = 50;
        TCompetitorInfo second;
        second.Number = u"12"_s;
        second.ClassIndex = -1;
        second.Rank = 2;
        second.Laps = 48;
        second.Diff = u"2 L"_s;
        second.Gap = u"1 L"_s;
        // Has no rank set, so it gets a Competitors row but none in Session, hence the counts of 3
        // and 2.
        TCompetitorInfo unranked;
        unranked.Number = u"99"_s;
        m_model.LiveCompetitors = {leader, second, unranked};
    }

    // Returns -1 when there is no result to read, so a failed query can't pass for an empty table
    // where 0 is expected.
    qint64 count(const QString &table)
    {
        QSqlQuery q(m_db.connection());
        EXPECT_TRUE(q.exec(u"SELECT COUNT(*) FROM \"%1\""_s.arg(table)));
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    // The cursor on the table's row of car number.
    TableCursor rowOf(const QString &table, const QString &number)
    {
        TableCursor cursor = m_db.openTable(table);
        // Looks by session code and car number together. A miss is reported with the number but
        // doesn't end the test, as ASSERT can't be used in a function that returns a cursor.
        EXPECT_TRUE(cursor.locate(u"SessionCode;Number"_s, {u"R1"_s, number}))
            << number.toStdString();
        return cursor;
    }

    QTemporaryDir m_dir;
    SessionDatabase m_db {u"vantrel"_s};
    SessionModel m_model;
};

TEST_F(SessionTablesTest, WritesEveryCarAndEveryRankedCarOnce)
{
    WriteSessionTables(m_model, m_db.connection(), Now);
    WriteSessionTables(m_model, m_db.connection(), Now); // found again by key
    EXPECT_EQ(count(u"Competitors"_s), 3);
    EXPECT_EQ(count(u"Session"_s), 2); // rank 0 writes no standing
    EXPECT_EQ(count(u"SessionInfo"_s), 1);

    TableCursor leader = rowOf(u"Competitors"_s, u"7"_s);
    EXPECT_EQ(leader.value(u"ShortName"_s).toString(), u"Ada Brandt"_s);
    EXPECT_EQ(leader.value(u"FullName"_s).toString(), u"Ada Brandt"_s);
    EXPECT_EQ(leader.value(u"Class"_s).toString(), u"GT"_s);
    EXPECT_EQ(leader.value(u"ClassNr"_s).toInt(), 0);
    TableCursor classless = rowOf(u"Competitors"_s, u"12"_s);
    EXPECT_EQ(classless.value(u"ClassNr"_s).toInt(), -1);
    EXPECT_EQ(classless.value(u"Class"_s).toString(), u"-1"_s);
    EXPECT_EQ(classless.value(u"ShortName"_s).toString(), QString()); // the joining blank goes

    TableCursor standing = rowOf(u"Session"_s, u"12"_s);
    EXPECT_EQ(standing.value(u"Class"_s).toString(), u"-1"_s);
    EXPECT_EQ(standing.value(u"TrackStatus"_s).toString(), u"Y"_s); // the session's
    EXPECT_DOUBLE_EQ(standing.value(u"TimeStamp"_s).toDouble(), Now);
    EXPECT_TRUE(standing.value(u"LeaderLap"_s).isNull()); // no lap 48 in its list
    // The write copies the session's track status into the car in the model too, so the model
    // isn't left as it was passed in.
    EXPECT_EQ(m_model.LiveCompetitors[1].TrackStatus, u"Y"_s);
    EXPECT_EQ(rowOf(u"Session"_s, u"7"_s).value(u"LeaderLap"_s).toInt(), 50);

    TableCursor info = m_db.openTable(u"SessionInfo"_s);
    ASSERT_TRUE(info.first());
    EXPECT_EQ(info.value(u"EventName"_s).toString(), u"Corvo 500"_s);
    EXPECT_EQ(info.value(u"StartDate"_s).toInt(), 46000);
    EXPECT_EQ(info.value(u"QLaps"_s).toInt(), 4);
    EXPECT_EQ(info.value(u"PitLaps"_s).toInt(), 2);
    EXPECT_EQ(info.value(u"TrackName"_s).toString(), u"Corvo Park"_s);
    EXPECT_EQ(info.value(u"Sections"_s).toInt(), 5);
}

// The session info is still filled in here, yet without cars not even the SessionInfo row is
// written.
TEST_F(SessionTablesTest, WritesNothingWithoutCars)
{
    m_model.LiveCompetitors = {};
    WriteSessionTables(m_model, m_db.connection(), Now);
    EXPECT_EQ(count(u"Competitors"_s), 0);
    EXPECT_EQ(count(u"SessionInfo"_s), 0);
}

TEST_F(SessionTablesTest, AnOlderSessionInfoWithoutStartDateIsStillWritten)
{
    QSqlQuery drop(m_db.connection());
    // Stands in for a file whose table lacks a column. The write has to leave that column out; one
    // failing statement would lose the whole SessionInfo row.
    ASSERT_TRUE(drop.exec(u"ALTER TABLE \"SessionInfo\" DROP COLUMN \"StartDate\""_s));
    WriteSessionTables(m_model, m_db.connection(), Now);
    EXPECT_EQ(count(u"SessionInfo"_s), 1);
    EXPECT_EQ(count(u"Session"_s), 2);
}

TEST_F(SessionTablesTest, AMissingTableIsSkipped)
{
    QSqlQuery drop(m_db.connection());
    // With this table gone, the standings must still be written.
    ASSERT_TRUE(drop.exec(u"DROP TABLE \"Competitors\""_s));
    WriteSessionTables(m_model, m_db.connection(), Now);
    EXPECT_EQ(count(u"Session"_s), 2);
}

struct SessionGapCase
{
    const char *diff;
    const char *gap;
    // Scales the stored times: "1.234" seconds becomes 1234 with unit 1 and 12340 with unit 10.
    int32_t timeUnit;
    // Time and laps exclude each other for a given text: "2 L" leaves the time at 0, and a time
    // leaves the laps at 0.
    int32_t timeBLeader;
    int32_t lapsBLeader;
    int32_t timeBPrec;
    int32_t lapsBPrec;
};

// Adds the parameter through WithParamInterface, because the base fixture is also used by plain
// TEST_F tests that have none.
class GapColumns : public SessionTablesTest, public testing::WithParamInterface<SessionGapCase>
{
};

// Diff fills the two columns against the leader, and Gap the two against the car ahead. "1:01.5"
// is 61.5 seconds, stored as 61500 with unit 1; "2 L" gives 50 - 48 = 2 laps.
TEST_P(GapColumns, StoreTimesInTheSessionUnitAndLapsFromTheOrder)
{
    const SessionGapCase &c = GetParam();
    m_model.LiveSessionInfo.TimeUnit = c.timeUnit;
    m_model.LiveCompetitors[1].Diff = QString::fromLatin1(c.diff);
    m_model.LiveCompetitors[1].Gap = QString::fromLatin1(c.gap);
    WriteSessionTables(m_model, m_db.connection(), Now);
    TableCursor row = rowOf(u"Session"_s, u"12"_s);
    EXPECT_EQ(row.value(u"TimeBLeader"_s).toInt(), c.timeBLeader);
    EXPECT_EQ(row.value(u"LapsBLeader"_s).toInt(), c.lapsBLeader);
    EXPECT_EQ(row.value(u"TimeBPrec"_s).toInt(), c.timeBPrec);
    EXPECT_EQ(row.value(u"LapsBPrec"_s).toInt(), c.lapsBPrec);
}

// The car is second on 48 laps; the order holds 50 laps at position 1.
INSTANTIATE_TEST_SUITE_P(Gaps, GapColumns,
    testing::Values(SessionGapCase {"1.234", "1.234", 1, 1234, 0, 1234, 0},
        SessionGapCase {"1.234", "0.5", 10, 12340, 0, 5000, 0},
        SessionGapCase {"2 L", "1:01.5", 1, 0, 2, 61500, 0}, SessionGapCase {"2 L", "2 L", 1, 0, 2, 0, 2}));

// In the first two members 0 stands for no time, not for an unbeatable one.
struct BestCase
{
    int64_t previous;
    int64_t fast;
    int64_t overall;
};

class OverallBest : public SessionTablesTest, public testing::WithParamInterface<BestCase>
{
};

// The smaller of the two times wins, but a 0 is passed over: from 0 and 91000 the result is 91000,
// where a plain minimum would give 0.
TEST_P(OverallBest, IsTheBetterOfThePreviousAndTheSessionBest)
{
    m_model.LiveCompetitors[0].PracticeTime = GetParam().previous;
    m_model.LiveCompetitors[0].FastTime = GetParam().fast;
    WriteSessionTables(m_model, m_db.connection(), Now);
    // The result is checked in two places, as the write keeps it in the model as well as in the
    // Session row.
    EXPECT_EQ(m_model.LiveCompetitors[0].OverallBestTime, GetParam().overall);
    EXPECT_EQ(
        rowOf(u"Session"_s, u"7"_s).value(u"OverallBestTime"_s).toLongLong(), GetParam().overall);
}

// Covers each time missing in turn, then each one being the better.
INSTANTIATE_TEST_SUITE_P(Times, OverallBest,
    testing::Values(BestCase {0, 91000, 91000}, BestCase {90000, 0, 90000},
        BestCase {90000, 91000, 90000}, BestCase {92000, 91000, 91000}));

} // namespace
} // namespace vantrel
