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

QDateTime benchNow()
{
    static const QDateTime now(QDate(2026, 5, 17), QTime(13, 0));
    return now;
}

// The program's bridge: a live session with its session database on disk and the bridge module
// with its own database, its worker in the main-thread form, run 1 active.
struct BridgeBench
{
    explicit BridgeBench(const QString &folder)
        : folder(folder)
    {
        QDir().mkpath(folder);
        live.setFolders(LiveSessionFolders::allIn(folder));
        live.openDatabase(QDir(folder).filePath(u"session.db"_s), false);
        if (!live.database().isOpen()) {
            std::fprintf(stderr, "cannot open the session database in %s\n", qPrintable(folder));
            std::exit(1);
        }
        {
            const QMutexLocker lock(&live.input().InputLock);
            live.model().LiveSessionInfo.SessionCode = u"R1"_s;
            live.model().LiveSessionInfo.TimeUnit = 1;
            live.model().LiveSessionInfo.RunType = u"R"_s;
        }
        module.setClock(benchNow);
        module.start([](const QString &, const QString &) {}, benchNow());
        module.activeRunId = 1;
        module.worker().start(true);
    }
    ~BridgeBench() { module.stop(benchNow()); }

    // Queues the lines and lets the worker's passes take them all.
    void send(const QStringList &lines) { bench::SendBridgeLines(module, lines); }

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

    QString folder;
    HeadlessSessionEvents events;
    LiveSession live {{u"Vantrel"_s, u"0.1"_s, u"vantrel"_s}, events, events};
    TavrinModule module {live,
        {QDir(folder).filePath(u"db"_s), QDir(folder).filePath(u"defaultdb"_s),
            QDir(folder).filePath(u"logs"_s)}};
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
