// One refresh of the main window's results grid over the simulator's full race (33 cars on the
// oval) after it has run through the program's live session: the row order, every cell's text
// and the overlay texts, then every cell's style with the heat map on, as the display tick works
// them out under the model lock, and the hand-over of the table to the grid's model.
//
//   BM_ResultsRefresh/<laps>   every column family of the grid: the race defaults, the
//                              comparison columns against P1, the car ahead and a team car
//                              (live gap on track), lap time remaining, pit, stint, green-lap
//                              and qualifying columns, track-gap, projection and lap-list
//                              columns with their rank patterns, four section columns, the
//                              best-lap and best-section heat columns of two sections, trap,
//                              logo, tyre, fuel and hybrid-gauge columns (64 columns)

#include "replayedrace.h"

#include "analysis/results/defaultcolumns.h"
#include "analysis/results/resultsrefresh.h"
#include "analysis/results/resultsstyle.h"
#include "grids/gridtablemodel.h"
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

QStringList benchColumns(const SessionModel &model)
{
    QStringList codes = DefaultRaceResultColumns();
    codes << u"PR"_s << u"BP"_s << u"FL"_s << u"FastTime"_s << u"\u00b1 FLT"_s << u"BestSpeed"_s
          << u"LastSpeed"_s << u"TOD"_s << u"ElapsedTime"_s << u"Optimal"_s << u"BRollLap"_s
          << u"\u00b1 PT"_s;
    codes << u"Pace"_s << u"Gap SPD"_s << u"Diff SPD"_s << u"TrackGap2Us"_s << u"LTR"_s
          << u"CLASS"_s;
    codes << u"STINT"_s << u"GLSP"_s << u"LST"_s << u"LSP_MAXG"_s << u"ThisPit"_s << u"QTarget"_s;
    codes << u"3rdFTime"_s << u"LAP_3"_s << u"LRank_2"_s << u"QRank_1"_s << u"TOP_5"_s
          << u"TOP_50%"_s;
    codes << u"GapToNext"_s << u"Tow FL"_s << u"Proj."_s << u"L2Pass"_s << u"FTwOT"_s
          << u"2ndFTime"_s;
    const TTrackData &track = model.TrackData;
    for (int64_t i = 0; i < track.SectionList.length() && i < 4; ++i)
        codes << track.SectionList[i].Name;
    for (int64_t i = 0; i < track.SectionList.length() && i < 2; ++i) {
        const QString name = track.SectionList[i].Name;
        codes << u"BL_"_s + name << u"BS_"_s + name;
    }
    // Trap speeds, the car's section, logos, tyres, fuel and the hybrid gauge.
    codes << u"TopSpeed"_s << u"SecSpd"_s << u"Make"_s << u"Engine"_s << u"TireLaps"_s << u"TMPG"_s
          << u"HybridG"_s;
    if (!track.SectionList.isEmpty())
        codes << u"BLD_"_s + track.SectionList[0].Name;
    return codes;
}

void BM_ResultsRefresh(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    FeedInput &input = race.session->input();
    SessionModel &model = race.session->model();

    ResultsRefreshInput refresh;
    {
        const QMutexLocker lock(&input.InputLock);
        refresh.Codes = benchColumns(model);
        // A team car makes the team-car columns sum the running order.
        if (model.LiveCompetitors.length() > 0)
            ResolveTeamCar(model, model.LiveCompetitors[0].Number);
    }
    refresh.Options.LiveGapOnTrack = true;
    ResultsStyleOptions styles;
    styles.HeatMap = true;
    GridTableModel grid;
    for (auto _ : state) {
        const QMutexLocker lock(&input.InputLock);
        ResultsRefresh result = RefreshSessionResults(model, refresh);
        StyleResultsTable(result.Cells, model,
            {result.RowCars, result.PositionGains, DefaultHeatMap()}, styles);
        grid.setCells(std::move(result.Cells));
    }
    state.counters["cars"] = double(grid.rowCount());
    state.counters["columns"] = double(grid.columnCount());
}

} // namespace

BENCHMARK(BM_ResultsRefresh)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
