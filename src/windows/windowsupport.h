#pragma once

#include "shell/templatewindows.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QDateTime;
class QTableView;
class QWidget;

namespace vantrel {

class CellTable;
class IniFile;
class PrintCanvas;
class TfrmMain;

// A docked window is seen only while up to three levels of its parents show and its page is
// the one its page control shows; a window that is not docked counts as seen.
bool SeenWhereDocked(const QWidget &window);

// The title of a window's printed pages: its caption with the live (or, with viewSession, the
// viewed) session's event and second title and the time printed (the session's texts read under
// InputLock).
QString SessionPrintTitle(
    TfrmMain &main, const QString &caption, const QDateTime &printedAt, bool viewSession = false);

// A string grid's printout in the program's page frame (header and footer the program's title),
// the grid under title as its cells stand, in its own font.
void PrintGridPages(
    TfrmMain &main, PrintCanvas &canvas, int offsetY, QTableView *grid, const QString &title);

// Asks for the printer in the window's print dialog; when confirmed, pages prints on it with the
// time printed.
void PrintWindowPages(QWidget *window,
    const std::function<void(PrintCanvas &canvas, int offsetY, const QDateTime &printedAt)> &pages);

// The display templates' layout routines of a window class that has LoadLayout(fileName, ini)
// and SaveLayout(fileName, ini); another window is left alone.
template<typename Window> WindowLayoutHooks WindowLayoutHooksOf()
{
    WindowLayoutHooks hooks;
    hooks.loadLayout = [](QWidget *window, const IniFile &ini, const QString &fileName) {
        if (auto *own = qobject_cast<Window *>(window))
            own->LoadLayout(fileName, &ini);
    };
    hooks.saveLayout = [](QWidget *window, IniFile &ini, const QString &fileName) {
        if (auto *own = qobject_cast<Window *>(window))
            own->SaveLayout(fileName, &ini);
    };
    return hooks;
}

// A monitor window's grid: cells selected in blocks, columns the user moves (moved gets the
// visual indexes) and widens (resized gets the column and its width, 0 while hidden), and a
// double click that acts on its cell (doubleClicked gets the column and the 1-based row)
// instead of opening a time card. owner filters the viewport's mouse events.
void SetUpMonitorGrid(QObject *owner, QTableView *view,
    std::function<void(int column, int row)> doubleClicked,
    std::function<void(int fromVisual, int toVisual)> moved,
    std::function<void(int column, int width)> resized);

// A monitor grid's column that the user moved from one visual place to another: titles and
// widths take the new order and the view goes back to showing the columns in model order, so
// that a column's index is always its place. False, with nothing changed, for no move or for a
// place outside titles or widths.
bool MoveMonitorColumn(QTableView *view, QStringList &titles, std::vector<int32_t> &widths,
    int fromVisual, int toVisual);

// A click on a "CLS" cell of cells (column, 1-based row) asks for the colour of the class it
// names and stores it; any other cell does nothing. The model is read and written under
// InputLock; the dialog waits without it.
void EditClassColorCell(TfrmMain &main, const CellTable &cells, int32_t column, int32_t row);

// The display refresh's step for the analysis windows: each stale one on screen is recomputed.
// Runs with InputLock held.
void RefreshAnalysisWindows(TfrmMain &main);

} // namespace vantrel
