/*
 * Runs the competitor, lap and qualifying row writers against a session database in a temporary
 * directory and reads the tables back with plain SQL. The tests fix when a writer edits an
 * existing row and when it adds one, and that a value missing from the record leaves the stored
 * column alone.
 */
#include "store/competitorrowwriter.h"
#include "store/laprowwriter.h"
#include "store/qualifyingrowwriter.h"
#include "store/sessiondatabase.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

class StandingRowWriters : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        database.setDatabaseFolder(m_dir.path() + u'/');
        database.setDataFolder(m_dir.path() + u'/');
        OpenSessionDatabase(database, u"Standings.db"_s, true, true);
        ASSERT_TRUE(database.isOpen());
    }

    // Runs before the members are destroyed, so the connections are released while the database
    // object and its folder still exist.
    void TearDown() override { database.releaseThreadConnections(); }

    // Every row of the table, its columns joined by "|" ("null" for none), in row order.
    QStringList rows(const QString &table, const QStringList &fields)
    {
        // SQLite may take a double-quoted name that matches no column as a string, so a misspelt
        // field can show up as its own text instead of as an error.
        QSqlQuery query(database.connection());
        QStringList quoted;
        for (const QString &f : fields)
            quoted << u'"' + f + u'"';
        EXPECT_TRUE(query.exec(
            u"SELECT %1 FROM \"%2\" ORDER BY \"IDX\""_s.arg(quoted.join(u", "_s), table)));
        QStringList result;
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < fields.size(); ++i)
                values << (query.isNull(i) ? u"null"_s : query.value(i).toString());
            result << values.join(u'|');
        }
        return result;
    }

    // Declared ahead of the database so that it is destroyed after it; the folder goes last.
    QTemporaryDir m_dir;
    SessionDatabase database {u"vantrel"_s};
};

TEST_F(StandingRowWriters, EntryRowIsEditedInPlaceAndKeepsColumnsTheRecordLeaves)
{
    CompetitorRowWriter writer(database);
    CompetitorEntryRow row;
    row.SessionCode = u"R1"_s;
    row.Number = u"12345"_s; // wider than the column: found again as stored
    row.TransponderID = 100;
    row.FirstName = u"Ann"_s;
    row.FullName = u"Ann"_s;
    row.StartPosition = 4;
    row.Class = u"IC"_s;
    row.Chassis = u"D-H-F"_s;
    writer.writeCompetitorRow(row);

    // The second write finds the row by session code, cut number and transponder. FirstName
    // becomes "Ben", while the two reset values leave 4 and "IC" in place. The third write has
    // transponder 200, so it adds a row, and there the reset values are null.
    row.FirstName = u"Ben"_s;
    row.StartPosition.reset();
    row.Class.reset();
    row.TeamName = u"Team"_s;
    writer.writeCompetitorRow(row);
    row.TransponderID = 200; // another car under the same number
    writer.writeCompetitorRow(row);

    const QStringList fields {u"Number"_s, u"TransponderID"_s, u"FirstName"_s, u"StartPosition"_s,
        u"Class"_s, u"Chassis"_s, u"TeamName"_s, u"HomeTown"_s};
    EXPECT_EQ(rows(u"Competitors"_s, fields),
        (QStringList {
            u"1234|100|Ben|4|IC|D-H-F|Team|null"_s, u"1234|200|Ben|null|null|D-H-F|Team|null"_s}));
}

// The qualifying columns join the Session row the car's laps write, by the same key.
TEST_F(StandingRowWriters, QualifyingColumnsShareTheCarsSessionRow)
{
    CompletedLapRow lap;
    lap.SessionCode = u"Q1"_s;
    lap.Number = u"7"_s;
    lap.TransponderID = 100;
    lap.Class = u"IC"_s;
    lap.Laps = 3;
    lap.TimeStamp = QDateTime(QDate(2024, 5, 26), QTime(12, 0));
    LapRowWriter(database).writeSessionRow(lap);

    QualifyingRowWriter writer(database);
    QualifyingSessionRow row;
    row.SessionCode = u"Q1"_s;
    row.Number = u"7"_s;
    row.TransponderID = 100;
    row.QRank = 2;
    row.WUTime = 62000;
    row.L1Time = 60000;
    row.QTime = 120000;
    row.QLaps = 2;
    row.QStatus = -1;
    row.TimeStamp = QDateTime(QDate(2024, 5, 26), QTime(12, 1));
    writer.writeQualifyingRow(row);
    // Car 8 has no row from a lap, so this write adds one, and its Class and Laps stay null. Car 7
    // keeps the 3 laps written before.
    row.Number = u"8"_s;
    row.QStatus = 100;
    writer.writeQualifyingRow(row);

    const QStringList fields {u"Number"_s, u"Class"_s, u"Laps"_s, u"QRank"_s, u"WUTime"_s,
        u"L1Time"_s, u"L2Time"_s, u"QTime"_s, u"QLaps"_s, u"QStatus"_s};
    // L2Time was not set in the record and is stored as 0, not null.
    EXPECT_EQ(rows(u"Session"_s, fields),
        (QStringList {u"7|IC|3|2|62000|60000|0|120000|2|-1"_s,
            u"8|null|null|2|62000|60000|0|120000|2|100"_s}));
}

// The writers can be constructed without an open database; the table checks then answer false
// instead of throwing.
TEST(StandingRowWritersClosed, HaveNoTableWhileNoDatabaseIsOpen)
{
    SessionDatabase database(u"vantrel"_s);
    EXPECT_FALSE(CompetitorRowWriter(database).competitorsTableExists());
    EXPECT_FALSE(QualifyingRowWriter(database).sessionTableExists());
}

} // namespace
} // namespace vantrel
