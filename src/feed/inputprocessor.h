#pragma once

#include "feed/inputbusyflag.h"
#include "feed/parsepass.h"
#include "platform/qerltimer.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class QThread;

namespace vantrel {

class AnnouncementLines;
class LiveSessionEvents;
class SessionChanges;
class SessionSteps;
class TTimeGear;
struct FeedInput;
struct RecordResult;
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

    bool operator==(const ParseOptions &) const = default;
};

// The message part of an announcement text: what follows "->" and the character after it, or
// from the third character on when the text has no "->".
QString AnnouncementMessage(const QString &text);

// Window work that records asked for. The decoding thread gathers it under InputLock while it
// applies the records to the model; the main thread does it, so a window is never touched from
// the parse worker.
struct WindowWork
{
    QStringList announcements; // texts for the announcement list, in order
    QStringList steering; // monitored steering messages
    QStringList lapCars; // display numbers of cars whose laps changed
    std::vector<int32_t> startFinishCrossings; // car indexes
    std::vector<int32_t> blendLineCrossings;
    std::vector<std::pair<QString, QString>> trackMapChecks; // control line, pit control line
    bool crossingWindows = false;
    bool splitWindows = false;
    bool trackMapRedraw = false;
    bool telemetryWindows = false; // telemetry samples arrived; the gauges read no rows
    bool runningOrderChanged = false;

    void append(WindowWork &&later);
    // True when delivering it may refresh a window (which may read the session database).
    bool reachesWindows() const;
};

// The two parse drivers. The parse timer `tmrProcessInput` ticks on the main thread and either
// runs the parse loop there (ProcessInput: decode every buffered record, run the session checks
// after each) or, with UseThread, has the parse worker decode: a QObject in a thread this object
// owns, which decodes under InputLock and hands each batch to the main thread for the session
// checks and the window work. Both drivers apply every record's result to the model the same
// way, on the decoding thread, right after the record. The input-busy flag keeps the two, and
// the replay, from decoding at once. Owned by the live session; main thread, without InputLock
// held; the decoder, the input, the announcements, the session checks, the steps and the events
// must outlive it.
class InputProcessor : public QObject
{
    Q_OBJECT

public:
    InputProcessor(TTimeGear &gear, FeedInput &input, AnnouncementLines &announcements,
        SessionChanges &changes, SessionSteps &steps, LiveSessionEvents &events,
        QObject *parent = nullptr);
    ~InputProcessor() override; // joins the parse worker

    InputBusyFlag &inputBusy() { return m_busy; }

    // Main thread. The parse worker never reads these: each batch takes its own copy when it is
    // asked for.
    void setOptions(const ParseOptions &options);
    const ParseOptions &options() const { return m_options; }

    // The parse timer; the replay changes its interval while it plays. It starts at 250 ms, off.
    TQerlTimer &parseTimer() { return m_timer; }
    // On the main window's first show: 125 ms, on.
    void startParseTimer();

    // One tick of the parse timer: nothing while 5 characters or fewer wait or a parse runs.
    void ProcessInputTimer();
    // The parse loop on the main thread; also called by the replay after each line. Returns
    // when no complete record is left, the session checks refused a new session or the track
    // definition could not be rebuilt.
    void ProcessInput();

    bool workerRunning() const;
    // Ends parsing for good (closing): the parse timer stops, the parse worker is joined and
    // nothing starts it again; a batch it already decoded is still finished on the main thread.
    void stopWorker();
    bool stopped() const { return m_stopped; }
    // Passes of the parse worker so far, finished or found with nothing to do; any thread. A
    // caller that waits for the worker compares it before and after asking for a batch.
    uint64_t workerPasses() const { return m_workerPasses.load(std::memory_order_acquire); }

    // The end of a pass that another source (the bridge) decoded on its own thread: its window
    // work is done, a failed commit reported and the end of the loop run, as after a pass of the
    // parse loop. Main thread, without InputLock held.
    void finishForeignPass(const WindowWork &work, const QString &commitError);

    // Display numbers of the cars whose laps changed, for the time cards, which empty it.
    QStringList LapChangedCars;
    QDateTime LastTimerTick; // local time of the last timer tick

private:
    void applyResult(
        const RecordResult &result, const ParseOptions &options, bool fastReplay, WindowWork &work);
    void lapResult(int32_t carIndex, bool fastReplay, WindowWork &work);
    void crossingResult(int32_t carIndex, const ParseOptions &options, WindowWork &work);
    void trackMapCheck(WindowWork &work);
    void deliver(const WindowWork &work);
    void announce(const QString &text);
    void afterLoop(bool fastReplay);
    void applyQualifyingRankView();
    void kickWorker();
    void workerPass(const ParseOptions &options, bool fastReplay); // parse worker thread
    WorkerBatch decodeBatch(const ParseOptions &options, bool fastReplay); // parse worker thread
    void finishWorkerBatch(WorkerBatch &batch);
    void log(const QString &line) const;
    std::unique_ptr<ParsePass> beginPass() const;
    // Ends the pass (settle: its rows are committed now, as before the session checks); a
    // failure is returned as its text (empty when committed).
    QString endPass(std::unique_ptr<ParsePass> &pass, bool settle) const;
    // Writes the rows pass holds back (ParsePass::writeHeldRows); the error, logged, or empty.
    QString writeHeldRows(const std::unique_ptr<ParsePass> &pass) const;
    void reportCommitFailure(const QString &error);
    bool fastReplay() const;

    TTimeGear &m_gear;
    FeedInput &m_input;
    AnnouncementLines &m_announcements;
    SessionChanges &m_changes;
    SessionSteps &m_steps;
    LiveSessionEvents &m_events;
    ParseOptions m_options;
    InputBusyFlag m_busy;
    TQerlTimer m_timer;
    bool m_stopped = false;
    std::atomic<uint64_t> m_workerPasses {0};

    // Of the current parse loop.
    bool m_runningOrderChanged = false;
    bool m_excelUpdate = false;

    std::unique_ptr<QThread> m_workerThread;
    QObject *m_workerContext = nullptr; // lives in m_workerThread, deleted when it finishes
};

} // namespace vantrel
