#include "analysis/setup/setupdatabase.h"

#include "store/sessiondatabase.h"
#include "store/tablecursor.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

class CustomQuery : public testing::Test
{
protected:
    void SetUp() override
    {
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
    int sessionRows()
    {
        QSqlQuery count(m_db.connection());
        count.exec(u"SELECT count(*) FROM Session"_s);
        return count.next() ? count.value(0).toInt() : -1;
    }

    QTemporaryDir m_dir;
    SessionDatabase m_db {u"vantrel"_s};
};

TEST_F(CustomQuery, RowsAreShownWhateverTheLetterCase)
{
    for (const QString &text :
        {u"select Number from Session order by IDX"_s, u"SELECT Number FROM Session ORDER BY IDX"_s,
            u"  with n as (select IDX, Number from Session) select Number from n order by IDX"_s}) {
        CustomQueryResult result = RunCustomQuery(m_db.connection(), text);
        ASSERT_EQ(result.outcome, CustomQueryOutcome::Rows) << text.toStdString();
        QStringList numbers;
        while (result.query.next())
            numbers << result.query.value(0).toString();
        EXPECT_EQ(numbers, (QStringList {u"7"_s, u"12"_s})) << text.toStdString();
    }
}

TEST_F(CustomQuery, StatementsRunAndFailuresLeaveTheDatabaseAsItWas)
{
    // Two rows with one IDX: the second breaks the key after the first was written.
    CustomQueryResult failed = RunCustomQuery(
        m_db.connection(), u"INSERT INTO Session (IDX, Number) VALUES (100, '3'), (100, '4')"_s);
    EXPECT_EQ(failed.outcome, CustomQueryOutcome::ExecuteFailed);
    EXPECT_FALSE(failed.error.isEmpty());
    EXPECT_EQ(sessionRows(), 2);
    EXPECT_EQ(
        CustomQueryMessage(failed.outcome), u"Error executing SQL Query. Please confirm Query."_s);

    CustomQueryResult badSelect = RunCustomQuery(m_db.connection(), u"select Nope from Session"_s);
    EXPECT_EQ(badSelect.outcome, CustomQueryOutcome::OpenFailed);
    EXPECT_EQ(
        CustomQueryMessage(badSelect.outcome), u"Error opening SQL Query. Please confirm Query."_s);

    CustomQueryResult deleted = RunCustomQuery(m_db.connection(), u"DELETE FROM Session"_s);
    EXPECT_EQ(deleted.outcome, CustomQueryOutcome::Executed);
    EXPECT_EQ(sessionRows(), 0);
    // Nothing is left open on the connection: the next writer commits on its own.
    TableCursor session = m_db.openTable(u"Session"_s);
    session.insert();
    session.setValue(u"Number"_s, u"5"_s);
    session.post();
    EXPECT_EQ(sessionRows(), 1);
}

TEST(SetupDatabaseTexts, FirstWordAndStatusText)
{
    EXPECT_TRUE(CustomQueryReadsRows(u" (SELECT 1)"_s));
    EXPECT_TRUE(CustomQueryReadsRows(u"values (1)"_s));
    EXPECT_FALSE(CustomQueryReadsRows(u"UPDATE Session SET Number = 'SELECT'"_s));
    EXPECT_FALSE(CustomQueryReadsRows(QString()));
    EXPECT_EQ(RestoreStatusText(u"Phase 1\r\n45%"_s), u"Phase 1 - 45%"_s);
}

} // namespace
