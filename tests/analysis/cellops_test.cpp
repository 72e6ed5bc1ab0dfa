/*
 * Checks the steps that bring values into a workbook: the team car caption, reading a cell name,
 * telling numbers from texts, and carrying out a queued list of writes. The write tests fill a
 * CellOperations list, apply it in one call to a workbook in memory, and then look at the result
 * object, the cells and the number of saves. A missing sheet is reported while the other writes
 * are still saved, but a refused write or a cancel leaves the book unsaved unless the caller asks
 * for SaveApplied.
 */
#include "analysis/exchange/cellops.h"
#include "model/competitor.h"
#include "platform/memoryworkbook.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

TEST(TeamCarCaption, FollowsTheTeamCarAndItsLaps)
{
    TCompetitorInfo car;
    EXPECT_EQ(TeamCarCaption(car), u"Enabled (TeamCar not selected)"_s);
    car.Number = u"7"_s;
    EXPECT_EQ(TeamCarCaption(car), u"Enabled for TeamCar #7 No Lap data"_s);
    car.Laps = 5;
    car.LapList.setLength(5); // fewer entries than laps counted: no lap data yet
    EXPECT_EQ(TeamCarCaption(car), u"Enabled for TeamCar #7 Lap 5"_s);
    // Five entries for five counted laps were enough to show the lap; with four the list is
    // shorter than the count and the caption falls back.
    car.LapList.setLength(4);
    EXPECT_EQ(TeamCarCaption(car), u"Enabled for TeamCar #7 No Lap data"_s);
}

TEST(CellOfText, ReadsTheTeamWorkbookCellTexts)
{
    struct Case
    {
        QString text;
        int32_t row;
        int32_t column;
    };
    // Zero stands for a part that is absent or unusable. "aa10" gives column 26 + 1 = 27, and the
    // thirteen letters, far too large for an int32_t, give column 0 while row 1 is kept.
    for (const Case &c : {Case {u"B3"_s, 3, 2}, Case {u" aa10 "_s, 10, 27}, Case {u"C"_s, 0, 3},
             Case {u"12"_s, 12, 0}, Case {u"AAAAAAAAAAAAA1"_s, 1, 0}}) {
        const CellPosition cell = CellOfText(c.text);
        EXPECT_EQ(cell.row, c.row) << qPrintable(c.text);
        EXPECT_EQ(cell.column, c.column) << qPrintable(c.text);
    }
}

// What the spreadsheet program takes for a number when it is typed into a cell.
TEST(SpreadsheetNumber, DecimalTextsAreNumbersAndTheRestTexts)
{
    struct Case
    {
        QString text;
        std::optional<double> value;
    };
    // An empty value means the text is not a number. "nan" and "0x1F" are listed because the C
    // library's number parsing would accept both.
    for (const Case &c : {Case {u"90.9970"_s, 90.997}, Case {u"-1.5"_s, -1.5}, Case {u"+2"_s, 2},
             Case {u" .25 "_s, 0.25}, Case {u"1.5E+02"_s, 150}, Case {u"1 Lap"_s, {}},
             Case {u"-"_s, {}}, Case {u""_s, {}}, Case {u"1.2.3"_s, {}},
             Case {u"00:01:23.456"_s, {}}, Case {u"nan"_s, {}}, Case {u"0x1F"_s, {}}})
        EXPECT_EQ(SpreadsheetNumber(c.text), c.value) << qPrintable(c.text);
}

TEST(ApplyCellOperations, FindsSheetsByNameWhenWriting)
{
    MemoryWorkbook book({u"Laps"_s, u"Gaps"_s});
    CellOperations ops;
    ops.text(u"Gaps"_s, 1, 1, u"007"_s);
    // The lower-case name still finds the sheet "Laps", so sheet names match without regard to
    // case.
    ops.number(u"laps"_s, 2, 2, 85.5);
    ops.addSheet(u"S01"_s);
    ops.number(u"S01"_s, 1, 1, 1);
    // The user renamed Gaps after the lists were filled: the sheet now at its place is not it.
    book.renameSheet(1, u"Gaps old"_s);
    const CellWriteResult result = ApplyCellOperations(book, ops);
    EXPECT_EQ(result.missingSheets, QStringList {u"Gaps"_s});
    EXPECT_TRUE(result.saved());
    // Sheets count from 0, rows and columns from 1. The renamed sheet at place 1 must not receive
    // the "007" meant for "Gaps".
    EXPECT_EQ(book.cellText(1, 1, 1), QString());
    EXPECT_EQ(book.cellText(0, 2, 2), u"85.5"_s);
    EXPECT_EQ(book.sheetNames().last(), u"S01"_s);
    EXPECT_EQ(book.cellText(2, 1, 1), u"1"_s);
    EXPECT_EQ(book.saves(), 1);
}

TEST(ApplyCellOperations, RefusedWriteOrCancelSavesNothing)
{
    MemoryWorkbook book({u"Laps"_s});
    CellOperations bad;
    bad.number(u"Laps"_s, 0, 1, 1); // a cell text without a row
    const CellWriteResult refused = ApplyCellOperations(book, bad);
    EXPECT_FALSE(refused.saved());
    EXPECT_FALSE(refused.error.isEmpty());

    CellOperations ops;
    // 600 writes are enough for the progress callback to run at least twice: the first call
    // returns true (1 < 2), the second false (2 < 2), which cancels.
    for (int row = 1; row <= 600; ++row)
        ops.number(u"Laps"_s, row, 1, row);
    int calls = 0;
    const CellWriteResult cancelled
        = ApplyCellOperations(book, ops, [&](qint64, qint64) { return ++calls < 2; });
    EXPECT_TRUE(cancelled.cancelled);
    // Both calls used the same book, so zero covers the refused write as well as the cancelled
    // one.
    EXPECT_EQ(book.saves(), 0);
}

TEST(ApplyCellOperations, WritesBeforeARefusalCountOnlyWhenTheirSaveSucceeds)
{
    // A workbook whose file can no longer be written.
    struct UnsavableWorkbook : MemoryWorkbook
    {
        using MemoryWorkbook::MemoryWorkbook;
        void save() override { throw WorkbookError(u"changed by another program"_s); }
    };
    UnsavableWorkbook book({u"Laps"_s});
    CellOperations ops;
    ops.number(u"Laps"_s, 1, 1, 1);
    ops.number(u"Laps"_s, 0, 1, 2); // refused
    // SaveApplied keeps the writes made before the refused one, but here that save throws. The
    // first write is then not in the file either, so failedAt stays -1 instead of pointing at the
    // second operation.
    const CellWriteResult result = ApplyCellOperations(book, ops, {}, CellRefusal::SaveApplied);
    EXPECT_FALSE(result.saved());
    EXPECT_EQ(result.failedAt, -1);
}

} // namespace
} // namespace vantrel
