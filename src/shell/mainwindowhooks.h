#pragma once

#include "platform/datafolder.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QTableView;

namespace vantrel {

class IniFile;
class TfrmMain;
struct TrackMapValidation;
struct WindowTitleState;

// What the main window is started with: the application title, the command line and where the
// data-folder check looks. current() gives the running program's; tests point the folders at a
// temporary one.
struct ProgramEnvironment
{
    QString title;
    QStringList arguments; // the whole command line, program path first
    ProgramLocation location; // program file, version text, per-user and registry folders

    static ProgramEnvironment current(const QString &title);
};

// "New Version Available" facts that the update check reports.
struct UpdateNotice
{
    QString date; // in the short date form
    QString newVersion;
    QString runningVersion;
};

// One map window's step of saving the program settings: the word its captions name ("Primary",
// "BestLap", "BestSplits", "BestRollingLap") and the write of its sections.
struct MapSettingsStep
{
    QString name;
    std::function<void(IniFile &)> save;
};

// The steps of the start-up and close that belong to windows and commands built elsewhere
// (display templates, the updater, the grids, the track maps). An empty hook skips its step.
// All run on the main thread.
struct MainWindowHooks
{
    // Loads the display template of a session-type item; null loads the layout of the program
    // settings file.
    std::function<void(TfrmMain &, QAction *item)> loadTemplate;
    // Writes the display template of the checked session type after the program settings were
    // saved (or the program settings file when none is checked).
    std::function<void(TfrmMain &)> saveTemplate;
    // Starts the update check; it must return at once and may call report later, on the main
    // thread, when an update is available.
    std::function<void(TfrmMain &, std::function<void(const UpdateNotice &)> report)>
        checkForUpdate;
    // The results grid's default columns of the session type.
    std::function<void(TfrmMain &)> setDefaultResultsColumns;
    // The grid steps of the 500 ms display refresh, run with InputLock held: the session status
    // grid and flag box, the results grid (its pass over the model and the hand-over of its
    // cells) and the live sections. The grids paint later from what they were handed, without
    // the lock.
    std::function<void(TfrmMain &)> updateSessionInfo;
    std::function<void(TfrmMain &)> updateScoreboard;
    std::function<void(TfrmMain &)> refreshLiveSections;
    // The analysis windows' step: each one a completed lap marked stale recomputes when on screen.
    std::function<void(TfrmMain &)> refreshAnalysisWindows;
    // The pit windows' step: they refresh here only while their own timer is off.
    std::function<void(TfrmMain &)> refreshPitStops;
    // Keeps the first count columns of a grid in place while the rest scrolls sideways.
    std::function<void(QTableView *, int count)> freezeColumns;
    // The race-information bridge's client socket is connected (no reconnection then).
    std::function<bool(TfrmMain &)> bridgeConnected;
    // The bridge window's flags in the window title (exists, active, connected).
    std::function<void(TfrmMain &, WindowTitleState &)> bridgeTitleState;
    // The last step of saving the program settings: the bridge window writes its own section
    // into the settings being saved, which are then written once.
    std::function<void(TfrmMain &, IniFile &)> saveBridgeSettings;
    // The files the bridge module writes into (its database and its logs): the Clean commands of
    // the setup window must leave them in place.
    std::function<QStringList(TfrmMain &)> bridgeOpenFiles;
    // The feed realigned the track map to its timing lines: every map window rescales, and a
    // message in the result is shown. Posted to the main thread; no lock held.
    std::function<void(TfrmMain &, const TrackMapValidation &)> trackMapValidated;
    // Saving the program settings: the primary and best maps that exist, in saving order; then
    // the numbered maps that show write their sections into the same settings, and their count
    // is the "Maps" key.
    std::function<std::vector<MapSettingsStep>(TfrmMain &)> mapSettingsSteps;
    std::function<int32_t(TfrmMain &, IniFile &)> saveNumberedMaps;
    // The further graphing windows into the settings being saved; returns their count.
    std::function<int32_t(TfrmMain &, IniFile &)> saveGraphWindows;
};

} // namespace vantrel
