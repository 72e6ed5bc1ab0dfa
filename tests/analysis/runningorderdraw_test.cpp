// The running-order grid's drawing rules: marks to colours and shown texts, the pit frame, the
// team car, shaded bands, the lead-lap highlight and the rows beyond the live order.

#include "analysis/runningorder/runningorderdraw.h"
#include "model/sessionmodel.h"
#include "platform/tcolor.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Checks how a grid cell is styled from its column title, text, row and car context. The
// parameterised cases and the two option tests call RunningOrderCellStyle directly; the option
// tests change one options object as they go, so their statements depend on the order they stand
// in. The last test passes a whole table through StyleRunningOrderCells, which takes the car of a
// row from its Nr cell and looks up its laps down in the model.
constexpr TColor Fuchsia = 0xFF00FF, Team = 0x00A5FF, WhiteDarkened = 0xBFBFBF;

// One cell and the style expected for it; shown differs from text where a mark is stripped, and
// pit stands for a blue outline of width 2.
struct RunningOrderMarkCase
{
    const char16_t *title;
    const char16_t *text;
    const char16_t *shown;
    TColor background;
    TColor font;
    bool pit;
};

class RunningOrderMarks : public testing::TestWithParam<RunningOrderMarkCase>
{
};

TEST_P(RunningOrderMarks, TurnIntoColoursAndLeaveTheText)
{
    const RunningOrderMarkCase &c = GetParam();
    RunningOrderDrawOptions options;
    // With shading off, no darkened band can alter the white expected for unmarked cells.
    options.ShadedRows = false;
    const CellStyle style = RunningOrderCellStyle(
        QString::fromUtf16(c.title), QString::fromUtf16(c.text), 1, {u"12"_s, u"G"_s, 0}, options);
    // The label goes into the failure messages, because the expectations alone would not tell
    // which title and text failed.
    const QString label = QString::fromUtf16(c.title) + u' ' + QString::fromUtf16(c.text);
    EXPECT_EQ(style.DrawnText, QString::fromUtf16(c.shown)) << qPrintable(label);
    EXPECT_EQ(style.Background, c.background) << qPrintable(label);
    EXPECT_EQ(style.Font, c.font) << qPrintable(label);
    EXPECT_EQ(style.OutlineWidth, c.pit ? 2 : 0) << qPrintable(label);
    if (c.pit) {
        EXPECT_EQ(style.Outline, Colors::Blue) << qPrintable(label);
    }
    EXPECT_EQ(style.Align, CellAlign::Right);
}

// Most marks lead the text, but "L2P" drops a trailing P, while "PL2" turns blue and keeps its
// letter. K is removed without colouring the cell. In Gap2Us the red mark is two dashes, so
// "--0.512" shows "0.512"; "-.---" begins with a single dash and stays whole.
INSTANTIATE_TEST_SUITE_P(Cells, RunningOrderMarks,
    testing::Values(RunningOrderMarkCase {u"Nr", u"G12", u"12", Colors::Lime, Colors::Black, false},
        RunningOrderMarkCase {u"Nr", u"R7", u"7", Colors::Red, Colors::White, false},
        // The pit mark wins over the red of "*P".
        RunningOrderMarkCase {u"Nr", u"*P12", u"12", Colors::Blue, Colors::White, true},
        RunningOrderMarkCase {u"Nr", u"*12", u"12", Colors::White, Colors::Red, false},
        RunningOrderMarkCase {u"Nr", u"K12", u"12", Colors::White, Colors::Black, false},
        RunningOrderMarkCase {u"Line", u"L2P", u"L2", Colors::Blue, Colors::White, true},
        RunningOrderMarkCase {u"Line", u"PL2", u"PL2", Colors::Blue, Colors::White, true},
        RunningOrderMarkCase {u"Line", u"GL2", u"L2", Colors::Lime, Colors::Black, false},
        RunningOrderMarkCase {u"Gap", u"Y0.412", u"0.412", Colors::Yellow, Colors::Black, false},
        RunningOrderMarkCase {u"Gap", u"O4.100", u"4.100", Fuchsia, Colors::Black, false},
        RunningOrderMarkCase {u"Elapsed", u"U1:02.500", u"1:02.500", Colors::Aqua, Colors::Black, false},
        RunningOrderMarkCase {u"P", u"G1", u"1", Colors::Lime, Colors::Black, false},
        // Marks count only in the five marked columns and the two team-gap columns.
        RunningOrderMarkCase {u"Nr-", u"P12", u"P12", Colors::White, Colors::Black, false},
        RunningOrderMarkCase {u"Lap", u"Y7", u"Y7", Colors::White, Colors::Black, false},
        RunningOrderMarkCase {u"Gap2Us", u"--0.512", u"0.512", Colors::Red, Colors::White, false},
        RunningOrderMarkCase {u"BehindUs", u"+1.250", u"1.250", Colors::Lime, Colors::Black, false},
        RunningOrderMarkCase {u"Gap2Us", u"-.---", u"-.---", Colors::White, Colors::Black, false}));

TEST(RunningOrderDraw, CarNumberOfTheNrCellDropsItsMarks)
{
    // Several marks in a row are removed, and the trailing space with them.
    EXPECT_EQ(RunningOrderCarNumber(u"*P12 "_s), u"12"_s);
    EXPECT_EQ(RunningOrderCarNumber(u"GY7"_s), u"7"_s);
    EXPECT_EQ(RunningOrderCarNumber(u"R7"_s), u"R7"_s) << "the red mark is no car-number mark";
}

TEST(RunningOrderDraw, TrackFlagTeamCarsAndShadedBands)
{
    RunningOrderDrawOptions options;
    options.TeamCarNumber = u"12"_s;
    // The list is compared by whole numbers: 7 is in it, but 1 is not, although "12" begins with
    // that digit.
    options.TeamCars = u"12,7"_s;
    options.RowsToShade = 2;
    // The options are captured by reference, so a change made further down takes effect in the
    // next call.
    const auto background = [&](int row, const QString &car, const QString &flag = u"G"_s) {
        return RunningOrderCellStyle(u"Driver"_s, u"A. Driver"_s, row, {car, flag, 0}, options)
            .Background;
    };
    // Bands of two: rows 3-4 and 7-8 are darkened.
    for (int row = 1; row <= 8; ++row) {
        // Rows count from 1, so the band is (row - 1) / 2 and odd bands are dark: row 3 gives 1,
        // row 5 gives 2. Darkening takes a channel of white from 255 to 191 (0xBF), about three
        // quarters.
        const bool dark = row == 3 || row == 4 || row == 7 || row == 8;
        EXPECT_EQ(background(row, u"5"_s), dark ? WhiteDarkened : Colors::White) << row;
    }
    EXPECT_EQ(background(3, u"12"_s), Team) << "the team car's row is never darkened";
    EXPECT_EQ(background(1, u"7"_s), Colors::White) << "Highlight Team Cars unchecked";
    options.HighlightTeamCars = true;
    options.HighlightColor = 0x123456;
    EXPECT_EQ(background(1, u"7"_s), 0x123456u);
    EXPECT_EQ(background(1, u"1"_s), Colors::White) << "\"1\" is not \"12\"";
    EXPECT_EQ(background(1, u"5"_s, u"Y"_s), Colors::Yellow);
    options.ShadedRows = false;
    // Row 3 was dark above; RowsToShade is still 2, so the ShadedRows switch alone decides here.
    EXPECT_EQ(background(3, u"5"_s), Colors::White);
    // The team car's row keeps its colour under a mark-free cell of any marked column.
    EXPECT_EQ(
        RunningOrderCellStyle(u"Gap"_s, u"1.234"_s, 3, {u"12"_s, u"G"_s, 0}, options).Background,
        Team);
}

TEST(RunningOrderDraw, LeadLapHighlightOnlyInARace)
{
    RunningOrderDrawOptions options;
    options.ShadedRows = false;
    options.HighlightLeadLap = true;
    // The cell text is "4" throughout, so the result rests on the laps down. An empty optional is
    // a car outside the field, which is not the same as 0, a car on the lead lap.
    const auto style = [&](const QString &title, std::optional<int32_t> down, QString flag = {}) {
        return RunningOrderCellStyle(title, u"4"_s, 1, {u"5"_s, flag, down}, options);
    };
    EXPECT_EQ(style(u"Lap"_s, 2).Background, Colors::White) << "outside a race nothing changes";
    options.Race = true;
    EXPECT_EQ(style(u"Lap"_s, 2).Background, Colors::Yellow);
    EXPECT_EQ(style(u"LD"_s, 0).Background, Colors::White);
    // The background is yellow and the font a red whose low byte is lowered from 255 to 191.
    const CellStyle cautioned = style(u"LD"_s, 1, u"Y"_s);
    EXPECT_EQ(cautioned.Background, Colors::Yellow);
    // Red on yellow is shifted darker to stay readable.
    EXPECT_EQ(cautioned.Font, 0x0000BFu);
    EXPECT_EQ(style(u"Gap"_s, 2).Background, Colors::White) << "only Lap and LD";
    EXPECT_EQ(style(u"Lap"_s, std::nullopt).Background, Colors::White) << "a car not in the field";
}

TEST(RunningOrderDraw, TableStylesTitlesAndOnlyTheLiveOrdersRows)
{
    SessionModel model;
    TCompetitorInfo car;
    car.Number = u"12"_s;
    car.LapsDown = 1;
    model.ViewCompetitors = {car};

    CellTable cells(3, 3);
    cells.title(0).Text = u"#"_s;
    cells.title(1).Text = u"Nr"_s;
    cells.title(2).Text = u"Lap"_s;
    for (int r = 0; r < 3; ++r) {
        cells.at(r, 0).Text = QString::number(r + 1);
        // The rows carry the same Nr and Lap texts, so any difference in style between them comes
        // from the length of the live order.
        cells.at(r, 1).Text = u"G12"_s;
        cells.at(r, 2).Text = u"9"_s;
    }
    TRunningOrderArray live;
    live.setLength(2); // the placeholder and one car: grid row 1 only
    // Index 0 of the live order is the placeholder, while table rows start at 0 without the
    // titles, so live[1] belongs to cells.at(0, ...).
    live[1].Number = u"12"_s;
    RunningOrderDrawOptions options;
    options.HighlightLeadLap = true;
    options.Race = true;
    StyleRunningOrderCells(cells, live, model, options, Colors::Silver);

    EXPECT_EQ(cells.title(1).Style.Background, Colors::Silver);
    EXPECT_EQ(cells.title(1).Style.Align, CellAlign::Centre);
    EXPECT_EQ(cells.at(0, 1).Style.DrawnText, u"12"_s);
    EXPECT_EQ(cells.at(0, 1).Style.Background, Colors::Lime);
    EXPECT_EQ(cells.at(0, 2).Style.Background, Colors::Yellow) << "a lap down, found by its Nr cell";
    for (int r = 1; r < 3; ++r) {
        EXPECT_EQ(cells.at(r, 1).Style.DrawnText, u"G12"_s) << "beyond the live order: as stored";
        EXPECT_EQ(cells.at(r, 1).Style.Background, Colors::SysWindow);
        EXPECT_EQ(cells.at(r, 1).Style.Align, CellAlign::Left);
    }
}

} // namespace
} // namespace vantrel
