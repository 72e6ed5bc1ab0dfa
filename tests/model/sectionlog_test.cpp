/*
 * Runs the section log's writer against a real SQLite table in memory. The fixture builds the
 * table from the store's own schema, so the widths and types under test are those of that
 * definition. Three tests call AppendSectionLogRow directly; the last one sends crossings through
 * RecordSectionCrossing, whose hook writes the rows. A test reaches its data through one named
 * connection, because an in-memory database belongs to the connection that opened it.
 */
#include "model/sectionlog.h"
#include "store/sessionschema.h"
#include "store/tabledefinition.h"

#include "common/dbtools.h"
#include "model/sectiontimes.h"
#include "sectiontestsupport.h"

#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::test;

namespace {

// An in-memory session database holding the SectionLog table as the store
// creates it.
class SectionLogTable : public testing::Test
{
protected:
    void SetUp() override
    {
        // Qt keeps connections in a list shared by the process, so a random name keeps one test
        // from replacing another's connection.
        m_name = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        createTable(db, *findTableDef(QStringLiteral("SectionLog")));
    }

    void TearDown() override
    {
        {
            // This handle must be gone before removeDatabase, which expects no live copy of the
            // connection; the inner block ends its life in time.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // Gives -1 when the query yields no row, so a failed count cannot pass for an empty table.
    int rowCount() const
    {
        QSqlQuery q(db());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM \"SectionLog\""));
        return q.next() ? q.value(0).toInt() : -1;
    }

    QString m_name;
};

TEST_F(SectionLogTable, WritesEveryColumnCutToItsWidth)
{
    SectionLogRow row;
    row.SessionCode = QStringLiteral("R1");
    row.Number = QStringLiteral("12345");
    row.Driver = QString(60, u'x');
    row.TransponderID = 4711;
    row.Section = QStringLiteral("S1'; DROP TABLE x");
    row.ElapsedTime = 30000;
    row.SectionTime = 29999;
    row.Lap = 3;
    row.TrackStatus = QStringLiteral("G");
    row.Status = QStringLiteral("Active");
    // Beyond 32 bits, so the column has to carry a 64-bit value.
    row.GapOnTrack = 3000000000LL;
    row.PriorCar = QStringLiteral("3");
    row.LapStatus = QStringLiteral("T");
    row.TireType = QStringLiteral("AB")
        + QString::fromUtf8("\xF0\x9F\x98\x80"); // a surrogate pair at the cut
    row.OT_Status = true;
    AppendSectionLogRow(db(), row);

    QSqlQuery q(db());
    ASSERT_TRUE(q.exec(QStringLiteral(
        "SELECT \"SessionCode\", \"Number\", \"Driver\", \"TransponderID\", \"Section\", "
        "\"ElapsedTime\", \"TOD\", \"SectionTime\", \"Lap\", \"TrackStatus\", \"Status\", "
        "\"GapOnTrack\", \"PriorCar\", \"LapStatus\", \"TireType\", \"OT_Status\" FROM "
        "\"SectionLog\"")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("R1"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("1234"));
    EXPECT_EQ(q.value(2).toString(), QString(50, u'x'));
    EXPECT_EQ(q.value(3).toInt(), 4711);
    // Five characters remain, quote and semicolon included, which shows that the text is stored as
    // a value and not run as SQL.
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("S1'; "));
    EXPECT_EQ(q.value(5).toInt(), 30000);
    // The row left TOD unset, which must arrive as NULL and not as 0.
    EXPECT_TRUE(q.value(6).isNull());
    EXPECT_EQ(q.value(7).toInt(), 29999);
    EXPECT_EQ(q.value(8).toInt(), 3);
    EXPECT_EQ(q.value(9).toString(), QStringLiteral("G"));
    EXPECT_EQ(q.value(10).toString(), QStringLiteral("Active"));
    EXPECT_EQ(q.value(11).toLongLong(), 3000000000LL);
    EXPECT_EQ(q.value(12).toString(), QStringLiteral("3"));
    EXPECT_EQ(q.value(13).toString(), QStringLiteral("T"));
    // The pair is dropped whole; a plain cut could leave half a character behind AB.
    EXPECT_EQ(q.value(14).toString(), QStringLiteral("AB"));
    EXPECT_TRUE(q.value(15).toBool());
    EXPECT_FALSE(q.next());
}

TEST_F(SectionLogTable, RowsJoinTheOpenTransaction)
{
    QSqlDatabase connection = db();
    ASSERT_TRUE(connection.transaction());
    AppendSectionLogRow(connection, SectionLogRow {});
    // Counted on the same connection, which sees its own uncommitted row; the rollback then proves
    // that the append did not commit by itself.
    EXPECT_EQ(rowCount(), 1);
    ASSERT_TRUE(connection.rollback());
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(SectionLogTable, MissingTableThrows)
{
    QSqlQuery drop(db());
    ASSERT_TRUE(drop.exec(QStringLiteral("DROP TABLE \"SectionLog\"")));
    EXPECT_THROW(AppendSectionLogRow(db(), SectionLogRow {}), DatabaseError);
}

TEST_F(SectionLogTable, CrossingsWriteTheirRowsThroughTheSqlWriter)
{
    SessionModel m;
    standardTrack(m);
    m.LiveSessionInfo.ElapsedSeconds = 100;
    m.LiveSessionInfo.SessionCode = QStringLiteral("Q2");
    TCompetitorInfo car = carWithLaps(m, 2);
    car.CurrentLap = 1;
    SectionCrossingHooks hooks;
    hooks.appendSectionLogRow = sqlSectionLogWriter(db());
    RecordSectionCrossing(m, car, crossingAt("SF", 1000000, 100000), hooks);
    RecordSectionCrossing(m, car, crossingAt("T1", 1030000, 130000), hooks);

    QSqlQuery q(db());
    ASSERT_TRUE(q.exec(QStringLiteral(
        "SELECT \"SessionCode\", \"Section\", \"SectionTime\", \"Lap\" FROM \"SectionLog\" "
        "ORDER BY \"IDX\"")));
    // S2 before the first line has no start, so no time and no row.
    ASSERT_TRUE(q.next());
    // An S2 row from the first crossing would come ahead of this one, so finding S1 in front also
    // proves there was none. Its time is 1,030,000 - 1,000,000 = 30,000.
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Q2"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("S1"));
    EXPECT_EQ(q.value(2).toInt(), 30000);
    EXPECT_EQ(q.value(3).toInt(), 1);
}

} // namespace
