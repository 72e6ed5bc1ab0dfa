/*
 * Pins the left columns of a scrolling grid and checks the overlay that shows them, a direct child
 * view named frozenColumns. The overlay shares the grid's model and selection model but has its
 * own headers, so column widths, row heights, column order and vertical scrolling have to be
 * carried across. The tests change one of the two views and read the result from the other, sizes
 * in both directions.
 */
#include "grids/frozencolumns.h"

#include "grids/gridtablemodel.h"
#include "grids/resultsgrid.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

CellTable table(int32_t rows, int32_t columns)
{
    CellTable cells(rows, columns);
    for (int32_t column = 0; column < columns; ++column) {
        cells.title(column).Text = u"C%1"_s.arg(column);
        for (int32_t row = 0; row < rows; ++row)
            cells.at(row, column).Text = u"r%1c%2"_s.arg(row).arg(column);
    }
    return cells;
}

// A narrow live grid with many columns and rows, so it scrolls both ways.
class FrozenColumnsTest : public testing::Test
{
protected:
    // The cells go in before the widths because a column must exist to be sized. Widths of 40 +
    // column differ from one another, so a sum such as 40 + 41 + 42 = 123 shows which columns the
    // overlay counts.
    void SetUp() override
    {
        m_view.reset(MakeGridView());
        GridModelOf(m_view.get())->setCells(table(60, 12));
        for (int column = 0; column < 12; ++column)
            m_view->setColumnWidth(column, 40 + column);
        m_view->resize(300, 200);
        m_view->show();
    }

    // Looked up afresh on each call, since freezing none removes the overlay; the result is then
    // null.
    QTableView *overlay() const
    {
        return m_view->findChild<QTableView *>(u"frozenColumns"_s, Qt::FindDirectChildrenOnly);
    }

    // Lists model columns in model order, not in the order shown on screen. It dereferences the
    // overlay, so some columns must be frozen first.
    std::vector<int> shownColumns() const
    {
        std::vector<int> shown;
        for (int column = 0; column < 12; ++column) {
            if (!overlay()->isColumnHidden(column))
                shown.push_back(column);
        }
        return shown;
    }

    // Owns the grid, and through Qt's parent and child tie the overlay as well.
    std::unique_ptr<QTableView> m_view;
};

TEST_F(FrozenColumnsTest, PinsTheLeftColumnsWithTheGridsWidthsAndFollowsItsChanges)
{
    EXPECT_EQ(FrozenColumns(m_view.get()), 0);
    SetFrozenColumns(m_view.get(), 3);
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(FrozenColumns(m_view.get()), 3);
    EXPECT_EQ(shownColumns(), (std::vector<int> {0, 1, 2}));
    EXPECT_EQ(overlay()->width(), 40 + 41 + 42);
    EXPECT_EQ(overlay()->model(), m_view->model());
    EXPECT_EQ(overlay()->selectionModel(), m_view->selectionModel());

    // The grid's own width changes, hidden columns and scrolling carry over.
    m_view->setColumnWidth(1, 0);
    EXPECT_EQ(overlay()->columnWidth(1), 0);
    // A column of width 0 still counts as one of the three pinned but adds nothing to the
    // overlay's width.
    EXPECT_EQ(overlay()->width(), 40 + 42);
    m_view->verticalScrollBar()->setValue(20);
    EXPECT_EQ(overlay()->verticalScrollBar()->value(), 20);
    m_view->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->maximum());
    EXPECT_EQ(overlay()->x(), m_view->frameWidth()) << "the pinned columns do not scroll sideways";

    // A new column layout keeps the count; freezing more, then none.
    GridModelOf(m_view.get())->setCells(table(60, 8));
    // With 8 columns in place of 12, the count of 3 still holds: column 2 is the last one pinned
    // and column 3 the first left out.
    EXPECT_EQ(overlay()->model()->columnCount(), 8);
    EXPECT_FALSE(overlay()->isColumnHidden(2));
    EXPECT_TRUE(overlay()->isColumnHidden(3));
    SetFrozenColumns(m_view.get(), 5);
    EXPECT_FALSE(overlay()->isColumnHidden(4));
    EXPECT_EQ(FrozenColumns(m_view.get()), 5);
    SetFrozenColumns(m_view.get(), 0);
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_EQ(FrozenColumns(m_view.get()), 0);
}

TEST_F(FrozenColumnsTest, APinnedColumnSizedOnItsOwnTitleIsSizedInTheGrid)
{
    SetFrozenColumns(m_view.get(), 3);
    ASSERT_NE(FrozenColumnsView(m_view.get()), nullptr);
    EXPECT_EQ(FrozenColumnsView(m_view.get()), overlay());
    // The user drags the border of a pinned title: that title row is the overlay's.
    overlay()->horizontalHeader()->resizeSection(1, 90);
    EXPECT_EQ(m_view->columnWidth(1), 90) << "the grid's column beneath takes the width";
    EXPECT_EQ(overlay()->columnWidth(1), 90);
    EXPECT_EQ(overlay()->width(), 40 + 90 + 42) << "the pinned area grows with it";
    EXPECT_EQ(m_view->columnWidth(5), 45) << "the other columns keep theirs";
    EXPECT_EQ(m_view->columnWidth(3), 43);
    // Rows sized on the overlay are sized in the grid too, and the grid's own changes still
    // come over.
    overlay()->setRowHeight(4, 33);
    EXPECT_EQ(m_view->rowHeight(4), 33);
    // After the overlay has sized the grid, the grid must still size the overlay: the pinned area
    // is now 40 + 90 + 50 = 180.
    m_view->setColumnWidth(2, 50);
    EXPECT_EQ(overlay()->columnWidth(2), 50);
    EXPECT_EQ(overlay()->width(), 40 + 90 + 50);
}

TEST_F(FrozenColumnsTest, FollowsColumnsTheUserMoved)
{
    // Pinning goes by position on screen: the first two places now hold columns 5 and 0, hence the
    // width of 45 + 40 = 85.
    m_view->horizontalHeader()->moveSection(5, 0); // column 5 now shows first
    SetFrozenColumns(m_view.get(), 2);
    EXPECT_EQ(shownColumns(), (std::vector<int> {0, 5}));
    EXPECT_EQ(overlay()->horizontalHeader()->visualIndex(5), 0);
    EXPECT_EQ(overlay()->width(), 45 + 40);
}

} // namespace
} // namespace vantrel
