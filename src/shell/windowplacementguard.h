#pragma once

#include <QObject>
#include <QPointer>

class QSize;
class QWidget;

namespace vantrel {

// Keeps every floating window of the program reachable: as a window is shown, its whole frame,
// title bar included, is put on a screen (ReachableFrame): a window shown for the first time, or
// one whose place lies off every screen, opens in the middle of the main window's screen. The
// main window installs one on the application and owns it; main thread.
class WindowPlacementGuard : public QObject
{
    Q_OBJECT

public:
    explicit WindowPlacementGuard(QWidget *mainWindow);

    // Puts window's frame on a screen now; firstShow as for ReachableFrame.
    void place(QWidget *window, bool firstShow) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_mainWindow;
};

// Puts the main window's frame, title bar included, wholly on a screen once its saved place has
// been read: without a saved place (firstShow), or with one off every screen, it opens in the
// middle of the primary screen's work area; a saved place partly off a screen moves the least
// way onto it. The window moves rather than shrinks; it shrinks only to a work area it is larger
// than. Before the window manager has framed the window its title bar is the style's guess, and
// the frame's corner is what is placed.
void PlaceMainWindow(QWidget *mainWindow, bool firstShow);

// Gives a floating window the client size it asks for to show all it holds, as far as a screen
// allows: the frame stays wholly on a screen (ReachableFrame), moved the least way onto the work
// area it overlaps most and cut to that work area when larger. A docked window is left alone.
void ResizeOnScreen(QWidget *window, const QSize &size);

} // namespace vantrel
