#include "analysis/exchange/quickprintlayout.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// An A4 page at 600 dpi with a 100-pixel line.
constexpr QuickPrintPage A4 {4800, 6800, 50, 60, 100};

struct MapBesideCase
{
    const char *name;
    QuickPrintGridEnd grid;
    QuickPrintMapBlock expected;
};

class MapBesideGrid : public testing::TestWithParam<MapBesideCase>
{
};

TEST_P(MapBesideGrid, FillsTheRoomRightOfTheGridOrANewPage)
{
    const MapBesideCase &c = GetParam();
    const QuickPrintMapBlock block = QuickPrintMapBesideGrid(A4, c.grid);
    EXPECT_EQ(block.newDocument, c.expected.newDocument) << c.name;
    EXPECT_EQ(block.left, c.expected.left) << c.name;
    EXPECT_EQ(block.top, c.expected.top) << c.name;
    EXPECT_EQ(block.width, c.expected.width) << c.name;
    EXPECT_EQ(block.height, c.expected.height) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, MapBesideGrid,
    testing::Values(
        // From the grid's top (below its title line) to its bottom, right of it.
        MapBesideCase {"beside", {3000, 1200, 2500, false}, {false, 3000, 1300, 1800, 1200}},
        // Exactly a fifth of the page left is still room.
        MapBesideCase {"fifth", {3840, 1200, 2500, false}, {false, 3840, 1300, 960, 1200}},
        // One pixel less than a fifth: a page of its own below the page line.
        MapBesideCase {"narrow", {3841, 1200, 2500, false}, {true, 50, 260, 4750, 6540}},
        // The grid began lower on the page than it ended: it broke onto a new page.
        MapBesideCase {"broken", {3000, 5000, 2500, false}, {false, 3000, 160, 1800, 2340}},
        // It broke onto a new page and ended lower than it began there.
        MapBesideCase {"brokenLong", {3000, 1200, 6000, true}, {false, 3000, 160, 1800, 5840}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(QuickPrintLayout, MapHeightsAndTheSecondMapsTop)
{
    EXPECT_EQ(QuickPrintMapHeight(A4, true), 3400 - 60 - 300);
    EXPECT_EQ(QuickPrintMapHeight(A4, false), 6800 - 60 - 300);
    EXPECT_EQ(QuickPrintMapHeight({4800, 6801, 50, 60, 100}, true), 3400 - 60 - 300);
    EXPECT_EQ(QuickPrintSecondMapTop(A4, 3100), 3400);
    EXPECT_EQ(QuickPrintSecondMapTop(A4, 3500), 3500);
}

TEST(QuickPrintLayout, PageLineAtTheFootUnlessTheBottomMarginWasReached)
{
    EXPECT_EQ(QuickPrintFooterTop(A4), 6800 - 60 - 100);
    EXPECT_TRUE(QuickPrintFooterFits(A4, 6739));
    EXPECT_FALSE(QuickPrintFooterFits(A4, 6740));
    EXPECT_FALSE(QuickPrintFooterFits(A4, 6800));
}

TEST(QuickPrintLayout, CopiesAndFontSizeFromTheirBoxes)
{
    EXPECT_EQ(QuickPrintCopies(u"2"_s), 2);
    EXPECT_EQ(QuickPrintCopies(u"x"_s), std::nullopt);
    EXPECT_EQ(QuickPrintCopies(u"1.5"_s), std::nullopt);
    EXPECT_EQ(QuickPrintCopies(QString()), std::nullopt);
    EXPECT_EQ(QuickPrintFontSize(0, u"Auto"_s), 0);
    EXPECT_EQ(QuickPrintFontSize(-1, u"12"_s), 0);
    EXPECT_EQ(QuickPrintFontSize(8, u"12"_s), 12);
    EXPECT_EQ(QuickPrintFontSize(3, u"big"_s), 0);
}

} // namespace
} // namespace vantrel
