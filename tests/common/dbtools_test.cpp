/*
 * Runs the database helpers against a real SQLite file instead of a mock. The fixture builds a
 * small session database in a temporary directory, the tests call the sorting, quoting and copying
 * helpers on it, and plain SQL read through column() checks the effect. Copy tests also open the
 * target file on a second named connection, which has to be closed and released before the file is
 * handed on or the name is used again. The temporary directory is shared by source and copies and
 * goes away with the fixture object.
 */
#include "common/dbtools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

QStringList column(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    // EXPECT rather than ASSERT, since a function with a return value cannot use ASSERT. A failed
    // statement is reported and the caller then gets an empty list.
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
    QStringList values;
    while (q.next())
        values.append(q.value(0).toString());
    return values;
}

// ASSERT_TRUE leaves only this helper, so after a failed statement the calling test is marked
// failed but still runs on.
void exec(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
}

// A session database file with two tables, on a connection of its own.
class DbTools : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"dbtools"_s);
        db.setDatabaseName(m_dir.filePath(u"session.db"_s));
        ASSERT_TRUE(db.open());
        // In WAL mode committed rows can still sit in the separate -wal file while the connection
        // is open, so the bytes of session.db alone need not hold the whole content.
        exec(db, u"PRAGMA journal_mode=WAL"_s);
        exec(db, u"CREATE TABLE Competitors (Car TEXT, Team TEXT, TopSpeed REAL)"_s);
        // 'alpha' and 'ALPHA' differ only in case and have different speeds, so sorting by Team
        // needs the second key to order cars 7 and 3.
        exec(db,
            u"INSERT INTO Competitors VALUES ('7', 'alpha', 210.5), ('11', 'Bravo', 215.0), "
            "('3', 'ALPHA', 199.0), ('21', 'charlie', 220.25)"_s);
        exec(db, u"CREATE TABLE SessionLog (TOD REAL, Line TEXT)"_s);
        exec(db, u"CREATE INDEX SessionLogTod ON SessionLog (TOD)"_s);
        exec(db, u"INSERT INTO SessionLog VALUES (1.5, 'a'), (2.5, 'b'), (3.5, 'c')"_s);
    }
    void TearDown() override
    {
        // The handle is a temporary that dies at the end of this statement. Qt wants no
        // QSqlDatabase object left for a connection when removeDatabase() is called.
        QSqlDatabase::database(u"dbtools"_s).close();
        QSqlDatabase::removeDatabase(u"dbtools"_s);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(u"dbtools"_s); }

    // Every test gets a new fixture object and so a directory of its own. It is deleted after
    // TearDown() has closed the database.
    QTemporaryDir m_dir;
};

TEST_F(DbTools, ParsesDescOnlyInUpperCase)
{
    EXPECT_EQ(ParseSortField(u"TopSpeed DESC"_s).name, u"TopSpeed"_s);
    EXPECT_TRUE(ParseSortField(u"TopSpeed DESC"_s).descending);
    EXPECT_FALSE(ParseSortField(u"TopSpeed desc"_s).descending);
    EXPECT_FALSE(ParseSortField(u"Laps"_s).descending);
}

TEST_F(DbTools, QuotedIdentifierNamesTheTableItWasMadeFrom)
{
    const struct
    {
        QString name;
        QString quoted;
    } cases[] = {
        {u"Plain"_s, u"\"Plain\""_s},
        {u"Car \"7\""_s, u"\"Car \"\"7\"\"\""_s},
        {u"\""_s, u"\"\"\"\""_s},
        {u"two words"_s, u"\"two words\""_s},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QuoteSqlIdentifier(c.name), c.quoted) << c.name.toStdString();
        exec(db(), u"CREATE TABLE %1 (x)"_s.arg(QuoteSqlIdentifier(c.name)));
        exec(db(), u"INSERT INTO %1 VALUES (1)"_s.arg(QuoteSqlIdentifier(c.name)));
        // The raw name goes between single quotes here, which works because none of the cases
        // contains one. SQLite stores the decoded name, so Car "7" has to come back with its
        // quotes undoubled.
        EXPECT_EQ(column(db(), u"SELECT name FROM sqlite_master WHERE name = '%1'"_s.arg(c.name)),
            QStringList {c.name});
    }
}

TEST_F(DbTools, SortDataSetReusesItsIndex)
{
    const auto indexCount = [this] {
        return column(db(), u"SELECT name FROM sqlite_master WHERE type = 'index'"_s).size();
    };
    // This is 1 at the start, for SessionLogTod; the tables declare no keys that would add
    // automatic indexes.
    const qsizetype before = indexCount();
    const QString first = SortDataSet(u"Team"_s, u"TopSpeed DESC"_s, db(), u"Competitors"_s);
    EXPECT_EQ(indexCount(), before + 1);
    // The lower-case "team" must give the same result as "Team" and leave the index count alone,
    // so field names are matched without regard to case.
    EXPECT_EQ(SortDataSet(u"team"_s, u"TopSpeed DESC"_s, db(), u"Competitors"_s), first);
    EXPECT_EQ(indexCount(), before + 1);
    // Another direction is another index.
    EXPECT_NE(SortDataSet(u"Team"_s, u"TopSpeed"_s, db(), u"Competitors"_s), first);
    EXPECT_EQ(indexCount(), before + 2);
}

TEST_F(DbTools, SortedQueryIgnoresCaseAndHonoursDirection)
{
    // Speeds 220.25, 215.0, 210.5 and 199.0 belong to cars 21, 11, 7 and 3.
    SortDataSet(u"TopSpeed DESC"_s, QString(), db(), u"Competitors"_s);
    EXPECT_EQ(column(db(), SortedTableQuery(u"TopSpeed DESC"_s, QString(), u"Competitors"_s)),
        (QStringList {u"21"_s, u"11"_s, u"7"_s, u"3"_s}));

    // Case-blind order puts both alphas first, 210.5 (car 7) before 199.0 (car 3), then Bravo and
    // charlie. A byte-wise order would start with ALPHA and Bravo and give 3, 11, 7, 21.
    SortDataSet(u"Team"_s, u"TopSpeed DESC"_s, db(), u"Competitors"_s);
    // "alpha" and "ALPHA" are one key; TopSpeed decides between them.
    EXPECT_EQ(column(db(), SortedTableQuery(u"Team"_s, u"TopSpeed DESC"_s, u"Competitors"_s)),
        (QStringList {u"7"_s, u"3"_s, u"11"_s, u"21"_s}));
}

TEST_F(DbTools, SortDataSetRejectsUnknownNames)
{
    EXPECT_THROW(SortDataSet(u"Nope"_s, QString(), db(), u"Competitors"_s), DatabaseError);
    EXPECT_THROW(SortDataSet(u"Car"_s, QString(), db(), u"NoTable"_s), DatabaseError);
}

TEST_F(DbTools, CopyDatabaseToNewFileCopiesEveryTableAndRow)
{
    const QString copy = m_dir.filePath(u"copy.db"_s);
    CopyDatabaseTo(copy, db());
    {
        // The inner scope destroys target before removeDatabase() below; a live handle would keep
        // the connection in use.
        QSqlDatabase target = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"dbtools_copy"_s);
        target.setDatabaseName(copy);
        ASSERT_TRUE(target.open());
        EXPECT_EQ(
            column(target, u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"_s),
            (QStringList {u"Competitors"_s, u"SessionLog"_s}));
        EXPECT_EQ(column(target, u"SELECT Team FROM Competitors ORDER BY rowid"_s),
            (QStringList {u"alpha"_s, u"Bravo"_s, u"ALPHA"_s, u"charlie"_s}));
        EXPECT_EQ(column(target, u"SELECT Line FROM SessionLog ORDER BY TOD"_s),
            (QStringList {u"a"_s, u"b"_s, u"c"_s}));
        // Indexes travel with their tables, not just the rows.
        EXPECT_EQ(column(target, u"SELECT name FROM sqlite_master WHERE type = 'index'"_s),
            QStringList {u"SessionLogTod"_s});
        target.close();
    }
    QSqlDatabase::removeDatabase(u"dbtools_copy"_s);
}

TEST_F(DbTools, CopyIntoExistingDatabaseReplacesSameTablesKeepsOthers)
{
    const QString copy = m_dir.filePath(u"existing.db"_s);
    {
        QSqlDatabase target = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"dbtools_copy"_s);
        target.setDatabaseName(copy);
        ASSERT_TRUE(target.open());
        // The old table has a different column, so selecting Car after the copy works only if the
        // definition was replaced too, and 'stale' would show up as a fifth row if rows were
        // merely appended.
        exec(target, u"CREATE TABLE Competitors (Old TEXT)"_s);
        exec(target, u"INSERT INTO Competitors VALUES ('stale')"_s);
        exec(target, u"CREATE TABLE Weather (Temp REAL)"_s);
        exec(target, u"INSERT INTO Weather VALUES (21.5)"_s);
        target.close();
    }
    QSqlDatabase::removeDatabase(u"dbtools_copy"_s);

    CopyDatabaseTo(copy, db());
    {
        QSqlDatabase target = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"dbtools_copy"_s);
        target.setDatabaseName(copy);
        ASSERT_TRUE(target.open());
        EXPECT_EQ(column(target, u"SELECT Car FROM Competitors ORDER BY rowid"_s),
            (QStringList {u"7"_s, u"11"_s, u"3"_s, u"21"_s}));
        // Weather exists only in the target and must survive with its row.
        EXPECT_EQ(column(target, u"SELECT Temp FROM Weather"_s), QStringList {u"21.5"_s});
        target.close();
    }
    QSqlDatabase::removeDatabase(u"dbtools_copy"_s);
}

TEST_F(DbTools, CopyOntoAFileThatIsNoDatabaseFailsAndLeavesIt)
{
    const QString notes = m_dir.filePath(u"notes.txt"_s);
    {
        // Leaving this scope closes the file, so the text is on disk before the copy looks at it.
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("these are my notes, not a database, and long enough to have a header.....");
    }
    EXPECT_THROW(CopyDatabaseTo(notes, db()), DatabaseError);
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("these are my notes"));
    // No temporary file is left behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(u"notes"_s),
        QStringList {u"notes.txt"_s});
}

} // namespace
} // namespace vantrel
