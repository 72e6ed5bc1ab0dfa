#pragma once

#include "common/gridtext.h"

#include <QString>

#include <cstdint>

class QImage;
class QObject;
class QTableView;

namespace vantrel {

// The copy, CSV, clear and column-fit commands that the windows offer on their
// grids. A string grid is a QTableView over a model whose horizontal header is
// the title row (row 0) and whose rows are the grid's rows 1 and on; a
// database grid is a QTableView over a dataset model. A column is visible when
// it is not hidden and wider than 0. Columns are taken in the order shown.
// Everything reads the model, never the screen. Main thread.

// Whether the grid shows the column: not hidden and wider than 0.
bool GridColumnShown(const QTableView *grid, int column);

// The grid's texts: the header titles as row 0, then the model's display texts.
TextGrid TextGridOf(const QTableView *grid);

// Empties every cell of the model's rows; the titles and the row count stay.
// Nothing happens for no grid or a grid without width or height.
void ClearStringGrid(QTableView *grid);

// Puts GridCopyText of the grid on the clipboard.
void CopyGridTextToClipboard(const QTableView *grid, bool stripMarks, const QString &separator);

// Puts DataSetCopyText of the grid's visible columns on the clipboard, with the
// wait cursor shown while the dataset is read.
void CopyDBGridTextToClipboard(QTableView *grid, bool floatsAsTimes, int32_t decimals);

// Puts a picture on the clipboard: a shown window, or a grid, as it looks; for
// a menu action, the widget its menu belongs to (the control it was opened
// on). Any other control is named in a message and nothing is copied.
void CopyToClipboard(QObject *sender);
void CopyToClipboard(const QImage &image);

// Writes GridCsvText to fileName (".csv" added when it has no extension).
// Throws FileWriteError.
void SaveGridToCsv(const QTableView *grid, const QString &fileName);

// Fits each visible column to its widest text (from the title row when
// withTitleRow is on), starting from 0 or, unless fromScratch, from the
// current width less padding, and adds padding. A column that comes out 0
// wide is hidden; hidden columns stay hidden.
void AutoSizeGridColumns(QTableView *grid, int32_t padding, bool fromScratch, bool withTitleRow);

// Fits a database grid's columns to their titles and every record's text and
// adds padding + the cell's margin (5 pixels, or the style's text margins and
// grid line where they are wider, so no text is cut). Hidden columns count 0
// and stay hidden, except from scratch with titles, where they come back at the
// width of their title.
void AutoSizeDBGridColumns(QTableView *grid, int32_t padding, bool fromScratch, bool withTitles);

} // namespace vantrel
