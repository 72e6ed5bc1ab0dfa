#pragma once

#include <atomic>

namespace vantrel {

// The input-busy flag: set while one party decodes the shared input (the parse timer's loop, the
// parse worker's batch, the replay's jump, a session download), so that no two decode at once.
// Taking it is one atomic test-and-set, so the timer on the main thread and the worker thread
// can never both win. Any thread.
class InputBusyFlag
{
public:
    // Sets the flag; false (and nothing changed) when it was set already.
    bool tryAcquire() { return !m_busy.exchange(true, std::memory_order_acquire); }
    void release() { m_busy.store(false, std::memory_order_release); }
    bool isSet() const { return m_busy.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_busy {false};
};

// Holds the input-busy flag for a scope and clears it on every way out, exceptions included.
// handOver() keeps the flag set past the scope for a party that finishes the work elsewhere (the
// worker's batch is finished on the main thread, which then releases it); the party that finishes
// it takes the flag over with the AlreadySet constructor.
class InputBusyScope
{
public:
    struct AlreadySet
    {
    };

    explicit InputBusyScope(InputBusyFlag &flag)
        : m_flag(flag)
        , m_owned(flag.tryAcquire())
    { }
    // Owns a flag its caller has set already, without testing it again.
    InputBusyScope(InputBusyFlag &flag, AlreadySet)
        : m_flag(flag)
        , m_owned(true)
    { }
    ~InputBusyScope()
    {
        if (m_owned)
            m_flag.release();
    }
    InputBusyScope(const InputBusyScope &) = delete;
    InputBusyScope &operator=(const InputBusyScope &) = delete;

    explicit operator bool() const { return m_owned; }
    void handOver() { m_owned = false; }

private:
    InputBusyFlag &m_flag;
    bool m_owned;
};

} // namespace vantrel
