/*
 * Checks how SQL typed by a user runs against a session database: which statements pass, which are
 * refused and in what words, and how edited rows are written back. The fixture gives each of its
 * tests a fresh Session table with two known rows, so counts and keys can be stated exactly.
 * RunUserStatement returns rows and fills the error, limit, change count and source arguments;
 * WriteUserRowChanges is the second path, for edited rows. The tests then read the table with
 * plain queries to see what was really stored. Converting typed values and the text helpers need
 * no database and stand outside the fixture.
 */
#include "analysis/setup/setupdatabase.h"
#include "analysis/timecard/timecardquery.h"

#include "store/sessiondatabase.h"
#include "store/tablecursor.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// The two rows get the keys IDX 1 and 2 with the numbers 7 and 12, and the expected values below
// rest on that order.
class CustomQuery : public testing::Test
{
protected:
    void SetUp() override
    {
        // Fatal on failure, because both database folders are built from this path.
        ASSERT_TRUE(m_dir.isValid());
        m_db.setDatabaseFolder(m_dir.path() + u'/');
        m_db.setDataFolder(m_dir.path() + u'/');
        OpenSessionDatabase(m_db, u"Race.db"_s, true);
        for (const QString &number : {u"7"_s, u"12"_s}) {
            TableCursor session = m_db.openTable(u"Session"_s);
            session.insert();
            session.setValue(u"Number"_s, number);
            session.post();
        }
    }
    // Counts through a query of its own, not through the function under test. A count that could
    // not be read gives -1, so it can't pass for an empty table.
    int sessionRows()
    {
        QSqlQuery count(m_db.connection());
        count.exec(u"SELECT count(*) FROM Session"_s);
        return count.next() ? count.value(0).toInt() : -1;
    }

    // Declared before the database on purpose: members are destroyed in reverse order, so the
    // database object goes before the folder that holds its file is deleted.
    QTemporaryDir m_dir;
    SessionDatabase m_db {u"vantrel"_s};
};

TEST_F(CustomQuery, QueriesReturnRowsAndRowStatementsSayWhatTheyChanged)
{
    QString error;
    // Starts at 0, so the -1 expected after a query proves that the call wrote it. With -1 a query
    // can be told from an update that matched no row, which gives 0.
    int64_t changed = 0;
    for (const QString &text :
        {u"select Number from Session order by IDX"_s,
            u"  with n as (select IDX, Number from Session) select Number from n order by IDX"_s}) {
        const auto rows = RunUserStatement(m_db.connection(), text, error, {}, nullptr, &changed);
        // Must be fatal, since the next lines dereference the result.
        ASSERT_TRUE(rows) << error.toStdString();
        ASSERT_EQ(rows->Rows.size(), 2u);
        EXPECT_EQ(rows->Rows[1].at(0).toString(), u"12"_s);
        EXPECT_EQ(changed, -1);
    }
    // One statement and the number of rows it must report as changed.
    struct Change
    {
        QString text;
        int64_t rows;
    };
    // The statements build on each other, so their order matters. The table starts with two rows,
    // the first update renames 7 to 8, the insert makes four rows, the next update finds nothing,
    // and the delete therefore reports 4.
    for (const Change &c : {Change {u"UPDATE Session SET Number = '8' WHERE Number = '7'"_s, 1},
             Change {u"INSERT INTO Session (Number) VALUES ('3'), ('4')"_s, 2},
             Change {u"UPDATE Session SET Number = 'X' WHERE Number = 'none'"_s, 0},
             Change {u"DELETE FROM Session"_s, 4}}) {
        const auto rows = RunUserStatement(m_db.connection(), c.text, error, {}, nullptr, &changed);
        EXPECT_TRUE(rows) << c.text.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(changed, c.rows) << c.text.toStdString();
    }
    EXPECT_EQ(CustomStatementChangedText(1), u"1 row changed."_s);
    EXPECT_EQ(CustomStatementChangedText(4), u"4 rows changed."_s);

    // Two rows with one IDX: the second breaks the key after the first was written.
    EXPECT_FALSE(RunUserStatement(m_db.connection(),
        u"INSERT INTO Session (IDX, Number) VALUES (100, '3'), (100, '4')"_s, error, {}, nullptr,
        &changed));
    // Only this piece of SQLite's own message is compared, not its full wording.
    EXPECT_TRUE(error.contains(u"UNIQUE"_s)) << error.toStdString();
    // The table was emptied by the delete above, so 0 means that the row (100, '3') was undone
    // together with the failing one.
    EXPECT_EQ(sessionRows(), 0);
}

TEST_F(CustomQuery, SchemaWritesAttachAndTransactionsAreRefusedWithAReason)
{
    // Names a file that does not exist yet. Two of the statements below point at it, and its
    // absence afterwards shows that neither wrote there.
    const QString elsewhere = m_dir.filePath(u"elsewhere.db"_s);
    struct Refused
    {
        QString text;
        QString reason;
    };
    // Each reason is only a part of the expected message. The last case starts with a permitted
    // DELETE, yet the text is refused as a whole, so the row count after the loop must still be 2.
    for (const Refused &c : {Refused {u"PRAGMA writable_schema=ON"_s, u"pragma writable_schema"_s},
             Refused {u"UPDATE sqlite_master SET sql = 'x' WHERE name = 'Session'"_s,
                 u"table sqlite_master"_s},
             Refused {u"ATTACH DATABASE '"_s + elsewhere + u"' AS other"_s, u"attach"_s},
             Refused {u"CREATE TABLE Extra (A INTEGER)"_s, u"own structure"_s},
             Refused {u"DROP TABLE Session"_s, u"own structure"_s},
             Refused {u"BEGIN"_s, u"transaction"_s},
             Refused {u"VACUUM INTO '"_s + elsewhere + u"'"_s, u"insert, update or delete"_s},
             Refused {u"DELETE FROM Session; DROP TABLE Session"_s, u"one statement"_s}}) {
        QString error;
        int64_t changed = 0;
        EXPECT_FALSE(RunUserStatement(m_db.connection(), c.text, error, {}, nullptr, &changed))
            << c.text.toStdString();
        EXPECT_TRUE(error.contains(c.reason))
            << c.text.toStdString() << ": " << error.toStdString();
    }
    EXPECT_FALSE(QFile::exists(elsewhere));
    EXPECT_EQ(sessionRows(), 2);
    QSqlQuery check(m_db.connection());
    // Asks SQLite itself whether the file is still well formed; a sound database answers with the
    // single row "ok". The && matters, as next() has a row to step to only after exec() succeeded.
    ASSERT_TRUE(check.exec(u"PRAGMA quick_check"_s) && check.next());
    EXPECT_EQ(check.value(0).toString(), u"ok"_s);
    // Pragmas that only tell pass.
    QString error;
    int64_t changed = 0;
    EXPECT_TRUE(RunUserStatement(
        m_db.connection(), u"PRAGMA table_info(Session)"_s, error, {}, nullptr, &changed))
        << error.toStdString();
}

TEST_F(CustomQuery, EndlessAndHugeAnswersStopAtTheirLimits)
{
    TimeCardQueryLimits limits;
    // 200 milliseconds, which the message below shows as 0.2 seconds.
    limits.deadlineMs = 200;
    limits.maxCells = 10;
    QString error;
    bool limitHit = false;
    int64_t changed = 0;
    // The recursion has no end and count(*) would give its one row only after it, so the cap on
    // cells can't stop this query; only the deadline can.
    EXPECT_FALSE(RunUserStatement(m_db.connection(),
        u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c"_s,
        error, limits, &limitHit, &changed));
    EXPECT_TRUE(limitHit);
    EXPECT_TRUE(error.contains(u"ran longer than 0.2 seconds"_s)) << error.toStdString();
    // Ten cells of a three-column answer are three rows.
    EXPECT_FALSE(RunUserStatement(m_db.connection(),
        u"SELECT a.IDX, a.Number, b.Number FROM Session a, Session b"_s, error, limits, &limitHit,
        &changed));
    EXPECT_TRUE(limitHit);
    // Two rows crossed with two rows make four rows of three columns, or 12 cells. The cap of 10
    // allows 10 / 3 = 3 whole rows, so the fourth row breaks it, and the message counts rows
    // rather than cells.
    EXPECT_EQ(error, u"The query was stopped: it returned more than 3 rows."_s);
}

// A query's rows can be written back only when each is one row of one table found by its key.
TEST_F(CustomQuery, AQueryTellsWhetherItsRowsCanBeWrittenBack)
{
    // A query with the place of the key among its result columns, or the reason why its rows can't
    // be edited.
    struct Source
    {
        QString text;
        int keyIndex; // -1: not editable
        QString reason;
    };
    // The key is followed to its table column, not matched by the shown name: "idx" in lower case
    // and "IDX as K" read through a WITH both count, each at index 1 as the second column.
    for (const Source &c : {Source {u"SELECT IDX, Number FROM Session"_s, 0, {}},
             Source {u"select Number, idx from Session where Number = '7'"_s, 1, {}},
             Source {u"with s as (select * from Session) select Number, IDX as K from s"_s, 1, {}},
             Source {u"SELECT Number FROM Session"_s, -1,
                 u"it does not show the key IDX of Session that finds its rows"_s},
             Source {u"SELECT s.IDX, s.Number FROM Session s JOIN Competitors c "
                     "ON c.Number = s.Number"_s,
                 -1, u"it reads more than one table"_s},
             Source {u"SELECT IDX, count(*) FROM Session GROUP BY Number"_s, -1,
                 u"its column count(*) is worked out, not read from a table"_s},
             Source {u"SELECT a.IDX, a.Number FROM Session a, Session b"_s, -1,
                 u"it reads its table more than once (a join or a subquery)"_s},
             Source {u"SELECT a.IDX, b.Number FROM Session a JOIN Session b ON b.IDX = a.IDX + 1"_s,
                 -1, u"it reads its table more than once (a join or a subquery)"_s},
             Source {u"SELECT IDX, (SELECT Number FROM Session t WHERE t.IDX = s.IDX + 1) "
                     "FROM Session s"_s,
                 -1, u"it reads its table more than once (a join or a subquery)"_s},
             Source {
                 u"SELECT IDX, Number FROM Session WHERE Number IN ('7', '12') ORDER BY Number"_s,
                 0, {}},
             Source {u"SELECT 1"_s, -1, u"it reads no table"_s},
             Source {u"SELECT name FROM sqlite_master"_s, -1,
                 u"its table holds the database's own structure"_s}}) {
        QString error;
        int64_t changed = 0;
        // New for each query, so that no table or reason is carried over from the one before.
        UserResultSource source;
        // A query that can't be edited still has to run; being read-only is a property of the
        // result, not an error.
        ASSERT_TRUE(
            RunUserStatement(m_db.connection(), c.text, error, {}, nullptr, &changed, &source))
            << c.text.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(source.editable(), c.keyIndex >= 0) << c.text.toStdString();
        // For an editable query the expected reason is empty, so this also checks that no reason
        // is given.
        EXPECT_EQ(source.notEditable.toStdString(), c.reason.toStdString()) << c.text.toStdString();
        if (c.keyIndex >= 0) {
            // Table and column are reported by their names in the database, even when the query
            // wrote "idx" or renamed the key to K.
            EXPECT_EQ(source.table, u"Session"_s);
            EXPECT_EQ(source.keyColumn, u"IDX"_s);
            EXPECT_EQ(source.keyIndex, c.keyIndex) << c.text.toStdString();
        }
    }
}

// Changes are written all together or not at all: a row deleted meanwhile undoes the others.
TEST_F(CustomQuery, RowChangesAreWrittenAllOrNothing)
{
    // Gives each row as "IDX=Number" in key order, so one comparison covers keys, values and row
    // count.
    const auto numbers = [this] {
        QStringList found;
        QSqlQuery rows(m_db.connection());
        rows.exec(u"SELECT IDX, Number FROM Session ORDER BY IDX"_s);
        while (rows.next())
            found.append(rows.value(0).toString() + u'=' + rows.value(1).toString());
        return found;
    };
    ASSERT_EQ(numbers(), (QStringList {u"1=7"_s, u"2=12"_s}));
    using Kind = UserRowChange::Kind;
    // The update and the insert come first and could succeed; the delete of the absent key 99
    // comes last, so the unchanged list below proves that both were undone.
    const std::vector<UserRowChange> vanished = {
        {Kind::Update, 1, {{u"Number"_s, u"8"_s}}},
        {Kind::Insert, 0, {{u"Number"_s, u"'; DROP TABLE Session; --"_s}}},
        {Kind::Delete, 99, {}},
    };
    QString error;
    EXPECT_FALSE(WriteUserRowChanges(m_db.connection(), u"Session"_s, u"IDX"_s, vanished, error));
    EXPECT_EQ(error, u"The row with IDX 99 is no longer in Session."_s);
    EXPECT_EQ(numbers(), (QStringList {u"1=7"_s, u"2=12"_s}));

    // The delete stands before the insert, which frees key 2 for the new row. The inserted text
    // looks like SQL and must end up in the column character for character.
    const std::vector<UserRowChange> changes = {
        {Kind::Delete, 2, {}},
        {Kind::Update, 1, {{u"Number"_s, u"8"_s}}},
        {Kind::Insert, 0, {{u"Number"_s, u"'; DROP TABLE Session; --"_s}}},
    };
    EXPECT_TRUE(WriteUserRowChanges(m_db.connection(), u"Session"_s, u"IDX"_s, changes, error))
        << error.toStdString();
    EXPECT_EQ(numbers(), (QStringList {u"1=8"_s, u"2='; DROP TABLE Session; --"_s}));

    // The cap on cells holds for changes too; nothing is written past it.
    TimeCardQueryLimits limits;
    // The same changes carry two values, one in the update and one in the insert, against a cap of
    // one. Rows 1 and 2 both exist again at this point, so a missing row can't be the cause of the
    // refusal.
    limits.maxCells = 1;
    EXPECT_FALSE(
        WriteUserRowChanges(m_db.connection(), u"Session"_s, u"IDX"_s, changes, error, limits));
    EXPECT_EQ(numbers(), (QStringList {u"1=8"_s, u"2='; DROP TABLE Session; --"_s}));
}

// A typed value is taken as its column's declared type takes it: numbers where numbers are
// stored, texts cut to the column's width; a text of the wrong kind is refused with the reason.
TEST(UserCellValues, TypedValuesFollowTheirColumnsDeclaredType)
{
    // A declared column type, the value given for it and what should come out.
    struct Case
    {
        QString type;
        QVariant typed;
        QVariant stored; // invalid with a reason: refused
        // Empty when the value is accepted; the loop picks its branch by this field.
        QString reason;
    };
    const QString driver(50, u'x');
    // The empty text in an INTEGER column is accepted and becomes an invalid QVariant. It has no
    // reason, which sets it apart from the refused cases. 12345678901 lies beyond 32 bits and must
    // come through whole.
    const Case cases[] = {
        {u"INTEGER"_s, u" 41 "_s, qlonglong(41), {}},
        {u"INTEGER"_s, u"abc"_s, {}, u"Laps takes whole numbers only: \"abc\" is not one."_s},
        {u"INTEGER"_s, u"4.5"_s, {}, u"Laps takes whole numbers only: \"4.5\" is not one."_s},
        {u"INTEGER"_s, u""_s, QVariant(), {}},
        {u"BIGINT"_s, u"12345678901"_s, qlonglong(12345678901), {}},
        {u"DOUBLE"_s, u"1.25"_s, 1.25, {}},
        {u"DATETIME"_s, u"noon"_s, {}, u"Laps takes numbers only: \"noon\" is not one."_s},
        {u"VARCHAR(50)"_s, QString(60, u'x'), driver, {}},
        {u"varchar( 4 )"_s, u"12345"_s, u"1234"_s, {}}, // the width as the type names it
        {u"VARCHAR(50)"_s, u"abc"_s, u"abc"_s, {}}, // within the width
        {u"DATETIME"_s, u"45438.5"_s, 45438.5, {}}, // a day number
        {u"BOOLEAN"_s, u"1"_s, qlonglong(1), {}}, // a whole number stays one
        {u"MEMO"_s, u"12 laps"_s, u"12 laps"_s, {}}, // the program's long text
        {u""_s, u"abc"_s, u"abc"_s, {}}, // no declared type
        {u"INTEGER"_s, qlonglong(7), qlonglong(7), {}}, // not typed text: as it is
    };
    for (const Case &c : cases) {
        QString error;
        // Two levels of "nothing" are in play: an empty optional means refused, while an optional
        // holding an invalid QVariant means accepted without a value.
        const std::optional<QVariant> stored = UserCellValue(u"Laps"_s, c.type, c.typed, error);
        const QString what = c.type + u" <- "_s + c.typed.toString();
        if (!c.reason.isEmpty()) {
            EXPECT_FALSE(stored) << what.toStdString();
            EXPECT_EQ(error, c.reason) << what.toStdString();
            continue;
        }
        ASSERT_TRUE(stored) << what.toStdString() << ": " << error.toStdString();
        // Compared apart from the value, because QVariant converts between number types when
        // comparing, so a double 1.0 would equal the whole number 1.
        EXPECT_EQ(stored->typeId(), c.stored.typeId()) << what.toStdString();
        EXPECT_EQ(*stored, c.stored) << what.toStdString();
    }
}

TEST(SetupDatabaseTexts, FirstWordAndStatusText)
{
    // Leading blanks and an opening parenthesis are skipped before the first word is judged.
    EXPECT_TRUE(CustomQueryReadsRows(u" (SELECT 1)"_s));
    EXPECT_TRUE(CustomQueryReadsRows(u"values (1)"_s));
    // The first word decides, so SELECT inside a quoted value does not make an update a query.
    EXPECT_FALSE(CustomQueryReadsRows(u"UPDATE Session SET Number = 'SELECT'"_s));
    EXPECT_FALSE(CustomQueryReadsRows(QString()));
    // The line break turns into " - ", so the two lines of the status read as one.
    EXPECT_EQ(RestoreStatusText(u"Phase 1\r\n45%"_s), u"Phase 1 - 45%"_s);
}

} // namespace
