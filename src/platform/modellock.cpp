#include "platform/modellock.h"

#include <chrono>
#include <thread>

namespace vantrel {

bool ModelLock::tryLock(int timeoutMs)
{
    if (m_mutex.try_lock())
        return true;
    if (timeoutMs < 0) {
        m_mutex.lock();
        return true;
    }
    // Polled rather than a timed mutex, whose timed wait the sanitizer may not see; the waits
    // here are short checks that the lock comes free.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (m_mutex.try_lock())
            return true;
    }
    return false;
}

} // namespace vantrel
