/*
 * Connects the program's windows to the main window in three stages. ProgramWindowHooks gathers
 * the callbacks the main window is constructed with, RegisterProgramWindows fills the registry
 * with ways to make the windows, and StartProgramWindows installs the main grids, creates the
 * startup windows and leaves behind a maker for later requests. They have to run in that order,
 * since each stage uses what the one before it prepared. Several callbacks keep references to the
 * main window or the registry, so both must live for as long as those can be called.
 */
#include "app/programwindows.h"

#include "exchange/tfrmcsvimporter.h"
#include "exchange/tfrmexcelinterface.h"
#include "exchange/tfrmquickprint.h"
#include "grids/frozencolumns.h"
#include "grids/livesectionsgrid.h"
#include "grids/resultsgrid.h"
#include "grids/resultsinteraction.h"
#include "grids/sessionstatusgrid.h"
#include "session/livesession.h"
#include "setup/tfrmsetup.h"
#include "shell/alertwindow.h"
#include "shell/checkmarkrefill.h"
#include "shell/displaytemplates.h"
#include "shell/dockhost.h"
#include "shell/helpcommands.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowevents.h"
#include "shell/replayremotewindow.h"
#include "shell/updater.h"
#include "shell/windowcommands.h"
#include "shell/windowmanager.h"
#include "shell/windowregistry.h"
#include "trackmap/tfrmlegend.h"
#include "trackmap/trackmapwindows.h"
#include "bridge/tavrinmodule.h"
#include "windows/tfrmtavrinmodule.h"
#include "windows/tf1.h"
#include "windows/tf2.h"
#include "windows/tf3.h"
#include "windows/tf4.h"
#include "windows/tf7.h"
#include "windows/tfrmcustomwindow.h"
#include "windows/tfrmdriverperformance.h"
#include "windows/tfrmflagtimes.h"
#include "windows/tfrmtimelineaudit.h"
#include "windows/tfrmlinechart.h"
#include "windows/tfrmlinearmap.h"
#include "windows/tfrmgraphanalysis.h"
#include "windows/tfrmlapchart.h"
#include "windows/tfrmpitlanemonitor.h"
#include "windows/tfrmpitstopanalysis.h"
#include "windows/tfrmpitwindows.h"
#include "windows/tfrmrunningorder.h"
#include "windows/tfrmstintreport.h"
#include "windows/tfrmtelemdisplay.h"
#include "windows/tfrmtelemetry.h"
#include "windows/tfrmtelemetrytable.h"
#include "windows/timecardwindows.h"
#include "windows/windowsupport.h"

#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Registers factories only; no window is made here. Each factory receives the main window as main
// when it runs and passes it on to the window's constructor.
void registerShellWindows(WindowRegistry &registry, TfrmMain &frmMain)
{
    registry.registerWindow(
        u"TfrmAlert"_s, [](QWidget *main) { return new TfrmAlert(main); });
    registry.registerWindow(u"TfrmReplayRemote"_s, [&frmMain](QWidget *main) {
        LiveSession &session = frmMain.session();
        ReplayRemoteControl::Hooks hooks;
        // Takes InputLock once around all four refreshes, so that they show the same state of the
        // session.
        hooks.refreshReplayWindows = [&frmMain, &session] {
            const QMutexLocker lock(&session.input().InputLock);
            MainWindowEvents &events = frmMain.events();
            events.refreshCrossingWindows(-1);
            events.refreshSplitWindows();
            events.refreshTrackerWindows();
            events.refreshLapWindows();
        };
        return new TfrmReplayRemote(
            session.model(), session.input().InputLock, hooks, main);
    });
    registry.registerWindow(u"TfrmWindowManager"_s, [](QWidget *main) {
        // The list is put together on each call, the main window first, so windows opened after
        // the manager was made are included.
        return new TfrmWindowManager(main, [main] {
            QList<QWidget *> forms {main};
            forms.append(OwnedForms(main));
            return forms;
        });
    });
    registry.registerWindow(u"TfrmLegend"_s, [&frmMain](QWidget *main) {
        LiveSession &session = frmMain.session();
        // The files and the primary map's legend are asked for when the window is made, not at
        // registration, so the legend starts with the values of that moment.
        const TfrmDockHost::SettingsFiles files = frmMain.dockHostSettingsFiles();
        auto *legend = new TfrmLegend(
            session.model(), session.input().InputLock, {files.lookup, files.basePath}, main);
        legend->setPrimaryMap(PrimaryMapLegend(main));
        return legend;
    });
    registry.registerWindow(u"TKelvoUpdater"_s, [](QWidget *main) {
        return new TKelvoUpdater(UpdaterSetup::current(), main);
    });
    registry.registerWindow(u"TfrmDockHost"_s, [](QWidget *main) {
        // This lambda captures nothing; its frmMain is a pointer of its own, got from main. If
        // main is some other widget the cast gives null, and the dock host starts with empty
        // settings files.
        auto *frmMain = qobject_cast<TfrmMain *>(main);
        return new TfrmDockHost(main,
            frmMain ? frmMain->dockHostSettingsFiles() : TfrmDockHost::SettingsFiles {});
    });
}

} // namespace

// main calls this before the main window exists, so no entry can capture it: the lambda below gets
// the window as an argument.
MainWindowHooks ProgramWindowHooks()
{
    MainWindowHooks hooks;
    hooks.checkForUpdate = &CheckForUpdateAtStart;
    hooks.updateSessionInfo = &UpdateSessionStatusGrid;
    // One hook serves two displays: the results grid is updated first, then the scoreboards.
    hooks.updateScoreboard = [](TfrmMain &window) {
        UpdateResultsGrid(window);
        UpdateScoreboards(window);
    };
    hooks.refreshLiveSections = &UpdateLiveSectionsGrid;
    hooks.refreshAnalysisWindows = &RefreshAnalysisWindows;
    hooks.refreshPitStops = &RefreshPitWindows;
    hooks.setDefaultResultsColumns = &SetDefaultResultsColumns;
    hooks.freezeColumns = &SetFrozenColumns;
    hooks.trackMapValidated = &TrackMapsValidated;
    hooks.mapSettingsSteps = &MapSettingsSteps;
    hooks.saveNumberedMaps = &SaveNumberedMaps;
    hooks.saveGraphWindows = &SaveGraphWindows;
    AttachDisplayTemplates(hooks);
    return hooks;
}

// Must be complete before StartProgramWindows, which takes the registry as const and can only
// create from what was registered here. The module is handed to a single attach step, whose window
// reads the module's database; main therefore deletes that window before it stops the module.
void RegisterProgramWindows(WindowRegistry &registry, TfrmMain &frmMain, TavrinModule &tavrin)
{
    registerShellWindows(registry, frmMain);
    AttachTimeCards(frmMain, registry);
    AttachTavrinModule(frmMain, registry, tavrin);
    AttachLapTimes(frmMain, registry);
    AttachRunningOrder(frmMain, registry);
    AttachScoreboards(frmMain, registry);
    AttachFastestSplits(frmMain, registry);
    AttachBestLaps(frmMain, registry);
    AttachPitStopAnalysis(frmMain, registry);
    AttachTrapSpeeds(frmMain, registry);
    AttachLapCharts(frmMain, registry);
    AttachStintReport(frmMain, registry);
    AttachFlagTimes(frmMain, registry);
    AttachLineChart(frmMain, registry);
    AttachDriverPerformance(frmMain, registry);
    AttachTimeLineAudit(frmMain, registry);
    AttachLinearMap(frmMain, registry);
    AttachPitLaneMonitor(frmMain, registry);
    AttachPitWindows(frmMain, registry);
    AttachGraphWindows(frmMain, registry);
    AttachClockWindows(frmMain, registry);
    AttachTelemetryTable(frmMain, registry);
    AttachTelemetry(frmMain, registry);
    AttachTelemDisplay(frmMain, registry);
    AttachSetup(frmMain, registry);
    AttachExcelInterface(frmMain, registry);
    AttachCsvImporter(frmMain, registry);
    AttachQuickPrint(frmMain, registry);
    // Joins both refills in one callback. It captures nothing and works on the window it is given,
    // so it does not depend on frmMain staying alive.
    SetCheckmarkRefill([](TfrmMain &window) {
        RefillSplitGrids(window);
        RefreshGraphsAfterCheckmark(window);
    });
}

// Keeps a reference to the registry in the window maker, so the registry must outlast this call;
// main holds it in the same scope as the event loop.
void StartProgramWindows(TfrmMain &frmMain, const WindowRegistry &registry)
{
    InstallResultsGrid(frmMain);
    InstallSessionStatusGrid(frmMain);
    InstallLiveSectionsGrid(frmMain);
    // The live-sections view was just replaced: its wheel and focus follow it.
    InstallResultsInteraction(frmMain);
    // The registry must be filled by now, as the startup windows are made in this call and handed
    // to the main window at once.
    frmMain.setStartupWindows(registry.createStartupWindows(&frmMain));
    InstallTrackMaps(frmMain);
    AttachHelpCommands(frmMain);
    // Requests come by form name while the registry creates by class name, so the startup order is
    // searched for the class whose form name matches. A class outside that order cannot be made
    // this way, even if registered, and the caller gets null. The return type is spelled out
    // because nullptr alone would not agree with the other return.
    frmMain.setWindowMaker([&registry, &frmMain](const QString &formName) -> QWidget * {
        for (const QString &className : WindowRegistry::StartupOrder()) {
            if (WindowRegistry::FormName(className) == formName)
                return registry.create(className, &frmMain);
        }
        return nullptr;
    });
}

} // namespace vantrel
