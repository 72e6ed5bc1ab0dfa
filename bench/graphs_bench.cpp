// One redraw pass of a graphing window over the simulator's full race (33 cars) after it has run
// through the program's live session, every car listed, as the window runs it under the model
// lock; later graph types add their builders here.
//
//   BM_LapTimeGraph/<laps>        the lap-time graph of every car, series reused from the pass
//                                 before (goal with 200 laps: under 5 ms)
//   BM_LapTimeGraphSorted/<laps>  the same against the time of day, sorted by lap time

#include "replayedrace.h"

#include "analysis/graphs/graphrefresh.h"
#include "session/livesession.h"
#include "store/sessiondatabase.h"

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
BENCHMARK_MAIN();

// The graphs of the session log and the weather database over the same race:
//
//   BM_AverageByDriver/<laps>     average lap times of every car By Driver, one session-log
//                                 query per car (goal with 200 laps: under 20 ms)
//   BM_LapTimeWeather/<laps>      the lap-time graph against the time of day with all five
//                                 weather curves, the readings read once (goal: under 20 ms)

namespace {

void runDatabasePasses(benchmark::State &state, GraphOptions options)
{
    ReplayedRace race(int32_t(state.range(0)));
    FeedInput &input = race.session->input();
    const SessionModel &model = race.session->model();
    const QSqlDatabase database = race.session->database().connection();
    const QSqlDatabase weather = race.session->database().weatherConnection();
    options.carRule = GraphCarRule::AllCars;
    GraphChart chart;
    QStringList cars;
    size_t points = 0;
    for (auto _ : state) {
        const QMutexLocker lock(&input.InputLock);
        const GraphPassResult result
            = RefreshChartPass(model, options, cars, chart, database, {}, weather);
        if (!result.error.isEmpty()) {
            state.SkipWithError(result.error.toStdString().c_str());
            break;
        }
        points = 0;
        for (const GraphSeries &series : chart.series)
            points += series.points.size();
        benchmark::DoNotOptimize(chart.series.data());
    }
    state.counters["series"] = double(chart.series.size());
    state.counters["points"] = double(points);
}

void BM_AverageByDriver(benchmark::State &state)
{
    GraphOptions options;
    options.type = GraphType::AverageLaptimes;
    options.ByDriver = true;
    runDatabasePasses(state, options);
}

void BM_LapTimeWeather(benchmark::State &state)
{
    GraphOptions options;
    options.xAxis = GraphXAxis::TimeOfDay;
    options.AmbientTemp = options.TrackTemp = options.Pressure = options.Humidity
        = options.WindSpeed = true;
    runDatabasePasses(state, options);
}

} // namespace

BENCHMARK(BM_AverageByDriver)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LapTimeWeather)->Arg(200)->Unit(benchmark::kMillisecond);
