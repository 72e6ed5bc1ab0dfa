#include "platform/qerltimer.h"

#include "platform/threadhandoff.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vantrel {

namespace {

QThread::Priority toQtPriority(TThreadPriority p)
{
    switch (p) {
    case TThreadPriority::tpIdle:
        return QThread::IdlePriority;
    case TThreadPriority::tpLowest:
        return QThread::LowestPriority;
    case TThreadPriority::tpLower:
        return QThread::LowPriority;
    case TThreadPriority::tpNormal:
        return QThread::NormalPriority;
    case TThreadPriority::tpHigher:
        return QThread::HighPriority;
    case TThreadPriority::tpHighest:
        return QThread::HighestPriority;
    case TThreadPriority::tpTimeCritical:
        return QThread::TimeCriticalPriority;
    }
    return QThread::NormalPriority;
}

} // namespace

// Sleeps while paused; while running, wakes at every period and posts one tick to the owner
// unless the previous tick has not finished yet.
class TQerlTimerThread : public QThread
{
public:
    explicit TQerlTimerThread(TQerlTimer *owner)
        : m_owner(owner)
    { }

    uint32_t interval() const
    {
        std::lock_guard lock(m_mutex);
        return m_interval;
    }
    void setInterval(uint32_t ms)
    {
        std::lock_guard lock(m_mutex);
        m_interval = ms;
    }

    void resume()
    {
        {
            std::lock_guard lock(m_mutex);
            m_running = true;
            ++m_generation; // the period counts from now
        }
        m_wake.notify_all();
    }
    void pause()
    {
        {
            std::lock_guard lock(m_mutex);
            m_running = false;
        }
        m_wake.notify_all();
    }
    void terminate()
    {
        {
            std::lock_guard lock(m_mutex);
            m_terminate = true;
        }
        m_wake.notify_all();
        wait();
        threadJoined(this);
    }

    TThreadPriority priority() const { return m_priority; }
    void setThreadPriority(TThreadPriority p)
    {
        m_priority = p;
        if (isRunning())
            setPriority(toQtPriority(p));
    }

    void tickDone() { m_tickPending.store(false, std::memory_order_release); }

protected:
    void run() override
    {
        using Clock = std::chrono::steady_clock;
        std::unique_lock lock(m_mutex);
        while (!m_terminate) {
            if (!m_running || m_interval == 0) {
                m_wake.wait(lock);
                continue;
            }
            const uint64_t generation = m_generation;
            const auto period = std::chrono::milliseconds(m_interval);
            auto next = Clock::now() + period;
            const auto changed
                = [&] { return m_terminate || !m_running || m_generation != generation; };
            while (!changed()) {
                if (m_wake.wait_until(lock, next, changed))
                    break;
                next += period;
                const auto now = Clock::now();
                if (next <= now) // fell behind (a suspended machine): keep the phase, skip the rest
                    next = now + period;
                postTick();
            }
        }
        lock.unlock();
        threadEnding(this);
    }

private:
    void postTick()
    {
        if (m_tickPending.exchange(true, std::memory_order_acq_rel))
            return;
        // The owner is the context: a tick still queued when it is destroyed is discarded.
        TQerlTimer *owner = m_owner;
        postToThread(owner, [owner] { owner->tick(); });
    }

    TQerlTimer *const m_owner;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    uint32_t m_interval = TQerlTimer::DefaultInterval;
    uint64_t m_generation = 0;
    bool m_running = false;
    bool m_terminate = false;
    std::atomic<bool> m_tickPending {false};
    TThreadPriority m_priority = TThreadPriority::tpNormal;
};

TQerlTimer::TQerlTimer(QObject *parent)
    : QObject(parent)
    , m_worker(std::make_unique<TQerlTimerThread>(this))
{
    m_worker->start(toQtPriority(m_worker->priority()));
}

TQerlTimer::~TQerlTimer()
{
    m_enabled = false;
    m_destroying = true;
    m_worker->terminate(); // joined before the object it posts to goes away
}

void TQerlTimer::setEnabled(bool value)
{
    if (value == m_enabled)
        return;
    m_enabled = value;
    if (!value)
        m_worker->pause();
    else if (m_worker->interval() != 0)
        m_worker->resume();
}

uint32_t TQerlTimer::interval() const
{
    return m_worker->interval();
}

void TQerlTimer::setInterval(uint32_t value)
{
    if (value == m_worker->interval())
        return;
    const bool wasEnabled = m_enabled;
    setEnabled(false);
    m_worker->setInterval(value);
    setEnabled(wasEnabled);
}

TThreadPriority TQerlTimer::threadPriority() const
{
    return m_worker->priority();
}

void TQerlTimer::setThreadPriority(TThreadPriority value)
{
    m_worker->setThreadPriority(value);
}

void TQerlTimer::tick()
{
    // The pending mark stays set until the handler has returned, so a handler that spins an
    // event loop (a modal question) does not receive the next tick inside itself.
    struct Done
    {
        TQerlTimerThread *worker;
        ~Done() { worker->tickDone(); }
    } done {m_worker.get()};

    if (!m_enabled || !m_onTimer || m_destroying)
        return;
    const TNotifyEvent handler = m_onTimer; // the handler may replace itself
    try {
        handler(this);
    } catch (...) {
        // A failing handler must not stop the beat of the windows that depend on it.
    }
}

} // namespace vantrel

#include "moc_qerltimer.cpp"
