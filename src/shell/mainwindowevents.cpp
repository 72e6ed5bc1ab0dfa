#include "shell/mainwindowevents.h"

#include "feed/inputthread.h"
#include "feed/sessionchanges.h"
#include "feed/sessiontransferclient.h"
#include "model/sessionparameters.h"
#include "model/trackmapvalidation.h"
#include "model/trackmodel.h"
#include "platform/threadhandoff.h"
#include "session/livesession.h"
#include "session/windowrefresh.h"
#include "shell/alertwindow.h"
#include "shell/displaytemplates.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/programlog.h"
#include "shell/replaycommands.h"
#include "shell/sessioncommands.h"
#include "shell/templatewindows.h"
#include "shell/userquestion.h"
#include "shell/windowopencommands.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// How long an error stays in the alert window, in ms.
constexpr int ErrorAlertMs = 15000;

// The spreadsheet export window, when the program made the real one: a frame standing in for
// it (a program built without the export, the tests) has none of its methods, and calling them
// would only log their absence at every lap.
QWidget *excelWindow(const TfrmMain &window)
{
    QWidget *excel = window.startupWindow(u"frmExcelInterface"_s);
    return excel && excel->metaObject()->indexOfMethod("GapAheadExported()") >= 0 ? excel : nullptr;
}

} // namespace

MainWindowEvents::MainWindowEvents(TfrmMain &window)
    : m_window(window)
{ }

bool MainWindowEvents::confirm(const QString &text)
{
    return AskQuestion({text, QuestionButtons::YesNo, QuestionAnswer::Yes}) == QuestionAnswer::Yes;
}

void MainWindowEvents::programLog(const QString &line)
{
    m_window.programLog().write(line);
}

void MainWindowEvents::reportError(const QString &text)
{
    m_window.programLog().write(u"*** "_s + text);
    if (TfrmAlert *alert = m_window.alertWindow())
        alert->showAlert(text, ErrorAlertMs);
}

void MainWindowEvents::setCaption(const QString &text)
{
    m_window.setWindowTitle(text);
}

ReplayStatus MainWindowEvents::replayStatus()
{
    const ReplayCommands *replay = m_window.replayCommands();
    return replay ? replay->status() : ReplayStatus {};
}

// The announcement line under the track-map image: the latest announcement or Get Session
// status. The results refresh writes its connection warnings on the same line, so the line
// stays shown.
void MainWindowEvents::showAnnouncement(const QString &text)
{
    showAnnouncementLine(text);
    // The primary map (a window of the track-map library, reached by its name) shows it on its
    // own line at once; its once-a-second copy of the main window's line only keeps it there.
    if (QWidget *map = primaryMap())
        QMetaObject::invokeMethod(
            map, "ShowAnnouncement", Qt::DirectConnection, Q_ARG(QString, text));
}

void MainWindowEvents::refreshCrossingWindows(int32_t)
{
    LiveSession &session = m_window.session();
    const QMutexLocker lock(&session.input().InputLock);
    const QAction *updateLineChart = m_window.menus().item(u"mnuUpdateLineChart"_s);
    session.windowRefresh().setUpdateLineChart(updateLineChart && updateLineChart->isChecked());
    session.windowRefresh().RefreshCrossingWindows();
}

void MainWindowEvents::refreshSplitWindows()
{
    LiveSession &session = m_window.session();
    const QMutexLocker lock(&session.input().InputLock);
    session.windowRefresh().RefreshSplitWindows();
}

void MainWindowEvents::refreshLapWindows()
{
    LiveSession &session = m_window.session();
    const QMutexLocker lock(&session.input().InputLock);
    session.windowRefresh().RefreshLapWindows();
}

void MainWindowEvents::refreshTrackerWindows()
{
    LiveSession &session = m_window.session();
    const QMutexLocker lock(&session.input().InputLock);
    session.windowRefresh().RefreshTrackerWindows();
}

void MainWindowEvents::calculateQRollingLapAverage()
{
    LiveSession &session = m_window.session();
    const QMutexLocker lock(&session.input().InputLock);
    CalculateQRollingLapAverage(session.model(), 0);
}

void MainWindowEvents::addStartFinishCrossing(int32_t carIndex)
{
    if (RefreshTarget *order = m_window.session().windowRefresh().targets().frmRunningOrder)
        order->startFinishCrossing(carIndex);
}

void MainWindowEvents::addBlendLineCrossing(int32_t carIndex)
{
    if (RefreshTarget *order = m_window.session().windowRefresh().targets().frmRunningOrder)
        order->blendLineCrossing(carIndex);
}

void MainWindowEvents::requestTrackMapRedraw()
{
    // The new line temperatures are part of the map's layer: its next refresh draws it again.
    if (RefreshTarget *map = m_window.session().windowRefresh().targets().frmCarTracker)
        map->setRedrawPending();
}

void MainWindowEvents::refreshTelemetryWindows()
{
    LiveSession &session = m_window.session();
    const QMutexLocker lock(&session.input().InputLock);
    session.windowRefresh().RefreshTelemetryWindows();
}

void MainWindowEvents::validateTrackMap(const QString &controlLine, const QString &pitControlLine)
{
    // Rotating the shared polylines is model work, done here under the lock where the decoder
    // runs; the map windows rescale and show the message later, on the main thread.
    LiveSession &session = m_window.session();
    TrackMapValidation result;
    {
        const QMutexLocker lock(&session.input().InputLock);
        TrackModelContext context;
        context.trackIniFile = trackIniFileName(session.model().TrackMapFile);
        context.dataFolder = session.folders().dataFolder;
        result = ValidateTrackMap(session.model(), controlLine, pitControlLine, context);
    }
    TfrmMain *window = &m_window;
    postToThread(window, [window, result] {
        if (window->hooks().trackMapValidated)
            window->hooks().trackMapValidated(*window, result);
    });
}

void MainWindowEvents::resetLiveSectionsColumns()
{
    // Called on the main thread while the processor holds InputLock; the column reset takes the
    // same (recursive) lock to read the track's sections.
    m_window.frameCommands().ResetLiveSectionColumns();
}

void MainWindowEvents::requestMapRefresh()
{
    // The status timer fits every map to the realigned track at its next tick; the primary map
    // draws its layer again at its next refresh meanwhile.
    m_window.requestMapFixUp();
    requestTrackMapRedraw();
}

// The spreadsheet export window lives in a library above the shell: it is reached by name.
std::optional<bool> MainWindowEvents::excelGapAhead()
{
    QWidget *excel = excelWindow(m_window);
    if (!excel)
        return std::nullopt;
    bool exported = false;
    QMetaObject::invokeMethod(
        excel, "GapAheadExported", Qt::DirectConnection, Q_RETURN_ARG(bool, exported));
    return exported;
}

void MainWindowEvents::setExcelUpdateNewLaps()
{
    if (QWidget *excel = excelWindow(m_window))
        QMetaObject::invokeMethod(excel, "NoteNewLaps", Qt::DirectConnection);
}

void MainWindowEvents::showInCount(int32_t inCount)
{
    QWidget *setup = m_window.startupWindow(u"frmSetup"_s);
    if (!setup || !setup->isVisible())
        return;
    if (auto *label = setup->findChild<QLabel *>(u"labInCount"_s))
        label->setText(QString::number(inCount));
}

void MainWindowEvents::pauseReplay()
{
    if (ReplayCommands *replay = m_window.replayCommands())
        replay->pauseForPrompt();
}

void MainWindowEvents::resumeReplay()
{
    if (ReplayCommands *replay = m_window.replayCommands())
        replay->resumeAfterPrompt();
}

void MainWindowEvents::hideWindowsForPrompt()
{
    std::vector<QWidget *> maps {primaryMap()};
    WindowOpenCommands &open = m_window.openCommands();
    for (const BestMap kind : {BestMap::Lap, BestMap::Splits, BestMap::RollingLap})
        maps.push_back(open.bestMap(kind));
    for (QWidget *map : maps) {
        // A docked map goes with its host; only a floating one can cover the question.
        if (!map || !map->isWindow() || !map->isVisible() || map->isMinimized()
            || !map->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            continue;
        m_hiddenMaps.push_back({map, map->windowState()});
        map->setWindowState(map->windowState() | Qt::WindowMinimized);
    }
    // Minimised and brought back, the main window comes to the front above the other windows.
    const Qt::WindowStates state = m_window.windowState() & ~Qt::WindowMinimized;
    m_window.setWindowState(state | Qt::WindowMinimized);
    m_window.setWindowState(state);
    m_window.raise();
    m_window.activateWindow();
}

void MainWindowEvents::restoreWindowsAfterPrompt(bool restoreMaps)
{
    // The main window was given back its state by hideWindowsForPrompt; after a No the maps stay
    // down and are brought back by the next question's Yes.
    if (!restoreMaps)
        return;
    for (const auto &[map, state] : m_hiddenMaps) {
        if (map && map->isMinimized())
            map->setWindowState(state);
    }
    m_hiddenMaps.clear();
}

bool MainWindowEvents::templateChecked(DisplayTemplate kind)
{
    return m_window.menus().item(MainMenus::TemplateItemName(kind))->isChecked();
}

void MainWindowEvents::loadTemplate(DisplayTemplate kind)
{
    const DisplayTemplates::SessionStart sessionStart(m_window.displayTemplates());
    m_window.loadTemplate(m_window.menus().item(MainMenus::TemplateItemName(kind)));
}

void MainWindowEvents::markScoreboardsTrackChanged()
{
    // Each scoreboard empties its board and sets its columns up again at its next rebuild.
    const auto mark = [](QWidget *board) {
        if (board && board->metaObject()->indexOfMethod("markResetPending()") >= 0)
            QMetaObject::invokeMethod(board, "markResetPending", Qt::DirectConnection);
    };
    mark(m_window.startupWindow(u"F7"_s));
    for (const QPointer<QWidget> &board : m_window.templateWindows().list(WindowFamily::Scoreboard))
        mark(board);
}

void MainWindowEvents::refreshTrackEditor()
{
    // The setup dialog refreshes its section grid only while its track editor shows.
    QWidget *setup = m_window.startupWindow(u"frmSetup"_s);
    if (setup && setup->isVisible())
        QMetaObject::invokeMethod(setup, "refreshTrackEditor", Qt::DirectConnection);
}

void MainWindowEvents::sessionCleared()
{
    m_window.sessionCommands().clearSessionWindows();
    // The announcement line under the map told of the session before; the map's own line
    // follows it on its next refresh.
    showAnnouncementLine(QString());
    // The team live export starts over at lap 1 with its titles.
    if (QWidget *excel = excelWindow(m_window))
        QMetaObject::invokeMethod(excel, "NewSessionStarted", Qt::DirectConnection);
    // The primary map loads its map file again, with the track definition the new session
    // starts from.
    if (QWidget *map = primaryMap())
        QMetaObject::invokeMethod(map, "ReloadMapFile", Qt::DirectConnection);
}

void MainWindowEvents::sessionClosed()
{
    // Nothing of the main window's own: the live session saved the snapshot, the default lap
    // and the CSV and handed the log to its archiver; their messages reach the announcement list
    // and the program log by themselves.
}

bool MainWindowEvents::mainWindowVisible()
{
    return m_window.isVisible();
}

void MainWindowEvents::setReplayMenuCaption(const QString &text)
{
    if (QAction *menu = m_window.menus().item(u"mnuReplay"_s))
        menu->setText(text);
}

WindowTitleState MainWindowEvents::titleState()
{
    WindowTitleState state;
    state.ProgramTitle = m_window.environment().title;
    state.ProgramVersion = m_window.VersionText();
    if (TInputThread *intake = m_window.session().inputThread()) {
        state.IntakeExists = true;
        state.IntakeConnected = intake->socketConnected();
        state.IntakeAddress = intake->socketAddr();
    }
    m_window.restoreCommand().fillTitleState(state);
    if (const auto &bridge = m_window.hooks().bridgeTitleState)
        bridge(m_window, state);
    return state;
}

void MainWindowEvents::UpdateSessionInfo()
{
    if (const auto &step = m_window.hooks().updateSessionInfo)
        step(m_window);
}

void MainWindowEvents::UpdateScoreboard()
{
    if (const auto &step = m_window.hooks().updateScoreboard)
        step(m_window);
}

void MainWindowEvents::RefreshLiveSections()
{
    if (const auto &step = m_window.hooks().refreshLiveSections)
        step(m_window);
}

void MainWindowEvents::RefreshPitStops()
{
    if (const auto &step = m_window.hooks().refreshPitStops)
        step(m_window);
}

void MainWindowEvents::RefreshAnalysisWindows()
{
    if (const auto &step = m_window.hooks().refreshAnalysisWindows)
        step(m_window);
}

bool MainWindowEvents::timeCardsPending()
{
    return !m_window.openCommands().pendingTimeCardCars().isEmpty();
}

void MainWindowEvents::DisplayTimeCard()
{
    m_window.openCommands().DisplayTimeCard(WindowOpenCommands::TimeCardSender::Other);
}

std::optional<SessionDownloadState> MainWindowEvents::sessionDownload()
{
    return m_window.session().transferClient().downloadState();
}

void MainWindowEvents::showAnnouncementLine(const QString &text)
{
    if (QLabel *line = m_window.ui().txtAnnouncements)
        line->setText(text);
}

QWidget *MainWindowEvents::primaryMap() const
{
    // A window of the track-map library, which this one may not know by type.
    return m_window.findChild<QWidget *>(u"frmCarTracker"_s);
}

} // namespace vantrel
