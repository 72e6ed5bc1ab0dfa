#pragma once

#include <QMetaObject>
#include <QObject>

#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define VANTREL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VANTREL_THREAD_SANITIZER 1
#endif
#endif

#ifdef VANTREL_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

class QThread;

namespace vantrel {

// Where our threads hand work to each other through Qt. Qt's libraries are not built with
// ThreadSanitizer, so the synchronisation inside them (a QThread's finished state, the posted-
// event queue) is invisible to it, and it would take whatever one thread wrote before such a
// hand-over and the other read after it for a race. Each routine below tells the sanitizer
// about the one Qt hand-over it stands for; in other builds they are empty.

inline void handOverRelease([[maybe_unused]] const void *token)
{
#ifdef VANTREL_THREAD_SANITIZER
    __tsan_release(const_cast<void *>(token));
#endif
}

inline void handOverAcquire([[maybe_unused]] const void *token)
{
#ifdef VANTREL_THREAD_SANITIZER
    __tsan_acquire(const_cast<void *>(token));
#endif
}

// The last step of our code on a QThread, in its run function or a slot of its finished()
// signal. Stands for the thread's finished state, which Qt sets under the QThread's own mutex
// after that signal.
inline void threadEnding(const QThread *thread)
{
    handOverRelease(thread);
}

// Right after QThread::wait() returned true: wait() takes that mutex and sees the state (it
// does not wait on anything the sanitizer sees when the thread had already finished).
inline void threadJoined(const QThread *thread)
{
    handOverAcquire(thread);
}

// A call that a queued post carries to the context's thread. Stands for the receiving thread's
// posted-event queue (the post takes its lock after the call is built, the event loop before it
// runs the call) and for the reference count of Qt's slot object, whose last release frees the
// call on whichever thread lets go last.
template<typename Function> class QueuedCall
{
public:
    explicit QueuedCall(Function function)
        : m_function(std::move(function))
    {
        handOverRelease(this);
    }
    // Qt moves the call into the slot object it posts: that copy is the one handed over.
    QueuedCall(QueuedCall &&other) noexcept(std::is_nothrow_move_constructible_v<Function>)
        : m_function(std::move(other.m_function))
    {
        handOverRelease(this);
    }
    QueuedCall(const QueuedCall &) = delete;
    QueuedCall &operator=(const QueuedCall &) = delete;
    QueuedCall &operator=(QueuedCall &&) = delete;
    ~QueuedCall() { handOverAcquire(this); }

    void operator()()
    {
        handOverAcquire(this);
        m_function();
        handOverRelease(this);
    }

private:
    Function m_function;
};

// Runs function on context's thread from its event loop, never waiting for it; dropped if
// context is destroyed first. Every post from one of our threads to another goes through here.
template<typename Function> void postToThread(QObject *context, Function &&function)
{
    QMetaObject::invokeMethod(context,
        QueuedCall<std::decay_t<Function>>(std::forward<Function>(function)), Qt::QueuedConnection);
}

} // namespace vantrel
