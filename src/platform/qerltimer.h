#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

namespace vantrel {

class TQerlTimerThread;

// Priorities of the timer's worker thread, lowest to highest.
enum class TThreadPriority {
    tpIdle,
    tpLowest,
    tpLower,
    tpNormal,
    tpHigher,
    tpHighest,
    tpTimeCritical
};

// A periodic timer whose beat comes from a worker thread of its own, so the period holds while the
// event queue is busy. Every tick runs OnTimer in the thread the timer lives in (the main thread),
// one at a time: while a tick waits or runs, further expiries are dropped rather than queued, so a
// slow handler delays the beat but is never re-entered, and the worker never waits for the main
// thread. Create, configure and destroy it on its own thread.
class TQerlTimer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ enabled WRITE setEnabled)
    Q_PROPERTY(uint32_t Interval READ interval WRITE setInterval)

public:
    using TNotifyEvent = std::function<void(TQerlTimer *sender)>;

    static constexpr uint32_t DefaultInterval = 1000;

    explicit TQerlTimer(QObject *parent = nullptr);
    ~TQerlTimer() override;

    bool enabled() const { return m_enabled; }
    // Enabling with interval 0 only sets the flag; the beat starts once an interval is set.
    void setEnabled(bool value);

    // Milliseconds. Changing it restarts a running timer with the new period.
    uint32_t interval() const;
    void setInterval(uint32_t value);

    TThreadPriority threadPriority() const;
    void setThreadPriority(TThreadPriority value);

    // Exceptions thrown by the handler are swallowed; the timer keeps running.
    const TNotifyEvent &onTimer() const { return m_onTimer; }
    void setOnTimer(TNotifyEvent handler) { m_onTimer = std::move(handler); }

private:
    friend class TQerlTimerThread;
    void tick();

    std::unique_ptr<TQerlTimerThread> m_worker;
    TNotifyEvent m_onTimer;
    bool m_enabled = false;
    bool m_destroying = false;
};

} // namespace vantrel
