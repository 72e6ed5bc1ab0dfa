// The timeline audit's refresh over the simulator's full race (33 cars, 200 laps) after it has
// run through the program's live session, with four monitors on the track's first lines (SF
// among them). It runs under the model lock on the main thread:
//
//   BM_TimeLineRefreshAfterOneCrossing  one new crossing at SF entered into the four tables and
//                                       their new cells made; must stay under 5 ms
//   BM_TimeLineChooseStartFinish        SF chosen on a fresh table: its whole table and cells

#include "replayedrace.h"

#include "analysis/timelineaudit/timelinetables.h"
#include "feed/feedinput.h"
#include "model/sessionmodel.h"
#include "store/sessiondatabase.h"

#include <benchmark/benchmark.h>

#include <QMutexLocker>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

using bench::ReplayedRace;

int64_t timeLineBenchIndex(const SessionModel &model, const QString &name)
{
    for (int64_t i = 0; i < model.TrackData.TimeLines.length(); ++i) {
        if (model.TrackData.TimeLines[i].Name == name)
            return i;
    }
    return -1;
}

void BM_TimeLineRefreshAfterOneCrossing(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    FeedInput &input = race.session->input();
    SessionModel &model = race.session->model();
    const QSqlDatabase db = race.session->database().connection();
    const QMutexLocker lock(&input.InputLock);
    const int64_t sf = timeLineBenchIndex(model, u"SF"_s);
    if (sf < 0 || sf >= model.LineCrossingList.length()) {
        state.SkipWithError("the race has no SF crossings");
        return;
    }
    QStringList lines = {u"SF"_s};
    for (int64_t i = 0; i < model.TrackData.TimeLines.length() && lines.size() < 4; ++i) {
        if (!lines.contains(model.TrackData.TimeLines[i].Name))
            lines.append(model.TrackData.TimeLines[i].Name);
    }
    TimeLineTables tables;
    std::vector<TimeLineMonitorState> monitors(size_t(lines.size()));
    std::vector<TimeLineMonitorState *> states;
    std::vector<CellTable> cells(monitors.size());
    for (size_t m = 0; m < monitors.size(); ++m) {
        SelectTimeLine(model, tables, monitors[m], lines.at(qsizetype(m)));
        states.push_back(&monitors[m]);
    }
    RefreshTimeLineMonitors(model, db, states);
    const TimeLineCellOptions options;
    for (size_t m = 0; m < monitors.size(); ++m)
        AppendTimeLineCells(*monitors[m].Table, 0, options, cells[m]);

    DynArray<TCrossingInfo> &crossings = model.LineCrossingList[sf].Crossings;
    TCrossingInfo next = crossings[crossings.high()];
    for (auto _ : state) {
        next.ElapsedTime += 100;
        crossings.append(next);
        RefreshTimeLineMonitors(model, db, states);
        for (size_t m = 0; m < monitors.size(); ++m)
            AppendTimeLineCells(*monitors[m].Table, cells[m].rowCount(), options, cells[m]);
    }
    state.counters["monitors"] = double(monitors.size());
    state.counters["sfRows"] = double(monitors[0].Table->rows().size());
}

void BM_TimeLineChooseStartFinish(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    FeedInput &input = race.session->input();
    SessionModel &model = race.session->model();
    const QSqlDatabase db = race.session->database().connection();
    const QMutexLocker lock(&input.InputLock);
    size_t rows = 0;
    for (auto _ : state) {
        TimeLineTables tables;
        TimeLineMonitorState monitor;
        SelectTimeLine(model, tables, monitor, u"SF"_s);
        const std::vector<TimeLineMonitorState *> states {&monitor};
        RefreshTimeLineMonitors(model, db, states);
        CellTable cells;
        AppendTimeLineCells(*monitor.Table, 0, TimeLineCellOptions(), cells);
        rows = size_t(cells.rowCount());
    }
    state.counters["rows"] = double(rows);
}

BENCHMARK(BM_TimeLineRefreshAfterOneCrossing)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeLineChooseStartFinish)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
