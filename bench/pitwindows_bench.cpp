// One refresh of the pit windows over the simulator's full race (33 cars, 200 laps) after it
// has run through the program's live session: every car's stop cells, fuel left, next stop and
// pit windows, the cells' marks and the picture's items. The window rebuilds it every 500 ms
// under the model lock, so it must stay well under 5 ms.
//
//   BM_PitWindowsRefresh/<laps>

#include "replayedrace.h"

#include "analysis/pitstops/pitwindows.h"
#include "model/fueleconomy.h"

#include <benchmark/benchmark.h>

#include <QMutexLocker>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

using bench::ReplayedRace;

void BM_PitWindowsRefresh(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    FeedInput &input = race.session->input();
    SessionModel &model = race.session->model();
    const QString folder = race.dir.path();
    const FuelEconomySource fuel = [&model, folder](const TCompetitorInfo &car) {
        return getFuelEconomy(model, car, folder);
    };
    PitWindowsTable table;
    const PitWindowsOptions options;
    PitWindowsSettings settings;
    settings.TeamCars = u"1,7"_s;
    size_t items = 0;
    for (auto _ : state) {
        const QMutexLocker lock(&input.InputLock);
        const PitWindowsResult result = UpdatePitStops(model, table, options, settings, fuel);
        items = result.Picture.Items.size();
        benchmark::DoNotOptimize(table.Cells);
    }
    state.counters["rows"] = double(table.Cells.rowCount());
    state.counters["columns"] = double(table.Cells.columnCount());
    state.counters["items"] = double(items);
}

BENCHMARK(BM_PitWindowsRefresh)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
