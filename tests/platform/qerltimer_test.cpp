#include "platform/qerltimer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

using vantrel::TQerlTimer;

namespace {

// Runs the event loop until the condition holds or the deadline passes; true when it held.
template<typename Condition> bool spinUntil(Condition condition, int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs the event loop for a while, so that ticks that should not come have every chance to.
void spinFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

TEST(TQerlTimer, StartsIdleWithTheDefaults)
{
    TQerlTimer timer;
    EXPECT_FALSE(timer.enabled());
    EXPECT_EQ(timer.interval(), 1000u);
    EXPECT_EQ(timer.threadPriority(), vantrel::TThreadPriority::tpNormal);
}

TEST(TQerlTimer, TicksOnItsOwnThreadWithTheTimerAsSender)
{
    TQerlTimer timer;
    int ticks = 0;
    bool rightPlace = true;
    timer.setOnTimer([&](TQerlTimer *sender) {
        rightPlace = rightPlace && sender == &timer && QThread::currentThread() == timer.thread();
        ++ticks;
    });
    timer.setInterval(10);
    timer.setEnabled(true);
    EXPECT_TRUE(spinUntil([&] { return ticks >= 3; }));
    EXPECT_TRUE(rightPlace);
}

TEST(TQerlTimer, IntervalZeroTicksNothingUntilAnIntervalIsSet)
{
    TQerlTimer timer;
    int ticks = 0;
    timer.setOnTimer([&](TQerlTimer *) { ++ticks; });
    timer.setInterval(0);
    timer.setEnabled(true);
    EXPECT_TRUE(timer.enabled());
    spinFor(150);
    EXPECT_EQ(ticks, 0);

    timer.setInterval(10);
    EXPECT_TRUE(timer.enabled());
    EXPECT_TRUE(spinUntil([&] { return ticks >= 2; }));
}

TEST(TQerlTimer, SettingTheSameIntervalDoesNotRestart)
{
    TQerlTimer timer;
    int ticks = 0;
    timer.setOnTimer([&](TQerlTimer *) { ++ticks; });
    timer.setInterval(200);
    timer.setEnabled(true);
    // A restart would push the first tick back by a full period each time; 200 ms after enabling
    // the first tick is due no matter how often the unchanged value is set meanwhile.
    const QDeadlineTimer stop(1500);
    while (ticks == 0 && !stop.hasExpired()) {
        timer.setInterval(200);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_GE(ticks, 1);
}

TEST(TQerlTimer, IntervalChangedWhileDisabledIsOnlyStored)
{
    TQerlTimer timer;
    int ticks = 0;
    timer.setOnTimer([&](TQerlTimer *) { ++ticks; });
    timer.setInterval(10);
    EXPECT_FALSE(timer.enabled());
    spinFor(100);
    EXPECT_EQ(ticks, 0);
    timer.setEnabled(true);
    EXPECT_TRUE(spinUntil([&] { return ticks >= 1; }));
}

TEST(TQerlTimer, DisablingInsideTheHandlerStopsFurtherCalls)
{
    TQerlTimer timer;
    int ticks = 0;
    timer.setOnTimer([&](TQerlTimer *sender) {
        ++ticks;
        sender->setEnabled(false);
    });
    timer.setInterval(5);
    timer.setEnabled(true);
    ASSERT_TRUE(spinUntil([&] { return ticks >= 1; }));
    spinFor(150);
    EXPECT_EQ(ticks, 1);
}

TEST(TQerlTimer, ThrowingHandlerDoesNotStopTheTimer)
{
    TQerlTimer timer;
    int ticks = 0;
    timer.setOnTimer([&](TQerlTimer *) {
        ++ticks;
        throw std::runtime_error("handler failed");
    });
    timer.setInterval(5);
    timer.setEnabled(true);
    EXPECT_TRUE(spinUntil([&] { return ticks >= 3; }));
}

TEST(TQerlTimer, SlowHandlerIsNeverReEntered)
{
    TQerlTimer timer;
    int depth = 0;
    int deepest = 0;
    int ticks = 0;
    timer.setOnTimer([&](TQerlTimer *) {
        ++depth;
        deepest = std::max(deepest, depth);
        ++ticks;
        // A handler that waits in an event loop (a modal question) for many periods.
        spinFor(60);
        --depth;
    });
    timer.setInterval(5);
    timer.setEnabled(true);
    EXPECT_TRUE(spinUntil([&] { return ticks >= 3; }));
    timer.setEnabled(false);
    EXPECT_EQ(deepest, 1);
}

TEST(TQerlTimer, TickPendingAtDestructionRunsNoHandler)
{
    int ticks = 0;
    {
        TQerlTimer timer;
        timer.setOnTimer([&](TQerlTimer *) { ++ticks; });
        timer.setInterval(1);
        timer.setEnabled(true);
        // No event loop runs here, so the first tick is still queued when the timer goes.
        QThread::msleep(50);
    }
    spinFor(50);
    EXPECT_EQ(ticks, 0);
}
