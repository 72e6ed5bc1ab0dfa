#pragma once

#include "feed/inputbusyflag.h"
#include "feed/parsepass.h"
#include "feed/replaystatus.h"
#include "platform/qerltimer.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace vantrel {

class AnnouncementLines;
class SessionChanges;
class TTimeGear;
struct FeedInput;
struct TCompetitorInfo;
struct WorkerBatch;

// The main-window check items the parse loop reads.
struct ParseOptions
{
    bool UseThread = false; // mnuUseThread: decode on the parse worker
    bool MonitorSteering = false; // mnuMonitorSteering
    bool ResetOnNewSession = false; // mnuResetonNewSession
    bool MergePitLane = false; // mnuMergePitLane
    bool SortByQRank = false; // mnuSortbyQRank
    bool CalculateQRollingLapAverage = false; // mnuCalculateQRollingLapAverage
};

// What the parse loop asks of the program after records. Empty hooks are skipped. They run on
// the main thread with InputLock held, except programLog (any thread), beginParsePass (the
// decoding thread, without InputLock) and workerThreadEnding.
struct InputProcessorHooks
{
    std::function<void(const QString &)> programLog; // thread-safe; takes no InputLock
    std::function<void(const QString &)> setCaption; // the main window's caption
    std::function<ReplayStatus()> replayStatus;
    // Shows an announcement in `txtAnnouncements` and on the primary track map's line.
    std::function<void(const QString &)> showAnnouncement;
    std::function<void(int32_t carIndex)> RefreshCrossingWindows; // -1: all cars
    std::function<void()> RefreshSplitWindows;
    std::function<void()> RefreshLapWindows;
    std::function<void()> RefreshTrackerWindows;
    std::function<void()> CalculateQRollingLapAverage;
    // The running-order window's hooks for a car crossing the pit-lane start and the blend line.
    std::function<void(const TCompetitorInfo &)> AddStartFinishCrossing;
    std::function<void(const TCompetitorInfo &)> AddBlendLineCrossing;
    std::function<void()> requestTrackMapRedraw; // after weather records
    std::function<void(const QString &controlLine, const QString &pitControlLine)> ValidateTrackMap;
    std::function<void()> resetLiveSectionsColumns; // `sgdLiveSections` to 12 columns
    std::function<void()> requestMapRefresh; // the main window's map-refresh request
    // The Excel window's "Gap Ahead" box; nullopt while that window does not exist.
    std::function<std::optional<bool>()> excelGapAhead;
    std::function<void()> setExcelUpdateNewLaps;
    std::function<void(int32_t inCount)> showInCount; // `labInCount` while the setup dialog shows
    // Starts a parse pass on the decoding thread (may return null: no database).
    std::function<std::unique_ptr<ParsePass>()> beginParsePass;
    // Runs in the parse worker thread just before it ends, to release its database connection.
    std::function<void()> workerThreadEnding;
};

// The message part of an announcement text: what follows "->" and the character after it, or
// from the third character on when the text has no "->".
QString AnnouncementMessage(const QString &text);

// The two parse drivers. The parse timer `tmrProcessInput` ticks on the main thread and either
// runs the parse loop there (ProcessInput: decode every buffered record, run the session checks
// after each, turn the result codes into refreshes) or, with UseThread, has the parse worker
// decode: a QObject in a thread this object owns, which only decodes under InputLock and hands
// each batch to the main thread for the session checks and announcements. The input-busy flag
// keeps the two, and the replay, from decoding at once. Owned by the program; main thread,
// without InputLock held; the decoder, the input, the announcements and the session checks must
// outlive it.
class InputProcessor : public QObject
{
    Q_OBJECT

public:
    InputProcessor(TTimeGear &gear, FeedInput &input, AnnouncementLines &announcements,
        SessionChanges &changes, InputProcessorHooks hooks, QObject *parent = nullptr);
    ~InputProcessor() override; // joins the parse worker

    InputBusyFlag &inputBusy() { return m_busy; }

    void setOptions(const ParseOptions &options) { m_options = options; }
    const ParseOptions &options() const { return m_options; }

    // The parse timer; the replay changes its interval while it plays. It starts at 250 ms, off.
    TQerlTimer &parseTimer() { return m_timer; }
    // On the main window's first show: 125 ms, on.
    void startParseTimer();

    // One tick of the parse timer: nothing while 5 characters or fewer wait or a parse runs.
    void ProcessInputTimer();
    // The parse loop on the main thread; also called by the replay after each line.
    void ProcessInput();

    bool workerRunning() const;
    // Stops the parse worker and joins its thread; a batch it already decoded is still finished
    // on the main thread.
    void stopWorker();

    // Display numbers of the cars whose laps changed, for the time cards, which empty it.
    QStringList LapChangedCars;
    QDateTime LastTimerTick; // local time of the last timer tick

private:
    void actOnResult(int32_t result, bool fastReplay);
    void lapResult(int32_t carIndex, bool fastReplay);
    void crossingResult(int32_t carIndex);
    void trackMapCheck();
    void announce(const QString &text);
    void refreshSplitWindows();
    void afterLoop(bool fastReplay);
    void applyQualifyingRankView();
    void kickWorker();
    void workerPass(); // parse worker thread
    WorkerBatch decodeBatch(); // parse worker thread
    void finishWorkerBatch(const WorkerBatch &batch);
    void log(const QString &line) const;
    std::unique_ptr<ParsePass> beginPass() const;
    void endPass(std::unique_ptr<ParsePass> &pass) const;
    void setCaption(const QString &text) const;
    bool fastReplay() const;

    TTimeGear &m_gear;
    FeedInput &m_input;
    AnnouncementLines &m_announcements;
    SessionChanges &m_changes;
    InputProcessorHooks m_hooks;
    ParseOptions m_options;
    InputBusyFlag m_busy;
    TQerlTimer m_timer;

    // Of the current parse loop.
    bool m_runningOrderChanged = false;
    bool m_excelUpdate = false;

    std::unique_ptr<QThread> m_workerThread;
    QObject *m_workerContext = nullptr; // lives in m_workerThread, deleted when it finishes
};

} // namespace vantrel
