#pragma once

#include <QObject>

namespace vantrel {

class TfrmMain;

// The corrections of the session clock and the flag bookkeeping that a double click on the
// session status grid offers, by column: the time-of-day offsets, the scheduled start, the
// duration (and in a race the distance), resets of the flag times and lap counts, the yellow
// laps and the flag times. Each asks through the program's question interface without the model
// lock and writes the live session header under it (model/sessionclock.h); the status refresh
// shows the result. A cancelled question changes nothing, and neither does an answer that is no
// time or no number (a message says so). Owned by the main window; main thread.
class ClockCommands : public QObject
{
public:
    explicit ClockCommands(TfrmMain &window);

    // The double click on a column of the grid (either row).
    void SetSessionDuration(int column);

private:
    void setStartTime();
    void setDuration();
    void resetFlagBookkeeping();
    void setYellowLaps();
    void setFlagTimes();

    TfrmMain &m_window;
};

} // namespace vantrel
