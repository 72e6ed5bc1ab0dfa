#include "feed/displayrefresh.h"

#include "feed/feedinput.h"
#include "feed/timegear.h"
#include "model/replayview.h"
#include "model/sessionmodel.h"
#include "platform/win1252.h"

#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace vantrel {

DisplayRefresh::DisplayRefresh(
    TTimeGear &gear, FeedInput &input, DisplayRefreshHooks hooks, QObject *parent)
    : QObject(parent)
    , m_gear(gear)
    , m_input(input)
    , m_hooks(std::move(hooks))
{
    m_timer.setObjectName(u"tmrDisplay"_s);
    m_timer.setInterval(DisplayInterval);
    connect(&m_timer, &QTimer::timeout, this, &DisplayRefresh::triggerUpdateDisplays);
}

void DisplayRefresh::triggerUpdateDisplays()
{
    if (m_hooks.mainWindowVisible && !m_hooks.mainWindowVisible()) {
        if (!m_timer.isActive())
            m_timer.start();
        return;
    }
    m_timer.stop();
    try {
        const ReplayStatus replay = m_hooks.replayStatus ? m_hooks.replayStatus() : ReplayStatus();
        if (m_hooks.setReplayMenuCaption)
            m_hooks.setReplayMenuCaption(ReplayMenuCaption(replay));
        applyView();
        UpdateDisplays();
        if (m_hooks.sessionDownload) {
            const std::optional<SessionDownloadState> download = m_hooks.sessionDownload();
            if (download && download->ExpectedSize > 0 && m_hooks.showAnnouncementLine)
                m_hooks.showAnnouncementLine(SessionDownloadText(
                    download->ReceivedSize, download->ExpectedSize, download->Seconds));
        }
    } catch (...) {
        // The input-busy flag is left to whoever holds it; only the refresh's own guard is
        // reset here.
        m_displayBusy = false;
    }
    m_timer.start();
}

void DisplayRefresh::applyView()
{
    const QMutexLocker lock(&m_input.InputLock);
    ApplyViewSwitch(m_gear.session());
}

WindowTitleState DisplayRefresh::titleState() const
{
    WindowTitleState state = m_hooks.titleState ? m_hooks.titleState() : WindowTitleState();
    const SessionModel &model = m_gear.session();
    const TSessionInfo &info = model.LiveSessionInfo;
    state.Venue = model.TrackData.Venue;
    state.RunName = info.RunName;
    state.SessionCode = info.SessionCode;
    state.Metric = info.Metric;
    state.HeartbeatSeen = m_gear.HeartbeatSeen;
    state.SeriesHeartbeatSeen = m_gear.SeriesHeartbeatSeen;
    state.SessionFilter = decodeWindows1252(m_gear.sessionFilter());
    state.TowFilter = model.TowFilter;
    state.TowThreshold = model.TowThreshold;
    state.TimeUnit = info.TimeUnit;
    return state;
}

void DisplayRefresh::runStep(const std::function<void()> &step, const QString &name)
{
    if (!step)
        return;
    try {
        step();
    } catch (...) {
        if (m_hooks.setCaption)
            m_hooks.setCaption(u"Error in "_s + name);
        if (m_hooks.programLog)
            m_hooks.programLog(u"*** Error in "_s + name);
    }
}

void DisplayRefresh::UpdateDisplays()
{
    if (m_hooks.mainWindowVisible && !m_hooks.mainWindowVisible())
        return;
    const ReplayStatus replay = m_hooks.replayStatus ? m_hooks.replayStatus() : ReplayStatus();
    if (replay.Playing && replay.PlaybackSpeed == 99.0)
        return;
    // A refresh re-entered from a nested event loop leaves the running one alone.
    if (m_displayBusy)
        return;

    const QMutexLocker lock(&m_input.InputLock);
    if (m_hooks.setCaption)
        m_hooks.setCaption(ComposeWindowTitle(titleState()));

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

    runStep(m_hooks.UpdateSessionInfo, u"UpdateSessionInfo"_s);
    if (replay.fastReplay())
        return;
    runStep(m_hooks.UpdateScoreboard, u"UpdateScoreboard"_s);
    runStep(m_hooks.RefreshLiveSections, u"RefreshLiveSections"_s);
    runStep(m_hooks.RefreshPitStops, u"RefreshPitStops"_s);
    if (m_hooks.timeCardsPending && m_hooks.timeCardsPending())
        runStep(m_hooks.DisplayTimeCard, u"DisplayTimeCard"_s);
}

} // namespace vantrel

#include "moc_displayrefresh.cpp"
