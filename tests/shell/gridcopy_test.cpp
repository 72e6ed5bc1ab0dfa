/*
 * Checks the grid helpers that copy a table to the clipboard, save it as CSV, clear it and fit its
 * column widths. One fixture feeds the view from a QStandardItemModel, the other from a query on
 * an in-memory SQLite database. A test changes which columns the view shows, or their order or
 * contents, then calls a helper and compares the text or widths that result. The clipboard belongs
 * to the whole process, so a copy has to be checked before the next one replaces it.
 */
#include "shell/gridcopy.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Results grid: Pos | Car | Team | Laps | Status, two rows.
class StringGrid : public testing::Test
{
protected:
    void SetUp() override
    {
        m_model.setHorizontalHeaderLabels({u"Pos"_s, u"Car"_s, u"Team"_s, u"Laps"_s, u"Status"_s});
        const QList<QStringList> rows {
            {u"1"_s, u"7"_s, u"Smith, Jones Racing"_s, u"12T"_s, u"12T"_s},
            {u"2"_s, u"11"_s, u"=Vortex"_s, u"11P"_s, u"IN PIT"_s}};
        for (const QStringList &row : rows) {
            QList<QStandardItem *> items;
            for (const QString &text : row)
                items.append(new QStandardItem(text));
            // The model takes ownership of the items, so nothing here deletes them.
            m_model.appendRow(items);
        }
        m_grid.setModel(&m_model);
        m_grid.resize(400, 200);
    }
    QStandardItemModel m_model;
    // Declared after the model, so the view is destroyed first.
    QTableView m_grid;
};

TEST_F(StringGrid, CopyStripsMarksAndSkipsHiddenColumns)
{
    m_grid.setColumnHidden(4, true);
    // With the last column hidden, the separator after Laps stays, so every line ends in a tab.
    // The flag turns 12T and 11P in Laps into 12 and 11.
    CopyGridTextToClipboard(&m_grid, true, QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        u"Pos\tCar\tTeam\tLaps\t\n"
        "1\t7\tSmith, Jones Racing\t12\t\n"
        "2\t11\t=Vortex\t11\t"_s);

    m_grid.setColumnHidden(4, false);
    m_grid.setColumnWidth(0, 0); // width 0 hides as well
    // The separator is written without quoting, so the comma in the team name stays bare here,
    // unlike in the CSV file.
    CopyGridTextToClipboard(&m_grid, false, u","_s);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        u"Car,Team,Laps,Status\n7,Smith, Jones Racing,12T,12T\n11,=Vortex,11P,IN PIT"_s);
}

TEST_F(StringGrid, CopyFollowsTheShownColumnOrder)
{
    // Only the visual order changes, to Status, Pos, Car, Team, Laps. Hiding still counts in model
    // columns, so 1 and 2 are Car and Team. Status keeps its 12T while Laps loses the mark.
    m_grid.horizontalHeader()->moveSection(4, 0);
    for (int column : {1, 2})
        m_grid.setColumnHidden(column, true);
    CopyGridTextToClipboard(&m_grid, true, QString());
    EXPECT_EQ(
        QGuiApplication::clipboard()->text(), u"Status\tPos\tLaps\n12T\t1\t12\nIN PIT\t2\t11"_s);
}

TEST_F(StringGrid, CsvKeepsTeamInOneFieldAndColumnZeroAlways)
{
    m_grid.setColumnHidden(0, true);
    m_grid.setColumnHidden(3, true);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SaveGridToCsv(&m_grid, dir.filePath(u"results"_s));
    QFile file(dir.filePath(u"results.csv"_s));
    // Opened without QIODevice::Text, so the CRLF line ends are compared as stored. Spreadsheets
    // read a leading = as a formula, which the apostrophe before =Vortex prevents.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
        QByteArray("Pos,Car,Team,Status\r\n"
                   "1,7,\"Smith, Jones Racing\",12T\r\n"
                   "2,11,'=Vortex,IN PIT\r\n"));
}

TEST_F(StringGrid, ClearKeepsTitlesAndRows)
{
    ClearStringGrid(&m_grid);
    EXPECT_EQ(m_model.rowCount(), 2);
    EXPECT_EQ(m_model.headerData(2, Qt::Horizontal).toString(), u"Team"_s);
    // item() returns null for a cell without an item, so the items must survive with their text
    // emptied.
    EXPECT_EQ(m_model.item(1, 2)->text(), QString());
}

TEST_F(StringGrid, AutoSizeHidesEmptyColumnsAndFitsText)
{
    for (int row = 0; row < 2; ++row)
        m_model.item(row, 4)->setText(QString());
    // Titles are left out here, so Status has no text and is hidden, and Team gets its widest cell
    // plus the padding of 4.
    AutoSizeGridColumns(&m_grid, 4, true, false);
    EXPECT_TRUE(m_grid.isColumnHidden(4));
    const int teamText = m_grid.fontMetrics().horizontalAdvance(u"Smith, Jones Racing"_s);
    EXPECT_EQ(m_grid.columnWidth(2), teamText + 4);

    // With the title row, from scratch, the empty column's title counts.
    m_grid.setColumnHidden(4, false);
    AutoSizeGridColumns(&m_grid, 0, true, true);
    EXPECT_EQ(m_grid.columnWidth(4), m_grid.fontMetrics().horizontalAdvance(u"Status"_s));
}

// Laps table: Car, Lap, TOD, Hidden.
class DBGrid : public testing::Test
{
protected:
    void SetUp() override
    {
        {
            // Connection names are global to the process, and a :memory: database lasts only as
            // long as its connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"gridcopy"_s);
            db.setDatabaseName(u":memory:"_s);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(
                q.exec(u"CREATE TABLE Laps (Car TEXT, Lap INTEGER, TOD REAL, Hidden TEXT)"_s));
            ASSERT_TRUE(q.exec(
                u"INSERT INTO Laps VALUES ('7', 12, 45296.5, 'x'), ('11', 3, 60.25, 'y')"_s));
        }
        m_model.setQuery(u"SELECT * FROM Laps"_s, QSqlDatabase::database(u"gridcopy"_s));
        m_grid.setModel(&m_model);
    }
    void TearDown() override
    {
        // The model has to let go of its query before the connection is removed, or Qt warns that
        // it is still in use.
        m_grid.setModel(nullptr);
        m_model.clear();
        QSqlDatabase::database(u"gridcopy"_s).close();
        QSqlDatabase::removeDatabase(u"gridcopy"_s);
    }
    QSqlQueryModel m_model;
    QTableView m_grid;
};

TEST_F(DBGrid, CopyVisibleFieldsWithTimeOfDay)
{
    m_grid.setColumnHidden(3, true);
    // 45296.5 seconds are 12 h (43200) + 34 min (2040) + 56.5 s. 60.25 is below an hour, so no
    // hours are printed.
    CopyDBGridTextToClipboard(&m_grid, false, 3);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        u"Car\tLap\tTOD\t\n7\t12\t12:34:56.500\t\n11\t3\t1:00.250\t"_s);
}

TEST_F(DBGrid, AutoSizeFromScratchBringsHiddenColumnsBackAtTitleWidth)
{
    m_grid.setColumnHidden(3, true);
    AutoSizeDBGridColumns(&m_grid, 2, true, true);
    EXPECT_FALSE(m_grid.isColumnHidden(3));
    // Padding 2, then the cell's margin: the offscreen style's text margins (3 each side), the
    // grid line and 2 for rounding.
    EXPECT_EQ(m_grid.columnWidth(3), m_grid.fontMetrics().horizontalAdvance(u"Hidden"_s) + 2 + 9);

    // Not from scratch a hidden column stays hidden.
    m_grid.setColumnHidden(3, true);
    AutoSizeDBGridColumns(&m_grid, 2, false, true);
    EXPECT_TRUE(m_grid.isColumnHidden(3));
}

} // namespace
} // namespace vantrel
