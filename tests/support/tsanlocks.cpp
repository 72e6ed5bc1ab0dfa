// Built into the test programs of a ThreadSanitizer build only. Qt's libraries are not
// instrumented, so the sanitizer cannot see the model lock (a QRecursiveMutex) being taken and
// would report every read of the model on the main thread beside the parse worker's writes as a
// race. These definitions stand in for Qt's in the test program: each calls Qt's own through the
// dynamic linker and tells the sanitizer about the lock. They go once Qt is built instrumented.

#include <QRecursiveMutex>

#include <sanitizer/tsan_interface.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

template<typename Function> Function qtOwn(const char *symbol)
{
    void *address = dlsym(RTLD_NEXT, symbol);
    if (!address) {
        std::fprintf(stderr, "tsanlocks: %s not found in Qt\n", symbol);
        std::abort();
    }
    return reinterpret_cast<Function>(address);
}

} // namespace

bool QRecursiveMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    using TryLock = bool (*)(QRecursiveMutex *, int);
    static const TryLock qtTryLock = qtOwn<TryLock>("_ZN15QRecursiveMutex7tryLockEi");
    const unsigned flags = timeout < 0 ? 0u : unsigned(__tsan_mutex_try_lock);
    __tsan_mutex_pre_lock(this, flags);
    const bool locked = qtTryLock(this, timeout);
    __tsan_mutex_post_lock(
        this, locked ? flags : flags | unsigned(__tsan_mutex_try_lock_failed), 0);
    return locked;
}

void QRecursiveMutex::unlock() noexcept
{
    using Unlock = void (*)(QRecursiveMutex *);
    static const Unlock qtUnlock = qtOwn<Unlock>("_ZN15QRecursiveMutex6unlockEv");
    __tsan_mutex_pre_unlock(this, 0);
    qtUnlock(this);
    __tsan_mutex_post_unlock(this, 0);
}
