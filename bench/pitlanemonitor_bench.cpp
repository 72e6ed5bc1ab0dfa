// The pit-lane monitor's refresh over the simulator's full race (33 cars, 200 laps, 12 timing
// lines) after it has run through the program's live session, with the whole field standing in
// the pit lane under caution: the reference order taken from the last full lap group's first line,
// the current order and its recent stops, every cell's text and look. What the 500 ms timer
// costs under the model lock on the main thread; the goal is 5 ms.
//
//   BM_PitLaneMonitorRefresh/<laps>

#include "replayedrace.h"

#include "analysis/linechart/linechart.h"
#include "analysis/pitlane/pitlanemonitor.h"
#include "analysis/pitlane/pitlanemonitorcells.h"
#include "feed/feedinput.h"
#include "store/sessiondatabase.h"

#include <benchmark/benchmark.h>

#include <QMutexLocker>

using namespace vantrel;

namespace {

using bench::ReplayedRace;

void BM_PitLaneMonitorRefresh(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    FeedInput &input = race.session->input();
    SessionModel &model = race.session->model();
    PitLaneMonitor monitor;
    PitLaneMonitorWidthOptions widthOptions;
    widthOptions.ShowDetails = true;
    widthOptions.MinimumRequiredTime = 60000;
    monitor.setColumns(DefaultPitLaneMonitorTitles(),
        PitLaneMonitorWidths(DefaultPitLaneMonitorTitles(), {}, 40, widthOptions,
            [](const QString &sample) { return int32_t(sample.size() * 8); }));
    monitor.Settings.MinimumRequiredTime = 60000;
    monitor.GapThreshold = 1000;
    PitLaneMonitorDrawOptions options;
    options.MinimumRequiredTime = 60000;
    options.GapThreshold = 1000;
    options.Race = true;
    {
        const QMutexLocker lock(&input.InputLock);
        // The crossing groups are the line chart's: it places the LineCrossingLog rows.
        LineChart chart;
        chart.Reset(model);
        chart.LoadCrossings(model, race.session->database().connection());
        model.LiveSessionInfo.TrackStatus = QStringLiteral("Y");
        model.LiveSessionInfo.RunType = QStringLiteral("R");
        TArrayOfScoreboard lane;
        lane.append(TScoreboard {});
        for (int64_t k = 0; k < model.LiveCompetitors.length(); ++k) {
            if (model.LiveCompetitors[k].PitLanePassages.isEmpty())
                model.LiveCompetitors[k].PitLanePassages.append(TSectionTimes {});
            lane.append(TScoreboard {int32_t(k), 0});
        }
        model.PitLaneScoreboard = lane;
        // The latest lap group whose first line every car has crossed.
        monitor.FreezeLapIndex = -1;
        for (int64_t g = model.LapDetailList.length() - 1; g >= 0 && monitor.FreezeLapIndex < 0;
             --g) {
            const auto &lines = model.LapDetailList[g].Lines;
            if (!lines.isEmpty() && lines[0].Crossings.length() >= model.LiveCompetitors.length())
                monitor.FreezeLapIndex = int32_t(g);
        }
    }
    int64_t rows = 0;
    for (auto _ : state) {
        const QMutexLocker lock(&input.InputLock);
        monitor.TimerRefresh(model);
        CellTable cells = monitor.cells();
        StylePitLaneMonitorCells(cells, monitor.CurrentOrder, model, options);
        rows = cells.rowCount();
        benchmark::DoNotOptimize(cells);
    }
    state.counters["rows"] = double(rows);
    state.counters["reference"] = double(monitor.ReferenceOrder.length() - 1);
}

BENCHMARK(BM_PitLaneMonitorRefresh)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
