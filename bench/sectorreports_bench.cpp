// The two reports of the export window that read the section log, on the simulator's full
// race (33 cars) after it has run through the program's live session into a database of its
// own: the operations of every section, without writing them to a workbook.
//
//   BM_SectorTimesLog/<laps>      every passage of every section, one sheet each
//                                 (goal with 200 laps: under 1 s)
//   BM_SectorAverages/<laps>      one block per section, ten green times a car, by driver
//                                 (goal with 200 laps: under 1 s)

#include "replayedrace.h"

#include "analysis/exchange/sectorreports.h"
#include "session/livesession.h"

#include <benchmark/benchmark.h>

#include <QMutexLocker>

using namespace vantrel;

namespace {

using bench::ReplayedRace;

// Every kind of section admitted, so that every section of the track is reported.
RankingReportOptions everySection()
{
    RankingReportOptions options;
    options.sheet = QStringLiteral("Report");
    options.physical = options.track = options.logical = options.intermediates = options.pit = true;
    options.includeEngine = true;
    options.teamCars = QStringLiteral("1,2");
    return options;
}

SectorReportTrack trackOf(ReplayedRace &race)
{
    const QMutexLocker lock(&race.session->input().InputLock);
    return SectorReportTrackOf(race.session->model());
}

void BM_SectorTimesLog(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    const SectorReportTrack track = trackOf(race);
    const QSqlDatabase db = race.session->database().connection();
    size_t operations = 0;
    for (auto _ : state) {
        SectorTimesLog log(track, everySection());
        while (log.step(db, 500)) { }
        if (!log.failure().isEmpty())
            state.SkipWithError(log.failure().toStdString().c_str());
        operations = log.operations().operations().size();
    }
    state.counters["sections"] = double(track.sections.size());
    state.counters["operations"] = double(operations);
}

void BM_SectorAverages(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    const SectorReportTrack track = trackOf(race);
    const QSqlDatabase db = race.session->database().connection();
    SectorAverageOptions averages;
    averages.byDriver = true;
    size_t operations = 0;
    for (auto _ : state) {
        CellOperations ops;
        const RankingReportBuild built
            = SectorAverageReport(db, track, everySection(), averages, ops);
        if (!built.built())
            state.SkipWithError(built.failure.toStdString().c_str());
        operations = ops.operations().size();
    }
    state.counters["operations"] = double(operations);
}

} // namespace

BENCHMARK(BM_SectorTimesLog)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SectorAverages)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
