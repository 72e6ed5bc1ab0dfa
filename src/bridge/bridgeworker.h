#pragma once

#include "bridge/bridgedispatcher.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QThread;

namespace vantrel {

class TavrinModule;

// Runs the dispatcher over the bridge text queued in the module's instream, in one of two forms:
// on a worker (a QObject on a QThread this object owns, woken when text is queued) or, while
// "MultiThread" is off, on the main thread from a zero-delay timer, a bounded batch per pass. A
// pass works on the live session as its parse loop does: it holds the input-busy flag (waiting
// while the feed decodes), its rows go into one transaction of the session database and one of
// the bridge database on its thread's connections, and its window work reaches the windows on
// the main thread only (LiveSession::finishForeignPass). A line whose handler leaves a session
// step (TavrinHandlerContext::sessionStep) ends its pass; the step runs on the main thread after
// the pass's rows are committed, still holding the flag. Made, driven and destroyed on the main
// thread; the module and its session must outlive it.
class TavrinBridgeWorker : public QObject
{
    Q_OBJECT

public:
    TavrinBridgeWorker(TavrinModule &module, TavrinHandlers handlers, QObject *parent = nullptr);
    ~TavrinBridgeWorker() override; // stops and joins the worker

    // The window's choices for the next pass, read on the main thread when a pass is asked for.
    void setOptionsSource(std::function<TavrinDispatchOptions()> source);
    // The object handlers; only while stopped.
    void setHandlers(TavrinHandlers handlers) { m_dispatcher.setHandlers(std::move(handlers)); }
    // Called on the main thread after a pass that took text from the queue.
    void setDrainedHook(std::function<void()> hook) { m_drained = std::move(hook); }

    // Starts the dispatch in the worker (mainThread false) or main-thread form; a running one is
    // stopped first. Queued text is handled at once.
    void start(bool mainThread);
    // Stops the dispatch; a worker is joined and its connections closed.
    void stop();
    bool isActive() const { return m_active; }
    bool mainThread() const { return m_mainThread; }

    // Text was queued: the next pass is asked for, unless one is waiting already. Main thread.
    void wake();
    // Drops the text received and not yet handled, queued or taken; returns its characters.
    // Only while stopped.
    qsizetype dropQueued();

    // Passes that held the input-busy flag and handled lines; any thread.
    uint64_t passes() const { return m_passes.load(std::memory_order_acquire); }

    // Lines handled per pass at most, so the feed and the windows get their turn.
    static constexpr int MaxLinesPerPass = 500;
    // While a bulk transfer runs (between its "Sending" and "sent" comments) a pass goes on past
    // MaxLinesPerPass for up to this long, so that a whole run's refresh reaches both databases
    // in a few dozen transactions instead of one per 500 objects; the live trickle after it is
    // back to one transaction per short pass.
    static constexpr int BulkPassMs = 250;
    // The bulk pass's time limit; a test that counts passes sets one no machine reaches.
    void setBulkPassMs(int ms) { m_bulkPassMs = ms; }

private:
    void workerPass(const TavrinDispatchOptions &options); // worker thread
    void mainPass();
    // Moves instream to tmpstream when tmpstream holds no complete line; true when a complete
    // line waits.
    bool takeQueued();
    // Cuts tmpstream's first line (ended by LF or CR LF, without its end); false when none is
    // complete.
    bool cutLine(QString &line);
    enum class PassOutcome { Idle, Busy, Done };
    // One pass on the calling thread; more is set when complete lines are left.
    PassOutcome runPass(const TavrinDispatchOptions &options, bool waitForFeed, bool &more);
    TavrinDispatchOptions currentOptions() const;
    // Whether the pass that has handled this many lines since passClock started ends here.
    bool passFull(int handled, const QElapsedTimer &passClock) const;
    // Between a bulk transfer's "Sending" and "sent" comments (or those of a whole refresh).
    bool bulkTransferRunning() const;

    TavrinModule &m_module;
    int m_bulkPassMs = BulkPassMs;
    TavrinDispatcher m_dispatcher;
    std::function<TavrinDispatchOptions()> m_optionsSource;
    std::function<void()> m_drained;
    bool m_active = false;
    bool m_mainThread = false;
    std::atomic<uint64_t> m_passes {0};
    std::atomic<bool> m_passPosted {false}; // a worker pass is posted and has not begun
    qsizetype m_cutOff = 0; // characters cut off tmpstream's front since its buffer was made
    QTimer m_mainTimer;
    std::unique_ptr<QThread> m_thread;
    QObject *m_context = nullptr; // lives in m_thread, deleted when it finishes
};

} // namespace vantrel
