#pragma once

#include <QElapsedTimer>

#include <ctime>

namespace vantrel::bench {

// Seconds on one of the system's CPU clocks: the process's (every thread of a run that works on
// several) or the calling thread's.
inline double cpuSeconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The wall and CPU time of one measured run.
struct Times
{
    double wall = 0;
    double cpu = 0;
};

// Starts at its construction; elapsed() reads both clocks since.
class Stopwatch
{
public:
    explicit Stopwatch(clockid_t cpuClock)
        : m_cpuClock(cpuClock)
        , m_cpu(cpuSeconds(cpuClock))
    {
        m_wall.start();
    }
    Times elapsed() const
    {
        return {double(m_wall.nsecsElapsed()) / 1e9, cpuSeconds(m_cpuClock) - m_cpu};
    }

private:
    clockid_t m_cpuClock;
    double m_cpu;
    QElapsedTimer m_wall;
};

} // namespace vantrel::bench
