#pragma once

class QFont;
class QPainter;
class QRect;

namespace vantrel {

class TfrmMain;
struct FlagBox;

// The session status grid (sgdSessionStatus) and the flag box (imgPitStatus) of the main window
// as the program runs them. Main thread.

// Paints the titles and values from the styles of each refresh, makes a click on the second or
// third column switch what it shows, and gives the flag box its size. Call before the window is
// first shown.
void InstallSessionStatusGrid(TfrmMain &window);

// The display refresh's UpdateSessionInfo step, run with InputLock held: the session clock into
// the session header, the values and styles into the grid, the flag into the box's picture, the
// race-mode switch and the end of the announcement list's highlight.
void UpdateSessionStatusGrid(TfrmMain &window);

// Draws the box into rect: its colour over the whole rectangle and the word centred across,
// at the height that centres "Not Available". The painter is left as it was.
void PaintFlagBox(QPainter &painter, const QRect &rect, const QFont &font, const FlagBox &box);

} // namespace vantrel
