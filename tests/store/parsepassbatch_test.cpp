#include "store/parsepassbatch.h"

#include "model/databasetransaction.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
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
        ASSERT_TRUE(create.exec(u"PRAGMA journal_mode=WAL"_s));
        ASSERT_TRUE(create.exec(u"CREATE TABLE Rows (Value INTEGER)"_s));
    }

    void TearDown() override
    {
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
        for (int i = 0; i < rows; ++i)
            ASSERT_TRUE(insert.exec(u"INSERT INTO Rows VALUES (1)"_s));
        pass->finish();
    }

    // The rows another connection sees: the committed ones.
    static int committed()
    {
        QSqlQuery count(QSqlDatabase::database(Reader));
        return count.exec(u"SELECT COUNT(*) FROM Rows"_s) && count.next() ? count.value(0).toInt()
                                                                          : -1;
    }

    static inline const QString Writer = u"batch writer"_s;
    static inline const QString Reader = u"batch reader"_s;
    QTemporaryDir m_dir;
};

TEST_F(ParsePassBatchTest, PassesShareATransactionUntilItHoldsTheRowsOfACommit)
{
    ParsePassBatch batch(5);
    pass(batch, 2);
    pass(batch, 2);
    EXPECT_TRUE(DatabaseTransaction::active(writer()));
    EXPECT_EQ(committed(), 0);

    pass(batch, 1); // the fifth row
    EXPECT_FALSE(DatabaseTransaction::active(writer()));
    EXPECT_EQ(committed(), 5);

    pass(batch, 1);
    EXPECT_EQ(committed(), 5);
    batch.commit();
    EXPECT_EQ(committed(), 6);
}

} // namespace
} // namespace vantrel
