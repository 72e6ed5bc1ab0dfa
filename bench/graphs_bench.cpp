// One redraw pass of a graphing window over the simulator's full race (33 cars) after it has run
// through the program's live session, every car listed, as the window runs it under the model
// lock; later graph types add their builders here.
//
//   BM_LapTimeGraph/<laps>        the lap-time graph of every car, series reused from the pass
//                                 before (goal with 200 laps: under 5 ms)
//   BM_LapTimeGraphSorted/<laps>  the same against the time of day, sorted by lap time
//   BM_CautionBands/<laps>        the caution bands and marker of a race graph over the time of
//                                 day, as each repaint places them
//   BM_ChartCsv/<laps>            the lap-time graph's data as CSV text, rows keyed by lap

#include "replayedrace.h"

#include "analysis/graphs/cautionbands.h"
#include "analysis/graphs/chartexport.h"
#include "analysis/graphs/graphmenu.h"
#include "analysis/graphs/graphrefresh.h"
#include "session/livesession.h"

#include <benchmark/benchmark.h>

#include <QMutexLocker>

using namespace vantrel;

namespace {

using bench::ReplayedRace;

void runPasses(benchmark::State &state, GraphOptions options)
{
    ReplayedRace race(int32_t(state.range(0)));
    FeedInput &input = race.session->input();
    const SessionModel &model = race.session->model();
    options.carRule = GraphCarRule::AllCars;
    GraphChart chart;
    QStringList cars;
    size_t points = 0;
    for (auto _ : state) {
        const QMutexLocker lock(&input.InputLock);
        RefreshChartPass(model, options, cars, chart);
        points = 0;
        for (const GraphSeries &series : chart.series)
            points += series.points.size();
        benchmark::DoNotOptimize(chart.series.data());
    }
    state.counters["series"] = double(chart.series.size());
    state.counters["points"] = double(points);
}

void BM_LapTimeGraph(benchmark::State &state)
{
    runPasses(state, GraphOptions());
}

void BM_LapTimeGraphSorted(benchmark::State &state)
{
    GraphOptions options;
    options.xAxis = GraphXAxis::TimeOfDay;
    options.SortByTimes = true;
    runPasses(state, options);
}

} // namespace

BENCHMARK(BM_LapTimeGraph)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LapTimeGraphSorted)->Arg(200)->Unit(benchmark::kMillisecond);

namespace {

void BM_CautionBands(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    FeedInput &input = race.session->input();
    const SessionModel &model = race.session->model();
    GraphMenuState menu;
    menu.setChecked(QStringLiteral("mnuLapStatus"), true);
    menu.checkRadio(QStringLiteral("mnuvsTimeOfDay"));
    size_t bands = 0;
    for (auto _ : state) {
        const QMutexLocker lock(&input.InputLock);
        bands = LapStatusColor(model, menu, 0, 0, 1).bands.size();
        benchmark::DoNotOptimize(bands);
    }
    state.counters["bands"] = double(bands);
}

void BM_ChartCsv(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    GraphOptions options;
    options.carRule = GraphCarRule::AllCars;
    GraphChart chart;
    QStringList cars;
    {
        const QMutexLocker lock(&race.session->input().InputLock);
        RefreshChartPass(race.session->model(), options, cars, chart);
    }
    qsizetype length = 0;
    for (auto _ : state) {
        length = ChartCsvText(ChartData(chart, 3)).size();
        benchmark::DoNotOptimize(length);
    }
    state.counters["chars"] = double(length);
}

} // namespace

BENCHMARK(BM_CautionBands)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartCsv)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
