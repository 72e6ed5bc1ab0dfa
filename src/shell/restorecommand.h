#pragma once

#include "store/sessionrestore.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

class QAction;
class QProgressDialog;

namespace vantrel {

struct WindowTitleState;

class MainMenus;
class TfrmMain;

// Long work on the whole session (a restore, a jump) switches off the commands that would start
// other whole-session work, and Exit; the list it returns switches back on what it switched off.
std::vector<QPointer<QAction>> DisableWholeSessionCommands(MainMenus &menus);
void EnableCommands(std::vector<QPointer<QAction>> &disabled);

// File > "Restore Session": rebuilds the model from a stored session database. The chosen file
// is first read whole and restored into a model of its own; only when that completes does the
// live session switch to the file, so a file that cannot be read leaves the session as it was.
// The restore runs on a thread of its own (with its own database connection) while the main
// window stays responsive: the parse loop is held off by the input-busy flag the restore takes, the
// intake is paused, Exit and the whole-session commands are disabled, and a progress box offers
// Cancel, which stops the restore at its next check and leaves the cars read so far consistent.
// Owned by the main window; main thread.
class RestoreCommand : public QObject
{
public:
    explicit RestoreCommand(TfrmMain &window);
    ~RestoreCommand() override; // cancels a running restore and waits for it

    // Where a restore started by another window reports: its progress texts (instead of the
    // progress box) and its end, after the restore's own end steps.
    struct Reporting
    {
        std::function<void(const RestoreProgress &progress)> progress;
        std::function<void(const RestoreResult &result)> finished;
    };

    // The menu: asks for the database, then starts.
    void run();
    // Starts restoring the newest session of file; false (and nothing changes) while a restore
    // already runs or when file is no session database (refused with a message, the open
    // database stays).
    bool start(const QString &file, Reporting reporting = {});
    // Restores the session of the open database that started at startDateTime (0: the one that
    // started last) into an emptied field, once it has been read whole from the database's file:
    // a session that cannot be read leaves the field as it was. The database stays, the intake
    // runs on, and the track, the laps to go and the caption are left as they are. False while a
    // restore or a parse pass holds the input.
    bool startStored(double startDateTime, Reporting reporting = {});
    bool running() const { return m_thread.joinable() || m_trial; }
    // The caption's view of the progress box, which stands for the alert window: whether it is
    // there and shown, its text, and the restore's place in the session's cars.
    void fillTitleState(WindowTitleState &state) const;
    void cancel() { m_abort = true; }

    // The outcome of the last restore, once it has finished (tests wait for it).
    const std::optional<RestoreResult> &lastResult() const { return m_lastResult; }

private:
    void launch(double startDateTime, bool storedSession);
    void showProgress(const RestoreProgress &progress);
    void finish(RestoreResult result);
    void switchToFile();
    void endRun(RestoreResult result);
    void setCommandsEnabled(bool enabled);

    TfrmMain &m_window;
    std::thread m_thread;
    std::atomic<bool> m_abort {false};
    QPointer<QProgressDialog> m_progress;
    QString m_file;
    QString m_titleBefore; // the caption a failed or cancelled trial gives back
    bool m_intakePaused = false;
    std::vector<QPointer<QAction>> m_disabled; // the commands this restore switched off
    std::optional<RestoreResult> m_lastResult;
    Reporting m_reporting;
    RestoreProgress m_lastProgress; // the latest report of the run under way
    bool m_storedSession = false; // a session of the open database: no end steps of a file restore
    bool m_trial = false; // the chosen file is being tried; nothing of the live session changed
    double m_startDateTime = 0; // the stored session being restored
};

} // namespace vantrel
