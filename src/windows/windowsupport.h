#pragma once

#include <QString>

class QDateTime;
class QWidget;

namespace vantrel {

class TfrmMain;

// A docked window is seen only while up to three levels of its parents show and its page is
// the one its page control shows; a window that is not docked counts as seen.
bool SeenWhereDocked(const QWidget &window);

// The title of a window's printed pages: its caption with the live (or, with viewSession, the
// viewed) session's event and second title and the time printed (the session's texts read under
// InputLock).
QString SessionPrintTitle(TfrmMain &main, const QString &caption, const QDateTime &printedAt,
    bool viewSession = false);

// The display refresh's step for the analysis windows: each stale one on screen is recomputed.
// Runs with InputLock held.
void RefreshAnalysisWindows(TfrmMain &main);

} // namespace vantrel
