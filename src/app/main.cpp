#include "exchange/tfrmcsvimporter.h"
#include "exchange/tfrmexcelinterface.h"
#include "exchange/tfrmquickprint.h"
#include "grids/frozencolumns.h"
#include "grids/livesectionsgrid.h"
#include "grids/resultsgrid.h"
#include "grids/resultsinteraction.h"
#include "grids/sessionstatusgrid.h"
#include "platform/datafolder.h"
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
#include "trackmap/flagpictures.h"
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

#include <QApplication>
#include <QScopeGuard>
#include <QMutexLocker>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

// One line per window whose own code exists; every other start-up window is an empty frame
// until its code arrives.
void registerWindows(vantrel::WindowRegistry &registry, vantrel::TfrmMain &frmMain)
{
    registry.registerWindow(
        u"TfrmAlert"_s, [](QWidget *main) { return new vantrel::TfrmAlert(main); });
    registry.registerWindow(u"TfrmReplayRemote"_s, [&frmMain](QWidget *main) {
        vantrel::LiveSession &session = frmMain.session();
        vantrel::ReplayRemoteControl::Hooks hooks;
        hooks.refreshReplayWindows = [&frmMain, &session] {
            const QMutexLocker lock(&session.input().InputLock);
            vantrel::MainWindowEvents &events = frmMain.events();
            events.refreshCrossingWindows(-1);
            events.refreshSplitWindows();
            events.refreshTrackerWindows();
            events.refreshLapWindows();
        };
        return new vantrel::TfrmReplayRemote(
            session.model(), session.input().InputLock, hooks, main);
    });
    registry.registerWindow(u"TfrmWindowManager"_s, [](QWidget *main) {
        return new vantrel::TfrmWindowManager(main, [main] {
            QList<QWidget *> forms {main};
            forms.append(vantrel::OwnedForms(main));
            return forms;
        });
    });
    registry.registerWindow(u"TfrmLegend"_s, [&frmMain](QWidget *main) {
        vantrel::LiveSession &session = frmMain.session();
        const vantrel::TfrmDockHost::SettingsFiles files = frmMain.dockHostSettingsFiles();
        auto *legend = new vantrel::TfrmLegend(
            session.model(), session.input().InputLock, {files.lookup, files.basePath}, main);
        legend->setPrimaryMap(vantrel::PrimaryMapLegend(main));
        return legend;
    });
    registry.registerWindow(u"TKelvoUpdater"_s, [](QWidget *main) {
        return new vantrel::TKelvoUpdater(vantrel::UpdaterSetup::current(), main);
    });
    registry.registerWindow(u"TfrmDockHost"_s, [](QWidget *main) {
        auto *frmMain = qobject_cast<vantrel::TfrmMain *>(main);
        return new vantrel::TfrmDockHost(main,
            frmMain ? frmMain->dockHostSettingsFiles() : vantrel::TfrmDockHost::SettingsFiles {});
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The title also names the single-instance guard and the per-user folders and registry.
    const QString title = u"CORVO Brenn Vantrel T&S Analysis Module"_s;
    QApplication::setOrganizationName(u"Gadrel"_s);
    QApplication::setApplicationName(title);

    try {
        vantrel::MainWindowHooks hooks;
        hooks.checkForUpdate = &vantrel::CheckForUpdateAtStart;
        hooks.updateSessionInfo = &vantrel::UpdateSessionStatusGrid;
        hooks.updateScoreboard = [](vantrel::TfrmMain &window) {
            vantrel::UpdateResultsGrid(window);
            vantrel::UpdateScoreboards(window);
        };
        hooks.refreshLiveSections = &vantrel::UpdateLiveSectionsGrid;
        hooks.refreshAnalysisWindows = &vantrel::RefreshAnalysisWindows;
        hooks.refreshPitStops = &vantrel::RefreshPitWindows;
        hooks.setDefaultResultsColumns = &vantrel::SetDefaultResultsColumns;
        hooks.freezeColumns = &vantrel::SetFrozenColumns;
        hooks.trackMapValidated = &vantrel::TrackMapsValidated;
        hooks.mapSettingsSteps = &vantrel::MapSettingsSteps;
        hooks.saveNumberedMaps = &vantrel::SaveNumberedMaps;
        hooks.saveGraphWindows = &vantrel::SaveGraphWindows;
        vantrel::AttachDisplayTemplates(hooks);
        vantrel::TfrmMain frmMain(vantrel::ProgramEnvironment::current(title), hooks);
        if (!frmMain.DataFolderUsable())
            return 0;
        // Made beside the live session and gone before it: declared after the main window.
        vantrel::TavrinModule tavrin(frmMain.session(),
            {frmMain.DatabaseFolder(), vantrel::DataFolder() + u"Databases/"_s,
                frmMain.LogFolder()});
        tavrin.start([&frmMain](const QString &file, const QString &reason) {
            frmMain.AddAnnouncement(
                u"Tavrin database %1 cannot be opened: %2"_s.arg(file, reason));
        });
        const auto stopTavrin = qScopeGuard([&tavrin, &frmMain] {
            // The window reads the module's database: it goes first.
            delete frmMain.startupWindow(u"frmTavrinModule"_s);
            // The main window outlives the module: its hooks must not reach it any more.
            frmMain.setBridgeHooks({}, {}, {});
            tavrin.stop();
        });
        for (const QString &file : vantrel::InstallFlagPictures(vantrel::DataFolder()))
            qWarning("Cannot write the flag picture %s", qUtf8Printable(file));
        vantrel::WindowRegistry registry;
        registerWindows(registry, frmMain);
        vantrel::AttachTimeCards(frmMain, registry);
        vantrel::AttachTavrinModule(frmMain, registry, tavrin);
        vantrel::AttachLapTimes(frmMain, registry);
        vantrel::AttachRunningOrder(frmMain, registry);
        vantrel::AttachScoreboards(frmMain, registry);
        vantrel::AttachFastestSplits(frmMain, registry);
        vantrel::AttachBestLaps(frmMain, registry);
        vantrel::AttachPitStopAnalysis(frmMain, registry);
        vantrel::AttachTrapSpeeds(frmMain, registry);
        vantrel::AttachLapCharts(frmMain, registry);
        vantrel::AttachStintReport(frmMain, registry);
        vantrel::AttachFlagTimes(frmMain, registry);
        vantrel::AttachLineChart(frmMain, registry);
        vantrel::AttachDriverPerformance(frmMain, registry);
        vantrel::AttachTimeLineAudit(frmMain, registry);
        vantrel::AttachLinearMap(frmMain, registry);
        vantrel::AttachPitLaneMonitor(frmMain, registry);
        vantrel::AttachPitWindows(frmMain, registry);
        vantrel::AttachGraphWindows(frmMain, registry);
        vantrel::AttachClockWindows(frmMain, registry);
        vantrel::AttachTelemetryTable(frmMain, registry);
        vantrel::AttachTelemetry(frmMain, registry);
        vantrel::AttachTelemDisplay(frmMain, registry);
        vantrel::AttachSetup(frmMain, registry);
        vantrel::AttachExcelInterface(frmMain, registry);
        vantrel::AttachCsvImporter(frmMain, registry);
        vantrel::AttachQuickPrint(frmMain, registry);
        vantrel::SetCheckmarkRefill([](vantrel::TfrmMain &window) {
            vantrel::RefillSplitGrids(window);
            vantrel::RefreshGraphsAfterCheckmark(window);
        });
        vantrel::InstallResultsGrid(frmMain);
        vantrel::InstallSessionStatusGrid(frmMain);
        vantrel::InstallLiveSectionsGrid(frmMain);
        // The live-sections view was just replaced: its wheel and focus follow it.
        vantrel::InstallResultsInteraction(frmMain);
        frmMain.setStartupWindows(registry.createStartupWindows(&frmMain));
        vantrel::InstallTrackMaps(frmMain);
        vantrel::AttachHelpCommands(frmMain);
        frmMain.setWindowMaker([&registry, &frmMain](const QString &formName) -> QWidget * {
            for (const QString &className : vantrel::WindowRegistry::StartupOrder()) {
                if (vantrel::WindowRegistry::FormName(className) == formName)
                    return registry.create(className, &frmMain);
            }
            return nullptr;
        });
        frmMain.show();
        return QApplication::exec();
    } catch (const std::exception &error) {
        qCritical("Unhandled error: %s", error.what());
        return 1;
    }
}
