/*
 * Checks that the helpers for inserting, finding and updating a row reach the right statement when
 * calls differ in table, columns or column order. The fixture gives a test its own connection to a
 * SQLite file with two tables of the same untyped columns. Results come back as row ids, with -1
 * for no match, or as text through row(), which runs a query of its own and so does not lean on
 * the helpers under test.
 */
#include "store/rowstatements.h"

#include "model/connectionstatements.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

class RowStatementsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Counting up gives a new connection name per test, so statements kept under one name are
        // not met again by the next test.
        static int serial = 0;
        m_name = u"rowstatements%1"_s.arg(++serial);
        ASSERT_TRUE(m_dir.isValid());
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(m_dir.filePath(u"rows.db"_s));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        for (const QString &table : {u"Left"_s, u"Right"_s})
            ASSERT_TRUE(query.exec(u"CREATE TABLE %1 (A, B, C)"_s.arg(table)));
    }

    void TearDown() override
    {
        // The kept statements go first, because Qt wants no query left on a connection when it is
        // removed.
        dropPreparedStatements(m_name);
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    QString row(const QString &table, qint64 rowid)
    {
        // quote() shows text in quotes and a null as NULL, so 7 and '7' differ and an unset column
        // does not turn the whole joined string null.
        QSqlQuery query(db());
        query.prepare(u"SELECT quote(A) || ',' || quote(B) || ',' || quote(C) FROM %1 "
                      "WHERE rowid = ?"_s.arg(table));
        query.addBindValue(rowid);
        return query.exec() && query.next() ? query.value(0).toString() : u"missing"_s;
    }

    QTemporaryDir m_dir;
    QString m_name;
};

// The statement of a shape is built once and found again by its table and column names: a
// shape that shares the names but not the table, or the names in another order, is another.
TEST_F(RowStatementsTest, ShapesDifferingInTableOrColumnOrderStayApart)
{
    // Left holds (1,2); Right holds (2,1) as row 1 and (1,2) as row 2. Asking for B, A with 1, 2
    // therefore fits Right row 1 and nothing in Left.
    InsertTableRow(db(), u"Left"_s, {{u"A"_s, 1}, {u"B"_s, 2}});
    InsertTableRow(db(), u"Right"_s, {{u"A"_s, 2}, {u"B"_s, 1}});
    InsertTableRow(db(), u"Right"_s, {{u"A"_s, 1}, {u"B"_s, 2}});

    EXPECT_EQ(FindTableRow(db(), u"Left"_s, {u"A"_s, u"B"_s}, {1, 2}), 1);
    EXPECT_EQ(FindTableRow(db(), u"Right"_s, {u"A"_s, u"B"_s}, {1, 2}), 2);
    EXPECT_EQ(FindTableRow(db(), u"Right"_s, {u"B"_s, u"A"_s}, {1, 2}), 1);
    EXPECT_EQ(FindTableRow(db(), u"Left"_s, {u"B"_s, u"A"_s}, {1, 2}), -1);
    EXPECT_EQ(FindTableRow(db(), u"Left"_s, {u"A"_s}, {1}), 1);

    UpdateTableRow(db(), u"Right"_s, {{u"A"_s, 7}, {u"C"_s, u"x"_s}}, 1);
    // The same columns in the other order: reusing the statement of the line before would put 7
    // into A and 'x' into C.
    UpdateTableRow(db(), u"Right"_s, {{u"C"_s, 7}, {u"A"_s, u"x"_s}}, 2);
    UpdateTableRow(db(), u"Left"_s, {{u"A"_s, 7}, {u"C"_s, u"x"_s}}, 1);
    EXPECT_EQ(row(u"Right"_s, 1), u"7,1,'x'"_s);
    EXPECT_EQ(row(u"Right"_s, 2), u"'x',2,7"_s);
    EXPECT_EQ(row(u"Left"_s, 1), u"7,2,'x'"_s);
}

// More shapes than are kept: each still finds and updates what it names.
TEST_F(RowStatementsTest, ManyShapesEachStillTheirOwn)
{
    QSqlQuery query(db());
    QStringList columns;
    for (int c = 0; c < 80; ++c)
        columns << u"K%1"_s.arg(c);
    ASSERT_TRUE(query.exec(u"CREATE TABLE Wide (%1)"_s.arg(columns.join(u", "_s))));
    ColumnValues values;
    for (int c = 0; c < 80; ++c)
        values.append({columns[c], c});
    InsertTableRow(db(), u"Wide"_s, values);

    for (int round = 0; round < 2; ++round) {
        for (int c = 0; c < 80; ++c) {
            EXPECT_EQ(FindTableRow(db(), u"Wide"_s, {columns[c]}, {c}), 1) << c;
            EXPECT_EQ(FindTableRow(db(), u"Wide"_s, {columns[c]}, {c + 1}), -1) << c;
            UpdateTableRow(db(), u"Wide"_s, {{columns[c], c + 100 * (round + 1)}}, 1);
            EXPECT_EQ(FindTableRow(db(), u"Wide"_s, {columns[c]}, {c + 100 * (round + 1)}), 1);
            // The second round looks for c again, so the value is put back: K5 goes 5, 105, 5 and
            // then 5, 205, 5.
            UpdateTableRow(db(), u"Wide"_s, {{columns[c], c}}, 1);
        }
    }
}

} // namespace
} // namespace vantrel
