// Hostile bridge input against the bounds of the object handlers, through the bridge worker
// (main-thread form, so that a drained queue is a finished pass) on a live session with both
// databases on disk, as the program runs it.
//
//   bridgebounds_bench --walk [--cars=<n>]
//       A Run, then Results objects that walk car 1's laps up 250 at a time to 10000 and bring
//       cars 2 .. n (default 100) to lap 10000 each: a few dozen kilobytes of input. Prints the
//       process's peak resident size and the refusals logged. Run it alone (the peak is the
//       process's); /usr/bin/time -v gives the same figure from outside.
//   bridgebounds_bench --laps=<n>[,<n>...]
//       For each count, a new session and n Lap objects of one car far past the session's laps
//       (distinct Ids, one LapCount). Prints the time per object and the debug log's size: with
//       an index on the lookup's key the time per object stays flat as n grows.

#include "bridgebench.h"
#include "stopwatch.h"

#include "bridge/bridgeworker.h"
#include "bridge/tavrinmodule.h"
#include "model/sessionmodel.h"
#include "session/headlessevents.h"
#include "session/livesession.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

using bench::option;
using bench::statusMegabytes;
using bench::Stopwatch;
using bench::Times;

// The program's bridge with run 1 of a race active.
struct BridgeBench : bench::BridgeBenchSession
{
    explicit BridgeBench(const QString &folder)
        : BridgeBenchSession(folder, 1, u"R"_s)
    { }
    ~BridgeBench() { module.stop(bench::BenchNow()); }

    qint64 debugLogBytes() { return QFileInfo(module.debugLog().fileName()).size(); }
    int debugLogLines(const QString &text)
    {
        QFile file(module.debugLog().fileName());
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        int count = 0;
        for (const QByteArray &line : file.readAll().split('\n'))
            count += QString::fromUtf8(line).contains(text) ? 1 : 0;
        return count;
    }
};

int walk(int cars)
{
    QStringList lines {
        uR"(*a.b.Run:{"Id":1,"Name":"Race","Preamble":"R1","RunType":2,"Active":true})"_s};
    for (int laps = 250; laps <= 10000; laps += 250)
        lines.append(
            u"*a.b.Results:{\"Id\":1,\"RunId\":1,\"CarNo\":\"1\",\"Laps\":%1,\"Rank\":1}"_s.arg(
                laps));
    for (int car = 2; car <= cars; ++car)
        lines.append(
            u"*a.b.Results:{\"Id\":%1,\"RunId\":1,\"CarNo\":\"%1\",\"Laps\":10000,\"Rank\":%2}"_s
                .arg(car)
                .arg(std::min(car, 51)));
    qsizetype bytes = 0;
    for (const QString &line : lines)
        bytes += line.size() + 2;

    QTemporaryDir dir;
    const double before = statusMegabytes("VmHWM");
    int64_t records = 0;
    int refusals = 0;
    {
        BridgeBench bench(dir.path());
        bench.send(lines);
        {
            const QMutexLocker lock(&bench.live.input().InputLock);
            for (const TCompetitorInfo &car : bench.live.model().LiveCompetitors)
                records += car.LapList.length() + car.QLapTimes.length();
        }
        refusals = bench.debugLogLines(u"refused"_s);
        std::printf("walk: %d cars, %lld objects, %lld bytes of input\n", cars,
            static_cast<long long>(lines.size()), static_cast<long long>(bytes));
        std::printf("  peak resident size %.0f MB (%.0f MB before the input)\n",
            statusMegabytes("VmHWM"), before);
        std::printf("  lap records held %lld, refusal lines logged %d, debug log %lld bytes\n",
            static_cast<long long>(records), refusals,
            static_cast<long long>(bench.debugLogBytes()));
    }
    std::fflush(stdout);
    return 0;
}

int laps(const char *counts)
{
    for (const QByteArray &text : QByteArray(counts).split(',')) {
        const int count = text.toInt();
        if (count <= 0)
            continue;
        QStringList lines;
        lines.reserve(count);
        for (int id = 1; id <= count; ++id)
            lines.append(u"*a.b.Lap:{\"Id\":%1,\"RunId\":1,\"CarNo\":\"1\",\"LapCount\":5000,"
                         u"\"LapTime\":90000000,\"ElapsedTime\":\"1:30.000\"}"_s.arg(id));
        QTemporaryDir dir;
        BridgeBench bench(dir.path());
        const Stopwatch watch(CLOCK_PROCESS_CPUTIME_ID);
        bench.send(lines);
        const Times times = watch.elapsed();
        std::printf("laps: %6d objects %8.3f s (CPU %8.3f s), %6.1f us per object, debug log "
                    "%lld bytes\n",
            count, times.wall, times.cpu, times.wall / count * 1e6,
            static_cast<long long>(bench.debugLogBytes()));
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // Qt loads its SQL driver plugins through it
    if (const char *counts = option(argc, argv, "--laps="))
        return laps(counts);
    bool walkWanted = false;
    for (int i = 1; i < argc; ++i)
        walkWanted |= std::strcmp(argv[i], "--walk") == 0;
    if (walkWanted) {
        const char *cars = option(argc, argv, "--cars=");
        return walk(cars ? std::max(2, std::atoi(cars)) : 100);
    }
    std::fprintf(stderr, "usage: bridgebounds_bench --walk [--cars=<n>] | --laps=<n>[,<n>...]\n");
    return 2;
}
