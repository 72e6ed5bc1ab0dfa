#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QTableView;
class QWidget;

namespace vantrel {

// What the split windows' grid tells its window: the cell of the last click, counted from the
// title row (0; -1 outside the rows), a double click on a cell or a title after that cell is
// kept, and a press on a cell or a title.
struct SplitGridEvents
{
    int32_t *clickRow = nullptr;
    int32_t *clickCol = nullptr;
    std::function<void()> doubleClick;
    std::function<void(int32_t row, int32_t column)> mouseUp;
    // Whether a context-menu press keeps its cell too (the popup works on it).
    bool keepContextCell = true;
};

// The grid of the fastest-splits, trap-speed and best-lap windows: cells selected in blocks,
// columns in their fixed order, rows sized by hand, the hint over the cells. The frame's own
// double click (the card of a fixed column) gives way to the window's.
void SetUpSplitGrid(
    QWidget *window, QTableView *view, const QString &hint, const SplitGridEvents &events);

} // namespace vantrel
