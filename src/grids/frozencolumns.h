#pragma once

class QTableView;

namespace vantrel {

// Keeps the first `count` columns of a grid in place while the rest scrolls sideways: a second
// view over the same model, selection and delegate lies over the grid's left edge and shows
// only those columns, with the grid's widths, row heights, title row and vertical scroll.
// A count of 0 (or less) removes it. Column changes of the model (a new section layout) keep
// the count. Main thread.
void SetFrozenColumns(QTableView *view, int count);

// The count set on the grid, 0 when none.
int FrozenColumns(const QTableView *view);

// The view that shows the pinned columns over the grid, null when none. Its title row lies over
// the grid's own, so a window that watches the pointer on the titles watches both.
QTableView *FrozenColumnsView(const QTableView *view);

} // namespace vantrel
