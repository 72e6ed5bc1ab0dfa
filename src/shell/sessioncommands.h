#pragma once

#include <QObject>
#include <QString>

namespace vantrel {

class TfrmMain;

// The main window's commands on the whole session: File > New (Session, Database, Logfile, Track,
// Weather), Copy Database, Create TimeCard table, Insert Message and Reset, each bound to its menu
// item. The work is the live session's; this class asks, announces and resets the windows. Owned
// by the main window; main thread.
class SessionCommands : public QObject
{
    Q_OBJECT

public:
    explicit SessionCommands(TfrmMain &window);

    void ClearData(); // mnuNew
    void NewDatabase();
    void mnuNewLogfileClick();
    void mnuNewTrackClick();
    void mnuNewWeatherClick();
    void mnuCopyDatabaseClick();
    void mnuCreateTimeCardtableClick();
    void mnuInsertMessageClick();
    void mnuResetClick();

    // The window side of a cleared session (from the menu or the feed): the results, live
    // sections and best splits start over. Main thread.
    void clearSessionWindows();

signals:
    // The windows of the cleared session were reset; windows that keep tables of their own drop
    // them. Main thread.
    void sessionWindowsCleared();

private:
    void refused(const QString &command);

    TfrmMain &m_window;
};

} // namespace vantrel
