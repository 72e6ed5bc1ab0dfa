#include "shell/mainwindowevents.h"

#include "feed/inputthread.h"
#include "feed/sessionchanges.h"
#include "feed/sessiontransferclient.h"
#include "model/sessionparameters.h"
#include "model/trackmapvalidation.h"
#include "model/trackmodel.h"
#include "platform/threadhandoff.h"
#include "session/livesession.h"
#include "shell/alertwindow.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/programlog.h"
#include "shell/replaycommands.h"
#include "shell/sessioncommands.h"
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
    if (QLabel *line = m_window.ui().txtAnnouncements)
        line->setText(text);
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

void MainWindowEvents::addStartFinishCrossing(int32_t)
{ }

void MainWindowEvents::addBlendLineCrossing(int32_t)
{ }

void MainWindowEvents::requestTrackMapRedraw()
{ }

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
{ }

std::optional<bool> MainWindowEvents::excelGapAhead()
{
    return std::nullopt;
}

void MainWindowEvents::setExcelUpdateNewLaps()
{ }

void MainWindowEvents::showInCount(int32_t)
{ }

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
{ }

void MainWindowEvents::restoreWindowsAfterPrompt(bool)
{ }

bool MainWindowEvents::templateChecked(DisplayTemplate kind)
{
    return m_window.menus().item(MainMenus::TemplateItemName(kind))->isChecked();
}

void MainWindowEvents::loadTemplate(DisplayTemplate kind)
{
    m_window.loadTemplate(m_window.menus().item(MainMenus::TemplateItemName(kind)));
}

void MainWindowEvents::markScoreboardsTrackChanged()
{ }

void MainWindowEvents::refreshTrackEditor()
{ }

void MainWindowEvents::sessionCleared()
{
    m_window.sessionCommands().clearSessionWindows();
    // The primary map (a window of the track-map library, reached by its name) loads its map
    // file again, with the track definition the new session starts from.
    if (QWidget *map = m_window.findChild<QWidget *>(u"frmCarTracker"_s))
        QMetaObject::invokeMethod(map, "ReloadMapFile", Qt::DirectConnection);
}

void MainWindowEvents::sessionClosed()
{ }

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
    }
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
{ }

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

void MainWindowEvents::showAnnouncementLine(const QString &)
{ }

} // namespace vantrel
