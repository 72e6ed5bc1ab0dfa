#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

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

// A field of /proc/self/status in megabytes ("VmRSS", "VmHWM"); 0 where it cannot be read.
inline double statusMegabytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The median of a run's figures (0 for none).
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The value of a "--name=value" argument (name given with its "="), or null when absent.
inline const char *option(int argc, char **argv, const char *name)
{
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0)
            return argv[i] + length;
    }
    return nullptr;
}

} // namespace vantrel::bench
