// One computation of the best-lap table over the simulator's full race (33 cars on the oval)
// after it has run through the program's live session, as the window runs it under the model
// lock on the display refresh.
//
//   BM_BestLapsExcludeP2P/<laps>   Exclude P2P Laps: every car's laps walked for the fastest one
//                                  without push-to-pass use, the lap's sections, section ranks
//                                  and deltas (goal: under 5 ms)
//   BM_BestLapsGrid/<laps>         the window's fill of that table: every cell's text and style
//                                  with the heat map on

#include "replayedrace.h"

#include "analysis/splitanalysis/bestlaps.h"
#include "analysis/splitanalysis/bestlapsgrid.h"
#include "session/livesession.h"

#include <benchmark/benchmark.h>

#include <QMutexLocker>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

using bench::ReplayedRace;

BestLapChecks excludeP2P()
{
    BestLapChecks checks;
    checks.ShowAll = true;
    checks.ExcludeP2PLaps = true;
    return checks;
}

void BM_BestLapsExcludeP2P(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    FeedInput &input = race.session->input();
    const SessionModel &model = race.session->model();
    const QSqlDatabase db = race.session->database().connection();
    FastestLapsTable table;
    {
        const QMutexLocker lock(&input.InputLock);
        BestLapChecks checks = excludeP2P();
        ComputeBestLaps(model, db, checks, table, true, true);
    }
    for (auto _ : state) {
        const QMutexLocker lock(&input.InputLock);
        BestLapChecks checks = excludeP2P();
        benchmark::DoNotOptimize(ComputeBestLaps(model, db, checks, table, false, true));
    }
    state.counters["rows"] = double(table.Rows.size());
    state.counters["sections"] = double(table.Sections.size());
}

void BM_BestLapsGrid(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    FeedInput &input = race.session->input();
    const SessionModel &model = race.session->model();
    const QSqlDatabase db = race.session->database().connection();
    FastestLapsTable table;
    BestLapRun run;
    BestLapLayout layout;
    {
        const QMutexLocker lock(&input.InputLock);
        BestLapChecks checks = excludeP2P();
        run = ComputeBestLaps(model, db, checks, table, true, true);
        layout = BestLapColumnTitles(model, table, false, false);
    }
    BestLapGridOptions options;
    options.HeatMap = true;
    options.HeatMapBands = DefaultHeatMap();
    options.Grid.TeamCarNumbers = u"12,7"_s;
    const std::vector<int32_t> order
        = OrderBestLaps(table, u"Rank"_s).value_or(std::vector<int32_t> {});
    for (auto _ : state) {
        const QMutexLocker lock(&input.InputLock);
        benchmark::DoNotOptimize(
            BestLapCells(model, table, order, layout, run.ReferenceLap, options));
    }
    state.counters["rows"] = double(table.Rows.size());
    state.counters["columns"] = double(layout.Header.size());
}

} // namespace

BENCHMARK(BM_BestLapsExcludeP2P)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BestLapsGrid)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
