#pragma once

#include "shell/templatewindows.h"

#include <QString>

#include <functional>

class QDateTime;
class QTableView;
class QWidget;

namespace vantrel {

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

// The display refresh's step for the analysis windows: each stale one on screen is recomputed.
// Runs with InputLock held.
void RefreshAnalysisWindows(TfrmMain &main);

} // namespace vantrel
