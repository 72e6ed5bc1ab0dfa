#include "analysis/exchange/laptimeexport.h"
#include "model/sessionmodel.h"
#include "platform/memoryworkbook.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Car "7" with laps 1 to 10 of 83.4567 s at 4 decimals (time unit 10), on a track whose
// sections are named S01 and S02; one enabled row with the new-row cells on sheet "Laps".
struct LapTimeExportFixture
{
    SessionModel model;
    MemoryWorkbook book {QStringList {u"Laps"_s, u"Gaps"_s}};
    std::vector<LapTimeExportRow> rows;

    LapTimeExportFixture()
    {
        model.LiveSessionInfo.TimeUnit = 10;
        model.LiveSessionInfo.Decimals = 4;
        model.TrackData.SectionList.setLength(2);
        model.TrackData.SectionList[0].Name = u"S01"_s;
        model.TrackData.SectionList[1].Name = u"S02"_s;
        model.LiveCompetitors.setLength(2);
        model.LiveCompetitors[0].Number = u"3"_s;
        TCompetitorInfo &car = model.LiveCompetitors[1];
        car.Number = u"7"_s;
        car.Laps = 10;
        car.LapList.setLength(11);
        for (int lap = 1; lap <= 10; ++lap) {
            TLapTimes &L = car.LapList[lap];
            L.Lap = lap;
            L.LapTime = 834567;
            L.ElapsedTime = 834567LL * lap;
            L.Rank = 2;
            L.LapStatus = u"T"_s;
            L.TrackStatus = u"G"_s;
            L.Driver = u"Ann Lee"_s;
            L.Diff = u"1.5"_s;
            L.Gap = u"0.25"_s;
            L.SectionTimes.setLength(2);
            L.SectionTimes[0].SectionTime = 412340;
            L.SectionTimes[1].SectionTime = 422227;
        }
        LapTimeExportRow row;
        row.enabled = true;
        row.number = u"7"_s;
        row.sheet = u"laps"_s; // letter case ignored
        row.sheetItems = book.sheetNames();
        row.cells = LapTimeDefaultCells();
        row.sectionCells = {u"K1"_s, u"L1"_s};
        rows.push_back(row);
    }

    TCompetitorInfo &car() { return model.LiveCompetitors[1]; }

    // The pass built, applied to the book and read back into the rows.
    LapTimePassOutcome run(LapTimePassForm form, bool minutes = false)
    {
        const LapTimePass pass = BuildLapTimePass(model, rows, form, minutes);
        EXPECT_EQ(pass.names.size(), qsizetype(pass.operations.operations().size()));
        const CellWriteResult result
            = ApplyCellOperations(book, pass.operations, {}, CellRefusal::SaveApplied);
        LapTimePassOutcome outcome = LapTimePassApplied(pass, rows, result);
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i].lastLapUpdated = outcome.lastLapUpdated[i];
        return outcome;
    }

    QString text(int32_t row, int32_t column) const { return book.cellText(0, row, column); }
    bool isText(int32_t row, int32_t column) const
    {
        const MemoryWorkbook::Cell *cell = book.cell(0, row, column);
        return cell && cell->isText;
    }
    // The rows of the sheet that hold a lap number in column B.
    std::vector<int32_t> lapRows() const
    {
        std::vector<int32_t> found;
        for (int32_t r = 1; r <= 20; ++r) {
            if (!text(r, 2).isEmpty())
                found.push_back(r);
        }
        return found;
    }
};

TEST(LapTimeExport, OneLapFillsTheDefaultCellsLapRowsDown)
{
    LapTimeExportFixture f;
    f.car().LapList[3].Rank = 12;
    CellOperations ops;
    QStringList names;
    const LapTimeLapWrite write
        = UpdateLapTimes(f.model, f.rows[0], f.car().LapList[3], false, ops, names);
    EXPECT_TRUE(write.written);
    EXPECT_TRUE(write.failure.isEmpty());
    ASSERT_TRUE(ApplyCellOperations(f.book, ops).saved());
    struct Expected
    {
        int32_t column;
        const char16_t *text;
        bool isText;
    };
    // Times, the position and the gap texts that read as numbers are number cells, as the
    // spreadsheet program makes of them; the elapsed time a day fraction in the time format.
    const Expected row4[] = {{1, u"7", true}, {2, u"3", false}, {3, u"83.4567", false},
        {4, u"T", true}, {5, u"G", true}, {6, u"Ann Lee", true},
        {7, u"0.0028978020833333334", false}, {8, u"12", false}, {9, u"1.5", false},
        {10, u"0.25", false}, {11, u"41.234", false}, {12, u"42.2227", false}};
    for (const Expected &e : row4) {
        EXPECT_EQ(f.text(4, e.column), QString::fromUtf16(e.text)) << e.column;
        EXPECT_EQ(f.isText(4, e.column), e.isText) << e.column;
    }
    EXPECT_EQ(f.book.cell(0, 4, 7)->numberFormat, u"[hh]:mm:ss.0000"_s);
    EXPECT_EQ(names.size(), qsizetype(ops.operations().size()));
    EXPECT_EQ(names.first(), u"CarNr"_s);
    EXPECT_EQ(names.last(), u"SectionTimes (1)"_s);

    // "m:ss.nnn" gives the lap time the time format; a gap that is no number stays a text.
    f.car().LapList[3].Gap = u"1 Lap"_s;
    CellOperations minutes;
    UpdateLapTimes(f.model, f.rows[0], f.car().LapList[3], true, minutes, names);
    ASSERT_TRUE(ApplyCellOperations(f.book, minutes).saved());
    EXPECT_EQ(f.text(4, 3), u"0.0009659340277777778"_s);
    EXPECT_EQ(f.book.cell(0, 4, 3)->numberFormat, u"[hh]:mm:ss.0000"_s);
    EXPECT_EQ(f.text(4, 10), u"1 Lap"_s);
    EXPECT_TRUE(f.isText(4, 10));
}

TEST(LapTimeExport, SectionBoxesFindTheirSectionByTwoDigitName)
{
    struct Case
    {
        const char16_t *name;
        const char16_t *alias;
        bool written;
    };
    const Case cases[] = {
        {u"S1", u"", false}, {u"S01", u"", true}, {u"s01", u"", true}, {u"Turn 1", u"S01", true}};
    for (const Case &c : cases) {
        LapTimeExportFixture f;
        f.model.TrackData.SectionList[0].Name = QString::fromUtf16(c.name);
        f.model.TrackData.SectionList[0].Alias = QString::fromUtf16(c.alias);
        f.model.TrackData.SectionList[1].Name = u"S2"_s;
        CellOperations ops;
        QStringList names;
        EXPECT_TRUE(
            UpdateLapTimes(f.model, f.rows[0], f.car().LapList[3], false, ops, names).written);
        ASSERT_TRUE(ApplyCellOperations(f.book, ops).saved());
        EXPECT_EQ(f.text(4, 11).isEmpty(), !c.written) << QString::fromUtf16(c.name).toStdString();
        EXPECT_TRUE(f.text(4, 12).isEmpty()); // S2 is not "S02"
    }
}

TEST(LapTimeExport, RefusedCellEndsItsLapAndKeepsTheLastLap)
{
    LapTimeExportFixture f;
    f.rows[0].lastLapUpdated = 2;
    f.car().Laps = 3;
    f.rows[0].cells[size_t(LapTimeCell::Gap)] = u"12"_s; // no column
    const LapTimePassOutcome outcome = f.run(LapTimePassForm::Timer);
    EXPECT_TRUE(outcome.failure.startsWith(u"Gap - "_s)) << qPrintable(outcome.failure);
    EXPECT_GT(outcome.failure.size(), 6);
    EXPECT_EQ(f.rows[0].lastLapUpdated, 2);
    // Laps 2 and 3 were tried: the boxes before Gap written, no section time.
    for (int32_t row : {3, 4}) {
        EXPECT_EQ(f.text(row, 9), u"1.5"_s);
        EXPECT_TRUE(f.text(row, 11).isEmpty());
    }

    // A sheet that is none of the row's items writes nothing and is no failure.
    LapTimeExportFixture g;
    g.rows[0].sheet = u"Select"_s;
    const LapTimePassOutcome none = g.run(LapTimePassForm::UpdateAllLaps);
    EXPECT_TRUE(none.failure.isEmpty());
    EXPECT_TRUE(g.lapRows().empty());
    EXPECT_EQ(g.rows[0].lastLapUpdated, 0);
}

TEST(LapTimeExport, PassFormsWriteTheLapsTheyAreFor)
{
    LapTimeExportFixture f;
    // The timer: the first tick from lap 1, then nothing until the car has a lap more.
    f.car().Laps = 4;
    f.run(LapTimePassForm::Timer);
    EXPECT_EQ(f.rows[0].lastLapUpdated, 10); // every timed lap of the list
    f.book = MemoryWorkbook({u"Laps"_s, u"Gaps"_s});
    f.run(LapTimePassForm::Timer);
    f.run(LapTimePassForm::Refresh);
    EXPECT_TRUE(f.lapRows().empty());

    // A new lap: the timer writes the last written lap again and the new one.
    f.rows[0].lastLapUpdated = 9;
    f.car().Laps = 10;
    f.run(LapTimePassForm::Timer);
    EXPECT_EQ(f.lapRows(), (std::vector<int32_t> {10, 11}));
    EXPECT_EQ(f.rows[0].lastLapUpdated, 10);

    // The buttons write whatever the lap count: from lap 1, or from the last written lap.
    f.book = MemoryWorkbook({u"Laps"_s, u"Gaps"_s});
    f.rows[0].lastLapUpdated = 8;
    f.run(LapTimePassForm::UpdateNew);
    EXPECT_EQ(f.lapRows(), (std::vector<int32_t> {9, 10, 11}));
    f.run(LapTimePassForm::UpdateAllLaps);
    EXPECT_EQ(f.lapRows().size(), 10u);

    // A disabled row or a car not in the field is skipped.
    f.book = MemoryWorkbook({u"Laps"_s, u"Gaps"_s});
    f.rows[0].number = u"99"_s;
    f.run(LapTimePassForm::UpdateAllLaps);
    f.rows[0].number = u"7"_s;
    f.rows[0].enabled = false;
    f.run(LapTimePassForm::UpdateAllLaps);
    EXPECT_TRUE(f.lapRows().empty());
}

TEST(LapTimeExport, UnnumberedLapTakesItsIndexAndUntimedLapIsSkipped)
{
    LapTimeExportFixture f;
    f.car().LapList[9].Lap = 0;
    f.car().LapList[10].LapTime = 0;
    f.rows[0].lastLapUpdated = 8;
    f.run(LapTimePassForm::Timer);
    EXPECT_EQ(f.car().LapList[9].Lap, 9);
    EXPECT_EQ(f.lapRows(), (std::vector<int32_t> {9, 10}));
    EXPECT_EQ(f.text(10, 2), u"9"_s);
    EXPECT_EQ(f.rows[0].lastLapUpdated, 9);
}

TEST(LapTimeExport, WritesTheWorkbookRefusedOrMissedDoNotCount)
{
    LapTimeExportFixture f;
    LapTimeExportRow second = f.rows[0];
    second.number = u"3"_s;
    second.sheet = u"Gaps"_s;
    f.rows.push_back(second);
    f.model.LiveCompetitors[0].Laps = 1;
    f.model.LiveCompetitors[0].LapList = f.car().LapList.copy();
    const LapTimePass pass = BuildLapTimePass(f.model, f.rows, LapTimePassForm::Refresh, false);
    ASSERT_EQ(pass.laps.size(), 20u);

    // Refused at the third operation of lap 2 of car 7 (fifteen per lap: the elapsed time's
    // format and the widths for it and the driver among them): lap 1 counts.
    CellWriteResult refused;
    refused.error = u"disk full"_s;
    refused.failedAt = 17;
    LapTimePassOutcome outcome = LapTimePassApplied(pass, f.rows, refused);
    EXPECT_EQ(outcome.lastLapUpdated, (std::vector<int32_t> {1, 0}));
    EXPECT_EQ(outcome.failure, u"LapTime - disk full"_s);

    // Saved, but the second row's sheet was gone.
    CellWriteResult saved;
    saved.missingSheets = {u"Gaps"_s};
    outcome = LapTimePassApplied(pass, f.rows, saved);
    EXPECT_EQ(outcome.lastLapUpdated, (std::vector<int32_t> {10, 0}));
    EXPECT_TRUE(outcome.failure.isEmpty());
}

} // namespace
} // namespace vantrel
