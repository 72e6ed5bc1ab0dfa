// One run of writes into a user's team workbook: the template opened, 33 x 40 cells written
// (numbers, with a text column and a formula column), the workbook saved, as the export window
// does after a lap of the whole field. Goal: under 50 ms.

#include "analysis/exchange/cellops.h"
#include "analysis/exchange/teamexport.h"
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

} // namespace

BENCHMARK_MAIN();
