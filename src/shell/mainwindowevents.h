#pragma once

#include "feed/displayrefresh.h"
#include "feed/livesessionevents.h"
#include "feed/userprompts.h"

#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

namespace vantrel {

class TfrmMain;

// The live session's events and the display refresh's targets as the main window shows them:
// captions, the announcement list, the alert window, the program log, display templates and the
// questions of the session checks. Windows that do not exist yet have nothing to refresh. Owned
// by the main window; main thread, except programLog (any thread).
class MainWindowEvents : public LiveSessionEvents, public DisplayTargets, public UserPrompts
{
public:
    explicit MainWindowEvents(TfrmMain &window);

    bool confirm(const QString &text) override;

    void programLog(const QString &line) override;
    void reportError(const QString &text) override;
    void setCaption(const QString &text) override;
    ReplayStatus replayStatus() override;
    void showAnnouncement(const QString &text) override;
    bool windowsReadDatabase() const override { return true; }
    void refreshCrossingWindows(int32_t carIndex) override;
    void refreshSplitWindows() override;
    void refreshLapWindows() override;
    void refreshTrackerWindows() override;
    void calculateQRollingLapAverage() override;
    void addStartFinishCrossing(int32_t carIndex) override;
    void addBlendLineCrossing(int32_t carIndex) override;
    void requestTrackMapRedraw() override;
    void refreshTelemetryWindows() override;
    void validateTrackMap(const QString &controlLine, const QString &pitControlLine) override;
    void resetLiveSectionsColumns() override;
    void requestMapRefresh() override;
    std::optional<bool> excelGapAhead() override;
    void setExcelUpdateNewLaps() override;
    void showInCount(int32_t inCount) override;
    void pauseReplay() override;
    void resumeReplay() override;
    void hideWindowsForPrompt() override;
    void restoreWindowsAfterPrompt(bool restoreMaps) override;
    bool templateChecked(DisplayTemplate kind) override;
    void loadTemplate(DisplayTemplate kind) override;
    void markScoreboardsTrackChanged() override;
    void refreshTrackEditor() override;
    void sessionCleared() override;
    void sessionClosed() override;

    bool mainWindowVisible() override;
    void setReplayMenuCaption(const QString &text) override;
    WindowTitleState titleState() override;
    void UpdateSessionInfo() override;
    void UpdateScoreboard() override;
    void RefreshLiveSections() override;
    void RefreshPitStops() override;
    void RefreshAnalysisWindows() override;
    bool timeCardsPending() override;
    void DisplayTimeCard() override;
    std::optional<SessionDownloadState> sessionDownload() override;
    void showAnnouncementLine(const QString &text) override;

private:
    QWidget *primaryMap() const;

    TfrmMain &m_window;
    // The stay-on-top maps minimised for the new-session question, with their states before.
    std::vector<std::pair<QPointer<QWidget>, Qt::WindowStates>> m_hiddenMaps;
};

} // namespace vantrel
