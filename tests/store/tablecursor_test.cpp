/*
 * Checks the table cursor on a temporary SQLite session database: searching, ordering, filtering,
 * editing, and how cursors on one connection share table definitions and prepared statements. Many
 * tests add rows with addLap(), walk or locate them with a cursor of their own, and confirm a
 * write through a second cursor or plain SQL. A value can be set only after insert() or edit(),
 * and post() stores the row while cancel() drops the change.
 */
#include "common/dbtools.h"
#include "model/connectionstatements.h"
#include "model/databasetransaction.h"
#include "store/sessiondatabase.h"
#include "store/tablecursor.h"
#include "store/tabledefinition.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

class TableCursorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db.setDatabaseFolder(m_dir.path());
        m_db.setDataFolder(m_dir.path());
        OpenSessionDatabase(m_db, u"Cursor.db"_s, true);
        ASSERT_TRUE(m_db.isOpen());
    }

    // One SessionLog row per (number, transponder, laps, elapsed).
    void addLap(const QVariant &number, const QVariant &transponder, int laps, int elapsed)
    {
        // Opens its own cursor for each row, so the cursor under test shares no position or edit
        // state with it.
        TableCursor log = m_db.openTable(u"SessionLog"_s);
        log.insert();
        log.setValue(u"SessionCode"_s, u"R1"_s);
        log.setValue(u"Number"_s, number);
        log.setValue(u"TransponderID"_s, transponder);
        log.setValue(u"Laps"_s, laps);
        log.setValue(u"ElapsedTime"_s, elapsed);
        log.post();
    }

    QStringList walk(TableCursor &cursor, const QString &field)
    {
        // Starts from the first row in the cursor's present order and filter, whatever its
        // position was, and leaves it at the end.
        QStringList seen;
        for (cursor.first(); !cursor.eof(); cursor.next())
            seen.append(cursor.value(field).toString());
        return seen;
    }

    QTemporaryDir m_dir;
    SessionDatabase m_db {u"vantrel"_s};
};

TEST_F(TableCursorTest, LocateMatchesExactlyAndNullEqualsNull)
{
    addLap(u"5"_s, 100, 1, 1000);
    addLap(u"5a"_s, QVariant(), 1, 1100);
    addLap(u"5A"_s, QVariant(), 2, 2100);

    TableCursor log = m_db.openTable(u"SessionLog"_s);
    const QString keys = u"SessionCode;Number;TransponderID"_s;
    // The null transponder finds a null column, which a plain SQL "=" would not. "5a" comes first
    // in the table, so a search that ignored case would give 1 lap instead of 2.
    ASSERT_TRUE(log.locate(keys, {u"R1"_s, u"5A"_s, QVariant()}));
    EXPECT_EQ(log.value(u"Laps"_s).toInt(), 2);
    ASSERT_TRUE(log.locate(keys, {u"R1"_s, u"5"_s, 100}));
    EXPECT_EQ(log.value(u"ElapsedTime"_s).toInt(), 1000);
    // No match: the cursor stays on the row it was on.
    EXPECT_FALSE(log.locate(keys, {u"R1"_s, u"5"_s, QVariant()}));
    EXPECT_FALSE(log.locate(keys, {u"r1"_s, u"5"_s, 100}));
    EXPECT_EQ(log.value(u"ElapsedTime"_s).toInt(), 1000);
    // Too few values for the keys, or an unknown column, is an error and throws; it is not
    // reported as a row not found.
    EXPECT_THROW(log.locate(keys, {u"R1"_s}), DatabaseError);
    EXPECT_THROW(log.locate(u"Nope"_s, {1}), DatabaseError);
}

TEST_F(TableCursorTest, IndexOrdersAndFilterSelectsRows)
{
    // Under RRank the two rows with 2 laps come first, 6000 before 5000, then those with 3 laps,
    // 7000 before 6500. The row order is the order of these calls.
    addLap(u"1"_s, 1, 2, 5000);
    addLap(u"2"_s, 2, 3, 7000);
    addLap(u"3"_s, 3, 2, 6000);
    addLap(u"1"_s, 1, 3, 6500);

    TableCursor log = m_db.openTable(u"SessionLog"_s);
    // RRank: Laps ascending, ElapsedTime descending.
    log.setIndexName(u"RRank"_s);
    EXPECT_EQ(
        walk(log, u"ElapsedTime"_s), (QStringList {u"6000"_s, u"5000"_s, u"7000"_s, u"6500"_s}));
    // "primary" names the row order, whatever its case.
    log.setIndexName(u"primary"_s);
    EXPECT_EQ(
        walk(log, u"ElapsedTime"_s), (QStringList {u"5000"_s, u"7000"_s, u"6000"_s, u"6500"_s}));
    EXPECT_THROW(log.setIndexName(u"Number"_s), DatabaseError); // SessionLog has none

    // Both conditions must hold, which leaves the first and last of the four rows.
    log.setFilter({{u"Number"_s, u"1"_s}, {u"TransponderID"_s, 1}});
    EXPECT_EQ(log.recordCount(), 2);
    EXPECT_EQ(walk(log, u"Laps"_s), (QStringList {u"2"_s, u"3"_s}));
    EXPECT_TRUE(log.eof());
    // Locate looks only inside the filter.
    EXPECT_FALSE(log.locate(u"Number"_s, {u"2"_s}));

    log.clearFilter();
    EXPECT_EQ(log.recordCount(), 4);
    // The row order chosen above still applies after the filter is cleared, so the last row is the
    // one added last, 6500.
    ASSERT_TRUE(log.last());
    EXPECT_EQ(log.value(u"ElapsedTime"_s).toInt(), 6500);
}

TEST_F(TableCursorTest, NextContinuesFromLocatedRowInIndexOrder)
{
    addLap(u"1"_s, 1, 1, 100);
    addLap(u"2"_s, 2, 2, 200);
    addLap(u"3"_s, 3, 3, 300);
    TableCursor log = m_db.openTable(u"SessionLog"_s);
    log.setIndexName(u"Primary"_s);
    ASSERT_TRUE(log.locate(u"Number"_s, {u"2"_s}));
    ASSERT_TRUE(log.next());
    EXPECT_EQ(log.value(u"Number"_s).toString(), u"3"_s);
    // Stepping past the end returns false and sets eof, but the cursor stays on the last row,
    // whose values can still be read.
    EXPECT_FALSE(log.next());
    EXPECT_TRUE(log.eof());
    EXPECT_EQ(log.value(u"Number"_s).toString(), u"3"_s);
}

// On an empty table moving returns false and reading gives null, so a loop simply does not run.
// Only edit() throws, as there is no row to change.
TEST_F(TableCursorTest, EmptyTableIsAtEof)
{
    TableCursor log = m_db.openTable(u"SessionLog"_s);
    EXPECT_FALSE(log.first());
    EXPECT_TRUE(log.eof());
    EXPECT_FALSE(log.next());
    EXPECT_TRUE(log.value(u"Number"_s).isNull());
    EXPECT_THROW(log.edit(), DatabaseError);
}

TEST_F(TableCursorTest, WriterCutsTextToColumnWidth)
{
    TableCursor competitors = m_db.openTable(u"Competitors"_s);
    competitors.insert();
    competitors.setValue(u"Number"_s, u"12345"_s); // String(4)
    // The text has four UTF-16 units, as the emoji takes two. A plain cut at 3 would keep half of
    // the pair, so the whole emoji goes and "GB" remains.
    competitors.setValue(u"Nation"_s, u"GB\U0001F600"_s); // String(3): no half emoji kept
    competitors.setValue(u"ShortName"_s, 42); // numbers become text
    competitors.post();
    // Searched for as stored: "12345" was cut to four characters on writing.
    ASSERT_TRUE(competitors.locate(u"Number"_s, {u"1234"_s}));
    EXPECT_EQ(competitors.value(u"Number"_s).toString(), u"1234"_s);
    EXPECT_EQ(competitors.value(u"Nation"_s).toString(), u"GB"_s);
    EXPECT_EQ(competitors.value(u"ShortName"_s).toString(), u"42"_s);
}

TEST_F(TableCursorTest, AutoIncNumbersRowsAlsoWithoutPrimaryIndex)
{
    TableCursor competitors = m_db.openTable(u"Competitors"_s);
    TableCursor stints = m_db.openTable(u"Stints"_s);
    // The two cursors take turns, and each table still counts its own rows.
    for (const QString &number : {u"7"_s, u"3"_s}) {
        competitors.insert();
        competitors.setValue(u"Number"_s, number);
        competitors.post();
        stints.insert();
        stints.setValue(u"Number"_s, number);
        stints.post();
    }
    // After post() the cursor stands on the row just added, so its generated IDX can be read
    // without a search.
    EXPECT_EQ(competitors.value(u"IDX"_s).toInt(), 2);
    EXPECT_EQ(stints.value(u"IDX"_s).toInt(), 2);
    // Competitors is left on "Number": text order.
    EXPECT_EQ(walk(competitors, u"IDX"_s), (QStringList {u"2"_s, u"1"_s}));
}

TEST_F(TableCursorTest, EditPostsOnlyItsRowAndCancelRestores)
{
    addLap(u"1"_s, 1, 1, 100);
    addLap(u"2"_s, 2, 1, 200);
    TableCursor log = m_db.openTable(u"SessionLog"_s);
    ASSERT_TRUE(log.locate(u"Number"_s, {u"2"_s}));
    log.edit();
    log.setValue(u"Status"_s, u"In Pit"_s);
    log.post();
    // The second edit is dropped, so the cursor must show the value posted before it and not
    // "Gone".
    log.edit();
    log.setValue(u"Status"_s, u"Gone"_s);
    log.cancel();
    EXPECT_EQ(log.value(u"Status"_s).toString(), u"In Pit"_s);

    // A second cursor shows what the table holds, independent of the first one's state. Row 1 must
    // still be null, so the edit reached only the located row.
    TableCursor other = m_db.openTable(u"SessionLog"_s);
    ASSERT_TRUE(other.locate(u"Number"_s, {u"1"_s}));
    EXPECT_TRUE(other.value(u"Status"_s).isNull());
    ASSERT_TRUE(other.locate(u"Number"_s, {u"2"_s}));
    EXPECT_EQ(other.value(u"Status"_s).toString(), u"In Pit"_s);
    EXPECT_THROW(other.setValue(u"Status"_s, u"x"_s), DatabaseError); // not editing
}

TEST_F(TableCursorTest, IdentifiersFromDataAreQuoted)
{
    // The name holds a quote, a closing bracket and the end of a statement. Pasted unquoted into
    // the SQL it would break the CREATE statement, so the last check looks whether SessionLog is
    // still there. "Group" is an SQL keyword for the same reason.
    const QString odd = u"S\"1); DROP TABLE SessionLog; --"_s;
    const TableDef def {u"Odd \"table\""_s,
        {{odd, FieldType::Float, 0}, {u"Group"_s, FieldType::String, 2},
            {u"rowid"_s, FieldType::Integer, 0}},
        {{odd, {odd}, {}, false}}, {}};
    createTable(m_db.connection(), def);
    TableCursor cursor(m_db.connection(), def.name);
    EXPECT_TRUE(cursor.fieldExists(odd));
    cursor.setIndexName(odd);
    for (double v : {2.5, 1.5}) {
        cursor.insert();
        cursor.setValue(odd, v);
        cursor.setValue(u"Group"_s, u"ABC"_s);
        // A column named "rowid" hides SQLite's own row id under that name. Both rows get 99, so a
        // cursor that took this column for the row's identity could not tell them apart.
        cursor.setValue(u"rowid"_s, 99);
        cursor.post();
    }
    EXPECT_EQ(walk(cursor, odd), (QStringList {u"1.5"_s, u"2.5"_s}));
    ASSERT_TRUE(cursor.locate(QStringList {odd}, {2.5}));
    EXPECT_EQ(cursor.value(u"Group"_s).toString(), u"AB"_s);
    EXPECT_EQ(cursor.value(u"rowid"_s).toInt(), 99);
    EXPECT_TRUE(tableExists(m_db.connection(), u"SessionLog"_s));
}

TEST_F(TableCursorTest, TransactionCommitsOrRollsBackItsRows)
{
    {
        DatabaseTransaction outer(m_db.connection());
        EXPECT_TRUE(outer.isOutermost());
        // addLap() opens its cursor on the same connection, so its rows belong to the open
        // transaction without being handed it.
        addLap(u"1"_s, 1, 1, 100);
        {
            DatabaseTransaction inner(m_db.connection());
            EXPECT_FALSE(inner.isOutermost());
            addLap(u"2"_s, 2, 1, 200);
            inner.commit(); // joins the outer one
        }
        // No commit: leaving the scope rolls both rows back.
    }
    // The inner commit alone stores nothing: the outer scope ends without one, so the count is 0
    // and not 1.
    EXPECT_EQ(m_db.openTable(u"SessionLog"_s).recordCount(), 0);
    {
        DatabaseTransaction transaction(m_db.connection());
        addLap(u"3"_s, 3, 1, 300);
        transaction.commit();
    }
    EXPECT_EQ(m_db.openTable(u"SessionLog"_s).recordCount(), 1);
}

TEST_F(TableCursorTest, DateTimeIsStoredAsDayNumber)
{
    TableCursor flags = m_db.openTable(u"FlagTimes"_s);
    flags.insert();
    flags.setValue(u"TOD"_s, QDateTime(QDate(2024, 5, 26), QTime(12, 0)));
    flags.post();
    ASSERT_TRUE(flags.first());
    // The whole part counts days from 30 December 1899, which makes 26 May 2024 day 45438; noon
    // adds the half.
    EXPECT_DOUBLE_EQ(flags.value(u"TOD"_s).toDouble(), 45438.5);

    // An empty date-time is day 0, not a day number wrapped out of range.
    flags.insert();
    flags.setValue(u"TOD"_s, QDateTime());
    flags.post();
    std::vector<double> stored;
    for (bool row = flags.first(); row && !flags.eof(); row = flags.next())
        stored.push_back(flags.value(u"TOD"_s).toDouble());
    // Sorted because the check is about the stored values, not the order in which the cursor
    // returns them.
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<double> {0.0, 45438.5}));
}

// A cursor is opened for every record, so a connection keeps the table definitions it read; a
// table changed in the file, by this connection or by another, or shadowed by a temporary one,
// is read again.
TEST_F(TableCursorTest, CursorSeesTheTableAsItIsNow)
{
    QSqlDatabase db = m_db.connection();
    TableDef def;
    def.name = u"Extra"_s;
    def.fields = {{u"Car"_s, FieldType::String, 6}};
    createTable(db, def);
    // This first cursor makes the connection read and keep the definition without Laps. Without it
    // the checks below could not show that an outdated definition is replaced.
    EXPECT_FALSE(TableCursor(db, u"Extra"_s).fieldExists(u"Laps"_s));

    // Constructing a QSqlQuery with SQL text runs it at once.
    QSqlQuery(u"ALTER TABLE Extra ADD COLUMN Laps INTEGER"_s, db);
    EXPECT_TRUE(TableCursor(db, u"Extra"_s).fieldExists(u"Laps"_s));

    {
        // The change comes from a second connection to the same file, so the first one has to
        // notice it without having run the statement. The inner scope ends this handle before
        // removeDatabase(), as Qt requires that no copy is still in use.
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"cursor-schema"_s);
        other.setDatabaseName(m_db.fileName());
        ASSERT_TRUE(other.open());
        QSqlQuery(u"ALTER TABLE Extra ADD COLUMN Pits INTEGER"_s, other);
        other.close();
    }
    QSqlDatabase::removeDatabase(u"cursor-schema"_s);
    EXPECT_TRUE(TableCursor(db, u"Extra"_s).fieldExists(u"Pits"_s));

    // SQLite looks up an unqualified name among the temporary tables first, so from here "Extra"
    // means this table and the columns of the one in the file are out of sight.
    TableDef work = def;
    work.temporary = true;
    work.fields = {{u"Driver"_s, FieldType::String, 20}};
    createTable(db, work);
    const TableCursor shadowed(db, u"Extra"_s);
    EXPECT_TRUE(shadowed.definition().temporary);
    EXPECT_TRUE(shadowed.fieldExists(u"Driver"_s));
    EXPECT_FALSE(shadowed.fieldExists(u"Laps"_s));
}

// What the row writers remember of a connection's rows (their row ids) goes when a table of
// it is emptied: those rows are gone. What is kept about the tables stays.
TEST_F(TableCursorTest, EmptiedTableDropsWhatTheWritersRemember)
{
    const QSqlDatabase db = m_db.connection();
    // Each call fetches the value anew, so a change is seen only if the connection really keeps
    // it. This form uses the default kind, which is the one dropped with the rows.
    const auto remembered = [&db] { return keptForConnection<int>(db, "rows"); };
    const auto aboutTables
        = [&db] { return keptForConnection<int>(db, "tables", KeptAbout::Tables); };
    *remembered() = 7;
    *aboutTables() = 3;
    // Shows that the value survives between calls, so the 0 further down comes from emptying the
    // table.
    EXPECT_EQ(*remembered(), 7);
    // Nothing ties the value under "rows" to SessionLog; emptying one table drops what is
    // remembered for the whole connection.
    emptyTable(db, u"SessionLog"_s);
    EXPECT_EQ(*remembered(), 0);
    EXPECT_EQ(*aboutTables(), 3);
}

// The cursors of one connection share their prepared statements: rows found and written by two
// cursors in turn stay each cursor's own, and a cursor made before the table changed (which
// makes the next cursor prepare anew) still writes through the statements it holds.
TEST_F(TableCursorTest, CursorsOfOneConnectionKeepTheirOwnRows)
{
    QSqlDatabase db = m_db.connection();
    TableDef def;
    def.name = u"Cars"_s;
    def.fields = {{u"Car"_s, FieldType::String, 6}, {u"Laps"_s, FieldType::Integer, 0}};
    createTable(db, def);
    // Reads through a query of its own, so the result doesn't depend on the cursors being tested.
    // It gives -1 when the car has no row.
    const auto lapsOf = [&db](const QString &car) {
        QSqlQuery query(db);
        query.prepare(u"SELECT Laps FROM Cars WHERE Car = ?"_s);
        query.addBindValue(car);
        return query.exec() && query.next() ? query.value(0).toInt() : -1;
    };
    const auto add = [&db](const QString &car, int laps) {
        TableCursor cars(db, u"Cars"_s);
        cars.insert();
        cars.setValue(u"Car"_s, car);
        cars.setValue(u"Laps"_s, laps);
        cars.post();
    };
    add(u"7"_s, 1);
    add(u"9"_s, 2);

    TableCursor first(db, u"Cars"_s);
    TableCursor second(db, u"Cars"_s);
    // Each step is done on both cursors before the next one. If they shared a current row or bound
    // values, the 5 or the 6 would end up on the wrong car.
    ASSERT_TRUE(first.locate(u"Car"_s, {u"7"_s}));
    ASSERT_TRUE(second.locate(u"Car"_s, {u"9"_s}));
    first.edit();
    second.edit();
    first.setValue(u"Laps"_s, 5);
    second.setValue(u"Laps"_s, 6);
    first.post();
    second.post();
    EXPECT_EQ(lapsOf(u"7"_s), 5);
    EXPECT_EQ(lapsOf(u"9"_s), 6);

    emptyTable(db, u"Cars"_s);
    add(u"3"_s, 4);
    // Made while the table has two columns, so it holds statements from before Pits exists. It has
    // to be located before the ALTER below for the test to mean anything.
    TableCursor before(db, u"Cars"_s);
    ASSERT_TRUE(before.locate(u"Car"_s, {u"3"_s}));
    QSqlQuery(u"ALTER TABLE Cars ADD COLUMN Pits INTEGER"_s, db);
    TableCursor after(db, u"Cars"_s);
    ASSERT_TRUE(after.locate(u"Car"_s, {u"3"_s}));
    EXPECT_EQ(after.value(u"Laps"_s).toInt(), 4);
    after.edit();
    after.setValue(u"Pits"_s, 1);
    after.post();
    // Writes after the other cursor has stored Pits, through the older statements.
    before.edit();
    before.setValue(u"Laps"_s, 8);
    before.post();
    EXPECT_EQ(lapsOf(u"3"_s), 8);
    // Locates the row again to read it afresh. Pits must still be 1: the older cursor's post may
    // write its own columns but not wipe one it doesn't know.
    ASSERT_TRUE(after.locate(u"Car"_s, {u"3"_s}));
    EXPECT_EQ(after.value(u"Pits"_s).toInt(), 1);
}

// Work tables of the windows live in the connection's temporary schema: kept
// out of the session file, gone when the connection is reopened, yet read and
// written like any table and joinable with the session tables.
TEST_F(TableCursorTest, TemporaryTableLivesOnlyOnItsConnection)
{
    TableDef def;
    def.name = u"Work 1"_s;
    def.temporary = true;
    def.fields = {{u"Car"_s, FieldType::String, 6}, {u"ElapsedTime"_s, FieldType::Float, 0}};
    def.indexes = {{u"Car"_s, {u"Car"_s}, {}, false}};
    QSqlDatabase db = m_db.connection();
    createTable(db, def);
    // The same lap in milliseconds; the work table holds it as 60.0 seconds, hence the factor 1000
    // in the join.
    addLap(u"12"_s, 5, 1, 60000);

    // Table names are found whatever their case, for temporary tables too.
    EXPECT_TRUE(tableExists(db, u"work 1"_s));
    // The definition read back equals the one given, including the temporary mark and the index.
    EXPECT_EQ(readTableDef(db, u"Work 1"_s), def);
    {
        // The inner block ends the cursor and the query before the database is reopened below.
        TableCursor work(db, u"Work 1"_s);
        work.setIndexName(u"Car"_s);
        work.insert();
        work.setValue(u"Car"_s, u"12"_s);
        work.setValue(u"ElapsedTime"_s, 60.0);
        work.post();
        EXPECT_TRUE(work.locate(u"Car;ElapsedTime"_s, {u"12"_s, 60.0}));
        QSqlQuery join(db);
        ASSERT_TRUE(join.exec(u"SELECT COUNT(*) FROM \"Work 1\" w JOIN SessionLog s "
                              "ON s.Number = w.Car AND s.ElapsedTime = w.ElapsedTime * 1000"_s));
        ASSERT_TRUE(join.next());
        EXPECT_EQ(join.value(0).toInt(), 1);
    }

    // A second connection to the same file sees only what is stored in it, so the work table must
    // be missing there.
    QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"cursor-other"_s);
    other.setDatabaseName(m_db.fileName());
    ASSERT_TRUE(other.open());
    EXPECT_FALSE(tableExists(other, u"Work 1"_s));
    other.close();
    // Clears the handle first, since Qt expects no copy to be left when a connection is removed.
    other = {};
    QSqlDatabase::removeDatabase(u"cursor-other"_s);

    // Lets go of this handle too, so the test holds no copy of the old connection while the
    // database is reopened. Afterwards the temporary table is gone and SessionLog, which is in the
    // file, remains.
    db = {};
    OpenSessionDatabase(m_db, u"Cursor.db"_s, false);
    EXPECT_FALSE(tableExists(m_db.connection(), u"Work 1"_s));
    EXPECT_TRUE(tableExists(m_db.connection(), u"SessionLog"_s));
}

} // namespace
} // namespace vantrel
