/*
 * Checks how a main window grid is copied as text and printed, using a small grid whose cells
 * carry marks. Copying is compared as whole strings for the different grids and separators.
 * Printing goes to a PDF through a canvas that records what it draws, so positions and texts can
 * be read back without opening the file. A last case refuses the print and expects nothing to be
 * done.
 */
#include "shell/mainprint.h"

#include "shell/printcanvas.h"
#include "shell/printmargins.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QPainter>
#include <QPrinter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// A results grid with a tow-marked time and a name that ends in a digit.
class MainGridFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        m_model.setHorizontalHeaderLabels({u"P"_s, u"Nr"_s, u"Name"_s, u"LapTime"_s});
        m_model.appendRow({new QStandardItem(u"1"_s), new QStandardItem(u"12"_s),
            new QStandardItem(u"Car 2"_s), new QStandardItem(u"1:23.456T"_s)});
        m_model.appendRow({new QStandardItem(u"2"_s), new QStandardItem(u"7"_s),
            new QStandardItem(u"Other"_s), new QStandardItem(u"1:24.000*"_s)});
        m_view.setModel(&m_model);
        // An arbitrary position, not the origin, so that the print tests can tell whether the view
        // was moved and not put back.
        m_view.move(17, 23);
    }

    // Declared before the view that shows it, so it is destroyed after the view.
    QStandardItemModel m_model;
    QTableView m_view;
};

TEST_F(MainGridFixture, ResultsCopiesStripMarksLiveSectionsKeepThem)
{
    // The trailing T and * go from the lap times, while "Car 2" keeps its digit: only marks are
    // stripped, not any last character.
    EXPECT_EQ(MainGridCopyText(&m_view, MainGrid::Results, false),
        u"P\tNr\tName\tLapTime\n1\t12\tCar 2\t1:23.456\n2\t7\tOther\t1:24.000"_s);
    // The flag swaps tabs for commas in the results grid.
    EXPECT_EQ(MainGridCopyText(&m_view, MainGrid::Results, true),
        u"P,Nr,Name,LapTime\n1,12,Car 2,1:23.456\n2,7,Other,1:24.000"_s);
    EXPECT_EQ(MainGridCopyText(&m_view, MainGrid::LiveSections, false),
        u"P\tNr\tName\tLapTime\n1\t12\tCar 2\t1:23.456T\n2\t7\tOther\t1:24.000*"_s);
    // The flag changes nothing for the fastest splits: the text still has tabs and keeps its
    // marks, just like the live sections.
    EXPECT_EQ(MainGridCopyText(&m_view, MainGrid::FastestSplits, true),
        MainGridCopyText(&m_view, MainGrid::LiveSections, false));
}

TEST_F(MainGridFixture, HeaderAtTheMarginsTitleBelowFooterAtTheFoot)
{
    QTemporaryDir dir;
    // Output format, file name, resolution and page setup are in place before the painter starts
    // on the printer.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(u"results.pdf"_s));
    // Fixes the pixel values below: a margin of 0.5 inch at 600 dots per inch is 300.
    printer.setResolution(600);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter painter(&printer);
    PrintCanvas canvas(printer, painter);
    // Must be on before printing, as the checks read canvas.items().
    canvas.setRecording(true);

    const QString header = PrintHeaderText(u"Timing"_s);
    const QString title = ResultsPrintTitle(
        u"Spring Race"_s, u"Practice 1"_s, QDateTime(QDate(2024, 5, 4), QTime(14, 30, 12)));
    EXPECT_EQ(title, u"Spring Race-Practice 1 (Printed at:2024-05-04 14:30:12)"_s);
    PrintResultsPages(canvas, {0.5, 0.5, 0.5, 0.5}, &m_view, header, title, 0);
    painter.end();

    const auto &items = canvas.items();
    ASSERT_GE(items.size(), 3u);
    EXPECT_TRUE(items.front().title);
    EXPECT_EQ(items.front().text, header);
    EXPECT_EQ(items.front().box.topLeft(), QPoint(300, 300));
    EXPECT_EQ(items.front().pointSize, 10);
    const int lineHeight = items.front().box.height();

    const auto titleLine = std::find_if(items.begin(), items.end(),
        [&](const PrintCanvas::Item &item) { return item.title && item.text == title; });
    ASSERT_NE(titleLine, items.end());
    // The title starts exactly one header line below the top margin.
    EXPECT_EQ(titleLine->box.top(), 300 + lineHeight);

    const PrintCanvas::Item &footer = items.back();
    EXPECT_TRUE(footer.title);
    EXPECT_EQ(footer.text, header);
    EXPECT_EQ(footer.box.left(), 300);
    // QRect::bottom() is the last row inside the box, top + height - 1, so adding 1 gives the edge
    // that meets the page height.
    EXPECT_EQ(footer.box.bottom() + 1, canvas.pageHeight());
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const PrintCanvas::Item &item) {
        return item.text == u"1:23.456T"_s;
    })) << "a printout shows the cells as they are";
    EXPECT_EQ(m_view.pos(), QPoint(17, 23));
}

TEST_F(MainGridFixture, CancelledPrintPrintsNothing)
{
    bool asked = false;
    // The callback stands where the print dialog would be; returning false cancels, and
    // PrintResults passes that on as its own result.
    EXPECT_FALSE(PrintResults(&m_view, {}, u"h"_s, u"t"_s, [&](QPrinter &) {
        asked = true;
        return false;
    }));
    // Shows that the print got as far as asking and did not give up earlier for some other reason.
    EXPECT_TRUE(asked);
    EXPECT_EQ(m_view.pos(), QPoint(17, 23));
}

} // namespace
} // namespace vantrel
