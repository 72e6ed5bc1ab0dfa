#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QDateTime;

namespace vantrel {

class TfrmMain;

// The main window's commands on the whole session: File > New (Session, Database, Logfile, Track,
// Weather), Copy Database, Create TimeCard table, Insert Message and Reset, each bound to its menu
// item. The work is the live session's; this class asks, announces and resets the windows. Owned
// by the main window; main thread.
class SessionCommands : public QObject
{
public:
    explicit SessionCommands(TfrmMain &window);

    // Local time of names and announcements; tests pin it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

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

private:
    QDateTime now() const;
    void refused(const QString &command);

    TfrmMain &m_window;
    std::function<QDateTime()> m_clock;
};

} // namespace vantrel
