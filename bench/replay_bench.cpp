// Replays generated sessions of growing length through the program's live session, as
// vantrel-replay does, and reports the cost per line-crossing record. Every record kind a
// session carries is decoded and stored, so a per-crossing lookup whose cost grows with the
// rows already stored shows as a per-crossing time that grows with the laps; flat is the goal.
//
//   BM_ReplayPerCrossing/<session>/<laps>   session 0: race, 1: qualifying (oval, 33 cars)

#include "racegenerator.h"
#include "replayer.h"
#include "qtbenchmain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

struct SessionLog
{
    QByteArray feed;
    int64_t crossings = 0;
};

SessionLog generate(char sessionType, int32_t laps)
{
    SimOptions options = SimOptions::fullRace();
    options.sessionType = sessionType;
    options.sessionCode = sessionType == 'Q' ? "Q1" : "R1";
    options.laps = laps;
    const GeneratedSession session = GenerateSession(options);
    SessionLog log {session.feed, 0};
    for (const SimCar &car : session.cars)
        log.crossings += car.crossings;
    return log;
}

void BM_ReplayPerCrossing(benchmark::State &state)
{
    const char sessionType = state.range(0) == 0 ? 'R' : 'Q';
    const SessionLog log = generate(sessionType, static_cast<int32_t>(state.range(1)));
    QTemporaryDir dir;
    const QString logFile = QDir(dir.path()).filePath(u"session.log"_s);
    QFile file(logFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(log.feed) != log.feed.size()) {
        state.SkipWithError("cannot write the session log");
        return;
    }
    file.close();

    int run = 0;
    double seconds = 0;
    for (auto _ : state) {
        ReplayOptions options;
        options.logFile = logFile;
        options.outFolder = QDir(dir.path()).filePath(u"out%1"_s.arg(++run));
        ReplaySummary summary;
        QString error;
        QElapsedTimer timer;
        timer.start();
        if (!RunReplay(options, summary, &error) || !summary.errors.isEmpty()) {
            state.SkipWithError(
                (error.isEmpty() ? summary.errors.join(u"; "_s) : error).toStdString().c_str());
            break;
        }
        seconds += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["crossings"] = static_cast<double>(log.crossings);
    // Wall time per crossing record, all other records of the session included.
    if (run > 0 && log.crossings > 0)
        state.counters["us_per_crossing"] = seconds * 1e6 / run / double(log.crossings);
}

} // namespace

BENCHMARK(BM_ReplayPerCrossing)
    ->ArgNames({"session", "laps"})
    ->ArgsProduct({{0, 1}, {25, 50, 100, 200}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

int main(int argc, char **argv)
{
    return vantrel::bench::RunWithQtApplication(argc, argv);
}
