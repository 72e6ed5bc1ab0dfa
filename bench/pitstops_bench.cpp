// One build of the pit stop analysis's table over the simulator's full race (33 cars, every
// stop) after it has run through the program's live session, as the window runs it under the
// model lock on a refresh.
//
//   BM_PitStopTable/<laps>       every car's stops and chequered-flag rows, timing, base laps
//                                and totals (goal with 200 laps: under 20 ms)
//   BM_PitStopWorkTable/<laps>   that build and the work table written for the grid

#include "replayedrace.h"

#include "analysis/pitstops/pitstopfilter.h"
#include "analysis/pitstops/pitstoptable.h"
#include "analysis/pitstops/pitstopworktable.h"
#include "session/livesession.h"

#include <benchmark/benchmark.h>

#include <QMutexLocker>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

using bench::ReplayedRace;

PitStopOptions allCars()
{
    PitStopOptions options;
    options.ShowAll = true;
    options.TimeLostVsLeader = true;
    return options;
}

void BM_PitStopTable(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    FeedInput &input = race.session->input();
    const SessionModel &model = race.session->model();
    size_t rows = 0;
    for (auto _ : state) {
        const QMutexLocker lock(&input.InputLock);
        const PitStopTable table = BuildPitStopTable(model, allCars());
        rows = table.rows.size();
        benchmark::DoNotOptimize(table.rows.data());
    }
    state.counters["rows"] = double(rows);
}

void BM_PitStopWorkTable(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    FeedInput &input = race.session->input();
    const SessionModel &model = race.session->model();
    const QSqlDatabase db = race.session->database().connection();
    for (auto _ : state) {
        const QMutexLocker lock(&input.InputLock);
        const PitStopTable table = BuildPitStopTable(model, allCars());
        WritePitStopWorkTable(db, u"bench_PitStop_0"_s, table, PitStopFilter());
    }
}

} // namespace

BENCHMARK(BM_PitStopTable)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PitStopWorkTable)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
