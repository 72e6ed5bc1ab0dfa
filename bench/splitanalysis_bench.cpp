// One computation of the fastest-splits table over the simulator's full race (33 cars on the
// oval) after it has run through the program's live session, as the window runs it under the
// model lock on the display refresh.
//
//   BM_FastestSplitsLive/<laps>       best splits of the live field: rows, section ranks and
//                                     deltas against P1 (goal: under 5 ms)
//   BM_FastestSplitsAverage/<laps>    Average Times, best 20 % of every car's green section times
//                                     read from the session database
//   BM_FastestSplitsDatabase/<laps>   Use Database: every car and driver of the database with
//                                     its best green section times
//   BM_FastestSplitsGrid/<laps>       the window's fill of the live table: every cell's text and
//                                     style with the heat map on (goal: under 5 ms)

#include "replayedrace.h"

#include "analysis/splitanalysis/fastestsplitsgrid.h"
#include "analysis/splitanalysis/splitanalysis.h"
#include "session/headlessevents.h"
#include "session/livesession.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

using bench::ReplayedRace;

void runSplits(benchmark::State &state, FastestSplitsChecks checks, double averageCount)
{
    ReplayedRace race(int32_t(state.range(0)));
    FeedInput &input = race.session->input();
    const SessionModel &model = race.session->model();
    const QSqlDatabase db = race.session->database().connection();

    checks.ShowAll = true;
    checks.Reference = SplitsReference::P1;
    FastestSplitsState window;
    window.AverageCount = averageCount;
    FastestSplitsTable table;
    {
        const QMutexLocker lock(&input.InputLock);
        FastestSplitsChecks first = checks;
        ComputeFastestSplits(model, db, first, window, table, true);
    }
    for (auto _ : state) {
        const QMutexLocker lock(&input.InputLock);
        FastestSplitsChecks c = checks;
        benchmark::DoNotOptimize(ComputeFastestSplits(model, db, c, window, table, false));
    }
    state.counters["rows"] = double(table.Rows.size());
    state.counters["sections"] = double(table.Sections.size());
}

void BM_FastestSplitsLive(benchmark::State &state)
{
    runSplits(state, FastestSplitsChecks {}, 0);
}

void BM_FastestSplitsAverage(benchmark::State &state)
{
    FastestSplitsChecks checks;
    checks.AverageTimes = true;
    runSplits(state, checks, 0.2);
}

void BM_FastestSplitsDatabase(benchmark::State &state)
{
    FastestSplitsChecks checks;
    checks.UseDatabase = true;
    checks.ShowByDriversVisible = false;
    runSplits(state, checks, 0);
}

void BM_FastestSplitsGrid(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    FeedInput &input = race.session->input();
    const SessionModel &model = race.session->model();
    const QSqlDatabase db = race.session->database().connection();

    FastestSplitsChecks checks;
    checks.ShowAll = true;
    checks.Reference = SplitsReference::P1;
    FastestSplitsState window;
    FastestSplitsTable table;
    FastestSplitsGridOptions options;
    options.HeatMap = true;
    options.Reference = checks.Reference;
    options.HeatMapBands = DefaultHeatMap();
    options.Grid.TeamCarNumbers = u"12,7"_s;
    {
        const QMutexLocker lock(&input.InputLock);
        ComputeFastestSplits(model, db, checks, window, table, true);
    }
    const FastestSplitsLayout layout {
        window.Header, window.FirstSectionColumn, window.ColumnsPerSection, false};
    const std::vector<int32_t> order
        = OrderFastestSplits(table, u"Rank"_s).value_or(std::vector<int32_t> {});
    for (auto _ : state) {
        const QMutexLocker lock(&input.InputLock);
        benchmark::DoNotOptimize(FastestSplitsCells(model, table, order, layout, options));
    }
    state.counters["rows"] = double(table.Rows.size());
    state.counters["columns"] = double(layout.Header.size());
}

} // namespace

BENCHMARK(BM_FastestSplitsLive)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastestSplitsAverage)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastestSplitsDatabase)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastestSplitsGrid)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
