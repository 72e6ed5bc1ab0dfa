/*
 * Checks how a grid of texts becomes clipboard text and CSV text. A small results grid with
 * selectable column visibility feeds GridCopyText, with and without removal of marks, and a table
 * of single cells pins down StripGridMarks, the rule for those marks. The CSV tests use grids of
 * their own, because that format differs in column choice, quoting and line ends.
 */
#include "common/gridtext.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Pos | Car | Laps | Status | Best, with the given visibility.
TextGrid resultsGrid(std::vector<bool> visible = {true, true, true, true, true})
{
    TextGrid grid;
    grid.visible = std::move(visible);
    grid.rows = {
        {u"Pos"_s, u"Car"_s, u"Laps"_s, u"Status"_s, u"Best"_s},
        {u"1"_s, u"12"_s, u"12T"_s, u"12T"_s, u"1:23.456P"_s},
        {u"2T"_s, u"5"_s, u""_s, u"IN PIT"_s, u"RT1"_s},
    };
    return grid;
}

// An empty separator argument stands for a tab. The last row ends without a line break.
TEST(GridCopyText, AllColumnsTabSeparatedRowsByLf)
{
    EXPECT_EQ(GridCopyText(resultsGrid(), false, QString()),
        u"Pos\tCar\tLaps\tStatus\tBest\n"
        "1\t12\t12T\t12T\t1:23.456P\n"
        "2T\t5\t\tIN PIT\tRT1"_s);
}

// A separator follows each visible column except the grid's last one, whether or not that last one
// is shown. With Best hidden, Status still writes its comma, while the hidden Car column leaves
// nothing at all.
TEST(GridCopyText, HiddenLastColumnLeavesTrailingSeparator)
{
    EXPECT_EQ(GridCopyText(resultsGrid({true, false, true, true, false}), false, u","_s),
        u"Pos,Laps,Status,\n1,12T,12T,\n2T,,IN PIT,"_s);
}

TEST(GridCopyText, OneVisibleColumnHasNoSeparatorsWhenItIsTheLast)
{
    EXPECT_EQ(GridCopyText(resultsGrid({false, false, false, false, true}), false, QString()),
        u"Best\n1:23.456P\nRT1"_s);
    // Any other column is followed by the separator, as with a hidden last column.
    EXPECT_EQ(GridCopyText(resultsGrid({false, true, false, false, false}), false, QString()),
        u"Car\t\n12\t\n5\t"_s);
}

TEST(GridCopyText, StripMarksSparesTitlesColumnZeroAndTextColumns)
{
    // "12T" under Laps loses its mark, under Status it stays; column 0 and the
    // title row are never stripped; "RT1" ends with a digit and loses T and R.
    EXPECT_EQ(GridCopyText(resultsGrid(), true, QString()),
        u"Pos\tCar\tLaps\tStatus\tBest\n"
        "1\t12\t12\t12T\t1:23.456\n"
        "2T\t5\t\tIN PIT\t1"_s);
}

struct StripCase
{
    const char *title;
    const char *cell;
    const char *copied;
};

void PrintTo(const StripCase &c, std::ostream *os)
{
    *os << c.title << " / \"" << c.cell << '"';
}


class StripMarks : public testing::TestWithParam<StripCase>
{
};

// Each mark is removed once at most: "1:23.4TT" keeps its second T, while "12CKPRYXAWT" loses nine
// different letters and leaves "12".
TEST_P(StripMarks, RemovesFirstOfEachMark)
{
    const StripCase &c = GetParam();
    EXPECT_EQ(StripGridMarks(QString::fromUtf8(c.title), QString::fromUtf8(c.cell)),
        QString::fromUtf8(c.copied))
        << c.title << " / " << c.cell;
}

// A cell is only touched when it starts or ends with a digit: "+1.2P" has a plus sign in front and
// a letter behind, so it stays whole. "3P" does start with a digit and is spared by its title,
// Driver.
INSTANTIATE_TEST_SUITE_P(Cells, StripMarks,
    testing::Values(StripCase {"Laps", "12T", "12"}, StripCase {"Status", "12T", "12T"},
        StripCase {"qstatus", "12T", "12T"}, StripCase {"Driver", "3P", "3P"},
        StripCase {"Best", "1:23.456*", "1:23.456"}, StripCase {"Best", "1:23.4TT", "1:23.4T"},
        StripCase {"Best", "1tw", "1tw"}, // marks are upper case only
        StripCase {"Team", "ACTIVE", "ACTIVE"}, // no digit at either end
        StripCase {"Gap", "+1.2P", "+1.2P"}, StripCase {"Pits", "", ""},
        StripCase {"Best", "12CKPRYXAWT", "12"}));

TEST(GridCsvText, ColumnZeroAlwaysOthersWhenVisible)
{
    TextGrid grid;
    // Column 0 is marked hidden here and is still exported; column 2 is hidden and left out.
    grid.visible = {false, true, false, true};
    grid.rows = {{u"Pos"_s, u"Car"_s, u"Hidden"_s, u"Team"_s},
        {u"1"_s, u"7"_s, u"x"_s, u"Smith, Jones Racing"_s}, {u"2"_s, u"11"_s, u"y"_s, u"=1+2"_s}};
    // Unlike the clipboard text, the last row ends with CR LF as well. A cell with a comma is
    // quoted, and one starting with "=" gets an apostrophe in front.
    EXPECT_EQ(GridCsvText(grid),
        u"Pos,Car,Team\r\n"
        "1,7,\"Smith, Jones Racing\"\r\n"
        "2,11,'=1+2\r\n"_s);
}

TEST(GridCsvText, ShortRowsGiveEmptyCells)
{
    TextGrid grid;
    grid.visible = {true, true};
    // The second row has one cell for two visible columns. The missing cell counts as empty in
    // both formats, so the column count stays the same.
    grid.rows = {{u"A"_s, u"B"_s}, {u"1"_s}};
    EXPECT_EQ(GridCsvText(grid), u"A,B\r\n1,\r\n"_s);
    EXPECT_EQ(GridCopyText(grid, true, QString()), u"A\tB\n1\t"_s);
}

} // namespace
} // namespace vantrel
