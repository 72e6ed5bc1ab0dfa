#pragma once

#include "feed/replaystatus.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

enum class DisplayTemplate;

// What the live session tells the program around it: everything the parse loop and the session
// checks do to windows, captions and the replay. The program implements it with its windows; the
// replayer and the tests with HeadlessSessionEvents, which shows nothing. Every method is pure,
// so a program that leaves one out does not build. Unless a method says otherwise it runs on the
// main thread with InputLock held, and must neither wait for another thread nor open a dialog.
class LiveSessionEvents
{
public:
    virtual ~LiveSessionEvents() = default;

    // One line of the program log. Any thread, with or without InputLock; must not block on
    // anything but the log itself.
    virtual void programLog(const QString &line) = 0;
    // A failure the user must see at once (a pass whose rows could not be stored, a snapshot
    // that could not be written); it goes to the program log too. Main thread, without
    // InputLock, and never as a modal box: decoding goes on.
    virtual void reportError(const QString &text) = 0;
    // The main window's caption.
    virtual void setCaption(const QString &text) = 0;
    // The replay's state (a loaded file asks before clearing a session; a fast replay skips the
    // per-lap window work). Main thread, with or without InputLock.
    virtual ReplayStatus replayStatus() = 0;

    // Whether the windows that follow records read the session database: a long run of decoding
    // then writes the rows it holds back before their refreshes. Any thread.
    virtual bool windowsReadDatabase() const = 0;

    // After records: the windows that follow laps, splits and crossings.
    virtual void showAnnouncement(const QString &text) = 0; // `txtAnnouncements` and the map line
    virtual void refreshCrossingWindows(int32_t carIndex) = 0; // -1: all cars
    virtual void refreshSplitWindows() = 0;
    virtual void refreshLapWindows() = 0;
    virtual void refreshTrackerWindows() = 0;
    virtual void calculateQRollingLapAverage() = 0;
    // The running-order window's lists of cars crossing the pit-lane start and the blend line.
    virtual void addStartFinishCrossing(int32_t carIndex) = 0;
    virtual void addBlendLineCrossing(int32_t carIndex) = 0;
    virtual void requestTrackMapRedraw() = 0; // after weather records
    virtual void refreshTelemetryWindows() = 0; // after telemetry samples
    virtual void validateTrackMap(const QString &controlLine, const QString &pitControlLine) = 0;
    virtual void resetLiveSectionsColumns() = 0; // `sgdLiveSections` to 12 columns
    virtual void requestMapRefresh() = 0; // the primary track map's refresh request
    // The Excel window's "Gap Ahead" box; nullopt while that window does not exist.
    virtual std::optional<bool> excelGapAhead() = 0;
    virtual void setExcelUpdateNewLaps() = 0;
    virtual void showInCount(int32_t inCount) = 0; // `labInCount` while the setup dialog shows

    // Around the question before a replayed log clears the previous session. Main thread,
    // without InputLock.
    virtual void pauseReplay() = 0;
    virtual void resumeReplay() = 0; // must not run the play loop inside this call
    // Minimises the visible stay-on-top track maps and the main window, then brings the main
    // window back to the front, so the question is not hidden behind a map.
    virtual void hideWindowsForPrompt() = 0;
    // The main window becomes a normal window again; the maps come back only after a Yes.
    virtual void restoreWindowsAfterPrompt(bool restoreMaps) = 0;

    // The session checks.
    virtual bool templateChecked(DisplayTemplate kind) = 0;
    virtual void loadTemplate(DisplayTemplate kind) = 0;
    virtual void markScoreboardsTrackChanged() = 0;
    virtual void refreshTrackEditor() = 0; // when the setup dialog shows its track editor
    // A change of session: New Session emptied the model and the session database, Restore
    // Session emptied the model for the file it restores or finished restoring it, an import
    // or a replay put its session in place. Every window drops what it shows of the session
    // before and draws from the model as it stands.
    virtual void sessionCleared() = 0;
    // The session ended (its raw log was closed).
    virtual void sessionClosed() = 0;
};

} // namespace vantrel
