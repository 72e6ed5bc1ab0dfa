// One refresh of the main window's live-sections grid for a field of 33 cars on a track of 20
// sections, as the display tick works it out under the model lock: the row order, every row's
// fixed, projection and section cells, every cell's look, and the hand-over of the table to the
// grid's model.
//
//   BM_LiveSectionsRefresh/<laps>   cars that have done that many laps, each in the middle of
//                                   its next one; 12 fixed columns, Rolling and 40 section ones
//   BM_FastestSplitsFill/<laps>     the fastest-splits grid over the same columns, team car 3

#include "analysis/livesections/fastestsplits.h"
#include "analysis/livesections/fastestsplitsstyle.h"
#include "analysis/livesections/livesectionscolumns.h"
#include "analysis/livesections/livesectionsrefresh.h"
#include "grids/gridtablemodel.h"
#include "model/sessionmodel.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

constexpr int32_t Cars = 33;
constexpr int32_t Sections = 20;

// A field in 1 ms units on a 2.5 mile road course; section k ends at line "L<k>", the last at
// the control line. Each car has its laps done and half of the next.
void buildField(SessionModel &model, int32_t laps)
{
    TSessionInfo &session = model.LiveSessionInfo;
    session.TimeUnit = 1;
    session.Decimals = 3;
    session.RunType = u"R"_s;
    session.TrackLength = 2.5;
    session.TrackStatus = u"G"_s;
    TTrackData &track = model.TrackData;
    track.ControlLine = u"SF"_s;
    track.PitControlLine = u"SF"_s;
    for (int32_t k = 1; k <= Sections; ++k) {
        TSectionData section;
        section.Name = u"S"_s + QString::number(k);
        section.SectionType = k % 5 == 0 ? u"T"_s : u"S"_s;
        section.Length = 2.5 / Sections;
        section.EndDistance = 4023.36 * k / Sections;
        section.EndLine = k == Sections ? u"SF"_s : u"L"_s + QString::number(k);
        track.SectionList.append(section);
    }
    track.Sections = Sections;
    TArrayOfScoreboard order;
    order.append(TScoreboard {});
    for (int32_t c = 0; c < Cars; ++c) {
        TCompetitorInfo car;
        car.Number = QString::number(c + 1);
        car.LastName = u"Driver "_s + car.Number;
        car.Rank = c + 1;
        car.Status = u"Active"_s;
        car.Laps = laps;
        car.FastLap = 2;
        const int32_t sectionTime = 4000 + c * 7;
        car.FastTime = int64_t(sectionTime) * Sections;
        car.LapTime = car.FastTime + 150;
        car.ProjectedLapTime = int32_t(car.LapTime);
        car.DeltaToOwnBest = 150;
        car.GapOnTrackText = u"1.234"_s;
        int32_t elapsed = 0;
        for (int32_t lap = 0; lap <= laps + 1; ++lap) {
            TLapTimes record;
            for (int32_t k = 0; k < Sections; ++k) {
                TSectionTimes entry;
                const bool done = lap <= laps || k < Sections / 2;
                if (lap > 0 && done) {
                    entry.SectionTime = sectionTime + (lap + k) % 9;
                    elapsed += entry.SectionTime;
                    entry.ElapsedTime = elapsed;
                }
                record.SectionTimes.append(entry);
            }
            car.LapList.append(record);
        }
        car.ElapsedTime = elapsed - int64_t(sectionTime) * (Sections / 2);
        car.BestLap = car.LapList[1];
        car.BestLap.LapTime = car.FastTime;
        car.OptimalLap = car.BestLap;
        model.LiveCompetitors.append(car);
        order.append(TScoreboard {c, 0});
    }
    model.OverallScoreboard = order;
    model.BestTimeScoreboard = order;
    model.SessionBestSections = model.LiveCompetitors[0].BestLap;
    session.ElapsedSeconds
        = double(
              model.LiveCompetitors[0].LapList[laps + 1].SectionTimes[Sections / 2 - 1].ElapsedTime)
            / 1000.0
        + 1.0;
    model.ViewCompetitors = model.LiveCompetitors;
    model.ViewScoreboard = model.OverallScoreboard;
    model.ViewSessionInfo = model.LiveSessionInfo;
}

void BM_LiveSectionsRefresh(benchmark::State &state)
{
    SessionModel model;
    buildField(model, int32_t(state.range(0)));

    LiveColumns columns;
    LiveLayoutOptions layout;
    layout.BasicFieldsOnly = false;
    SetupLiveSectionsColumns(
        columns, LiveLayoutTrackOf(model), layout, LiveLayoutSender::Application);
    LiveRefreshInput input;
    for (const LiveColumn &column : columns) {
        input.Titles.append(column.Title);
        input.Widths.push_back(40);
    }
    input.Row.ClearSectionsOnNewLap = false;
    input.Style.Grid.TeamCarNumbers = u"3,9"_s;
    GridTableModel grid;
    for (auto _ : state) {
        LiveRefresh pass = RefreshLiveSections(model, input);
        grid.setCells(std::move(pass.Cells));
        input.RowCount = grid.rowCount();
        input.FlashPhase = !input.FlashPhase;
    }
    state.counters["rows"] = double(grid.rowCount());
    state.counters["columns"] = double(grid.columnCount());
}

// The fastest-splits grid of the same field with car 3 as the team car: the fill of its seven
// rows and their looks, as the refresh runs it after the live rows.
void BM_FastestSplitsFill(benchmark::State &state)
{
    SessionModel model;
    buildField(model, int32_t(state.range(0)));
    model.TeamCarInfo = model.LiveCompetitors[2];
    model.TeamCarInfo.DisplayNumber = model.TeamCarInfo.Number;

    LiveColumns columns;
    LiveLayoutOptions layout;
    layout.BasicFieldsOnly = false;
    SetupLiveSectionsColumns(
        columns, LiveLayoutTrackOf(model), layout, LiveLayoutSender::Application);
    for (LiveColumn &column : columns)
        column.Width = 40;
    const FastestSplitsColumnsLayout splits
        = SyncFastestSplitsColumns(columns, LiveLayoutTrackOf(model).Sections, layout, {});
    FastestSplitsInput input;
    for (size_t c = 0; c < columns.size(); ++c) {
        input.LiveTitles.append(columns[c].Title);
        input.Titles.append(splits.Columns[c].Title);
        input.Widths.push_back(40);
    }
    input.Options.HideDeltas = false;
    SplitsStyleOptions style;
    style.Grid.TeamCarNumbers = u"3"_s;
    CellTable empty(FastestSplitsDataRows, int32_t(columns.size()));
    for (int32_t c = 0; c < empty.columnCount(); ++c)
        empty.title(c).Text = input.Titles.at(c);
    for (auto _ : state) {
        CellTable cells = empty;
        updateFastestSplits(model, cells, input);
        StyleFastestSplits(cells, model, input.LiveTitles, style);
        benchmark::DoNotOptimize(cells);
    }
}

} // namespace

BENCHMARK(BM_LiveSectionsRefresh)->Arg(5)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastestSplitsFill)->Arg(5)->Arg(200)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
