/*
 * Checks that DatabaseTransaction objects can be nested on one connection. The outermost one owns
 * the real transaction and the inner ones can be undone by themselves; a level that ends without a
 * commit is rolled back. Each test writes numbers at different levels, ends these in a certain
 * order and compares the rows that are left. Levels must end in the reverse order of their start,
 * which the nested blocks take care of.
 */
#include "model/databasetransaction.h"

#include "common/dbtools.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// A connection of its own to a database file with one table of numbers.
class TransactionLevels : public testing::Test
{
protected:
    void SetUp() override
    {
        // The counter lives on between tests, so each gets a connection name of its own and with
        // it a separate in-memory database.
        static int serial = 0;
        m_name = u"transactionlevels%1"_s.arg(++serial);
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(u":memory:"_s);
        ASSERT_TRUE(db.open());
        run(u"CREATE TABLE Numbers (Value INTEGER)"_s);
    }

    void TearDown() override
    {
        // The handle is a temporary that is gone at the end of this statement, so none is left
        // when the connection is removed.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    void run(const QString &sql)
    {
        QSqlQuery query(db());
        ASSERT_TRUE(query.exec(sql)) << qPrintable(sql);
    }
    void add(int value) { run(u"INSERT INTO Numbers VALUES (%1)"_s.arg(value)); }

    QStringList values()
    {
        QSqlQuery query(db());
        query.exec(u"SELECT Value FROM Numbers ORDER BY Value"_s);
        QStringList found;
        while (query.next())
            found << query.value(0).toString();
        return found;
    }

    QString m_name;
};

TEST_F(TransactionLevels, InnerRollbackDropsOnlyItsOwnRows)
{
    DatabaseTransaction outer(db());
    EXPECT_TRUE(outer.isOutermost());
    EXPECT_TRUE(DatabaseTransaction::active(db()));
    add(1);
    {
        DatabaseTransaction inner(db());
        EXPECT_FALSE(inner.isOutermost());
        add(2);
        // Undoes row 2 alone. Row 1 of the outer level stays, and the next inner level can start
        // right after, which leaves 1, 3 and 4.
        inner.rollback();
    }
    {
        DatabaseTransaction inner(db());
        add(3);
        inner.commit();
    }
    add(4);
    outer.commit();
    EXPECT_FALSE(DatabaseTransaction::active(db()));
    EXPECT_EQ(values(), (QStringList {u"1"_s, u"3"_s, u"4"_s}));
}

TEST_F(TransactionLevels, OuterRollbackTakesTheCommittedInnerRowsAlong)
{
    {
        DatabaseTransaction outer(db());
        add(1);
        {
            DatabaseTransaction inner(db());
            add(2);
            {
                DatabaseTransaction innermost(db());
                add(3);
            } // not committed: rolled back alone
            inner.commit();
        }
        // Read while the outer level is still open: a connection sees its own uncommitted rows.
        // Row 3 is already gone, and row 2 goes later in spite of its commit, because that commit
        // counts just within the outer level.
        EXPECT_EQ(values(), (QStringList {u"1"_s, u"2"_s}));
    } // not committed
    EXPECT_EQ(values(), QStringList {});
    EXPECT_FALSE(DatabaseTransaction::active(db()));
}

TEST_F(TransactionLevels, TransactionBegunElsewhereIsJoinedWithASavepoint)
{
    // Begun through Qt and not through the class, so the level below must notice the open
    // transaction and not try to start a second one.
    ASSERT_TRUE(db().transaction());
    add(1);
    {
        DatabaseTransaction level(db());
        EXPECT_FALSE(level.isOutermost());
        add(2);
        level.rollback();
    }
    {
        DatabaseTransaction level(db());
        add(3);
        level.commit();
    }
    // Succeeds just because the commit of the inner level released its savepoint and left the
    // surrounding transaction open.
    ASSERT_TRUE(db().commit());
    EXPECT_EQ(values(), (QStringList {u"1"_s, u"3"_s}));
}

TEST_F(TransactionLevels, FailedCommitThrowsAndLeavesNoLevelOpen)
{
    run(u"CREATE TABLE Parents (Id INTEGER PRIMARY KEY)"_s);
    run(u"CREATE TABLE Children (Parent INTEGER REFERENCES Parents(Id) "
        "DEFERRABLE INITIALLY DEFERRED)"_s);
    // SQLite ignores this setting inside a transaction, so it has to come before the outer level
    // starts.
    run(u"PRAGMA foreign_keys = ON"_s);
    {
        DatabaseTransaction outer(db());
        run(u"INSERT INTO Children VALUES (7)"_s); // checked at the commit
        add(1);
        // The deferred key is checked here, and no parent 7 exists. The failed commit takes the
        // valid row 1 down as well, which is why the table is empty afterwards.
        EXPECT_THROW(outer.commit(), DatabaseError);
    }
    EXPECT_FALSE(DatabaseTransaction::active(db()));
    EXPECT_EQ(values(), QStringList {});
    // A new level that is outermost again shows that the failure left no transaction behind on the
    // connection.
    DatabaseTransaction next(db());
    EXPECT_TRUE(next.isOutermost());
}

} // namespace
} // namespace vantrel
