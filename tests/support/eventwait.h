#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace vantrel::test {

// Runs the calling thread's event loop until the condition holds; false after the deadline, which
// only keeps a broken case from hanging the suite.
template<typename Condition> bool waitFor(Condition condition, int deadlineMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > deadlineMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace vantrel::test
