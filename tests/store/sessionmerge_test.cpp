/*
 * Exercises merging the rows of one session database file into another that is already open, and
 * the check that decides whether a file may be merged at all. The fixture opens two databases in
 * one temporary folder; a test fills them through addCar or raw SQL, merges over the current
 * connection and reads the Session rows back in IDX order. The failure cases compare rows as well,
 * because a refused or broken merge must leave the current database as it was.
 */
#include "store/sessionmerge.h"

#include "common/dbtools.h"
#include "store/sessiondatabase.h"
#include "store/tablecursor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

class SessionMerge : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (SessionDatabase *db : {&m_current, &m_other}) {
            db->setDatabaseFolder(m_dir.path() + u'/');
            db->setDataFolder(m_dir.path() + u'/');
        }
        OpenSessionDatabase(m_current, u"Current.db"_s, true);
        OpenSessionDatabase(m_other, u"Other.db"_s, true);
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on a database
        // that did not open.
        ASSERT_TRUE(m_current.isOpen() && m_other.isOpen());
    }

    static void addCar(SessionDatabase &db, const QString &code, const QString &number)
    {
        // IDX is left unset: the first row of a fresh table gets 1 and the next 2, and the
        // expected row texts rely on that.
        TableCursor session = db.openTable(u"Session"_s);
        session.insert();
        session.setValue(u"SessionCode"_s, code);
        session.setValue(u"Number"_s, number);
        session.post();
    }
    static void exec(SessionDatabase &db, const QString &sql)
    {
        QSqlQuery query(db.connection());
        ASSERT_TRUE(query.exec(sql)) << sql.toStdString();
    }
    // "IDX:Number" of every Session row, in row order.
    static QStringList sessionRows(SessionDatabase &db)
    {
        QSqlQuery query(db.connection());
        // A failed query would give an empty list, which no caller expects. A row reads like
        // 1:R1/7, with the session code before the number.
        query.exec(u"SELECT IDX, SessionCode, Number FROM Session ORDER BY IDX"_s);
        QStringList rows;
        while (query.next())
            rows << query.value(0).toString() + u':' + query.value(1).toString() + u'/'
                    + query.value(2).toString();
        return rows;
    }
    QString file(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    // Declared before the databases, so the folder is removed only after both database objects are
    // gone.
    QTemporaryDir m_dir;
    SessionDatabase m_current {u"current"_s};
    SessionDatabase m_other {u"other"_s};
};

TEST_F(SessionMerge, AppendsEveryRowWithANewIdxAndSkipsTablesTheCurrentOneLacks)
{
    addCar(m_current, u"R1"_s, u"7"_s);
    addCar(m_other, u"Q2"_s, u"3"_s);
    addCar(m_other, u"Q2"_s, u"12"_s);
    // A table only the other database has, and a column only it has.
    exec(m_other, u"CREATE TABLE Notes (Text VARCHAR(20))"_s);
    exec(m_other, u"INSERT INTO Notes VALUES ('kept out')"_s);
    exec(m_other, u"ALTER TABLE Session ADD COLUMN Extra INTEGER"_s);

    QStringList processed;
    const SessionMergeReport first = MergeSessionDatabase(m_current.connection(),
        m_other.fileName(), [&](const QString &table) { processed << table; });
    EXPECT_EQ(first.missingTables, QStringList {u"Notes"_s});
    // Only the two Session rows count: the Notes row is left out, and the unknown Extra column
    // does not keep its table from being merged.
    EXPECT_EQ(first.rows, 2);
    EXPECT_TRUE(first.mergedTables.contains(u"Session"_s));
    EXPECT_EQ(processed, first.mergedTables);

    // Rows are not matched against those already present, so merging the same file again adds 4
    // and 5 beside 2 and 3.
    const SessionMergeReport second
        = MergeSessionDatabase(m_current.connection(), m_other.fileName());
    EXPECT_EQ(second.rows, 2);
    EXPECT_EQ(sessionRows(m_current),
        (QStringList {u"1:R1/7"_s, u"2:Q2/3"_s, u"3:Q2/12"_s, u"4:Q2/3"_s, u"5:Q2/12"_s}));
    // The other file was only read.
    EXPECT_EQ(sessionRows(m_other), (QStringList {u"1:Q2/3"_s, u"2:Q2/12"_s}));
}

TEST_F(SessionMerge, TheOpenDatabaseIsNotMergedIntoItself)
{
    addCar(m_current, u"R1"_s, u"7"_s);
    EXPECT_THROW(MergeSessionDatabase(m_current.connection(), m_current.fileName()), DatabaseError);
    EXPECT_EQ(sessionRows(m_current), QStringList {u"1:R1/7"_s});
}

TEST_F(SessionMerge, ARowThatCannotBeWrittenRollsTheWholeMergeBack)
{
    addCar(m_current, u"R1"_s, u"7"_s);
    addCar(m_other, u"Q2"_s, u"3"_s);
    // Session is copied first; the second Notes row then breaks the current table's rule.
    exec(m_current, u"CREATE TABLE Notes (Text VARCHAR(20) UNIQUE)"_s);
    exec(m_other, u"CREATE TABLE Notes (Text VARCHAR(20))"_s);
    exec(m_other, u"INSERT INTO Notes VALUES ('same'), ('same')"_s);

    EXPECT_THROW(MergeSessionDatabase(m_current.connection(), m_other.fileName()), DatabaseError);
    // The row Q2/3 was already copied when the merge failed, so its absence shows the rollback
    // reaches back over finished tables.
    EXPECT_EQ(sessionRows(m_current), QStringList {u"1:R1/7"_s});
    QSqlQuery notes(m_current.connection());
    ASSERT_TRUE(notes.exec(u"SELECT count(*) FROM Notes"_s) && notes.next());
    EXPECT_EQ(notes.value(0).toInt(), 0);
    // The connection is usable afterwards, outside any transaction.
    addCar(m_current, u"R1"_s, u"8"_s);
    EXPECT_EQ(sessionRows(m_current).size(), 2);
}

TEST_F(SessionMerge, OnlySessionDatabasesAreAccepted)
{
    QFile text(file(u"notes.txt"_s));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Car 7 pitted on lap 12\r\n");
    text.close();
    // The file remains a real database with a SessionInfo table; lacking this one column is enough
    // to be refused.
    exec(m_other, u"ALTER TABLE SessionInfo DROP COLUMN StartDateTime"_s);

    QString why;
    EXPECT_TRUE(IsSessionDatabaseFile(m_current.fileName(), &why)) << why.toStdString();
    EXPECT_TRUE(why.isEmpty());
    EXPECT_FALSE(IsSessionDatabaseFile(text.fileName(), &why));
    EXPECT_FALSE(why.isEmpty());
    // The variable still holds the reason for the text file, so the next check looks for the
    // column name and not just for some text.
    EXPECT_FALSE(IsSessionDatabaseFile(m_other.fileName(), &why));
    EXPECT_TRUE(why.contains(u"StartDateTime"_s)) << why.toStdString();
    EXPECT_FALSE(IsSessionDatabaseFile(file(u"missing.db"_s)));
    EXPECT_FALSE(QFile::exists(file(u"missing.db"_s))) << "checking never creates the file";

    addCar(m_current, u"R1"_s, u"7"_s);
    EXPECT_THROW(MergeSessionDatabase(m_current.connection(), text.fileName()), DatabaseError);
    EXPECT_EQ(sessionRows(m_current).size(), 1);
}

} // namespace
} // namespace vantrel
