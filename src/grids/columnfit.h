#pragma once

#include "common/celltable.h"

#include <vector>

class QFont;
class QFontMetrics;
class QTableView;

namespace vantrel {

// A column never grows past this to fit a text; a longer text is elided by the painter.
constexpr int MaxFittedColumnWidth = 600;

// A design width of the grids (pixels in the small design font of the grid layouts) in the grid
// font of metrics: scaled by the width of "0:00:00.000", which the session status grid's design
// column of 51 pixels held. Never below 1.
int ScaledDesignWidth(int designWidth, const QFontMetrics &metrics);

// Per column of cells, the width that paints its title (in titleFont) and every cell text (in
// cellFont) whole, with the painter's margins, at most MaxFittedColumnWidth.
std::vector<int> NeededColumnWidths(
    const CellTable &cells, const QFont &cellFont, const QFont &titleFont);

// Widens each shown column of view that is narrower than needed says; a hidden column (width 0)
// stays hidden and a wider one keeps its width. A shown grid line takes one pixel of the column.
void WidenColumns(QTableView &view, const std::vector<int> &needed);

// The refresh rule of the owner-drawn grids: after each refresh the columns of target grow to the
// texts of source's cell table (source and target are the same view, except for a grid whose
// columns follow another grid's). Main thread.
void FitColumnsToCells(const QTableView &source, QTableView &target);

} // namespace vantrel
