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

} // namespace vantrel
