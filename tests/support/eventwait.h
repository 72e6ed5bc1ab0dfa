#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace vantrel::test {

// How long a test waits for a program it started (the spreadsheet program, the simulator, the
// replayer, a copy of a test program) to finish: a loaded machine can take minutes to start and
// run one, and the deadline only keeps a hung one from holding the suite.
constexpr int ProcessDeadlineMs = 600000;

// How long a test waits for an event of the program under test (a restore ended, rows stored, a
// socket connected). Only a broken case reaches it; a loaded machine may take a minute.
constexpr int EventDeadlineMs = 120000;

// Runs the calling thread's event loop until the condition holds; false after the deadline, which
// only keeps a broken case from hanging the suite.
template<typename Condition> bool waitFor(Condition condition, int deadlineMs = EventDeadlineMs)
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

// Like waitFor, for long work whose length follows the machine's load: false only once the
// progress figure has stood still for stallMs, so a slow but moving run is never cut short.
template<typename Condition, typename Progress>
bool waitWhileMoving(Condition condition, Progress progress, int stallMs = 120000)
{
    QElapsedTimer still;
    still.start();
    auto last = progress();
    while (!condition()) {
        if (const auto now = progress(); now != last) {
            last = now;
            still.restart();
        } else if (still.elapsed() > stallMs) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace vantrel::test
