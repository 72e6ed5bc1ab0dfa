#pragma once

#include "feed/livesessionevents.h"
#include "feed/userprompts.h"

#include <QMutexLocker>
#include <QStringList>

#include <functional>
#include <mutex>

namespace vantrel {

// The events of a live session that has no windows: the replayer and the tests. Nothing is
// shown; program-log lines and reported errors go to the sink (any thread, serialised here),
// every question is answered Yes, as a user who plays a log through would, and the replay state
// is the one given. Subclasses record what they need.
class HeadlessSessionEvents : public LiveSessionEvents, public UserPrompts
{
public:
    using Sink = std::function<void(const QString &line)>;

    explicit HeadlessSessionEvents(Sink sink = {}, ReplayStatus replay = {});

    void setReplayStatus(const ReplayStatus &replay) { m_replay = replay; }
    // Errors reported to the user, in order.
    QStringList reportedErrors() const;

    bool confirm(const QString &text) override;

    void programLog(const QString &line) override;
    void reportError(const QString &text) override;
    void setCaption(const QString &) override { }
    ReplayStatus replayStatus() override { return m_replay; }
    bool windowsReadDatabase() const override { return false; }
    void showAnnouncement(const QString &) override { }
    void refreshCrossingWindows(int32_t) override { }
    void refreshSplitWindows() override { }
    void refreshLapWindows() override { }
    void refreshTrackerWindows() override { }
    void calculateQRollingLapAverage() override { }
    void addStartFinishCrossing(int32_t) override { }
    void addBlendLineCrossing(int32_t) override { }
    void requestTrackMapRedraw() override { }
    void refreshTelemetryWindows() override { } // the telemetry displays; none here
    void validateTrackMap(const QString &, const QString &) override { }
    void resetLiveSectionsColumns() override { }
    void requestMapRefresh() override { }
    std::optional<bool> excelGapAhead() override { return std::nullopt; }
    void setExcelUpdateNewLaps() override { }
    void showInCount(int32_t) override { }
    void pauseReplay() override { }
    void resumeReplay() override { }
    void hideWindowsForPrompt() override { }
    void restoreWindowsAfterPrompt(bool) override { }
    bool templateChecked(DisplayTemplate) override { return false; }
    void loadTemplate(DisplayTemplate) override { }
    void markScoreboardsTrackChanged() override { }
    void refreshTrackEditor() override { }
    void sessionCleared() override { }
    void sessionClosed() override { }

private:
    Sink m_sink;
    ReplayStatus m_replay;
    mutable std::mutex m_mutex;
    QStringList m_errors;
};

} // namespace vantrel
