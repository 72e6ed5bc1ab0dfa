#pragma once

#include <mutex>

namespace vantrel {

// The type of the model lock (FeedInput::InputLock): recursive, so a holder may call code that
// takes it again. It sits on the C library's mutex, whose calls ThreadSanitizer intercepts, so a
// sanitizer build sees every hand-over of the model between threads; Qt's own mutexes live in
// libraries built without the sanitizer, where their locking is invisible to it. Usable with
// QMutexLocker.
class ModelLock
{
public:
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    // Waits up to timeoutMs for the lock, without end when it is negative, as QRecursiveMutex's
    // tryLock does.
    bool tryLock(int timeoutMs = 0);

private:
    std::recursive_mutex m_mutex;
};

// Holds a ModelLock for a scope when it comes free within the wait; owns() says whether it did.
// For the main thread's periodic readers of the model (the display refresh, the parse timer, the
// status tick): a long holder, such as a session snapshot being encoded on another thread, makes
// them pass their turn instead of freezing the event loop.
class ModelTryLocker
{
public:
    // Long enough for the short holders (a decoded record, an appended feed line), well under
    // what a user notices as a stall.
    static constexpr int PeriodicWaitMs = 5;

    explicit ModelTryLocker(ModelLock &lock, int timeoutMs = PeriodicWaitMs)
        : ModelTryLocker(&lock, timeoutMs)
    { }
    // No lock (nullptr) is there to take: owns() is true, as QMutexLocker passes a null mutex.
    explicit ModelTryLocker(ModelLock *lock, int timeoutMs = PeriodicWaitMs)
        : m_lock(lock)
        , m_owns(!lock || lock->tryLock(timeoutMs))
    { }
    ~ModelTryLocker()
    {
        if (m_lock && m_owns)
            m_lock->unlock();
    }
    ModelTryLocker(const ModelTryLocker &) = delete;
    ModelTryLocker &operator=(const ModelTryLocker &) = delete;

    bool owns() const { return m_owns; }

private:
    ModelLock *m_lock;
    bool m_owns;
};

} // namespace vantrel
