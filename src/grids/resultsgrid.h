#pragma once

#include "common/celltable.h"

#include <QStringList>

class QTableView;
class QWidget;

namespace vantrel {

class GridTableModel;
class TfrmMain;

// The main window's session results grid as the program runs it: the view that takes the
// frame's sgdSessionResults slot, and the display refresh's step that fills it. Main thread.

// A grid view over a GridTableModel with the cell delegate and the title header: whole-row
// selection, no editing, no row header, columns that can be sized to 0, moved and keep their
// widths. The view owns its model and delegate.
QTableView *MakeGridView(QWidget *parent = nullptr);
GridTableModel *GridModelOf(const QTableView *view);

// Puts a grid view in the place of the frame's results grid (same object name, columns, widths,
// font and gestures). Call before the window is first shown, so the start-up applies the stored
// columns to it.
void InstallResultsGrid(TfrmMain &window);

// The display refresh's UpdateScoreboard step, run with InputLock held: works out the cells of
// every column from the session model and hands them to the grid's model; the view paints them
// later without the lock.
void UpdateResultsGrid(TfrmMain &window);

// The default column set of the live session's type (the race set for run type "R"), sized by
// the results column-size rule, and the matching title of the session status grid's third column.
// The start-up uses it when the settings file holds no results columns, a template load when the
// template holds none.
void SetDefaultResultsColumns(TfrmMain &window);

} // namespace vantrel
