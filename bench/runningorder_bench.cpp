// One refresh of the running-order window over the simulator's full race (33 cars, 200 laps)
// after it has run through the program's live session: the live order rebuilt from the
// running-order scoreboard against a frozen order of the whole field, and every cell of the
// 20 columns filled, the team car's Gap2Us and BehindUs columns with the post-pit rejoin marks
// included. It runs after every timing-line crossing under the model lock, so it must stay well
// under a millisecond.
//
//   BM_RunningOrderRefresh/<laps>

#include "replayedrace.h"

#include "analysis/runningorder/runningorderstate.h"
#include "model/teamcar.h"
#include "session/headlessevents.h"
#include "session/livesession.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

using bench::ReplayedRace;

// A crossing group of the whole field in reverse running order, so that every car changes place
// against it.
TLineCrossings fieldGroup(const SessionModel &model)
{
    TLineCrossings group;
    group.TimeLine = u"SF"_s;
    const TArrayOfScoreboard &board = model.RunningOrderScoreboard;
    for (int64_t p = board.high(); p >= 1; --p) {
        const TCompetitorInfo &car = model.ViewCompetitors[board[p].CompetitorIndex];
        TCrossingInfo crossing;
        crossing.Number = car.Number;
        crossing.ElapsedTime = car.Telemetry.LastLineTime;
        crossing.TrackStatus = u"Y"_s;
        crossing.CrossingStatus = u"T"_s;
        crossing.Lap = car.Laps;
        crossing.GapOnTrack = car.GapOnTrack;
        group.Crossings.append(crossing);
    }
    return group;
}

void BM_RunningOrderRefresh(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    FeedInput &input = race.session->input();
    SessionModel &model = race.session->model();

    RunningOrderState order;
    order.Checks.Gap2Us = true;
    order.Checks.PostPitCar = true;
    order.Checks.HideInactive = false;
    order.GapThreshold = 1000;
    order.Docked = true;
    {
        const QMutexLocker lock(&input.InputLock);
        const TArrayOfScoreboard &board = model.RunningOrderScoreboard;
        // The team car in mid-field makes both team columns sum up and down the order.
        if (board.length() > 2)
            ResolveTeamCar(
                model, model.ViewCompetitors[board[board.length() / 2].CompetitorIndex].Number);
        order.FreezeAtCrossing(model, fieldGroup(model), 0, 0, 0);
    }
    for (auto _ : state) {
        const QMutexLocker lock(&input.InputLock);
        order.RefreshRunningOrder(model);
        benchmark::DoNotOptimize(order.cells());
    }
    state.counters["rows"] = double(order.LiveOrder.length() - 1);
    state.counters["frozen"] = double(order.FrozenOrder.length() - 1);
}

} // namespace

BENCHMARK(BM_RunningOrderRefresh)->Arg(200)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
