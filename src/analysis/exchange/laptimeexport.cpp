/*
 * Turns the laps of the cars in the export rows into cell writes for a workbook, and works out
 * afterwards which laps were saved. BuildLapTimePass picks cars and laps and has UpdateLapTimes
 * append each lap's cells to one operation list, with a list of names kept in step. Once the
 * operations were applied, LapTimePassApplied compares each lap's end position in that list with
 * how far the write got. Both need the same rows in the same order, since laps refer to them by
 * index.
 */
#include "analysis/exchange/laptimeexport.h"

#include "common/textutils.h"
#include "common/timetext.h"
#include "model/competitorregistry.h"
#include "model/lapnumbering.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "platform/workbook.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

double lapTimeExportSeconds(const SessionModel &model, int64_t value)
{
    return WorkbookSeconds(value, model.LiveSessionInfo.TimeUnit);
}

// The workbook's spelling of the row's sheet; empty when its text is none of the items.
QString lapTimeExportSheet(const LapTimeExportRow &row)
{
    // Case is ignored in the match, but the item's own spelling is returned, so operations and
    // recorded laps name the sheet alike.
    for (const QString &item : row.sheetItems) {
        if (item.compare(row.sheet, Qt::CaseInsensitive) == 0)
            return item;
    }
    return {};
}

} // namespace

QString LapTimeCellName(LapTimeCell cell)
{
    // The enum value is the index, so these names and the default cells below must keep the order
    // of LapTimeCell.
    static const std::array<QString, LapTimeCellCount> names {u"CarNr"_s, u"Lap"_s, u"LapTime"_s,
        u"Flag"_s, u"Crossing"_s, u"Driver"_s, u"ElapsedTime"_s, u"Rank"_s, u"Diff"_s, u"Gap"_s};
    return names[size_t(cell)];
}

const std::array<QString, LapTimeCellCount> &LapTimeDefaultCells()
{
    static const std::array<QString, LapTimeCellCount> cells {
        u"A1"_s, u"B1"_s, u"C1"_s, u"E1"_s, u"D1"_s, u"F1"_s, u"G1"_s, u"H1"_s, u"I1"_s, u"J1"_s};
    return cells;
}

// Cells appended before a refused box stay in out together with their names, so a lap that is not
// written can still leave operations behind; only the written flag tells that it is complete.
LapTimeLapWrite UpdateLapTimes(const SessionModel &model, const LapTimeExportRow &row,
    const TLapTimes &lap, bool lapTimeMinutes, CellOperations &out, QStringList &names)
{
    LapTimeLapWrite result;
    const QString sheet = lapTimeExportSheet(row);
    if (sheet.isEmpty())
        return result;
    const int32_t decimals = model.LiveSessionInfo.Decimals;
    // The box's cell lap n rows down, or a refusal that ends the lap.
    const auto place = [&](const QString &cellText, const QString &name, CellPosition &at) {
        at = CellOfText(cellText);
        // The check runs on the shifted row, so a cell that is valid itself can be refused for a
        // high lap number. Cell A1 and lap 5 give A6.
        at.row += lap.Lap;
        try {
            CheckCell(at.row, at.column);
        } catch (const WorkbookError &error) {
            result.failure = name + u" - "_s + error.reason();
            return false;
        }
        return true;
    };
    for (int c = 0; c < LapTimeCellCount; ++c) {
        const QString &cellText = row.cells[size_t(c)];
        if (cellText.isEmpty())
            continue;
        const QString name = LapTimeCellName(LapTimeCell(c));
        CellPosition at;
        if (!place(cellText, name, at))
            return result;
        // A box can add more than one operation, so the names to add are counted from here. Entry
        // k of names must belong to operation k, because LapTimePassApplied looks up the refused
        // box by that index.
        const size_t before = out.operations().size();
        switch (LapTimeCell(c)) {
        case LapTimeCell::CarNr:
            out.text(sheet, at.row, at.column, row.number); // "07" stays "07"
            break;
        case LapTimeCell::Lap:
            out.number(sheet, at.row, at.column, lap.Lap);
            break;
        case LapTimeCell::LapTime: {
            const double seconds = lapTimeExportSeconds(model, lap.LapTime);
            // The setting affects the lap time only; the elapsed time below takes the time form
            // either way.
            if (lapTimeMinutes)
                out.time(sheet, at.row, at.column, seconds, decimals);
            else
                out.numberOrText(sheet, at.row, at.column, FixedSecondsText(seconds, 10, decimals));
            break;
        }
        case LapTimeCell::Flag:
            out.text(sheet, at.row, at.column, lap.TrackStatus);
            break;
        case LapTimeCell::Crossing:
            out.text(sheet, at.row, at.column, lap.LapStatus);
            break;
        case LapTimeCell::Driver:
            out.name(sheet, at.row, at.column, lap.Driver);
            break;
        case LapTimeCell::ElapsedTime:
            out.time(
                sheet, at.row, at.column, lapTimeExportSeconds(model, lap.ElapsedTime), decimals);
            break;
        case LapTimeCell::Rank:
            out.number(sheet, at.row, at.column, lap.Rank);
            break;
        case LapTimeCell::Diff:
            out.numberOrText(sheet, at.row, at.column, lap.Diff);
            break;
        case LapTimeCell::Gap:
            out.numberOrText(sheet, at.row, at.column, lap.Gap);
            break;
        }
        // Each operation carries the box's name, a time's two included.
        for (size_t k = before; k < out.operations().size(); ++k)
            names << name;
    }
    for (qsizetype i = 0; i < row.sectionCells.size(); ++i) {
        if (row.sectionCells[i].isEmpty())
            continue;
        // Box 0 looks for S01 and box 9 for S10. The result is the section's index in the model,
        // which need not equal the box number; it also picks the lap's section time and appears in
        // the failure name.
        const int32_t k
            = FindSectionIndex(model, u"S"_s + PadLeft(QString::number(i + 1), 2, u"0"_s));
        if (k < 0 || k >= lap.SectionTimes.length())
            continue;
        const QString name = u"SectionTimes ("_s + QString::number(k) + u')';
        CellPosition at;
        if (!place(row.sectionCells[i], name, at))
            return result;
        out.number(
            sheet, at.row, at.column, lapTimeExportSeconds(model, lap.SectionTimes[k].SectionTime));
        names << name;
    }
    // Empty boxes and skipped sections do not keep a lap from counting as written.
    result.written = true;
    return result;
}

LapTimePass BuildLapTimePass(SessionModel &model, const std::vector<LapTimeExportRow> &rows,
    LapTimePassForm form, bool lapTimeMinutes)
{
    LapTimePass pass;
    for (size_t r = 0; r < rows.size(); ++r) {
        const LapTimeExportRow &row = rows[r];
        if (!row.enabled)
            continue;
        const int32_t carIndex = FindOrAddCompetitor(model, row.number, -1, false);
        if (carIndex < 0)
            continue;
        // These two forms pass over a car without laps beyond the last written one; the other two
        // skip this test and so can write known laps again.
        const bool onNewLaps = form == LapTimePassForm::Timer || form == LapTimePassForm::Refresh;
        if (onNewLaps && model.LiveCompetitors[carIndex].Laps <= row.lastLapUpdated)
            continue;
        // Timer and UpdateNew start at the last written lap itself, not after it: with 7 stored
        // and a list reaching index 9 they take 7, 8 and 9. With 0 stored, Timer starts at index 1
        // and UpdateNew at index 0.
        int64_t first = 1;
        if (form == LapTimePassForm::Timer)
            first = std::max(row.lastLapUpdated, 1);
        else if (form == LapTimePassForm::UpdateNew)
            first = std::max(row.lastLapUpdated, 0);
        for (int64_t j = first; j < model.LiveCompetitors[carIndex].LapList.length(); ++j) {
            if (model.LiveCompetitors[carIndex].LapList[j].LapTime < 1)
                continue; // not timed yet
            // Numbering has to precede the copy, because the copy's lap number sets the rows
            // written to and later becomes the row's last written lap.
            NumberLapByIndex(model, carIndex, int32_t(j));
            const TLapTimes lap = model.LiveCompetitors[carIndex].LapList[j];
            const LapTimeLapWrite write
                = UpdateLapTimes(model, row, lap, lapTimeMinutes, pass.operations, pass.names);
            // A refused lap does not stop the pass, and a later refusal replaces this text.
            if (!write.failure.isEmpty())
                pass.failure = write.failure;
            // The end counts every operation so far, including those left by refused laps. Three
            // laps of four cells each end at 4, 8 and 12.
            if (write.written)
                pass.laps.push_back({int(r), lap.Lap, lapTimeExportSheet(row),
                    qint64(pass.operations.operations().size())});
        }
    }
    return pass;
}

LapTimePassOutcome LapTimePassApplied(const LapTimePass &pass,
    const std::vector<LapTimeExportRow> &rows, const CellWriteResult &result)
{
    LapTimePassOutcome outcome;
    outcome.failure = pass.failure;
    // Starting from the old values lets a row without a newly saved lap keep its own.
    for (const LapTimeExportRow &row : rows)
        outcome.lastLapUpdated.push_back(row.lastLapUpdated);
    qint64 reached = 0;
    if (result.saved()) {
        reached = qint64(pass.operations.operations().size());
    } else if (result.failedAt >= 0) {
        // Operations before the failed index count as done: with laps ending at 4, 8 and 12, a
        // failure at index 9 confirms the first two. Without a save or a failed index, reached
        // stays 0.
        reached = result.failedAt;
        // A refused write replaces the caption left from building; an index beyond the names
        // leaves that caption standing.
        if (result.failedAt < pass.names.size())
            outcome.failure = pass.names[result.failedAt] + u" - "_s + result.error;
    }
    for (const LapTimePass::Lap &lap : pass.laps) {
        // Laps come in writing order, so the last one of a row that passes this test sets its
        // value.
        if (lap.end <= reached && !result.missingSheets.contains(lap.sheet)
            && size_t(lap.row) < outcome.lastLapUpdated.size())
            outcome.lastLapUpdated[size_t(lap.row)] = lap.lap;
    }
    return outcome;
}

} // namespace vantrel
