/*
 * Checks GridTableModel through whole-table refreshes, Qt's row, column and header commands, and
 * the view that MakeGridView builds around it. The shared table() helper writes each cell's source
 * position into its text, so an expected "r1c1" shows where a cell came from after columns have
 * moved. One test lets Qt's model tester watch a chain of changes; the others compare roles,
 * signals, titles, widths and copied text directly.
 */
#include "grids/gridtablemodel.h"

#include "grids/resultsgrid.h"
#include "shell/mainprint.h"
#include "shell/mainwindowui.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QColor>
#include <QSignalSpy>
#include <QTableView>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// A table whose cells read "r<row>c<column>" under the given titles.
CellTable table(int32_t rows, const QStringList &titles)
{
    CellTable cells(rows, int32_t(titles.size()));
    for (int32_t column = 0; column < cells.columnCount(); ++column) {
        cells.title(column).Text = titles.at(column);
        for (int32_t row = 0; row < rows; ++row) {
            GridCell &cell = cells.at(row, column);
            // The first arg() fills %1 and the second %2, so row 1, column 2 reads "r1c2".
            cell.Text = u"r%1c%2"_s.arg(row).arg(column);
            // Text and DrawnText are separate fields. A test that later alters just Text leaves
            // the old DrawnText standing.
            cell.Style.DrawnText = cell.Text;
        }
    }
    return cells;
}

// The model tester reports through Qt's warnings; each one is a failure here.
class TesterMessages
{
public:
    // The comma empties the list before the handler goes in, so messages kept from an earlier
    // instance do not count. The state is static because Qt takes a plain function pointer, which
    // carries no object.
    TesterMessages() { s_failures.clear(), s_previous = qInstallMessageHandler(&handler); }
    // Use one instance at a time: a nested one would overwrite s_previous with this class's own
    // handler, and the original could not be restored.
    ~TesterMessages() { qInstallMessageHandler(s_previous); }
    QStringList failures() const { return s_failures; }

private:
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        // Warnings and anything graver are collected, whatever part of Qt sent them. Nothing is
        // passed on to the previous handler, so failures() is the place to read them.
        if (type != QtDebugMsg && type != QtInfoMsg)
            s_failures.append(text);
    }
    static inline QStringList s_failures;
    static inline QtMessageHandler s_previous = nullptr;
};

TEST(GridTableModel, PassesTheModelTesterThroughRefreshesAndColumnCommands)
{
    // Declared before the tester, whose constructor already runs checks on the empty model.
    const TesterMessages messages;
    GridTableModel model;
    const QAbstractItemModelTester tester(
        &model, QAbstractItemModelTester::FailureReportingMode::Warning);

    model.setCells(table(3, {u"P"_s, u"Nr"_s, u"Name"_s}));
    CellTable changed = table(3, {u"P"_s, u"Nr"_s, u"Name"_s});
    changed.at(1, 2).Text = u"*Dixon"_s;
    model.setCells(changed); // same shape
    model.setCells(table(30, {u"P"_s, u"Nr"_s, u"Name"_s})); // cars arrive
    model.setCells(table(4, {u"P"_s, u"Nr"_s, u"Name"_s})); // and go
    model.setCells(table(4, {u"P"_s, u"Nr"_s})); // another column set
    // From P and Nr this asks for two blank columns between them. The next lines name the first
    // one Gap and drop P, leaving Gap, a blank and Nr.
    model.insertColumns(1, 2);
    model.setHeaderData(1, Qt::Horizontal, u"Gap"_s);
    model.removeColumns(0, 1);
    // Four rows plus three make seven; taking two from the top then leaves five.
    model.insertRows(2, 3);
    model.removeRows(0, 2);
    model.setData(model.index(0, 0), QString());
    model.setCells(CellTable());

    EXPECT_TRUE(messages.failures().isEmpty()) << messages.failures().join(u'\n').toStdString();
}

TEST(GridTableModel, ServesStoredTextsStylesAndTitles)
{
    GridTableModel model;
    CellTable cells = table(2, {u"P"_s, u"Make"_s});
    cells.at(0, 0).Text = u"*3"_s;
    cells.at(0, 0).Style.DrawnText = u"3"_s;
    cells.at(0, 0).Style.Background = 0x00FF00; // stored as $00BBGGRR: lime
    // The image name has a role of its own, so the cell keeps "r1c1" as its text.
    cells.at(1, 1).Style.Image = u"Honda"_s;
    cells.title(1).Style.Background = 0xC0C0C0;
    model.setCells(cells);

    const QModelIndex marked = model.index(0, 0);
    EXPECT_EQ(marked.data(Qt::DisplayRole).toString(), u"*3"_s) << "copies read the marks";
    EXPECT_EQ(marked.data(CellStyleRole).value<CellStyle>().DrawnText, u"3"_s);
    EXPECT_EQ(marked.data(Qt::BackgroundRole).value<QColor>(), QColor(0, 255, 0));
    EXPECT_EQ(model.index(1, 1).data(CellImageRole).toString(), u"Honda"_s);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), u"Make"_s);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(),
        QColor(192, 192, 192));
    EXPECT_EQ(model.titles(), (QStringList {u"P"_s, u"Make"_s}));
}

TEST(GridTableModel, ARefreshReportsOnlyWhatChanged)
{
    GridTableModel model;
    model.setCells(table(4, {u"P"_s, u"Nr"_s, u"Name"_s, u"Laps"_s}));
    // The spies are attached after the first setCells, so filling the empty model is not counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy titles(&model, &QAbstractItemModel::headerDataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    // A newly built table with equal contents: the comparison goes by value, not by object.
    model.setCells(table(4, {u"P"_s, u"Nr"_s, u"Name"_s, u"Laps"_s}));
    EXPECT_EQ(changes.size(), 0) << "an unchanged refresh repaints nothing";

    CellTable next = table(4, {u"P"_s, u"Nr"_s, u"Name"_s, u"Laps"_s});
    next.at(1, 2).Text = u"x"_s;
    // A change of style alone counts as a change, even though the text stays the same.
    next.at(2, 1).Style.Bold = true;
    model.setCells(next);
    ASSERT_EQ(changes.size(), 1);
    // One signal covers the rectangle around all changes. Cells (1,2) and (2,1) span rows 1 to 2
    // and columns 1 to 2, so the corners are (1,1) and (2,2), neither of which changed itself.
    EXPECT_EQ(changes[0][0].toModelIndex(), model.index(1, 1));
    EXPECT_EQ(changes[0][1].toModelIndex(), model.index(2, 2));

    next.setRowCount(6);
    next.title(3).Text = u"LapTime"_s;
    model.setCells(next);
    ASSERT_EQ(inserted.size(), 1);
    // Arguments 1 and 2 of the signal are the first and last new row: growing from 4 to 6 rows
    // adds 4 and 5.
    EXPECT_EQ(inserted[0][1].toInt(), 4);
    EXPECT_EQ(inserted[0][2].toInt(), 5);
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(titles[0][1].toInt(), 3);

    next.setRowCount(5);
    model.setCells(next);
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 5);
    EXPECT_EQ(resets.size(), 0) << "rows coming and going keep selection and scrolling";

    // Going from four columns to one is the step that resets the model; the row changes before it
    // did not.
    model.setCells(table(5, {u"P"_s}));
    EXPECT_EQ(resets.size(), 1);
}

TEST(GridTableModel, ColumnCommandsMoveCellsWithTheirColumns)
{
    GridTableModel model;
    model.setCells(table(2, {u"P"_s, u"Nr"_s, u"Name"_s}));

    ASSERT_TRUE(model.insertColumns(1, 1));
    EXPECT_EQ(model.titles(), (QStringList {u"P"_s, QString(), u"Nr"_s, u"Name"_s}));
    // Nr moved from column 1 to 2 and took its cells along, so the text still names its old
    // column.
    EXPECT_EQ(model.index(1, 2).data().toString(), u"r1c1"_s);
    EXPECT_EQ(model.index(1, 1).data().toString(), QString());

    // This takes P and the blank column. Name, built as column 2, is now column 1 and still reads
    // "r0c2".
    ASSERT_TRUE(model.removeColumns(0, 2));
    EXPECT_EQ(model.titles(), (QStringList {u"Nr"_s, u"Name"_s}));
    EXPECT_EQ(model.index(0, 1).data().toString(), u"r0c2"_s);

    // Columns 0 and 1 are left. Removing two from 1 would need a column 2, inserting at 3 lies
    // beyond the end position 2, and header 2 does not exist.
    EXPECT_FALSE(model.removeColumns(1, 2)) << "past the last column";
    EXPECT_FALSE(model.insertColumns(3, 1));
    EXPECT_FALSE(model.setHeaderData(2, Qt::Horizontal, u"Gap"_s));
}

// The frame's column set (titles and widths) lives on the model and the view: setting a shorter
// set removes columns from the end, a longer one adds them, every title is rewritten.
TEST(GridTableModel, FrameColumnSetRoundTripsThroughTheView)
{
    std::unique_ptr<QTableView> view(MakeGridView());
    GridModelOf(view.get())->setCells(table(3, {u"P"_s, u"Nr"_s}));
    // The model holds two columns, so one is added at the end and the titles are then rewritten by
    // position: P becomes CK, Nr becomes P and the new one Nr.
    const std::vector<GridColumn> columns {{u"CK"_s, 15}, {u"P"_s, 22}, {u"Nr"_s, 31}};
    MainWindowUi::setGridColumns(view.get(), columns);

    const std::vector<GridColumn> read = MainWindowUi::gridColumns(view.get());
    // Asserted before the loop, which indexes columns by the size of read.
    ASSERT_EQ(read.size(), 3u);
    for (size_t n = 0; n < read.size(); ++n) {
        EXPECT_EQ(read[n].Title, columns[n].Title);
        EXPECT_EQ(read[n].Width, columns[n].Width);
    }
    EXPECT_EQ(GridModelOf(view.get())->rowCount(), 3) << "the rows stay until the next refresh";

    MainWindowUi::setGridColumns(view.get(), {{u"Nr"_s, 40}});
    EXPECT_EQ(GridModelOf(view.get())->titles(), QStringList {u"Nr"_s});
    EXPECT_EQ(view->columnWidth(0), 40);
}

TEST(GridTableModel, WidthsSurviveANewColumnSetFromTheRefresh)
{
    std::unique_ptr<QTableView> view(MakeGridView());
    GridTableModel *model = GridModelOf(view.get());
    model->setCells(table(3, {u"P"_s, u"Nr"_s, u"Name"_s}));
    view->setColumnWidth(0, 60); // wider than its texts, which would widen it
    // A width of 0 stands for a hidden column, so it must come back as 0 and not as some default
    // width.
    view->setColumnWidth(1, 0); // hidden
    view->setColumnWidth(2, 120);

    model->setCells(table(3, {u"P"_s, u"Nr"_s})); // a reset
    EXPECT_EQ(view->columnWidth(0), 60);
    EXPECT_EQ(view->columnWidth(1), 0);
}

TEST(GridTableModel, CopiesReadTheStoredTexts)
{
    std::unique_ptr<QTableView> view(MakeGridView());
    CellTable cells(1, 3);
    const QStringList titles {u"P"_s, u"Nr"_s, u"LapTime"_s};
    const QStringList texts {u"*2"_s, u"K12"_s, u"*41.2345"_s};
    for (int32_t column = 0; column < 3; ++column) {
        cells.title(column).Text = titles.at(column);
        // DrawnText is not set here, so the expected copy, marks included, can come from Text
        // alone.
        cells.at(0, column).Text = texts.at(column);
    }
    GridModelOf(view.get())->setCells(cells);
    // The titles form the first line, tabs part the columns, and no line break follows the last
    // row.
    EXPECT_EQ(MainGridCopyText(view.get(), MainGrid::LiveSections, false),
        u"P\tNr\tLapTime\n*2\tK12\t*41.2345"_s);
}

} // namespace
} // namespace vantrel
