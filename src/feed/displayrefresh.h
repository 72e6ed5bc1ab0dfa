#pragma once

#include "feed/displaytexts.h"
#include "feed/replaystatus.h"

#include <QObject>
#include <QString>
#include <QTimer>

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

// What the display refresh shows: the main window's caption, grids and panels. The main window
// implements it; every method is pure, so none is forgotten. All run on the main thread; the
// refresh steps and titleState run with InputLock held.
class DisplayTargets
{
public:
    virtual ~DisplayTargets() = default;

    virtual bool mainWindowVisible() = 0;
    virtual ReplayStatus replayStatus() = 0;
    virtual void setReplayMenuCaption(const QString &text) = 0; // `mnuReplay`
    // The caption's parts outside the session: program, alert window, intake, bridge.
    virtual WindowTitleState titleState() = 0;
    virtual void setCaption(const QString &text) = 0;
    // The refresh steps; a step that throws is logged and the next one runs.
    virtual void UpdateSessionInfo() = 0;
    virtual void UpdateScoreboard() = 0;
    virtual void RefreshLiveSections() = 0;
    virtual void RefreshPitStops() = 0;
    // The analysis windows that a completed lap marked stale and that are on screen recompute.
    virtual void RefreshAnalysisWindows() = 0;
    virtual bool timeCardsPending() = 0; // cars whose laps changed are waiting
    virtual void DisplayTimeCard() = 0;
    // A session download in progress, or nullopt.
    virtual std::optional<SessionDownloadState> sessionDownload() = 0;
    virtual void showAnnouncementLine(const QString &text) = 0; // `txtAnnouncements`
    virtual void programLog(const QString &line) = 0;
};

// The main window's display refresh: every 500 ms (`tmrDisplay`) it points the view at the live
// or the replay data, composes the caption and runs the refresh steps of the main window's grids
// and panels, holding InputLock while they read the model (the parse worker may decode
// meanwhile); when the lock is not free within a short wait, the refresh passes its turn. DisplayBusy keeps a refresh that is re-entered through a nested event loop from
// drawing twice. Owned by the program; main thread only, called without InputLock held.
class DisplayRefresh : public QObject
{
    Q_OBJECT

public:
    static constexpr int DisplayInterval = 500; // ms

    // targets must outlive the refresh.
    DisplayRefresh(
        TTimeGear &gear, FeedInput &input, DisplayTargets &targets, QObject *parent = nullptr);

    QTimer &displayTimer() { return m_timer; } // `tmrDisplay`
    void start() { m_timer.start(); }

    // One tick of `tmrDisplay`; the timer is off while it runs.
    void triggerUpdateDisplays();
    // One display refresh; also after every option toggle of the main window.
    void UpdateDisplays();

    // Composes the caption again without reading the model: the session's part as the last
    // refresh found it, the rest (alert window, intake, bridge) as it stands. A restore's
    // progress reaches the caption this way while the restore holds the model.
    void UpdateCaption();

    // Set while the refresh steps run. The New Session command holds it too.
    bool displayBusy() const { return m_displayBusy; }
    void setDisplayBusy(bool busy) { m_displayBusy = busy; }

private:
    void runStep(void (DisplayTargets::*step)(), const QString &name);
    WindowTitleState titleState() const;
    bool applyView(); // false when the model was not free

    TTimeGear &m_gear;
    FeedInput &m_input;
    DisplayTargets &m_targets;
    QTimer m_timer;
    bool m_displayBusy = false;
    WindowTitleState m_lastTitle; // as the last refresh composed it
};

} // namespace vantrel
