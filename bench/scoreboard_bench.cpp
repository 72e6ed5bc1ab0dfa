// One rebuild of a scoreboard over the simulator's full race (33 cars, 200 laps) after it has
// run through the program's live session: every row located and written (the green-lap counts
// walk each car's laps) and both grids' cells filled for the race set of twelve columns and a
// wide set of every field. It runs after every results refresh under the model lock, for every
// open board, so it must stay well under 5 ms.
//
//   BM_ScoreboardRebuild/<laps>/<wide>

#include "replayedrace.h"

#include "analysis/scoreboard/scoreboardboard.h"
#include "analysis/scoreboard/scoreboardcolumns.h"
#include "analysis/scoreboard/scoreboardfields.h"

#include <benchmark/benchmark.h>

#include <QMutexLocker>

using namespace vantrel;

namespace {

void BM_ScoreboardRebuild(benchmark::State &state)
{
    bench::ReplayedRace race(int32_t(state.range(0)));
    FeedInput &input = race.session->input();
    SessionModel &model = race.session->model();
    const QStringList columns = state.range(1) != 0
        ? ScoreboardColumnChoices()
        : AutomaticColumns({QStringLiteral("R"), QString(), QString(), false, 0, 0}, {});
    ScoreboardBoard board;
    ScoreboardOptions options;
    for (auto _ : state) {
        const QMutexLocker lock(&input.InputLock);
        board.rebuild(model, options);
        benchmark::DoNotOptimize(board.fill(model, columns, false, options));
    }
    state.counters["rows"] = double(board.rowCount());
}

} // namespace

BENCHMARK(BM_ScoreboardRebuild)->Args({200, 0})->Args({200, 1})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
