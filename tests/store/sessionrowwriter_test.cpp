/*
 * Checks which SessionInfo and FlagTimes rows a SessionRowWriter adds, edits or leaves alone. Each
 * test opens a new database file in a temporary folder and calls the writer; all but the first
 * then read the table back with a TableCursor, so they check stored values. Flag rows are reached
 * in two ways: by the number of the period, counted from 0, or by the period's start time and the
 * row key returned for it. Repeated calls are the main theme, since data sent twice must end in
 * the same rows.
 */
#include "store/sessionrowwriter.h"

#include "store/sessiondatabase.h"
#include "store/tablecursor.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

class SessionRowWriterTest : public testing::Test
{
protected:
    // Leaves the database closed on purpose: one test looks at the writer before opening, so each
    // test calls OpenSessionDatabase itself. A failed ASSERT here keeps the test body from
    // running.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db.setDatabaseFolder(m_dir.path());
        m_db.setDataFolder(m_dir.path());
    }

    // The order of these members matters. The writer is built from the database and so comes after
    // it, and destruction runs in reverse, so the database is gone before the folder with its file
    // is removed.
    QTemporaryDir m_dir;
    SessionDatabase m_db {u"vantrel"_s};
    SessionRowWriter m_writer {m_db};
};

TEST_F(SessionRowWriterTest, NothingToWriteToBeforeTheDatabaseOpens)
{
    // The writer was built while the database was closed, so the change to true below shows that
    // it asks the database each time and needs no rebuilding after an open.
    EXPECT_FALSE(m_writer.isOpen());
    OpenSessionDatabase(m_db, u"Race.db"_s, true);
    EXPECT_TRUE(m_writer.isOpen());
}

TEST_F(SessionRowWriterTest, SessionInfoRowIsFoundByItsCodeAndRewritten)
{
    OpenSessionDatabase(m_db, u"Race.db"_s, true);
    // Puts a row under R1 in place first, with two columns that the writer's record lacks. The
    // first write must then edit this row; adding one would leave three rows at the end.
    QSqlQuery seed(m_db.connection());
    ASSERT_TRUE(
        seed.exec(u"INSERT INTO \"SessionInfo\" (\"SessionCode\", \"RunNr\", \"TrackName\") "
                  "VALUES ('R1', 3, 'Corvo Park')"_s));

    // "Race" is longer than the one-character RunType column, so it reads back as "R" below.
    SessionInfoRow row {u"R1"_s, u"Corvo 500"_s, u"C500"_s, u"Race"_s, u"Race"_s, 45486.5, std::nullopt};
    m_writer.writeSessionInfoRow(row);
    row.SessionCode = u"Q2.LONG"_s; // cut to the column
    m_writer.writeSessionInfoRow(row);
    // The repeat has to look for the code as stored, "Q2.L". A search for the full "Q2.LONG" would
    // miss the row just added and append a third.
    m_writer.writeSessionInfoRow(row);

    TableCursor table = m_db.openTable(u"SessionInfo"_s);
    ASSERT_EQ(table.recordCount(), 2);
    ASSERT_TRUE(table.first());
    EXPECT_EQ(table.value(u"SessionCode"_s).toString(), u"R1"_s);
    EXPECT_EQ(table.value(u"EventName"_s).toString(), u"Corvo 500"_s);
    EXPECT_EQ(table.value(u"RunType"_s).toString(), u"R"_s);
    EXPECT_DOUBLE_EQ(table.value(u"StartDateTime"_s).toDouble(), 45486.5);
    EXPECT_EQ(table.value(u"RunNr"_s).toInt(), 3); // columns the record does not carry stay
    EXPECT_EQ(table.value(u"TrackName"_s).toString(), u"Corvo Park"_s);
    ASSERT_TRUE(table.next());
    EXPECT_EQ(table.value(u"SessionCode"_s).toString(), u"Q2.L"_s);
}

TEST_F(SessionRowWriterTest, LastFlagTimesRowGetsOnlyTheColumnsGiven)
{
    OpenSessionDatabase(m_db, u"Race.db"_s, true);
    FlagTimesRow row;
    row.TrackStatus = u"G"_s;
    row.GreenTime = 600000;
    row.Leader = u"27"_s;
    row.Duration = 0.0;
    m_writer.insertFlagTimesRow(0, row);
    row.TrackStatus = u"Y"_s;
    m_writer.insertFlagTimesRow(1, row);

    // A new record with just the clock columns set and the statistics switched off. Whatever it
    // leaves unset must not overwrite what the insert stored, which the TrackStatus, GreenTime and
    // Leader checks confirm.
    FlagTimesRow clock;
    clock.statistics = false;
    clock.ElapsedTime = 720000;
    clock.TOD = 30.0;
    m_writer.updateLastFlagTimesRow(1, clock);

    TableCursor table = m_db.openTable(u"FlagTimes"_s);
    ASSERT_EQ(table.recordCount(), 2);
    ASSERT_TRUE(table.first());
    // Still null in the first row: the update for period 1 touched the second row alone.
    EXPECT_TRUE(table.value(u"ElapsedTime"_s).isNull());
    ASSERT_TRUE(table.next());
    EXPECT_EQ(table.value(u"TrackStatus"_s).toString(), u"Y"_s);
    EXPECT_EQ(table.value(u"GreenTime"_s).toInt(), 600000);
    EXPECT_EQ(table.value(u"Leader"_s).toString(), u"27"_s);
    EXPECT_DOUBLE_EQ(table.value(u"ElapsedTime"_s).toDouble(), 720000.0);
    EXPECT_DOUBLE_EQ(table.value(u"TOD"_s).toDouble(), 30.0);
}

// The race sent again from its start into the same file (the program restarted): each period
// finds the row it had, and no period gets a second one.
TEST_F(SessionRowWriterTest, AFlagPeriodSentAgainKeepsItsOneRow)
{
    OpenSessionDatabase(m_db, u"Race.db"_s, true);
    // The second pass repeats the same calls with periods 0 and 1, as after a restart. If
    // insertFlagTimesRow added a row each time, the table would end with four.
    for (int run = 0; run < 2; ++run) {
        FlagTimesRow row;
        row.TrackStatus = u"G"_s;
        row.Duration = 0.0;
        m_writer.insertFlagTimesRow(0, row);
        row.Duration = 60.0;
        // The second pass first inserts period 0 with a Duration of 0.0 again, so this update has
        // to find the same row once more for 60.0 to stand at the end.
        m_writer.updateLastFlagTimesRow(0, row);
        row.TrackStatus = u"Y"_s;
        row.Duration = 0.0;
        m_writer.insertFlagTimesRow(1, row);
    }
    TableCursor table = m_db.openTable(u"FlagTimes"_s);
    ASSERT_EQ(table.recordCount(), 2);
    ASSERT_TRUE(table.first());
    EXPECT_EQ(table.value(u"TrackStatus"_s).toString(), u"G"_s);
    EXPECT_DOUBLE_EQ(table.value(u"Duration"_s).toDouble(), 60.0);
    ASSERT_TRUE(table.next());
    EXPECT_EQ(table.value(u"TrackStatus"_s).toString(), u"Y"_s);
}

// A file that keeps another session's flag periods too (a merged file): each period of this
// session finds its own row, as the restore reads them back, and the other session's rows stay.
TEST_F(SessionRowWriterTest, AFlagPeriodRowIsFoundAmongItsOwnSessionsRows)
{
    OpenSessionDatabase(m_db, u"Race.db"_s, true);
    {
        // These two rows come first in the table. Were periods 0 and 1 counted over the whole
        // table, the writes below would land on them and change 600 and 120.
        QSqlQuery other(m_db.connection());
        ASSERT_TRUE(other.exec(u"INSERT INTO FlagTimes (SessionCode, TrackStatus, Duration) "
                               u"VALUES ('Q1', 'G', 600), ('Q1', 'Y', 120)"_s));
    }
    for (const QString &code : {u"R1"_s, u"R1"_s}) { // the race, then the race sent again
        FlagTimesRow row;
        row.SessionCode = code;
        row.TrackStatus = u"G"_s;
        row.Duration = 0.0;
        m_writer.insertFlagTimesRow(0, row);
        row.TrackStatus = u"Y"_s;
        m_writer.insertFlagTimesRow(1, row);
        row.Duration = 30.0;
        m_writer.updateLastFlagTimesRow(1, row);
    }
    TableCursor table = m_db.openTable(u"FlagTimes"_s);
    QStringList rows;
    // On an empty table first() returns false, the loop is skipped, and the comparison fails with
    // an empty list instead of reading from a row that isn't there.
    for (bool more = table.first(); more; more = table.next())
        rows << table.value(u"SessionCode"_s).toString() + u'/'
                + table.value(u"TrackStatus"_s).toString() + u'/'
                + table.value(u"Duration"_s).toString();
    EXPECT_EQ(rows, (QStringList {u"Q1/G/600"_s, u"Q1/Y/120"_s, u"/G/0"_s, u"/Y/30"_s}));
}

// A flag period's row is keyed by its start: the closing message of a period edits the row its
// opening message inserted; the period columns are written, and a new row also takes where the
// period began, its leader and, when given, the flag totals then. The totals and the leader can
// be written again later; the lead changes and average speed are never written.
TEST_F(SessionRowWriterTest, FlagPeriodRowIsFoundByItsStartTime)
{
    OpenSessionDatabase(m_db, u"Race.db"_s, true);
    const double start = 45486.5416666667; // 13:00:00
    FlagTimesRow totals;
    totals.GreenTime = 5000;
    totals.GreenLaps = 2;
    totals.YellowTime = 700;
    totals.YellowLaps = 1;
    totals.RedTime = 30;
    totals.NumYellows = 1;
    totals.LeadChanges = 4;
    totals.AverageSpeed = 120.5;
    // The returned optional tells the two outcomes apart: a key when a row was added, nothing when
    // a row with that start was already there and got edited.
    const std::optional<qint64> first
        = m_writer.writeFlagPeriodRow({u"Green"_s, start, 0.0, 36000, u"7"_s, 3, totals});
    ASSERT_TRUE(first.has_value());
    // Starts 0.01 day later, which is 864 seconds, so it counts as another period. The empty
    // fields must end as nulls, not zeros, as the GreenTime check on this row shows.
    const std::optional<qint64> second
        = m_writer.writeFlagPeriodRow({u"Yellow"_s, start + 0.01, 0.0, {}, {}, {}, {}});
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*first, *second);
    // Same start as the first call, so its row is edited: Duration becomes 330, while elapsed time
    // 1, leader 9 and lap 9 are dropped in favour of the 36000, 7 and 3 stored when the row was
    // added.
    EXPECT_FALSE(
        m_writer.writeFlagPeriodRow({u"Green"_s, start, 330.0, 1, u"9"_s, 9, {}}).has_value());

    TableCursor table = m_db.openTable(u"FlagTimes"_s);
    ASSERT_EQ(table.recordCount(), 2);
    ASSERT_TRUE(table.first());
    EXPECT_EQ(table.value(u"IDX"_s).toLongLong(), *first);
    EXPECT_EQ(table.value(u"TrackStatus"_s).toString(), u"Green"_s);
    EXPECT_DOUBLE_EQ(table.value(u"TOD"_s).toDouble(), start);
    EXPECT_DOUBLE_EQ(table.value(u"Duration"_s).toDouble(), 330.0);
    EXPECT_EQ(table.value(u"GreenTime"_s).toInt(), 5000);
    EXPECT_EQ(table.value(u"GreenLaps"_s).toInt(), 2);
    EXPECT_EQ(table.value(u"YellowTime"_s).toInt(), 700);
    EXPECT_EQ(table.value(u"YellowLaps"_s).toInt(), 1);
    EXPECT_EQ(table.value(u"RedTime"_s).toInt(), 30);
    EXPECT_EQ(table.value(u"NumYellows"_s).toInt(), 1);
    EXPECT_TRUE(table.value(u"LeadChanges"_s).isNull());
    EXPECT_TRUE(table.value(u"AverageSpeed"_s).isNull());
    EXPECT_DOUBLE_EQ(table.value(u"ElapsedTime"_s).toDouble(), 36000.0);
    EXPECT_EQ(table.value(u"Leader"_s).toString(), u"7"_s);
    EXPECT_EQ(table.value(u"LeaderLap"_s).toInt(), 3);
    ASSERT_TRUE(table.next());
    EXPECT_EQ(table.value(u"IDX"_s).toLongLong(), *second);
    EXPECT_DOUBLE_EQ(table.value(u"Duration"_s).toDouble(), 0.0);
    EXPECT_TRUE(table.value(u"GreenTime"_s).isNull());

    totals.GreenLaps = 3;
    totals.Leader = u"12"_s;
    totals.LeaderLap = 4;
    // Goes straight to the row by the key from the first write. The totals carry no Duration, so
    // the 330 stored earlier has to survive, and LeadChanges stays null although the record still
    // holds 4.
    m_writer.updateFlagPeriodRow(*first, totals);
    // A cursor opened after the update, so these checks don't depend on anything the earlier
    // cursor had already read.
    TableCursor again = m_db.openTable(u"FlagTimes"_s);
    ASSERT_TRUE(again.first());
    EXPECT_EQ(again.value(u"TrackStatus"_s).toString(), u"Green"_s);
    EXPECT_EQ(again.value(u"GreenLaps"_s).toInt(), 3);
    EXPECT_EQ(again.value(u"Leader"_s).toString(), u"12"_s);
    EXPECT_EQ(again.value(u"LeaderLap"_s).toInt(), 4);
    EXPECT_DOUBLE_EQ(again.value(u"Duration"_s).toDouble(), 330.0);
    EXPECT_TRUE(again.value(u"LeadChanges"_s).isNull());
}

} // namespace
} // namespace vantrel
