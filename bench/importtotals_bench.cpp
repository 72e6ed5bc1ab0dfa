// The import totals of a CSV import over the simulator's full race (33 cars) after it has run
// through the program's live session into a database of its own: steps 1 and 2 and every pass,
// as Apply runs them under the model lock.
//
//   BM_ImportTotals/<laps>   best splits, ideal laps and passes A to D (goal with 200 laps:
//                            under 5 s)

#include "replayedrace.h"

#include "session/livesession.h"
#include "store/importtotals.h"

#include <benchmark/benchmark.h>

#include <QMutexLocker>

using namespace vantrel;

namespace {

using bench::ReplayedRace;

void BM_ImportTotals(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    FeedInput &input = race.session->input();
    SessionModel &model = race.session->model();
    const QSqlDatabase db = race.session->database().connection();
    ImportTotalsHooks hooks;
    hooks.checked = [](ImportTotalsPass) { return true; };
    hooks.seconds = [] { return 0.0; };
    for (auto _ : state) {
        const QMutexLocker lock(&input.InputLock);
        model.ViewCompetitors = model.LiveCompetitors;
        model.ViewSessionInfo = model.LiveSessionInfo;
        CalculateImportTotals(model, db, hooks);
    }
}

} // namespace

BENCHMARK(BM_ImportTotals)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
