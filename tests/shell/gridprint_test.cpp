/*
 * Prints grids through a real PDF printer and checks what was drawn from the items that the canvas
 * records, not from the PDF itself. The base fixture sets up printer, painter and canvas in that
 * order and collects user messages; the two derived ones add a view over a SQLite query or over a
 * standard item model. A test fills the model, sets column widths, prints, and then reads texts,
 * colours, boxes and page numbers from the record. The margin tests at the end need no printer:
 * they drive the edit loop with scripted answers and the settings with text held in memory.
 */
#include "shell/gridprint.h"

#include "platform/inifile.h"
#include "shell/printcanvas.h"
#include "shell/printmargins.h"
#include "shell/usermessage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using Items = std::vector<PrintCanvas::Item>;

// A PDF print job at 1200 dpi on A4 (595 x 842 points) without printer
// margins: the printable area is 9917 x 14033 pixels. Half-inch margins are 600
// pixels.
class PrintJob : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setOutputFileName(m_dir.filePath(u"print.pdf"_s));
        m_printer->setPageSize(QPageSize(QPageSize::A4));
        m_printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        // Painting begins here, so the format, file and page layout have to be set above; QPrinter
        // refuses a new output format or file name while it is active.
        m_painter = std::make_unique<QPainter>(m_printer.get());
        ASSERT_TRUE(m_painter->isActive());
        m_canvas = std::make_unique<PrintCanvas>(*m_printer, *m_painter);
        // Recording has to be on before anything is printed, since the tests read the recorded
        // items.
        m_canvas->setRecording(true);
        // The handler is global and captures this fixture, so TearDown must put the previous one
        // back before the fixture is destroyed.
        m_previous = SetUserMessageHandler(
            [this](UserMessageKind, const QString &text) { m_messages.append(text); });
    }
    void TearDown() override
    {
        // Ending the painter completes the PDF while the printer and the temporary directory still
        // exist.
        if (m_painter->isActive())
            m_painter->end();
        SetUserMessageHandler(m_previous);
    }

    // Items that are not title lines.
    static Items cells(const Items &items, int page)
    {
        // The drawing order is kept, so the header cells of a page come first and then its rows
        // from left to right. Tests index the result on that basis.
        Items result;
        std::copy_if(items.begin(), items.end(), std::back_inserter(result),
            [page](const PrintCanvas::Item &item) { return !item.title && item.page == page; });
        return result;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    // The canvas is built on the printer and the painter, so it is declared after both and
    // destroyed before them.
    std::unique_ptr<PrintCanvas> m_canvas;
    QStringList m_messages;
    UserMessageHandler m_previous;
    const PrintMargins m_halfInch {0.5, 0.5, 0.5, 0.5};
};

TEST_F(PrintJob, PageMeasures)
{
    // A point is 1/72 inch: 595 * 1200 / 72 = 9916.7 and 842 * 1200 / 72 = 14033.3, rounded to
    // 9917 and 14033.
    EXPECT_EQ(PrinterPixelsPerInch(*m_printer), 1200);
    EXPECT_EQ(m_canvas->pageWidth(), 9917);
    EXPECT_EQ(m_canvas->pageHeight(), 14033);
    EXPECT_EQ(PrinterOffsetX(*m_printer), 0);
    EXPECT_EQ(MarginPixels(0.5, 1200), 600);
    EXPECT_EQ(MarginPixels(0.0625, 1200), 75);
}

// Stints table shown by a database grid at 10 points.
class DBGridPrint : public PrintJob
{
protected:
    void SetUp() override
    {
        PrintJob::SetUp();
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"gridprint"_s);
        db.setDatabaseName(u":memory:"_s);
        ASSERT_TRUE(db.open());
        exec(u"CREATE TABLE Stints (Class TEXT, Driver TEXT, TOD REAL, TopSpeed REAL, Gap REAL)"_s);
        m_grid.setModel(&m_model);
        QFont font = m_grid.font();
        font.setPointSize(10);
        m_grid.setFont(font);
    }
    void TearDown() override
    {
        // The view drops the model and the model its query before the connection is closed and
        // removed. The print job of the base class is ended last.
        m_grid.setModel(nullptr);
        m_model.clear();
        QSqlDatabase::database(u"gridprint"_s).close();
        QSqlDatabase::removeDatabase(u"gridprint"_s);
        PrintJob::TearDown();
    }
    void exec(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(u"gridprint"_s));
        // ASSERT works only in a function returning void. The SQL is added to the message because
        // the failing line is the same for all statements.
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    void load()
    {
        // The query runs here, so records have to be inserted before load(). The widths come after
        // it because the columns exist only once the query has run.
        m_model.setQuery(u"SELECT * FROM Stints"_s, QSqlDatabase::database(u"gridprint"_s));
        for (int column = 0; column < m_model.columnCount(); ++column)
            m_grid.setColumnWidth(column, 80);
    }
    QSqlQueryModel m_model;
    QTableView m_grid;
};

TEST_F(DBGridPrint, EmptyDataSetPrintsTitleAndHeaderOnly)
{
    load();
    PrintDBGrid(*m_canvas, m_halfInch, &m_grid, u"Stints"_s, 0, 0, false, 3, false);
    const Items &items = m_canvas->items();
    // One title and five header cells. An empty data set is no error, so no message is expected
    // either.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_TRUE(items[0].title);
    EXPECT_EQ(items[0].text, u"Stints"_s);
    EXPECT_EQ(items[0].box.topLeft(), QPoint(600, 600));
    for (size_t i = 1; i < items.size(); ++i) {
        EXPECT_EQ(items[i].fill, QColor(255, 255, 0));
        // QRect::bottom() is top + height - 1, so the + 1 means that the header touches the title
        // without gap or overlap.
        EXPECT_EQ(items[i].box.top(), items[0].box.bottom() + 1);
    }
    EXPECT_EQ(items[2].text, u"Driver"_s);
    EXPECT_EQ(m_canvas->page(), 0);
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(DBGridPrint, CellTextsByFieldType)
{
    exec(u"INSERT INTO Stints VALUES ('A', 'Ann Lee', 45296.5, 215.25, 0), "
         "('GTD', 'Bo', 60.25, 199.5, -1)"_s);
    load();
    PrintDBGrid(*m_canvas, m_halfInch, &m_grid, u"Stints"_s, 0, 0, false, 3, true);
    const Items records = cells(m_canvas->items(), 0);
    ASSERT_EQ(records.size(), 15u); // header and two records of five fields
    QStringList texts;
    // The first five cells are the header.
    for (size_t i = 5; i < records.size(); ++i)
        texts.append(records[i].text);
    // TOD is a time text; other floats have three decimals; 0 and -1 are blank.
    EXPECT_EQ(texts,
        (QStringList {u"A"_s, u"Ann Lee"_s, u"12:34:56.500"_s, u"215.250"_s, u""_s, u"GTD"_s,
            u"Bo"_s, u"1:00.250"_s, u"199.500"_s, u""_s}));
    // 80 screen pixels hold some characters of the grid font; a cell is one
    // character wider, at 120 printer pixels (10 points at 1200 dpi) each.
    EXPECT_EQ(records[5].box.width() % 120, 0);
    EXPECT_EQ(records[5].box.height(), 240);
}

TEST_F(DBGridPrint, RecordCrossingTheBottomMarginStartsANewPage)
{
    exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120) "
         "INSERT INTO Stints SELECT 'A', 'Driver ' || i, i, 0, 0 FROM n"_s);
    load();
    // The margins leave 14033 - 1200 = 12833 pixels. At a cell height of 240 at most 53 lines fit
    // on a page, so two pages cannot hold 120 records.
    PrintDBGrid(*m_canvas, m_halfInch, &m_grid, u"Stints"_s, 0, 0, false, 3, false);
    const Items &items = m_canvas->items();
    const int pages = m_canvas->page() + 1;
    ASSERT_GE(pages, 3);
    int records = 0;
    for (int page = 0; page < pages; ++page) {
        const auto title = std::find_if(items.begin(), items.end(),
            [page](const auto &item) { return item.title && item.page == page; });
        ASSERT_NE(title, items.end()) << page;
        EXPECT_EQ(title->box.top(), 600) << page;
        const Items pageCells = cells(items, page);
        // More than five cells means that no page ends after its header alone.
        ASSERT_GT(pageCells.size(), 5u) << "header and at least one record on page " << page;
        EXPECT_EQ(pageCells[1].text, u"Driver"_s) << page;
        // top + height is the first pixel below the cell, so a cell may end exactly at the margin.
        for (const PrintCanvas::Item &cell : pageCells)
            EXPECT_LE(cell.box.top() + cell.box.height(), 14033 - 600) << page;
        // The header repeats on each page and is taken off: 55 cells are 11 lines, or 10 records.
        // The sum shows that the page breaks neither lose nor repeat a record.
        records += int(pageCells.size() / 5) - 1;
    }
    EXPECT_EQ(records, 120);
}

TEST_F(DBGridPrint, WideGridShrinksTheFont)
{
    exec(u"INSERT INTO Stints VALUES ('A', 'Ann Lee', 1, 2, 3)"_s);
    load();
    // This replaces the 80 pixels that load() has just set, so it must follow it. Five columns of
    // 600 are too wide for the page at 10 points.
    for (int column = 0; column < m_model.columnCount(); ++column)
        m_grid.setColumnWidth(column, 600);
    PrintDBGrid(*m_canvas, PrintMargins {}, &m_grid, u"Stints"_s, 0, 0, false, 3, false);
    const Items row = cells(m_canvas->items(), 0);
    ASSERT_EQ(row.size(), 10u);
    // Index 0 is a header cell and the last item the final field of the record, so the header
    // shrinks too and the whole row stays on the page.
    EXPECT_LT(row[0].pointSize, 10);
    EXPECT_GT(row[0].pointSize, 0);
    EXPECT_LE(row.back().box.right(), 9917);
}

TEST_F(DBGridPrint, ErrorInTheRecordsIsReportedOnce)
{
    // 1e300 in the TOD column cannot be shown as a time. Both records have it, yet a single
    // message is expected for the whole job.
    exec(u"INSERT INTO Stints VALUES ('A', 'Ann', 1e300, 0, 0), ('B', 'Bo', 1e300, 0, 0)"_s);
    load();
    PrintDBGrid(*m_canvas, m_halfInch, &m_grid, u"Stints"_s, 0, 0, false, 3, false);
    EXPECT_EQ(m_messages, QStringList {u"Error Printing!"_s});
}

// Results: Pos | Car | Driver | Best, 10 points.
class StringGridPrint : public PrintJob
{
protected:
    void SetUp() override
    {
        PrintJob::SetUp();
        m_model.setHorizontalHeaderLabels({u"Pos"_s, u"Car"_s, u"Driver"_s, u"Best"_s});
        m_grid.setModel(&m_model);
        QFont font = m_grid.font();
        font.setPointSize(10);
        m_grid.setFont(font);
    }
    void addRows(int count)
    {
        for (int row = 0; row < count; ++row) {
            m_model.appendRow({new QStandardItem(QString::number(row + 1)),
                new QStandardItem(QString::number(row + 10)), new QStandardItem(u"Driver"_s),
                new QStandardItem(u"83.5"_s)});
        }
        // Column widths are set here and not in SetUp, so a test that needs other widths sets them
        // after addRows().
        for (int column = 0; column < 4; ++column)
            m_grid.setColumnWidth(column, 60);
    }
    QStandardItemModel m_model;
    QTableView m_grid;
};

TEST_F(StringGridPrint, CellColoursComeFromTheModel)
{
    addRows(2);
    // The items exist only after addRows(). With four columns and the header first, model cell
    // (row, column) is printed[4 * (row + 1) + column]: (0, 1) is 5 and (1, 3) is 11.
    m_model.item(0, 1)->setBackground(QColor(200, 0, 0));
    m_model.item(0, 3)->setBackground(Qt::black);
    // The role holds a plain int here instead of a QColor, so printing has to accept both. With
    // green in the middle byte, the value is the same read as RGB or BGR.
    m_model.item(1, 1)->setData(int(0x00FF00), Qt::BackgroundRole); // a stored colour value: lime
    m_model.item(1, 3)->setBackground(QColor(0, 0, 96));
    m_model.setHeaderData(0, Qt::Horizontal, QColor(0, 0, 128), Qt::BackgroundRole);

    PrintStringGrid(*m_canvas, m_halfInch, &m_grid, u"Results"_s, 0, 0, true, 3, false);
    const Items printed = cells(m_canvas->items(), 0);
    ASSERT_EQ(printed.size(), 12u);
    EXPECT_EQ(printed[0].fill, QColor(0, 0, 128));
    // No text colour is set in the model; white is chosen because the fill is dark.
    EXPECT_EQ(printed[0].textColor, QColor(Qt::white));
    EXPECT_EQ(printed[1].fill, QColor(Qt::white));
    EXPECT_EQ(printed[5].fill, QColor(200, 0, 0));
    EXPECT_EQ(printed[7].fill, QColor(Qt::white)); // black prints white
    EXPECT_EQ(printed[8].fill, QColor(Qt::white)); // no colour
    EXPECT_EQ(printed[9].fill, QColor(0, 255, 0));
    EXPECT_EQ(printed[11].fill, QColor(0, 0, 96));
    EXPECT_EQ(printed[11].textColor, QColor(Qt::white)); // black text on dark blue
    // Floats as times; the "Driver" column is not converted.
    EXPECT_EQ(printed[7].text, u"1:23.500"_s);
    EXPECT_EQ(printed[6].text, u"Driver"_s);
}

TEST_F(StringGridPrint, PageBreaksRepeatTheHeaderAndReturnTheEnd)
{
    addRows(150);
    int32_t right = 0;
    // The result is the y position just below the grid on its last page, where a caller can go on
    // printing; the last argument receives the x position just right of it.
    const int end = PrintStringGrid(
        *m_canvas, m_halfInch, &m_grid, u"Results"_s, 0, 0, false, 3, false, &right);
    const Items &items = m_canvas->items();
    const int pages = m_canvas->page() + 1;
    ASSERT_GE(pages, 2);
    int rows = 0;
    for (int page = 0; page < pages; ++page) {
        const Items pageCells = cells(items, page);
        ASSERT_GT(pageCells.size(), 4u) << page;
        EXPECT_EQ(pageCells[0].text, u"Pos"_s) << page;
        if (page > 0) {
            const auto title = std::find_if(items.begin(), items.end(),
                [page](const auto &item) { return item.title && item.page == page; });
            ASSERT_NE(title, items.end()) << page;
            EXPECT_EQ(title->box.top(), 600) << page;
        }
        for (const PrintCanvas::Item &cell : pageCells)
            EXPECT_LE(cell.box.top() + cell.box.height(), 14033 - 600) << page;
        // As above, one line of four cells per page is the repeated header.
        rows += int(pageCells.size() / 4) - 1;
    }
    EXPECT_EQ(rows, 150);
    const PrintCanvas::Item &last = items.back();
    EXPECT_EQ(last.page, pages - 1);
    EXPECT_EQ(end, last.box.top() + last.box.height());
    // The right edge is that of the widest row, whatever page it ended on.
    EXPECT_EQ(right, last.box.right() + 1);
}

TEST_F(StringGridPrint, GridThatFitsOnlyOnAFreshPageStartsThere)
{
    addRows(5);
    // Starting at 13000 leaves 433 pixels above the bottom margin at 13433, too few for title,
    // header and five rows, while an empty page has room for them all. The first recorded item
    // being on page 1 shows that nothing was drawn on page 0.
    PrintStringGrid(*m_canvas, m_halfInch, &m_grid, u"Results"_s, 13000, 0, false, 3, false);
    const Items &items = m_canvas->items();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front().page, 1);
    EXPECT_TRUE(items.front().title);
    EXPECT_EQ(items.front().box.top(), 600);
}

TEST_F(StringGridPrint, WideGridShrinksFontAndScale)
{
    addRows(1);
    for (int column = 0; column < 4; ++column)
        m_grid.setColumnWidth(column, 400);
    PrintStringGrid(*m_canvas, m_halfInch, &m_grid, u"Results"_s, 0, 0, false, 3, false);
    const Items row = cells(m_canvas->items(), 0);
    ASSERT_EQ(row.size(), 8u);
    EXPECT_LT(row[0].pointSize, 10);
    // Four columns of 400 plus four grid lines fill the 8717 pixels between the margins.
    EXPECT_LE(row[7].box.right() + 1, 9917 - 600);
    // The right edge must lie between 9287 and 9317. The 30 pixels leave room for rounding while
    // still requiring the grid to fill the width.
    EXPECT_GE(row[7].box.right() + 1, 9917 - 600 - 30);
}

TEST(PrintMarginsTest, EditRefusesWhatNoPageCanHaveAndCancelEnds)
{
    // The members are in the order top, left, bottom, right, which is also the order of the
    // prompts.
    PrintMargins margins {0.25, 0.5, 0.75, 1.0};
    QStringList shown;
    QStringList messages;
    // The handler refers to a local list, so it is reset below before that list goes out of scope.
    SetUserMessageHandler([&](UserMessageKind, const QString &text) { messages << text; });
    // Top 0.4; Left "abc", then -3, then 2; Bottom 60, then cancelled: Right is not asked.
    const QList<std::optional<QString>> answers {
        u"0.4"_s, u"abc"_s, u"-3"_s, u"2"_s, u"60"_s, std::nullopt};
    int asked = 0;
    EditPrintMargins(margins, [&](const QString &prompt, const QString &value) {
        shown.append(prompt + u'=' + value);
        // Once the answers run out the callback cancels, so an edit that asks too often still ends
        // and fails on the list of prompts.
        return asked < answers.size() ? answers.at(asked++) : std::nullopt;
    });
    SetUserMessageHandler({});
    // After a refused answer the same prompt returns with the margin's current value, not the
    // refused text: Left shows 0.5 three times.
    EXPECT_EQ(shown,
        (QStringList {u"Top Margin (inches)=0.25"_s, u"Left Margin (inches)=0.5"_s,
            u"Left Margin (inches)=0.5"_s, u"Left Margin (inches)=0.5"_s,
            u"Bottom Margin (inches)=0.75"_s, u"Bottom Margin (inches)=0.75"_s}));
    EXPECT_EQ(messages,
        (QStringList {u"\"abc\" is not a margin. Enter inches from 0 to 50."_s,
            u"\"-3\" is not a margin. Enter inches from 0 to 50."_s,
            u"\"60\" is not a margin. Enter inches from 0 to 50."_s}));
    // Cancelling keeps what was accepted before it: top and left are new, bottom and right
    // unchanged.
    EXPECT_EQ(margins.top, 0.4);
    EXPECT_EQ(margins.left, 2.0);
    EXPECT_EQ(margins.bottom, 0.75);
    EXPECT_EQ(margins.right, 1.0);
}

// A margin no page can have, written by hand into the settings, is read as none, so Print Setup
// can always be left.
TEST(PrintMarginsTest, StoredMarginsOutsideTheRangeReadAsNone)
{
    IniFile ini;
    // 50 is the largest accepted value, and 60 and -1 lie on either side of the range. NaN
    // compares false with everything, so a check that only looks for values below 0 or above 50
    // would let it through.
    ini.setText(u"[Print]\nTop Margin=60\nLeft Margin=-1\nBottom Margin=50\nRigh Margin=nan\n"_s);
    const PrintMargins margins = LoadPrintMargins(ini);
    EXPECT_EQ(margins.top, 0.0);
    EXPECT_EQ(margins.left, 0.0);
    EXPECT_EQ(margins.bottom, 50.0);
    EXPECT_EQ(margins.right, 0.0);
    int asked = 0;
    PrintMargins edited = margins;
    EditPrintMargins(edited, [&](const QString &, const QString &) -> std::optional<QString> {
        ++asked;
        return std::nullopt;
    });
    // Cancelling at the first prompt ends the edit at once, whatever the settings held.
    EXPECT_EQ(asked, 1);
}

TEST(PrintMarginsTest, SettingsKeys)
{
    IniFile ini;
    // The right margin is stored under the key "Righ Margin" for both loading and saving, so
    // changing the spelling would lose the value in existing settings. Left has no key here and
    // reads as 0.
    ini.setText(u"[Print]\nTop Margin=0.5\nRigh Margin=0.25\n"_s);
    const PrintMargins margins = LoadPrintMargins(ini);
    EXPECT_EQ(margins.top, 0.5);
    EXPECT_EQ(margins.right, 0.25);
    EXPECT_EQ(margins.left, 0.0);
    IniFile saved;
    SavePrintMargins(saved, margins);
    // The target starts empty, so these are exactly the keys that saving writes. All four are
    // written, zero margins included, with Bottom before Left, unlike the order of the prompts.
    EXPECT_EQ(saved.readSection(u"Print"_s),
        (QStringList {u"Top Margin"_s, u"Bottom Margin"_s, u"Left Margin"_s, u"Righ Margin"_s}));
}

} // namespace
} // namespace vantrel
