// Rebuilds the lap-times grid of a 33-car field, as the refresh does after every completed lap
// while the window is visible: laps side by side with averages and rankings, the same sorted by
// lap time, and the cell styles the delegate paints from, by laps per car.

#include "analysis/laptimes/laptimesanalysis.h"
#include "analysis/laptimes/laptimesformat.h"
#include "model/sessionmodel.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Times the rebuilding of the lap-times grid on an invented field whose laps come from fixed
// formulas, so each run measures the same data. The benchmarks share one driver, which builds the
// model before the timed loop; they differ in the checks they pass and in whether cell styles are
// derived from the grid as well.
constexpr int CarCount = 33;

vantrel::SessionModel field(int laps)
{
    vantrel::SessionModel model;
    model.LiveSessionInfo.TimeUnit = 1;
    model.LiveSessionInfo.Decimals = 3;
    model.LiveSessionInfo.LeaderCurrentLap = laps;
    model.ShowMinutes = false;
    for (int c = 0; c < CarCount; ++c) {
        vantrel::TCompetitorInfo car;
        car.Number = QString::number(c + 1);
        car.FirstName = u"Ann"_s;
        car.LastName = u"Lee"_s;
        // Entry 0 is a filler, so the appended record of lap n sits at index n.
        car.LapList.setLength(1);
        int64_t elapsed = 0;
        for (int lap = 1; lap <= laps; ++lap) {
            vantrel::TLapTimes record;
            record.Lap = lap;
            // Spreads the times over 80000 to 82999 without random numbers: car index 2 on lap 3
            // gets 80000 + (74 + 303) = 80377, and car index 0 on lap 30 wraps from 3030 to 80030.
            record.LapTime = 80000 + (c * 37 + lap * 101) % 3000;
            elapsed += record.LapTime;
            record.ElapsedTime = elapsed;
            record.LapStatus = lap % 25 == 0 ? u"P"_s : u"T"_s;
            // Laps 1 and 2 are Y, then three laps from each multiple of 40, such as 40 to 42.
            record.TrackStatus = lap % 40 < 3 ? u"Y"_s : u"G"_s;
            record.MinGapOnStraights = 100000;
            car.LapList.append(record);
            // Zero means no lap has counted yet; the strict comparison keeps the earlier lap on a
            // tie.
            if (car.FastTime == 0 || record.LapTime < car.FastTime) {
                car.FastTime = record.LapTime;
                car.FastLap = lap;
            }
        }
        car.Laps = laps;
        model.LiveCompetitors.append(car);
        vantrel::TScoreboard entry;
        entry.CompetitorIndex = c;
        model.OverallScoreboard.append(entry);
    }
    // Taken after the loop, so that the view side holds the whole field.
    model.ViewCompetitors = model.LiveCompetitors;
    model.ViewScoreboard = model.OverallScoreboard;
    model.ViewSessionInfo = model.LiveSessionInfo;
    return model;
}

void run(benchmark::State &state, const vantrel::LapTimesChecks &checks, bool styles)
{
    const vantrel::SessionModel model = field(int(state.range(0)));
    const vantrel::LapTimesState values;
    for (auto _ : state) {
        vantrel::LapTimesGrid grid = vantrel::UpdateLapTimes(model, checks, values);
        if (styles) {
            vantrel::CellTable cells = vantrel::LapTimesCells(grid, model, {}, {});
            benchmark::DoNotOptimize(cells);
        }
        benchmark::DoNotOptimize(grid);
    }
    // One item is one lap of one car: 200 laps make 33 * 200 = 6600 items per iteration.
    state.SetItemsProcessed(state.iterations() * CarCount * state.range(0));
}

void BM_LapsSideBySide(benchmark::State &state)
{
    run(state, {}, false);
}
BENCHMARK(BM_LapsSideBySide)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_SortedByLapTime(benchmark::State &state)
{
    vantrel::LapTimesChecks checks;
    checks.SortByLapTimes = true;
    run(state, checks, false);
}
BENCHMARK(BM_SortedByLapTime)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_LapsWithCellStyles(benchmark::State &state)
{
    run(state, {}, true);
}
BENCHMARK(BM_LapsWithCellStyles)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
