// One run of writes into a user's team workbook: the template opened, 33 x 40 cells written
// (numbers, with a text column and a formula column), the workbook saved, as the export window
// does after a lap of the whole field. Goal: under 50 ms.

#include "analysis/exchange/cellops.h"
#include "analysis/exchange/laptimeexport.h"
#include "analysis/exchange/teamexport.h"
#include "common/textutils.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"
#include "platform/workbook.h"
#include "replayedrace.h"
#include "support/xlsxtemplate.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

void BM_WriteTemplateWorkbook(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString original = dir.filePath(u"template.xlsx"_s);
    const QString file = dir.filePath(u"team.xlsx"_s);
    if (!vantrel::test::WriteTemplateWorkbook(original)) {
        state.SkipWithError("cannot write the template");
        return;
    }
    vantrel::CellOperations ops;
    for (int32_t row = 2; row <= 41; ++row) {
        for (int32_t column = 1; column <= 33; ++column) {
            if (column == 2)
                ops.text(u"Laps"_s, row, column, u"Driver %1"_s.arg(row));
            else if (column == 33)
                ops.formula(u"Laps"_s, row, column, u"=C%1-C%2"_s.arg(row).arg(row - 1));
            else
                ops.number(u"Laps"_s, row, column, 80.0 + row * 0.125 + column);
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(file);
        QFile::copy(original, file);
        state.ResumeTiming();
        const std::unique_ptr<vantrel::Workbook> book = vantrel::OpenXlsxWorkbook(file);
        const vantrel::CellWriteResult result = vantrel::ApplyCellOperations(*book, ops);
        if (!result.saved())
            state.SkipWithError(result.error.toStdString().c_str());
    }
    state.counters["cells"] = double(ops.operations().size());
}
BENCHMARK(BM_WriteTemplateWorkbook)->Unit(benchmark::kMillisecond);

// One tick of the team live export: the last lap of the team car, every field on, written into
// a workbook that already holds the whole race's rows, and saved. Goal: under 50 ms.
void BM_TeamExportTick(benchmark::State &state)
{
    using namespace vantrel;
    bench::ReplayedRace race(SimOptions::fullRace().laps);
    SessionModel &model = race.session->model();
    model.TeamCarInfo = model.LiveCompetitors[0];
    const int32_t laps = model.TeamCarInfo.Laps;
    QTemporaryDir dir;
    const QString file = dir.filePath(u"team.xlsx"_s);
    if (laps < 2 || !test::WriteTemplateWorkbook(file)) {
        state.SkipWithError("no race or no template");
        return;
    }
    TeamExportOptions options;
    options.sheetNames = {u"Laps"_s, u"Gaps"_s};
    const QStringList cells = TeamExportPopulatedCells(u"A10"_s);
    for (int f = 0; f < TeamFieldCount; ++f)
        options.fields[size_t(f)] = {true, u"Laps"_s, f == 0 ? u"A10"_s : cells[f - 1]};
    {
        CellOperations all;
        LiveTitles(model, options, all);
        for (int32_t lap = 1; lap < laps; ++lap)
            UpdateLap(model, options, lap, all);
        const std::unique_ptr<Workbook> book = OpenXlsxWorkbook(file);
        if (!ApplyCellOperations(*book, all).saved()) {
            state.SkipWithError("cannot write the race");
            return;
        }
    }
    const std::unique_ptr<Workbook> book = OpenXlsxWorkbook(file);
    for (auto _ : state) {
        CellOperations tick;
        TeamExportSummary(model, options, 0, tick);
        UpdateLap(model, options, laps, tick);
        const CellWriteResult result
            = ApplyCellOperations(*book, tick, {}, CellRefusal::SaveApplied);
        if (!result.saved())
            state.SkipWithError(result.error.toStdString().c_str());
    }
    state.counters["laps"] = double(laps);
}
BENCHMARK(BM_TeamExportTick)->Unit(benchmark::kMillisecond);

// One tick of the lap-time sheets: twenty enabled rows, each car on a sheet of its own that
// already holds its whole race, one new lap each (the timer also writes the lap before it
// again), built and saved. Goal: under 50 ms.
void BM_LapTimeSheetsTick(benchmark::State &state)
{
    using namespace vantrel;
    bench::ReplayedRace race(SimOptions::fullRace().laps);
    SessionModel &model = race.session->model();
    QTemporaryDir dir;
    const QString file = dir.filePath(u"team.xlsx"_s);
    if (model.LiveCompetitors.length() < 20 || !test::WriteTemplateWorkbook(file)) {
        state.SkipWithError("no race or no template");
        return;
    }
    std::vector<LapTimeExportRow> rows;
    QStringList sheets {u"Laps"_s, u"Gaps"_s};
    CellOperations setup;
    for (int64_t i = 0; i < 20; ++i) {
        LapTimeExportRow row;
        row.enabled = true;
        row.number = model.LiveCompetitors[i].Number;
        row.sheet = u"Car %1"_s.arg(i + 1);
        setup.addSheet(row.sheet);
        sheets << row.sheet;
        row.cells = LapTimeDefaultCells();
        for (int64_t s = 0; s < model.TrackData.SectionList.length(); ++s)
            row.sectionCells << ColumnNumberToLetters(int32_t(11 + s)) + u"1"_s;
        rows.push_back(row);
    }
    for (LapTimeExportRow &row : rows)
        row.sheetItems = sheets;
    {
        const LapTimePass all = BuildLapTimePass(model, rows, LapTimePassForm::UpdateAllLaps, true);
        for (const CellOperation &op : all.operations.operations()) {
            if (op.kind == CellOperation::Kind::Number)
                setup.number(op.sheet, op.range.firstRow, op.range.firstColumn, op.number);
            else
                setup.text(op.sheet, op.range.firstRow, op.range.firstColumn, op.text);
        }
        const std::unique_ptr<Workbook> book = OpenXlsxWorkbook(file);
        if (!ApplyCellOperations(*book, setup).saved()) {
            state.SkipWithError("cannot write the race");
            return;
        }
    }
    // Each car's last lap is the new one.
    for (LapTimeExportRow &row : rows) {
        const int32_t car = FindOrAddCompetitor(model, row.number, -1, false);
        row.lastLapUpdated = model.LiveCompetitors[car].Laps - 1;
    }
    const std::unique_ptr<Workbook> book = OpenXlsxWorkbook(file);
    qint64 cells = 0;
    for (auto _ : state) {
        const LapTimePass tick = BuildLapTimePass(model, rows, LapTimePassForm::Timer, true);
        cells = qint64(tick.operations.operations().size());
        const CellWriteResult result
            = ApplyCellOperations(*book, tick.operations, {}, CellRefusal::SaveApplied);
        if (!result.saved())
            state.SkipWithError(result.error.toStdString().c_str());
    }
    state.counters["cells"] = double(cells);
}
BENCHMARK(BM_LapTimeSheetsTick)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
