/*
 * Checks how a work table is read in a chosen order, how its sort keys are settled and how its
 * rows become display cells. Every test works on the same four rows, which SetUp writes through a
 * named SQLite connection to a temporary file. Later code fetches that connection by name through
 * db(), so SetUp must have run first.
 */
#include "analysis/worktable/worktablerows.h"

#include "common/dbtools.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// A work table of four pit stops on a connection of its own; one stop has no car.
class WorkTableRowsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"worktable"_s);
        db.setDatabaseName(m_dir.filePath(u"session.db"_s));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // The table name starts with a digit, so SQL accepts it only in double quotes.
        ASSERT_TRUE(q.exec(u"CREATE TABLE \"42_PitStop_1\" (Car TEXT, Lap INTEGER, Lost REAL)"_s));
        ASSERT_TRUE(q.exec(u"INSERT INTO \"42_PitStop_1\" VALUES ('12', 3, 20.25), "
                           "('15', 2, 19.0), ('12', 1, 22.0), (NULL, 4, 18.5)"_s));
    }
    void TearDown() override
    {
        // No handle is kept in a member, and this temporary one is gone at the end of the
        // statement, so removeDatabase finds the connection free.
        QSqlDatabase::database(u"worktable"_s).close();
        QSqlDatabase::removeDatabase(u"worktable"_s);
    }
    static QSqlDatabase db() { return QSqlDatabase::database(u"worktable"_s); }

    static QStringList laps(const WorkTableRows &rows)
    {
        QStringList texts;
        // The column is asked for as "lap" although the table calls it "Lap", so the lookup has to
        // ignore case.
        for (const QVariantList &row : rows.rows)
            texts.append(row.at(rows.fieldIndex(u"lap"_s)).toString());
        return texts;
    }

    QTemporaryDir m_dir;
};

const QString PitStopTable = u"42_PitStop_1"_s;

TEST_F(WorkTableRowsTest, ReadsInTheOrderOfTheSortKeys)
{
    struct Case
    {
        WorkTableOrder order;
        QStringList laps;
    };
    // In the last case SQLite sorts NULL first, which puts lap 4 ahead; car 12 follows with laps 3
    // and 1, then car 15 with lap 2.
    const Case cases[] = {
        {{}, {u"3"_s, u"2"_s, u"1"_s, u"4"_s}}, // as written
        {{u"Lap DESC"_s, QString()}, {u"4"_s, u"3"_s, u"2"_s, u"1"_s}},
        {{u"Car"_s, u"Lap DESC"_s}, {u"4"_s, u"3"_s, u"1"_s, u"2"_s}},
    };
    for (const Case &c : cases) {
        const WorkTableRows rows = ReadWorkTable(db(), PitStopTable, c.order);
        EXPECT_EQ(rows.fields, (QStringList {u"Car"_s, u"Lap"_s, u"Lost"_s}));
        EXPECT_EQ(laps(rows), c.laps) << c.order.key1.toStdString();
    }
    EXPECT_TRUE(ReadWorkTable(db(), PitStopTable, {}).rows.back().at(0).isNull());
    EXPECT_THROW(ReadWorkTable(db(), u"gone"_s, {}), DatabaseError);
}

TEST_F(WorkTableRowsTest, OrderFallsBackToTheClickedFieldAlone)
{
    EXPECT_EQ(OrderWorkTable(db(), PitStopTable, u"Car"_s, u"Lap DESC"_s, u"Car"_s),
        (WorkTableOrder {u"Car"_s, u"Lap DESC"_s}));
    // The previous key names a field the table no longer has.
    EXPECT_EQ(OrderWorkTable(db(), PitStopTable, u"Lap DESC"_s, u"Tyre"_s, u"Lap"_s),
        (WorkTableOrder {u"Lap DESC"_s, QString()}));
    // Only the previous key may be dropped: an unknown field in the first key throws, even though
    // "Lap" would be a valid second key.
    EXPECT_THROW(OrderWorkTable(db(), PitStopTable, u"Tyre"_s, u"Lap"_s, u"Tyre"_s), DatabaseError);
}

TEST_F(WorkTableRowsTest, CellsShowFieldTextsNumbersAtTheRight)
{
    const CellTable cells = WorkTableCells(ReadWorkTable(db(), PitStopTable, {}));
    ASSERT_EQ(cells.columnCount(), 3);
    ASSERT_EQ(cells.rowCount(), 4);
    EXPECT_EQ(cells.title(2).Text, u"Lost"_s);
    EXPECT_EQ(cells.title(2).Style.Background, Colors::Yellow);
    EXPECT_EQ(cells.at(0, 0).Text, u"12"_s);
    // Car is a TEXT column, so "12" stays at the left although it looks like a number, while the
    // REAL value 20.25 goes to the right.
    EXPECT_EQ(cells.at(0, 0).Style.Align, CellAlign::Left);
    EXPECT_EQ(cells.at(0, 2).Text, u"20.25"_s);
    EXPECT_EQ(cells.at(0, 2).Style.Align, CellAlign::Right);
    EXPECT_EQ(cells.at(3, 0).Text, QString()) << "no car";
}

} // namespace
} // namespace vantrel
