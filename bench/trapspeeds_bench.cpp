// One computation of the trap-speed table over the simulator's full race (33 cars on the oval)
// after it has run through the program's live session, as the window runs it under the model
// lock on the display refresh. The simulated oval names no speed trap, so its first <traps> timed
// sections are taken as traps (3, as a road course has them, or all 12).
//
//   BM_TrapSpeedsInvalidated/<laps>/<traps>   Include Invalidated Laps: every lap of every car
//                                             walked for every trap, ranks and deltas (goal:
//                                             under 5 ms)
//   BM_TrapSpeedsBestSections/<laps>/<traps>  the cars' best valid sections
//   BM_TrapSpeedsGrid/<laps>/<traps>          the window's fill of the table: every cell's text
//                                             and style

#include "replayedrace.h"

#include "analysis/splitanalysis/trapspeeds.h"
#include "analysis/splitanalysis/trapspeedsgrid.h"
#include "session/livesession.h"

#include <benchmark/benchmark.h>

#include <QMutexLocker>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

using bench::ReplayedRace;

// The race with the oval's first timed sections as its speed traps.
void makeTraps(ReplayedRace &race, int64_t count)
{
    const QMutexLocker lock(&race.session->input().InputLock);
    TTrackData &track = race.session->model().TrackData;
    track.TrapSections.setLength(0);
    for (const TSectionData &section : track.SectionList) {
        if (section.SectionType.contains(u'S') && track.TrapSections.length() < count)
            track.TrapSections.append(section);
    }
}

void runTraps(benchmark::State &state, bool invalidated)
{
    ReplayedRace race(int32_t(state.range(0)));
    makeTraps(race, state.range(1));
    FeedInput &input = race.session->input();
    const SessionModel &model = race.session->model();

    TrapSpeedChecks checks;
    checks.ShowAll = true;
    checks.IncludeInvalidatedLaps = invalidated;
    TrapSpeedTable table;
    TrapSpeedSort sort;
    {
        const QMutexLocker lock(&input.InputLock);
        ComputeTrapSpeeds(model, checks, table, sort, true);
    }
    for (auto _ : state) {
        const QMutexLocker lock(&input.InputLock);
        benchmark::DoNotOptimize(ComputeTrapSpeeds(model, checks, table, sort, false));
    }
    state.counters["rows"] = double(table.Rows.size());
    state.counters["traps"] = double(table.Traps.size());
}

void BM_TrapSpeedsInvalidated(benchmark::State &state)
{
    runTraps(state, true);
}

void BM_TrapSpeedsBestSections(benchmark::State &state)
{
    runTraps(state, false);
}

void BM_TrapSpeedsGrid(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    makeTraps(race, state.range(1));
    FeedInput &input = race.session->input();
    const SessionModel &model = race.session->model();

    TrapSpeedChecks checks;
    checks.ShowAll = true;
    checks.IncludeInvalidatedLaps = true;
    TrapSpeedTable table;
    TrapSpeedSort sort;
    TrapSpeedRun run;
    {
        const QMutexLocker lock(&input.InputLock);
        run = ComputeTrapSpeeds(model, checks, table, sort, true);
    }
    TrapSpeedGridOptions options;
    options.IncludeLap = true;
    options.Grid.TeamCarNumbers = u"12,7"_s;
    const std::vector<int32_t> order = sort.order(table);
    for (auto _ : state) {
        const QMutexLocker lock(&input.InputLock);
        benchmark::DoNotOptimize(TrapSpeedCells(model, table, order, run.Layout, options));
    }
    state.counters["rows"] = double(table.Rows.size());
    state.counters["columns"] = double(run.Layout.Header.size());
}

} // namespace

BENCHMARK(BM_TrapSpeedsInvalidated)
    ->Args({20, 3})
    ->Args({200, 3})
    ->Args({200, 12})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrapSpeedsBestSections)->Args({200, 12})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrapSpeedsGrid)->Args({200, 3})->Args({200, 12})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
