/*
 * Measures how wide a grid column must be to show its texts uncut, first as plain numbers and then
 * on a real view. NeededColumnWidths measures titles and cells in the fonts it is given, and
 * WidenColumns applies such widths to a view, allowing for a shown grid line. The middle test
 * calls neither: it sets a grid's cells twice and expects the second setCells to do the widening.
 */
#include "grids/columnfit.h"

#include "grids/gridtablemodel.h"
#include "grids/resultsgrid.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QTableView>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// One row of right-aligned texts under the given titles.
CellTable row(const QStringList &titles, const QStringList &texts)
{
    // The titles alone set the column count, so texts needs an entry for each title, an empty one
    // for a blank cell. The cells keep their default alignment, for which the tests expect a 5
    // pixel margin.
    CellTable cells(1, int32_t(titles.size()));
    for (int32_t column = 0; column < cells.columnCount(); ++column) {
        cells.title(column).Text = titles.at(column);
        cells.title(column).Style.DrawnText = titles.at(column);
        cells.title(column).Style.Align = CellAlign::Centre;
        cells.at(0, column).Text = texts.at(column);
        cells.at(0, column).Style.DrawnText = texts.at(column);
    }
    return cells;
}

TEST(ColumnFit, NeededWidthsHoldTheWidestTextWithItsMargin)
{
    QFont font;
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    CellTable cells = row({u"Proj."_s, u"Gap"_s, u"Long"_s, u"X"_s},
        {u"1:30.3450"_s, u"19.1410"_s, QString(400, u'8'), QString()});
    const std::vector<int> needed = NeededColumnWidths(cells, font, font);
    ASSERT_EQ(needed.size(), 4U);
    EXPECT_EQ(needed[0], metrics.horizontalAdvance(u"1:30.3450"_s) + 5);
    EXPECT_EQ(needed[1], metrics.horizontalAdvance(u"19.1410"_s) + 5);
    EXPECT_EQ(needed[2], MaxFittedColumnWidth); // longer texts are elided
    EXPECT_EQ(needed[3], metrics.horizontalAdvance(u"X"_s)); // a centred title, no margin

    // A bold cell (the best lap's) is measured in bold.
    cells.at(0, 0).Style.Bold = true;
    QFont bold = font;
    bold.setBold(true);
    EXPECT_EQ(NeededColumnWidths(cells, font, font)[0],
        QFontMetrics(bold).horizontalAdvance(u"1:30.3450"_s) + 5);
}

TEST(ColumnFit, RefreshWidensNarrowColumnsOnly)
{
    std::unique_ptr<QTableView> view(MakeGridView());
    view->setShowGrid(false);
    GridTableModel *model = GridModelOf(view.get());
    model->setCells(row({u"P"_s, u"Nr"_s, u"Name"_s}, {u"1"_s, u"12"_s, u"Lindqvist"_s}));
    view->setColumnWidth(0, 200);
    view->setColumnWidth(1, 0); // hidden by the user
    view->setColumnWidth(2, 4);

    // The widths above were set after the first setCells, so this call is what changes them.
    // Column 1 gets a longer text and must still stay at 0, since a hidden column may not reappear
    // on a refresh.
    model->setCells(row({u"P"_s, u"Nr"_s, u"Name"_s}, {u"1"_s, u"1234567"_s, u"Lindqvist"_s}));
    const QFontMetrics metrics(view->font());
    EXPECT_EQ(view->columnWidth(0), 200);
    EXPECT_EQ(view->columnWidth(1), 0);
    EXPECT_EQ(view->columnWidth(2), metrics.horizontalAdvance(u"Lindqvist"_s) + 5);
}

TEST(ColumnFit, AShownGridLineTakesAPixelOfTheColumn)
{
    // The delegate's rectangle stops before the grid line, so a fit without it elides the text.
    std::unique_ptr<QTableView> view(MakeGridView());
    GridTableModel *model = GridModelOf(view.get());
    model->setCells(row({u"T"_s}, {u"-1:40.1480"_s}));
    const QFontMetrics metrics(view->font());
    const int text = metrics.horizontalAdvance(u"-1:40.1480"_s) + 5;
    for (const bool grid : {false, true}) {
        view->setShowGrid(grid);
        // Starting both passes from a width too narrow for the text makes WidenColumns act in
        // both.
        view->setColumnWidth(0, 4);
        WidenColumns(*view, NeededColumnWidths(model->cells(), view->font(), view->font()));
        EXPECT_EQ(view->columnWidth(0), text + (grid ? 1 : 0)) << grid;
    }
}

} // namespace
} // namespace vantrel
