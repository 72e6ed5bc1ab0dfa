#include "model/sqlitestatement.h"

#include "common/dbtools.h"
#include "model/connectionstatements.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

class SqliteStatementTest : public testing::Test
{
protected:
    void SetUp() override
    {
        static int serial = 0;
        m_name = u"sqlitestatement%1"_s.arg(++serial);
        ASSERT_TRUE(m_dir.isValid());
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(m_dir.filePath(u"test.db"_s));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(u"PRAGMA journal_mode=WAL"_s));
        ASSERT_TRUE(query.exec(u"CREATE TABLE Vals (IDX INTEGER PRIMARY KEY, V, U UNIQUE)"_s));
    }

    void TearDown() override
    {
        dropPreparedStatements(m_name);
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // The stored value of a row as SQLite shows it: its type and its SQL literal (with bytes:
    // and its bytes in hexadecimal).
    QString stored(qint64 row, bool bytes = false)
    {
        QSqlQuery query(db());
        query.prepare(bytes
                ? u"SELECT typeof(V) || ':' || quote(V) || ':' || hex(V) FROM Vals WHERE IDX = ?"_s
                : u"SELECT typeof(V) || ':' || quote(V) FROM Vals WHERE IDX = ?"_s);
        query.addBindValue(row);
        if (!query.exec() || !query.next())
            return u"missing"_s;
        return query.value(0).toString();
    }

    QTemporaryDir m_dir;
    QString m_name;
};

// Rows written through the statement must be the rows the driver wrote before: every kind of
// value the writers bind is stored with the driver's type and bytes.
TEST_F(SqliteStatementTest, StoresEveryValueAsTheDriverDoes)
{
    const QDateTime when(QDate(2026, 5, 24), QTime(12, 30, 15, 250));
    const QList<QVariant> values = {QVariant(), QVariant(QString()), QVariant(u""_s),
        QVariant(u"Zo\u00eb 7"_s), QVariant(7), QVariant(true), QVariant(false), QVariant(1.5),
        QVariant(qint64(1) << 40), QVariant(4000000000u), QVariant(2.5f), QVariant(when),
        QVariant(QDateTime()), QVariant(QDate(2026, 5, 24)), QVariant(QTime(1, 2, 3, 4)),
        QVariant(QByteArray("a\0b", 3)), QVariant(QByteArray()),
        QVariant(QMetaType::fromType<QString>()),
        // Texts of one-, two- and three-byte characters, a long one before a short one in the
        // same parameter, a surrogate pair and lone surrogates.
        QVariant(u"\u00e9 \u20ac \u4e2d \u07ff\u0800\uffff"_s), QVariant(QString(300, u'x')),
        QVariant(u"ab"_s), QVariant(u"flag \U0001F3C1"_s), QVariant(QString(QChar(0xD800))),
        QVariant(u"a"_s + QChar(0xDC00) + u"b"_s)};
    SqliteStatement insert(SqliteHandleOf(db()), u"INSERT INTO Vals (V) VALUES (?)"_s);
    for (const QVariant &value : values) {
        insert.bindValue(0, value);
        ASSERT_TRUE(insert.exec()) << qPrintable(insert.lastError().text());
        const qint64 ours = insert.lastInsertId();

        QSqlQuery driver(db());
        driver.prepare(u"INSERT INTO Vals (V) VALUES (?)"_s);
        driver.addBindValue(value);
        ASSERT_TRUE(driver.exec());
        const qint64 theirs = driver.lastInsertId().toLongLong();

        EXPECT_EQ(stored(ours, true), stored(theirs, true)) << value.typeName();
    }
}

TEST_F(SqliteStatementTest, ReadsRowsCountsChangesAndReportsErrors)
{
    SqliteStatement insert(SqliteHandleOf(db()), u"INSERT INTO Vals (V, U) VALUES (?, ?)"_s);
    insert.bindText(0, u"seven"_s);
    insert.bindInt64(1, 1);
    ASSERT_TRUE(insert.exec());
    insert.bindNull(0);
    insert.bindInt64(1, 2);
    ASSERT_TRUE(insert.exec());
    EXPECT_EQ(insert.lastInsertId(), 2);

    insert.bindInt64(1, 1); // U is unique
    EXPECT_FALSE(insert.exec());
    EXPECT_TRUE(insert.lastError().databaseText().contains(u"UNIQUE"_s));
    EXPECT_EQ(insert.lastError().nativeErrorCode().toInt() & 0xff, 19); // a constraint

    SqliteStatement select(SqliteHandleOf(db()), u"SELECT V, U FROM Vals ORDER BY IDX"_s);
    ASSERT_TRUE(select.exec());
    ASSERT_TRUE(select.next());
    EXPECT_EQ(select.value(0), QVariant(u"seven"_s));
    EXPECT_EQ(select.value(1).typeId(), QMetaType::LongLong);
    ASSERT_TRUE(select.next());
    // A null column reads as the driver reads it: a null text.
    EXPECT_TRUE(select.value(0).isNull());
    EXPECT_EQ(select.value(0).typeId(), QMetaType::QString);
    EXPECT_TRUE(select.isNullValue(0));
    EXPECT_EQ(select.int64Value(1), 2);
    EXPECT_FALSE(select.next());

    // A statement left on a row takes new values and runs again from the start.
    ASSERT_TRUE(select.exec());
    ASSERT_TRUE(select.next());
    SqliteStatement update(SqliteHandleOf(db()), u"UPDATE Vals SET V = ? WHERE U >= ?"_s);
    update.bindValue(0, u"x"_s);
    update.bindValue(1, 1);
    ASSERT_TRUE(update.exec());
    EXPECT_EQ(update.numRowsAffected(), 2);
    ASSERT_TRUE(select.exec());
    ASSERT_TRUE(select.next());
    EXPECT_EQ(select.value(0), QVariant(u"x"_s));
    select.finish();

    EXPECT_THROW(SqliteStatement(SqliteHandleOf(db()), u"SELECT Nothing FROM Vals"_s),
        DatabaseError);
}

// A connection closed and opened again without dropping its kept statements first: SQLite
// keeps the old connection open while they live, so the next use closes it; the file then
// ends with no connection left (the WAL file goes with the last one).
TEST_F(SqliteStatementTest, KeptStatementsOfAConnectionClosedBehindTheirBackCloseIt)
{
    const QString sql = u"INSERT INTO Vals (V) VALUES (?)"_s;
    execPrepared(db(), sql, u"Vals"_s, [](SqliteStatement &query) { query.bindValue(0, 1); });
    QSqlDatabase reopened = db();
    reopened.close();
    ASSERT_TRUE(reopened.open());
    execPrepared(db(), sql, u"Vals"_s, [](SqliteStatement &query) { query.bindValue(0, 2); });
    EXPECT_EQ(preparedStatementCount(m_name), 1);
    EXPECT_EQ(stored(2), u"integer:2"_s);

    dropPreparedStatements(m_name);
    reopened.close();
    EXPECT_FALSE(QFile::exists(m_dir.filePath(u"test.db-wal"_s)));
}

} // namespace
} // namespace vantrel
