// The lap chart windows over the simulator's full race (33 cars, 200 laps) after it has run
// through the program's live session:
//
//   BM_LapChartGrid/<laps>     one refresh of the lap chart grid: the leader's lap, every cell
//                              of every lap with its marks, and the styled cell table. It runs
//                              under the model lock after every completed lap, so it must stay
//                              under 5 ms.
//   BM_LapChartSeries/<laps>   the 33 cars' positions read from the session database's lap
//                              table one query per car, as Add Car reads a car.
//   BM_LapChartRefresh/<laps>  the graph's refresh and Add All Cars: the same 33 lines in one
//                              read of the session's laps.

#include "replayedrace.h"

#include "analysis/lapchart/lapchartgrid.h"
#include "analysis/lapchart/lapchartseries.h"
#include "model/lapchart.h"
#include "session/livesession.h"
#include "store/sessiondatabase.h"

#include <benchmark/benchmark.h>

#include <QMutexLocker>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

using bench::ReplayedRace;

void BM_LapChartGrid(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    FeedInput &input = race.session->input();
    SessionModel &model = race.session->model();
    {
        const QMutexLocker lock(&input.InputLock);
        BuildLapChart(model, true);
    }
    LapChartMarkOptions marks;
    marks.TireType = true;
    marks.P2PLaps = true;
    LapChartDrawOptions draw;
    draw.CarColors = true;
    draw.HighlightTeamCars = true;
    draw.TeamCars = u"1,2,3"_s;
    LapChartGridText grid;
    for (auto _ : state) {
        const QMutexLocker lock(&input.InputLock);
        UpdateSessionLap(model);
        const LapChartCarIndex cars = LapChartCars(model);
        BuildLapChartGrid(model, marks, cars, grid);
        benchmark::DoNotOptimize(LapChartCells(model, cars, grid, draw));
    }
    state.counters["columns"] = double(grid.columnCount());
    state.counters["rows"] = double(grid.rowCount());
}

void BM_LapChartSeries(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    QStringList cars;
    QString sessionCode;
    {
        const QMutexLocker lock(&race.session->input().InputLock);
        cars = LapChartStandingCars(race.session->model());
        sessionCode = race.session->model().LiveSessionInfo.SessionCode;
    }
    const QSqlDatabase db = race.session->database().connection();
    size_t points = 0;
    for (auto _ : state) {
        points = 0;
        for (const QString &car : cars)
            points += ReadLapChartSeries(db, car, sessionCode, false).size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["series"] = double(cars.size());
    state.counters["points"] = double(points);
}

void BM_LapChartRefresh(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    std::vector<LapChartSeriesRequest> requests;
    QString sessionCode;
    {
        const QMutexLocker lock(&race.session->input().InputLock);
        for (const QString &car : LapChartStandingCars(race.session->model()))
            requests.push_back({car, false});
        sessionCode = race.session->model().LiveSessionInfo.SessionCode;
    }
    const QSqlDatabase db = race.session->database().connection();
    size_t points = 0;
    for (auto _ : state) {
        points = 0;
        for (const std::vector<LapChartPoint> &line : ReadLapChartSeries(db, requests, sessionCode))
            points += line.size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["series"] = double(requests.size());
    state.counters["points"] = double(points);
}

} // namespace

BENCHMARK(BM_LapChartGrid)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LapChartSeries)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LapChartRefresh)->Arg(200)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
