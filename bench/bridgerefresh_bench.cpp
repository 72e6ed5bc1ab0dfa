// A bulk refresh of a whole run through the bridge worker (main-thread form), with the bridge and
// session databases on disk, beside vantrel-replay's replay of the same race from its feed log.
// The program's road: the session starts as the program's start-up leaves it, and the bridge
// (the simulator's answers) sends what a client that connects after the run asks for, in the
// program's order: the connect sequence's refreshes, each type between the comments of its
// transfer, then the crossings and section times the user fetches. Each transfer is queued in ten
// slices, each drained before the next: the time per object over the last slice against the
// first tells a handler that scans its rows for each object (it grows with the run) from one
// that uses an index (it does not). The standings, flag periods and laps are held as they come
// and taken in the order the race ran when the laps' transfer ends: that end is timed on its own.
//
//   bridgerefresh_bench [--runs=<n>] [--race=demo|full] [--keep=<folder>]
//
// --runs: runs of each (default 3; the medians are printed); --race: only that race (default
// both, the demo race of 20 cars and 10 laps and the full race of 33 cars and 200 laps);
// --keep: leave the last run's databases in <folder>/<race>/ (session.db, the bridge database
// and replay.db), to compare two builds' rows with vantrel-replay --compare. Wall time and the
// process's CPU time are printed; the CPU time moves less with the machine's load.

#include "bridgebench.h"
#include "bridgecatchup.h"
#include "bridgeserver.h"
#include "racegenerator.h"
#include "replayer.h"
#include "stopwatch.h"

#include "bridge/bridgeclient.h"
#include "bridge/bridgeworker.h"
#include "bridge/tavrinmodule.h"
#include "feed/replaystatus.h"
#include "model/sessionmodel.h"
#include "session/headlessevents.h"
#include "session/livesession.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

using bench::Stopwatch;
using bench::Times;
using bench::median;
using bench::option;

// The program's bridge as the program starts it, taking a refresh's transfers: the Run object
// that says it is live makes the session, with the program's time unit.
struct BridgeBench : bench::BridgeBenchSession
{
    explicit BridgeBench(const QString &folder)
        : BridgeBenchSession(folder, ProgramStart {})
    { }

    // Sends one type's transfer in ten slices and then its closing comment; gives each slice's
    // wall and CPU seconds per object, and the closing comment's seconds in endSeconds (the end of
    // the laps' transfer takes the run's held standings, flag periods and laps).
    std::vector<Times> transfer(const QStringList &lines)
    {
        std::vector<Times> perObject;
        const QStringList body = lines.mid(0, lines.size() - 1);
        const size_t slices = std::min<size_t>(10, size_t(body.size()));
        size_t begin = 0;
        for (size_t slice = 1; slice <= slices; ++slice) {
            const size_t end = size_t(body.size()) * slice / slices;
            const QStringList part = body.mid(qsizetype(begin), qsizetype(end - begin));
            const Stopwatch watch(CLOCK_PROCESS_CPUTIME_ID);
            send(part);
            const Times times = watch.elapsed();
            const double count = double(end - begin);
            perObject.push_back({times.wall / count, times.cpu / count});
            begin = end;
        }
        QElapsedTimer clock;
        clock.start();
        send(lines.mid(lines.size() - 1));
        endSeconds = double(clock.nsecsElapsed()) / 1e9;
        return perObject;
    }
    double endSeconds = 0;
};

// The refresh of one race: every transfer of the connect sequence, then the crossings and section
// times. The databases are closed (their logs checkpointed) within the time, as the replay's
// are. Fills the growth of each bulk type (last slice against first, wall and CPU) when asked.
bool refresh(const std::vector<std::pair<QString, QStringList>> &answers, const QString &folder,
    Times &times, int64_t &objects, std::map<QString, Times> *growth, double *runTaken,
    QString *bridgeFile, QString *sessionFile)
{
    const QStringList bulk = {u"RESULTS"_s, u"LAP"_s, u"LINECROSSING"_s, u"SECTIONTIME"_s};
    objects = 0;
    const Stopwatch watch(CLOCK_PROCESS_CPUTIME_ID);
    {
        auto bench = std::make_unique<BridgeBench>(folder);
        // As the client does when it sends the connect sequence: the run's standings and flag
        // periods wait for its laps, and all are taken in the order the race ran.
        bench->module.progress.RunLapsDue = true;
        for (const auto &[type, lines] : answers) {
            const std::vector<Times> perObject = bench->transfer(lines);
            objects += int64_t(lines.size()) - 2; // less the two comments
            if (growth && bulk.contains(type) && perObject.size() > 1 && perObject.front().wall > 0
                && perObject.front().cpu > 0)
                (*growth)[type] = {perObject.back().wall / perObject.front().wall,
                    perObject.back().cpu / perObject.front().cpu};
            if (type == u"LAP"_s)
                *runTaken = bench->endSeconds;
        }
        *bridgeFile = bench->module.database().fileName();
        *sessionFile = bench->live.sessionDatabaseFile();
        bench->module.stop(bench::BenchNow());
    }
    times = watch.elapsed();
    return true;
}

// The feed replay's own time per record over the run, to set beside each bulk type's growth: the
// log decoded on this thread as vantrel-replay decodes it (passes of about 32000 bytes sharing
// larger transactions), cut into ten slices that each hold a tenth of the race's section passages
// ("$S", the feed's SectionLog rows). Each slice's transaction ends with the slice, so that each
// pays for writing its own rows, as each bridge pass does; that end (the held SectionLog and
// LineCrossingLog rows written, then the commit) is timed apart from the decoding.
struct ReplaySlice
{
    int64_t passages = 0; // section passages
    double decodeCpu = 0; // CPU seconds decoding the slice's records
    double endCpu = 0; // CPU seconds writing the held rows and committing
    double total() const { return decodeCpu + endCpu; }
};

std::vector<ReplaySlice> replayTenths(const QByteArray &feed, const QString &folder)
{
    constexpr qsizetype PassBytes = 32000;
    const QByteArray passage = QByteArrayLiteral("$S");
    std::vector<QByteArray> lines;
    int64_t passagesInLog = 0;
    for (QByteArray line : feed.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (RecordKindOfLine(line) == passage)
            ++passagesInLog;
        lines.push_back(line);
    }
    ReplayStatus replay;
    replay.FileOpen = true;
    replay.Playing = true;
    HeadlessSessionEvents events({}, replay);
    LiveSession session({u"vantrel-replay"_s, QString(), u"vantrel-replay"_s}, events, events);
    QDir().mkpath(folder);
    session.setFolders(LiveSessionFolders::allIn(folder));
    session.setFeedClock(true);
    session.database().setDatabaseFolder(folder);
    session.openDatabase(u"race.db"_s, false);
    std::vector<ReplaySlice> slices;
    if (!session.database().isOpen() || passagesInLog < 10) {
        std::fprintf(stderr, "cannot replay the race in slices in %s\n", qPrintable(folder));
        return slices;
    }
    FeedInput &input = session.input();
    size_t next = 0;
    int64_t passagesBefore = 0;
    for (int64_t tenth = 1; tenth <= 10; ++tenth) {
        const int64_t passagesAfter = passagesInLog * tenth / 10;
        ReplaySlice slice;
        std::optional<LiveSession::BatchedPasses> batch(std::in_place, session);
        const Stopwatch decodeWatch(CLOCK_PROCESS_CPUTIME_ID);
        // The last slice takes the rest of the log.
        const auto inSlice
            = [&] { return tenth == 10 || passagesBefore + slice.passages < passagesAfter; };
        for (; next < lines.size() && inSlice(); ++next) {
            const QByteArray kind = RecordKindOfLine(lines[next]);
            slice.passages += kind == passage ? 1 : 0;
            input.append(lines[next] + "\r\n");
            if (input.size() >= PassBytes)
                session.decodeBuffered();
        }
        session.decodeBuffered();
        slice.decodeCpu = decodeWatch.elapsed().cpu;
        const Stopwatch endWatch(CLOCK_PROCESS_CPUTIME_ID);
        batch.reset();
        slice.endCpu = endWatch.elapsed().cpu;
        passagesBefore += slice.passages;
        slices.push_back(slice);
    }
    session.stopParsing();
    return slices;
}

// Prints the replay's slices beside SECTIONTIME's growth (cpuGrowth).
void printReplayTenths(const std::vector<ReplaySlice> &slices, double cpuGrowth)
{
    if (slices.size() < 2 || slices.front().passages == 0 || slices.back().passages == 0
        || slices.front().total() <= 0)
        return;
    const auto perPassage
        = [](const ReplaySlice &slice, double seconds) { return seconds / double(slice.passages); };
    std::printf("  the feed replay in ten slices of its section passages ($S, the SectionLog "
                "rows), CPU us per passage (decoding + rows written and committed):");
    for (const ReplaySlice &slice : slices)
        std::printf(" %.1f (%.1f + %.1f)", perPassage(slice, slice.total()) * 1e6,
            perPassage(slice, slice.decodeCpu) * 1e6, perPassage(slice, slice.endCpu) * 1e6);
    // The split moves where the batch commits within a slice (after 100000 changed rows or
    // five seconds): only the whole is compared.
    const ReplaySlice &first = slices.front(), &last = slices.back();
    std::printf("\n  replay last tenth / first, CPU per $S passage: %.2f, beside SECTIONTIME's "
                "%.2f\n",
        perPassage(last, last.total()) / perPassage(first, first.total()), cpuGrowth);
}

bool keep(const QString &from, const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    const QString to = QDir(folder).filePath(name);
    QFile::remove(to);
    if (QFile::copy(from, to))
        return true;
    std::fprintf(stderr, "cannot keep %s\n", qPrintable(to));
    return false;
}

int runRace(const char *name, const SimOptions &options, int runs, const char *keepFolder)
{
    QTemporaryDir dir;
    const GeneratedSession race = GenerateSession(options);
    const QString logFile = QDir(dir.path()).filePath(u"race.log"_s);
    {
        QFile file(logFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(race.feed) != race.feed.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(logFile));
            return 1;
        }
    }
    const std::vector<std::pair<QString, QStringList>> answers = bench::CatchUpAnswers(race);
    std::printf("%s race: %lld feed records, %zu bridge objects\n", name,
        static_cast<long long>(race.records), race.bridge.size());

    std::vector<double> bridgeWall, bridgeCpu, replayWall, replayCpu;
    for (int run = 1; run <= runs; ++run) {
        ReplayOptions replayOptions;
        replayOptions.logFile = logFile;
        replayOptions.outFolder = QDir(dir.path()).filePath(u"replay%1"_s.arg(run));
        ReplaySummary summary;
        QString error;
        const Stopwatch replayWatch(CLOCK_PROCESS_CPUTIME_ID);
        const bool replayed = RunReplay(replayOptions, summary, &error);
        const Times replay = replayWatch.elapsed();
        if (!replayed || !summary.errors.isEmpty()) {
            std::fprintf(stderr, "replay failed: %s\n",
                qPrintable(error.isEmpty() ? summary.errors.join(u"; "_s) : error));
            return 1;
        }

        const QString folder = QDir(dir.path()).filePath(u"bridge%1"_s.arg(run));
        Times bridge;
        int64_t objects = 0;
        std::map<QString, Times> growth;
        double runTaken = 0;
        QString bridgeFile, sessionFile;
        refresh(answers, folder, bridge, objects, run == 1 ? &growth : nullptr, &runTaken,
            &bridgeFile, &sessionFile);
        std::printf("run %d: bridge refresh %.3f s (CPU %.3f s), replay %.3f s (CPU %.3f s), "
                    "refresh / replay %.2f (CPU %.2f)\n",
            run, bridge.wall, bridge.cpu, replay.wall, replay.cpu, bridge.wall / replay.wall,
            bridge.cpu / replay.cpu);
        if (run == 1) {
            std::printf("  %lld objects, %.0f objects/s; time per object, last tenth / first:",
                static_cast<long long>(objects), double(objects) / bridge.wall);
            for (const auto &[type, ratio] : growth)
                std::printf(" %s %.2f (CPU %.2f)", qPrintable(type), ratio.wall, ratio.cpu);
            std::printf("; the run taken at the laps' end %.3f s\n", runTaken);
            printReplayTenths(replayTenths(race.feed, QDir(dir.path()).filePath(u"tenths"_s)),
                growth.count(u"SECTIONTIME"_s) ? growth[u"SECTIONTIME"_s].cpu : 0.0);
            QDir(QDir(dir.path()).filePath(u"tenths"_s)).removeRecursively();
        }
        std::fflush(stdout);
        bridgeWall.push_back(bridge.wall);
        bridgeCpu.push_back(bridge.cpu);
        replayWall.push_back(replay.wall);
        replayCpu.push_back(replay.cpu);
        if (run == runs && keepFolder) {
            const QString kept
                = QDir(QString::fromLocal8Bit(keepFolder)).filePath(QString::fromLatin1(name));
            keep(sessionFile, kept, u"session.db"_s);
            keep(bridgeFile, kept, u"bridge.db"_s);
            keep(summary.database, kept, u"replay.db"_s);
        }
        QDir(replayOptions.outFolder).removeRecursively();
        QDir(folder).removeRecursively();
    }
    const double wall = median(bridgeWall), cpu = median(bridgeCpu);
    const double rWall = median(replayWall), rCpu = median(replayCpu);
    std::printf("%s race, median of %d: bridge refresh %.3f s, replay %.3f s, refresh / replay "
                "= %.2f\n",
        name, runs, wall, rWall, wall / rWall);
    std::printf("%s race, CPU time: bridge refresh %.3f s, replay %.3f s, refresh / replay = "
                "%.2f\n",
        name, cpu, rCpu, cpu / rCpu);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // Qt loads its SQL driver plugins through it
    const char *runsText = option(argc, argv, "--runs=");
    const int runs = runsText ? std::max(1, std::atoi(runsText)) : 3;
    const char *race = option(argc, argv, "--race=");
    const char *keepFolder = option(argc, argv, "--keep=");
    const bool demo = !race || std::strcmp(race, "demo") == 0;
    const bool full = !race || std::strcmp(race, "full") == 0;
    if (!demo && !full) {
        std::fprintf(stderr,
            "usage: bridgerefresh_bench [--runs=<n>] [--race=demo|full] "
            "[--keep=<folder>]\n");
        return 2;
    }
    int failed = 0;
    if (demo)
        failed |= runRace("demo", SimOptions::demoRace(), runs, keepFolder);
    if (full)
        failed |= runRace("full", SimOptions::fullRace(), runs, keepFolder);
    return failed;
}
