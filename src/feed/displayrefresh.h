#pragma once

#include "feed/displaytexts.h"
#include "feed/replaystatus.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace vantrel {

class TTimeGear;
struct FeedInput;

// A session snapshot being received from another workstation.
struct SessionDownloadState
{
    qint64 ReceivedSize = 0;
    qint64 ExpectedSize = 0;
    double Seconds = 0; // since the transfer started
};

// What the display refresh asks of the main window. Empty hooks are skipped. All run on the main
// thread; the refresh steps and titleState run with InputLock held.
struct DisplayRefreshHooks
{
    std::function<bool()> mainWindowVisible;
    std::function<ReplayStatus()> replayStatus;
    std::function<void(const QString &)> setReplayMenuCaption; // `mnuReplay`
    // The caption's parts outside the session: program, alert window, intake, bridge.
    std::function<WindowTitleState()> titleState;
    std::function<void(const QString &)> setCaption;
    // The refresh steps, each guarded on its own.
    std::function<void()> UpdateSessionInfo;
    std::function<void()> UpdateScoreboard;
    std::function<void()> RefreshLiveSections;
    std::function<void()> RefreshPitStops; // empty while the pit windows do not exist
    std::function<bool()> timeCardsPending; // cars whose laps changed are waiting
    std::function<void()> DisplayTimeCard;
    // A session download in progress, or nullopt.
    std::function<std::optional<SessionDownloadState>()> sessionDownload;
    std::function<void(const QString &)> showAnnouncementLine; // `txtAnnouncements`
    std::function<void(const QString &)> programLog;
};

// The main window's display refresh: every 500 ms (`tmrDisplay`) it points the view at the live
// or the replay data, composes the caption and runs the refresh steps of the main window's grids
// and panels, holding InputLock while they read the model (the parse worker may decode
// meanwhile). DisplayBusy keeps a refresh that is re-entered through a nested event loop from
// drawing twice. Owned by the program; main thread only, called without InputLock held.
class DisplayRefresh : public QObject
{
    Q_OBJECT

public:
    static constexpr int DisplayInterval = 500; // ms

    DisplayRefresh(
        TTimeGear &gear, FeedInput &input, DisplayRefreshHooks hooks, QObject *parent = nullptr);

    QTimer &displayTimer() { return m_timer; } // `tmrDisplay`
    void start() { m_timer.start(); }

    // One tick of `tmrDisplay`; the timer is off while it runs.
    void triggerUpdateDisplays();
    // One display refresh; also after every option toggle of the main window.
    void UpdateDisplays();

    // Set while the refresh steps run. The New Session command holds it too.
    bool displayBusy() const { return m_displayBusy; }
    void setDisplayBusy(bool busy) { m_displayBusy = busy; }

private:
    void runStep(const std::function<void()> &step, const QString &name);
    WindowTitleState titleState() const;
    void applyView();

    TTimeGear &m_gear;
    FeedInput &m_input;
    DisplayRefreshHooks m_hooks;
    QTimer m_timer;
    bool m_displayBusy = false;
};

} // namespace vantrel
