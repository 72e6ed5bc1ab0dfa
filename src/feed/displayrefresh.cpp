/*
 * Redraws the main window from the live model at a timed pace. Each tick applies a pending view
 * switch and then has UpdateDisplays set the title and run the panels one by one through
 * DisplayTargets. Both steps only try for the model lock, so a busy model costs a refresh and does
 * not block the event loop. The title values read under the lock are kept in m_lastTitle, from
 * which UpdateCaption can compose the title without locking.
 */
#include "feed/displayrefresh.h"

#include "feed/feedinput.h"
#include "feed/timegear.h"
#include "model/replayview.h"
#include "model/sessionmodel.h"
#include "platform/modellock.h"
#include "platform/win1252.h"


using namespace Qt::StringLiterals;

namespace vantrel {

DisplayRefresh::DisplayRefresh(
    TTimeGear &gear, FeedInput &input, DisplayTargets &targets, QObject *parent)
    : QObject(parent)
    , m_gear(gear)
    , m_input(input)
    , m_targets(targets)
{
    m_timer.setObjectName(u"tmrDisplay"_s);
    // The timer is only set up here; the first call of triggerUpdateDisplays() starts it.
    m_timer.setInterval(DisplayInterval);
    connect(&m_timer, &QTimer::timeout, this, &DisplayRefresh::triggerUpdateDisplays);
}

void DisplayRefresh::triggerUpdateDisplays()
{
    if (!m_targets.mainWindowVisible()) {
        // While the window is hidden the timer keeps running, so drawing resumes once it shows.
        // Starting an active timer again would restart its interval.
        if (!m_timer.isActive())
            m_timer.start();
        return;
    }
    // Stopped during the refresh and started again at the end, so the interval counts from the end
    // of the work. The catch-all below makes sure the restart is reached.
    m_timer.stop();
    try {
        m_targets.setReplayMenuCaption(ReplayMenuCaption(m_targets.replayStatus()));
        if (applyView())
            UpdateDisplays();
        const std::optional<SessionDownloadState> download = m_targets.sessionDownload();
        if (download && download->ExpectedSize > 0)
            m_targets.showAnnouncementLine(SessionDownloadText(
                download->ReceivedSize, download->ExpectedSize, download->Seconds));
    } catch (...) {
        // The input-busy flag is left to whoever holds it; only the refresh's own guard is
        // reset here.
        m_displayBusy = false;
    }
    m_timer.start();
}

bool DisplayRefresh::applyView()
{
    // The lock is released on return; UpdateDisplays() tries for it again and may still miss it.
    const ModelTryLocker lock(m_input.InputLock);
    if (!lock.owns())
        return false;
    ApplyViewSwitch(m_gear.session());
    return true;
}

// Reads the live model, so the caller must hold InputLock.
WindowTitleState DisplayRefresh::titleState() const
{
    WindowTitleState state = m_targets.titleState();
    const SessionModel &model = m_gear.session();
    const TSessionInfo &info = model.LiveSessionInfo;
    state.Venue = model.TrackData.Venue;
    state.RunName = info.RunName;
    state.SessionCode = info.SessionCode;
    state.Metric = info.Metric;
    state.Replay = m_targets.replayStatus().FileOpen;
    state.HeartbeatSeen = m_gear.HeartbeatSeen;
    state.SeriesHeartbeatSeen = m_gear.SeriesHeartbeatSeen;
    state.SessionFilter = decodeWindows1252(m_gear.sessionFilter());
    state.TowFilter = model.TowFilter;
    state.TowThreshold = model.TowThreshold;
    state.TimeUnit = info.TimeUnit;
    return state;
}

void DisplayRefresh::UpdateCaption()
{
    if (!m_targets.mainWindowVisible())
        return;
    WindowTitleState state = m_targets.titleState();
    state.Venue = m_lastTitle.Venue;
    state.RunName = m_lastTitle.RunName;
    state.SessionCode = m_lastTitle.SessionCode;
    state.Metric = m_lastTitle.Metric;
    state.Replay = m_targets.replayStatus().FileOpen;
    state.HeartbeatSeen = m_lastTitle.HeartbeatSeen;
    state.SeriesHeartbeatSeen = m_lastTitle.SeriesHeartbeatSeen;
    state.SessionFilter = m_lastTitle.SessionFilter;
    state.TowFilter = m_lastTitle.TowFilter;
    state.TowThreshold = m_lastTitle.TowThreshold;
    state.TimeUnit = m_lastTitle.TimeUnit;
    m_targets.setCaption(ComposeWindowTitle(state));
}

void DisplayRefresh::runStep(void (DisplayTargets::*step)(), const QString &name)
{
    // A failing panel is reported in the title and the log, and the remaining panels are still
    // drawn.
    try {
        (m_targets.*step)();
    } catch (...) {
        m_targets.setCaption(u"Error in "_s + name);
        m_targets.programLog(u"*** Error in "_s + name);
    }
}

void DisplayRefresh::UpdateDisplays()
{
    if (!m_targets.mainWindowVisible())
        return;
    const ReplayStatus replay = m_targets.replayStatus();
    // Playback at speed 99 draws nothing here, not even the title.
    if (replay.Playing && replay.PlaybackSpeed == 99.0)
        return;
    // A refresh re-entered from a nested event loop leaves the running one alone.
    if (m_displayBusy)
        return;

    // A long holder of the model (a session snapshot being encoded) costs this refresh, not the
    // event loop: the next tick draws everything that changed meanwhile.
    const ModelTryLocker lock(m_input.InputLock);
    if (!lock.owns())
        return;
    m_lastTitle = titleState();
    m_targets.setCaption(ComposeWindowTitle(m_lastTitle));

    // The destructor clears the flag on every way out, including the early return for fast replay.
    // Declared after the lock, it clears the flag before the lock is released.
    struct Busy
    {
        bool &flag;
        explicit Busy(bool &f)
            : flag(f)
        {
            flag = true;
        }
        ~Busy() { flag = false; }
    } busy(m_displayBusy);

    runStep(&DisplayTargets::UpdateSessionInfo, u"UpdateSessionInfo"_s);
    if (replay.fastReplay())
        return;
    runStep(&DisplayTargets::UpdateScoreboard, u"UpdateScoreboard"_s);
    runStep(&DisplayTargets::RefreshLiveSections, u"RefreshLiveSections"_s);
    runStep(&DisplayTargets::RefreshPitStops, u"RefreshPitStops"_s);
    runStep(&DisplayTargets::RefreshAnalysisWindows, u"RefreshAnalysisWindows"_s);
    if (m_targets.timeCardsPending())
        runStep(&DisplayTargets::DisplayTimeCard, u"DisplayTimeCard"_s);
}

} // namespace vantrel

#include "moc_displayrefresh.cpp"
