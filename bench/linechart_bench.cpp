// The line chart over the simulator's full race (33 cars, 200 laps, 12 timing lines) after it
// has run through the program's live session. Refresh (F5) starts over and places every
// LineCrossingLog row; the load after one crossing, what the crossing refresh costs under the
// model lock on the main thread, reads the newest row again and must stay under 5 ms.
//
//   BM_LineChartRefresh/<laps>
//   BM_LineChartLoadAfterOneCrossing/<laps>

#include "replayedrace.h"

#include "analysis/linechart/linechart.h"
#include "analysis/linechart/linechartcells.h"
#include "feed/feedinput.h"
#include "model/linechartcounters.h"
#include "store/sessiondatabase.h"

#include <benchmark/benchmark.h>

#include <QMutexLocker>

using namespace vantrel;

namespace {

using bench::ReplayedRace;

void BM_LineChartRefresh(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    FeedInput &input = race.session->input();
    SessionModel &model = race.session->model();
    const QSqlDatabase db = race.session->database().connection();
    LineChart chart;
    for (auto _ : state) {
        const QMutexLocker lock(&input.InputLock);
        chart.Reset(model);
        chart.LoadCrossings(model, db);
        benchmark::DoNotOptimize(LineChartCells(chart, model, LineChartColours {}, QString()));
    }
    state.counters["groups"] = double(model.LapDetailList.length());
    state.counters["rows"] = double(LineChartLastIdx(model));
}

void BM_LineChartLoadAfterOneCrossing(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    FeedInput &input = race.session->input();
    SessionModel &model = race.session->model();
    const QSqlDatabase db = race.session->database().connection();
    LineChart chart;
    CellTable cells;
    int32_t last = 0;
    {
        const QMutexLocker lock(&input.InputLock);
        chart.Reset(model);
        chart.LoadCrossings(model, db);
        last = LineChartLastIdx(model);
        UpdateLineChartCells(cells, chart, model, LineChartColours {}, QString(), true);
    }
    for (auto _ : state) {
        const QMutexLocker lock(&input.InputLock);
        // The newest row counts as not yet read: one crossing to place, as after each one.
        model.LiveSessionInfo.Int1121 = last - 1;
        chart.LoadCrossings(model, db);
        UpdateLineChartCells(cells, chart, model, LineChartColours {}, QString(), false);
        benchmark::DoNotOptimize(cells);
    }
    state.counters["groups"] = double(model.LapDetailList.length());
}

BENCHMARK(BM_LineChartRefresh)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineChartLoadAfterOneCrossing)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
