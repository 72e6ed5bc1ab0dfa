/*
 * Sizes grid columns to their texts. The cells and titles of a table are measured with the
 * painter's own font and margin rules, which gives one needed width per column, and the view's
 * columns are then widened to it. Columns only ever grow here, so widths do not jump back when a
 * refresh brings shorter texts.
 */
#include "grids/columnfit.h"

#include "grids/gridcellpainter.h"
#include "grids/gridtablemodel.h"

#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The status grid's design column width, which fits "0:00:00.000" in the grids' design font.
constexpr double DesignClockWidth = 51.0;

// CellTextWidth over one grid font, with the metrics of each bold, italic and size variant made
// once: a refresh measures every cell of the grid.
class TextWidths
{
public:
    explicit TextWidths(const QFont &base)
        : m_base(base)
    { }

    int operator()(const CellStyle &style)
    {
        if (style.DrawnText.isEmpty())
            return 0;
        // Bold and italic take the two low bits and the size step the bits above, so no two
        // variants share a key: bold with step 1 gives 1 | 4 = 5.
        const int key = (style.Bold ? 1 : 0) | (style.Italic ? 2 : 0) | (int(style.SizeStep) << 2);
        auto found = std::find_if(
            m_metrics.begin(), m_metrics.end(), [key](const auto &m) { return m.first == key; });
        if (found == m_metrics.end()) {
            m_metrics.emplace_back(key, QFontMetrics(CellFont(m_base, style)));
            found = std::prev(m_metrics.end());
        }
        return CellTextWidth(found->second, style);
    }

private:
    QFont m_base;
    std::vector<std::pair<int, QFontMetrics>> m_metrics;
};

} // namespace

int ScaledDesignWidth(int designWidth, const QFontMetrics &metrics)
{
    // If the clock text is 102 pixels wide, the scale is 2 and a design width of 40 becomes 80.
    const double scale = metrics.horizontalAdvance(u"0:00:00.000"_s) / DesignClockWidth;
    return std::max(1, int(std::nearbyint(designWidth * scale)));
}

std::vector<int> NeededColumnWidths(
    const CellTable &cells, const QFont &cellFont, const QFont &titleFont)
{
    TextWidths cellWidth(cellFont);
    TextWidths titleWidth(titleFont);
    std::vector<int> needed(size_t(std::max(cells.columnCount(), 0)), 0);
    for (int32_t column = 0; column < cells.columnCount(); ++column) {
        // The title sets the starting width, so a table without rows still fits its titles.
        int width = titleWidth(cells.title(column).Style);
        for (int32_t row = 0; row < cells.rowCount(); ++row)
            width = std::max(width, cellWidth(cells.at(row, column).Style));
        needed[size_t(column)] = std::min(width, MaxFittedColumnWidth);
    }
    return needed;
}

void WidenColumns(QTableView &view, const std::vector<int> &needed)
{
    // The view paints the grid line inside the column, on the cell's right.
    const int gridLine = view.showGrid() ? 1 : 0;
    const int count = view.model() ? view.model()->columnCount() : 0;
    // The widths may come from another grid's table, so the shorter of the two column counts ends
    // the loop.
    for (int column = 0; column < count && size_t(column) < needed.size(); ++column) {
        if (view.isColumnHidden(column) || needed[size_t(column)] <= 0)
            continue;
        const int width = view.columnWidth(column);
        // A need of 80 with the grid line shown asks for 81, so a column of 60 grows and one of 90
        // stays.
        const int wanted = needed[size_t(column)] + gridLine;
        if (width > 0 && width < wanted)
            view.setColumnWidth(column, wanted);
    }
}

void FitColumnsToCells(const QTableView &source, QTableView &target)
{
    // A source with any other kind of model, or none, leaves the target's columns alone.
    const auto *model = qobject_cast<const GridTableModel *>(source.model());
    if (!model)
        return;
    WidenColumns(
        target, NeededColumnWidths(model->cells(), source.font(), source.horizontalHeader()->font()));
}

} // namespace vantrel
