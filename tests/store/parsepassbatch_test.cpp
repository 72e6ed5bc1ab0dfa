/*
 * Checks how a batch lets several parse passes share one database transaction, and how rows it
 * holds back in memory reach their tables. Each pass writes on the writer's connection and ends
 * with finish(); the transaction is committed once enough rows have gathered, or by an explicit
 * commit(). A second connection to the same file acts as the reader, since it sees committed rows
 * only. For the held rows, the same calls also run without a batch on a second file, and both
 * files must end up with the same rows, numbering included.
 */
#include "store/parsepassbatch.h"

#include "common/dbtools.h"
#include "model/databasetransaction.h"
#include "model/linecrossinglog.h"
#include "model/sectionlog.h"
#include "store/recordrows.h"
#include "store/sessionschema.h"
#include "store/tabledefinition.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// A file database with one table, on a writer's connection and a reader's.
class ParsePassBatchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString file = m_dir.filePath(u"batch.db"_s);
        for (const QString &name : {Writer, Reader}) {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
        }
        QSqlQuery create(writer());
        // Write-ahead logging lets the reader query the last committed state while the writer's
        // transaction is still open. The mode is kept in the file, so setting it on one connection
        // serves both.
        ASSERT_TRUE(create.exec(u"PRAGMA journal_mode=WAL"_s));
        ASSERT_TRUE(create.exec(u"CREATE TABLE Rows (Value INTEGER)"_s));
    }

    void TearDown() override
    {
        // Each handle is a temporary that is gone by the end of its statement, because a
        // connection must not be in use when removeDatabase() is called. Closing here also
        // releases the file before m_dir deletes its folder.
        for (const QString &name : {Writer, Reader}) {
            QSqlDatabase::database(name).close();
            QSqlDatabase::removeDatabase(name);
        }
    }

    static QSqlDatabase writer() { return QSqlDatabase::database(Writer); }

    // A pass that writes rows rows and ends as a pass without session checks ends.
    void pass(ParsePassBatch &batch, int rows)
    {
        const std::unique_ptr<ParsePass> pass = batch.beginPass(writer());
        QSqlQuery insert(writer());
        // The rows go straight to the connection, so the batch is never told of them and still has
        // to count them. A failed assertion leaves only this helper, without finish(), and the
        // calling test goes on.
        for (int i = 0; i < rows; ++i)
            ASSERT_TRUE(insert.exec(u"INSERT INTO Rows VALUES (1)"_s));
        pass->finish();
    }

    // The rows another connection sees: the committed ones.
    static int committed()
    {
        QSqlQuery count(QSqlDatabase::database(Reader));
        // A failed query gives -1, so it can't pass for an empty table.
        return count.exec(u"SELECT COUNT(*) FROM Rows"_s) && count.next() ? count.value(0).toInt()
                                                                          : -1;
    }

    // Qt keeps connections under process-wide names, so each fixture uses names of its own.
    static inline const QString Writer = u"batch writer"_s;
    static inline const QString Reader = u"batch reader"_s;
    QTemporaryDir m_dir;
};

TEST_F(ParsePassBatchTest, PassesShareATransactionUntilItHoldsTheRowsOfACommit)
{
    ParsePassBatch batch(5);
    // Two passes of two rows make 4, one short of the 5 that trigger a commit, so the transaction
    // stays open and the reader counts 0.
    pass(batch, 2);
    pass(batch, 2);
    EXPECT_TRUE(DatabaseTransaction::active(writer()));
    EXPECT_EQ(committed(), 0);

    pass(batch, 1); // the fifth row
    EXPECT_FALSE(DatabaseTransaction::active(writer()));
    EXPECT_EQ(committed(), 5);

    // Counting starts again after a commit: this sixth row is 1 of 5 and stays unseen until
    // commit() is called.
    pass(batch, 1);
    EXPECT_EQ(committed(), 5);
    batch.commit();
    EXPECT_EQ(committed(), 6);
}

// Rows for the same number share session, section and lap, so a later call can complete an earlier
// row. An elapsed of 0 leaves ElapsedTime unset, as for a row that doesn't know its time yet.
SectionLogRow section(const char *number, const char *status, int elapsed = 0)
{
    SectionLogRow row;
    row.SessionCode = u"R1"_s;
    row.Number = QString::fromLatin1(number);
    row.Driver = u"Ann Lee"_s;
    row.Section = u"S1"_s;
    row.Lap = 3;
    row.SectionTime = 29999;
    row.Status = QString::fromLatin1(status);
    row.TrackStatus = u"G"_s;
    if (elapsed > 0)
        row.ElapsedTime = elapsed;
    return row;
}

// Everything but number and driver is fixed, so a second crossing of the same number with another
// driver is the same crossing with a changed value.
LineCrossingLogRow crossing(const char *number, const char *driver = "Ann Lee")
{
    LineCrossingLogRow row;
    row.SessionCode = u"R1"_s;
    row.Number = QString::fromLatin1(number);
    row.Driver = QString::fromLatin1(driver);
    row.TimeLine = u"SF"_s;
    row.ElapsedTime = 1000;
    row.Lap = 3;
    return row;
}

// Two file databases with the SectionLog and LineCrossingLog tables, each on a writer's
// connection; the second file's rows are written without a batch, as the live feed writes them.
class HeldRowsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const QString &name : {Batched, Plain, Reader}) {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            // Batched and Reader open the same file; only Plain has one of its own.
            db.setDatabaseName(m_dir.filePath(name == Plain ? u"plain.db"_s : u"batch.db"_s));
            ASSERT_TRUE(db.open());
        }
        // Reader is left out because it finds the mode and the tables in the file it shares with
        // Batched.
        for (const QString &name : {Batched, Plain}) {
            QSqlQuery wal(QSqlDatabase::database(name));
            ASSERT_TRUE(wal.exec(u"PRAGMA journal_mode=WAL"_s));
            for (const QString &table : {u"SectionLog"_s, u"LineCrossingLog"_s})
                createTable(QSqlDatabase::database(name), *findTableDef(table));
        }
    }

    void TearDown() override
    {
        for (const QString &name : {Batched, Plain, Reader}) {
            QSqlDatabase::database(name).close();
            QSqlDatabase::removeDatabase(name);
        }
    }

    // The rows of table on a connection, IDX first, a line each.
    static QStringList rows(const QString &connection, const QString &table)
    {
        // Selecting every column includes IDX, so comparing two files also compares the numbering
        // of their rows. A null and an empty text look alike in these lines.
        QSqlQuery query(QSqlDatabase::database(connection));
        EXPECT_TRUE(query.exec(u"SELECT * FROM %1 ORDER BY IDX"_s.arg(table)));
        QStringList lines;
        while (query.next()) {
            QStringList values;
            for (int c = 0; c < query.record().count(); ++c)
                values << query.value(c).toString();
            lines << values.join(u'|');
        }
        return lines;
    }

    static int count(const QString &connection, const QString &table)
    {
        return int(rows(connection, table).size());
    }

    static inline const QString Batched = u"held batched"_s;
    static inline const QString Plain = u"held plain"_s;
    static inline const QString Reader = u"held reader"_s; // of the batched file
    QTemporaryDir m_dir;
};

// The writers' calls of a stretch of records: crossings and section rows, a section time that
// completes the row its crossing wrote, levels of their own committed and rolled back, and a
// crossing written again.
void writeRecords(const QSqlDatabase &db)
{
    PutSectionLogRow(db, section("1", "T"));
    AppendLineCrossingRow(db, crossing("1"));
    PutSectionLogRow(db, section("2", "T"));
    // Completes the first row of car 1 instead of adding one, although car 2's row has been
    // written in between.
    PutSectionLogRow(db, section("1", "Active", 5000));
    {
        DatabaseTransaction level(db);
        PutSectionLogRow(db, section("3", "T"));
        AppendLineCrossingRow(db, crossing("3"));
        level.commit();
    }
    {
        // Leaving the block without commit() undoes the whole level: both rows of car 4 and also
        // the completion of car 2, whose earlier row must return to status T.
        DatabaseTransaction level(db); // rolled back
        PutSectionLogRow(db, section("4", "T"));
        AppendLineCrossingRow(db, crossing("4"));
        PutSectionLogRow(db, section("2", "Active"));
    }
    PutSectionLogRow(db, section("5", "T"));
    AppendLineCrossingRow(db, crossing("5"));
    // Car 1's crossing was the first one written and car 3's and car 5's came after it. The
    // rewrite must change the driver in place, so the row stays first.
    EXPECT_TRUE(WriteLineCrossingRow(db, crossing("1", "Bo Ek")));
    PutSectionLogRow(db, section("5", "Active", 7000));
}

TEST_F(HeldRowsTest, ABatchWritesTheRowsItHeldAsTheyWouldHaveBeenWritten)
{
    {
        DatabaseTransaction transaction(QSqlDatabase::database(Plain));
        writeRecords(QSqlDatabase::database(Plain));
        transaction.commit();
    }
    ParsePassBatch batch;
    {
        const QSqlDatabase db = QSqlDatabase::database(Batched);
        const std::unique_ptr<ParsePass> pass = batch.beginPass(db);
        PutSectionLogRow(db, section("0", "T"));
        AppendLineCrossingRow(db, crossing("0"));
        // Held: not in the tables yet, not even for the batch's own connection.
        EXPECT_EQ(count(Batched, u"LineCrossingLog"_s), 0);
        // Moves the held rows into their tables inside the open transaction, where the batch's own
        // connection can count them. The tables are then emptied, so writeRecords() starts from
        // none, as on the plain file.
        pass->writeHeldRows();
        EXPECT_EQ(count(Batched, u"SectionLog"_s), 1);
        EXPECT_EQ(count(Batched, u"LineCrossingLog"_s), 1);
        emptyTable(db, u"SectionLog"_s);
        emptyTable(db, u"LineCrossingLog"_s);
        writeRecords(db);
        pass->finish();
    }
    EXPECT_EQ(count(Reader, u"SectionLog"_s), 0); // the batch has not committed
    batch.commit();

    for (const QString &table : {u"SectionLog"_s, u"LineCrossingLog"_s})
        EXPECT_EQ(rows(Reader, table), rows(Plain, table)) << table.toStdString();
    // Cars 1, 2, 3 and 5 leave one section row each, and car 4's was rolled back. Crossings come
    // to three, because car 2 has none.
    const QStringList sections = rows(Reader, u"SectionLog"_s);
    ASSERT_EQ(sections.size(), 4);
    // The line begins with IDX 1, session R1 and number 1, so numbering starts at 1 despite the
    // rows emptied before.
    EXPECT_TRUE(sections[0].startsWith(u"1|R1|1|"_s)) << sections[0].toStdString();
    EXPECT_TRUE(sections[0].contains(u"|Active|"_s));
    EXPECT_TRUE(sections[1].contains(u"|T|"_s)); // car 2's completion rolled back
    EXPECT_EQ(count(Reader, u"LineCrossingLog"_s), 3);
    EXPECT_TRUE(rows(Reader, u"LineCrossingLog"_s)[0].contains(u"|Bo Ek|"_s));
}

// The crossings filed a passage under a lap of their own (a control line moved away from the
// feed's): the feed's section time of that passage completes their row, which keeps its lap,
// held or written at once; another passage of the same time is a row of its own.
TEST_F(HeldRowsTest, TheFeedsSectionTimeCompletesThePassageFiledUnderAnotherLap)
{
    const auto write = [](const QSqlDatabase &db) {
        SectionLogRow crossings = section("1", "T", 5000);
        crossings.Lap = 4;
        AddSectionLogRow(db, crossings);
        // The lap is 3 here and 4 in the stored row, but the elapsed time of 5000 is the same, so
        // that row turns Active and keeps lap 4. The next call, at 9000, matches neither lap nor
        // time and adds a row with lap 3.
        PutSectionLogRow(db, section("1", "Active", 5000));
        PutSectionLogRow(db, section("1", "Active", 9000));
    };
    {
        DatabaseTransaction transaction(QSqlDatabase::database(Plain));
        write(QSqlDatabase::database(Plain));
        transaction.commit();
    }
    ParsePassBatch batch;
    {
        const std::unique_ptr<ParsePass> pass = batch.beginPass(QSqlDatabase::database(Batched));
        write(QSqlDatabase::database(Batched));
        pass->finish();
    }
    batch.commit();
    // Reader stands for the batched file, so the rows compared are the committed ones.
    for (const QString &connection : {Plain, Reader}) {
        QSqlQuery query(QSqlDatabase::database(connection));
        ASSERT_TRUE(query.exec(u"SELECT ElapsedTime, Lap, Status FROM SectionLog ORDER BY IDX"_s));
        QStringList stored;
        while (query.next()) {
            stored << u"%1 %2 %3"_s.arg(
                query.value(0).toString(), query.value(1).toString(), query.value(2).toString());
        }
        EXPECT_EQ(stored, (QStringList {u"5000 4 Active"_s, u"9000 3 Active"_s}))
            << connection.toStdString();
    }
}

TEST_F(HeldRowsTest, AHeldRowThatCannotBeWrittenLeavesOutOnlyItself)
{
    const QSqlDatabase db = QSqlDatabase::database(Batched);
    QSqlQuery trigger(db);
    // ABORT undoes only the refused insert and leaves the transaction open, so the rows around it
    // can still be stored.
    ASSERT_TRUE(trigger.exec(
        u"CREATE TRIGGER Refuse BEFORE INSERT ON LineCrossingLog WHEN NEW.Number = 'BAD' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s));
    ParsePassBatch batch;
    {
        const std::unique_ptr<ParsePass> pass = batch.beginPass(db);
        for (const char *number : {"1", "BAD", "2"})
            AppendLineCrossingRow(db, crossing(number));
        // Nothing is thrown here: the rows are still held, and the trigger first meets them when
        // commit() writes them.
        pass->finish();
    }
    try {
        batch.commit();
        ADD_FAILURE() << "the refused row was not reported";
    } catch (const DatabaseError &e) {
        // The error names how many rows of which table failed and carries the database's own text.
        // It comes after the other two rows were committed and the transaction was closed, as the
        // checks below show.
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.contains(u"1 of 3 LineCrossingLog rows not stored"_s)) << e.what();
        EXPECT_TRUE(message.contains(u"refused"_s)) << e.what();
    }
    EXPECT_EQ(count(Reader, u"LineCrossingLog"_s), 2);
    EXPECT_FALSE(DatabaseTransaction::active(db));
}

TEST_F(HeldRowsTest, HeldRowsCountTowardsTheBatchsCommit)
{
    const QSqlDatabase db = QSqlDatabase::database(Batched);
    // Rows held in memory count like written ones: two stay below the limit of 3, and the third
    // makes the second pass commit without a call to commit().
    ParsePassBatch batch(3);
    {
        const std::unique_ptr<ParsePass> pass = batch.beginPass(db);
        for (const char *number : {"1", "2"})
            AppendLineCrossingRow(db, crossing(number));
        pass->finish();
    }
    EXPECT_EQ(count(Reader, u"LineCrossingLog"_s), 0);
    {
        const std::unique_ptr<ParsePass> pass = batch.beginPass(db);
        AppendLineCrossingRow(db, crossing("3"));
        pass->finish();
    }
    EXPECT_EQ(count(Reader, u"LineCrossingLog"_s), 3);
}

} // namespace
} // namespace vantrel
