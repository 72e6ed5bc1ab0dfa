/*
 * Checks how grid text becomes car numbers and menu item names, and how a mouse click on a grid
 * becomes a gesture. The text helpers are called directly. The clicks come from a table whose rows
 * are each copied into a GridClick and passed to ClassifyGridClick.
 */
#include "shell/carselection.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

TEST(CarSelectionTexts, NumberCellsAndClassItemNames)
{
    EXPECT_EQ(CarNumberFromCell(u"K12"_s), u"12"_s);
    EXPECT_EQ(CarNumberFromCell(u" 12C "_s), u"12"_s);
    EXPECT_EQ(CarNumberFromCell(u"CK7K"_s), u"7K"_s); // only the first of each
    // The hyphen becomes an underscore but the space is dropped, giving GT_DPro after the prefix.
    EXPECT_EQ(ClassItemName(u"GT-D Pro"_s), u"mnuGT_DPro"_s);
    EXPECT_EQ(ClassItemName(u"A/B"_s), u"mnuA_B"_s);
}

struct ClickCase
{
    bool results;
    bool ctrl, shift, alt;
    int32_t row;
    const char16_t *column;
    GridGesture gesture;
};

class GridClicks : public testing::TestWithParam<ClickCase>
{
};

TEST_P(GridClicks, Classified)
{
    const ClickCase &c = GetParam();
    GridClick click;
    click.resultsGrid = c.results;
    click.leftButton = true;
    click.ctrl = c.ctrl;
    click.shift = c.shift;
    click.alt = c.alt;
    click.row = c.row;
    click.columnTitle = QString::fromUtf16(c.column);
    EXPECT_EQ(ClassifyGridClick(click), c.gesture);
}

// Row 0 is the title row: ctrl there still gives ClassColor in the class column but None under Nr.
// On row 4 under Gap, shift alone toggles a team car, and ctrl with shift clears them.
INSTANTIATE_TEST_SUITE_P(Gestures, GridClicks,
    testing::Values(
        // The title cell of the class column asks for a class named "CLASS".
        ClickCase {true, true, false, false, 0, u"CLASS", GridGesture::ClassColor},
        ClickCase {true, true, false, false, 4, u"CLASS", GridGesture::ClassColor},
        ClickCase {true, true, false, false, 4, u"Nr", GridGesture::CarColors},
        ClickCase {true, true, false, false, 0, u"Nr", GridGesture::None},
        ClickCase {true, true, true, false, 4, u"Gap", GridGesture::ClearTeamCars},
        ClickCase {true, false, true, false, 4, u"Gap", GridGesture::ToggleTeamCar},
        ClickCase {true, false, true, true, 4, u"Nr", GridGesture::AppendTeamCar},
        ClickCase {true, false, true, false, 0, u"Gap", GridGesture::None},
        ClickCase {false, false, true, false, 4, u"Nr", GridGesture::None},
        ClickCase {true, false, false, false, 4, u"Nr", GridGesture::None}));

} // namespace
} // namespace vantrel
