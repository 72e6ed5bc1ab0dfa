// One computation of the driver performance report over the simulator's full race (33 cars,
// 200 laps) after it has run through the program's live session: the drivers of every car from
// the stints, each driver's laps from the sorted laps, and the rows written into the report's
// in-memory table. It runs under the model lock on the main thread, so it must stay under 5 ms.
//
//   BM_DriverPerformanceReport/<laps>

#include "replayedrace.h"

#include "analysis/monitors/driverperformance.h"
#include "feed/feedinput.h"
#include "store/sessiondatabase.h"

#include <benchmark/benchmark.h>

#include <QMutexLocker>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

using bench::ReplayedRace;

void BM_DriverPerformanceReport(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    FeedInput &input = race.session->input();
    SessionModel &model = race.session->model();
    const QSqlDatabase db = race.session->database().connection();
    QStringList cars;
    {
        const QMutexLocker lock(&input.InputLock);
        for (const TCompetitorInfo &car : model.ViewCompetitors)
            cars.append(car.Number);
    }
    const QString table = DriverPerformanceTableName(0);
    size_t rows = 0;
    for (auto _ : state) {
        const QMutexLocker lock(&input.InputLock);
        const std::vector<DriverPerformanceRow> report
            = DriverPerformanceRows(model, ReadDriversOfCars(db, u"Stints"_s, cars), 3, 10);
        WriteDriverPerformanceTable(db, table, report);
        rows = report.size();
    }
    state.counters["cars"] = double(cars.size());
    state.counters["rows"] = double(rows);
}

BENCHMARK(BM_DriverPerformanceReport)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
