/*
 * Checks the geometry of an image drawn in a grid cell: where it starts, how far the background
 * reaches and which cells are drawn at all.
 */
#include "common/imagecell.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

struct OriginCase
{
    QRect cell;
    QSize image;
    QPoint origin;
};

class ImageCellOrigins : public testing::TestWithParam<OriginCase>
{
};

TEST_P(ImageCellOrigins, CentredTruncatedTowardZero)
{
    EXPECT_EQ(ImageCellOrigin(GetParam().cell, GetParam().image), GetParam().origin);
}

// A 20x10 image in the 40x16 cell at (10, 20) starts at 10 + 20 / 2 = 20 and 20 + 6 / 2 = 23.
INSTANTIATE_TEST_SUITE_P(Sizes, ImageCellOrigins,
    testing::Values(OriginCase {{10, 20, 40, 16}, {20, 10}, {20, 23}},
        OriginCase {{10, 20, 40, 16}, {21, 11}, {19, 22}}, // 19 / 2 and 5 / 2 truncate
        OriginCase {{10, 20, 40, 16}, {40, 16}, {10, 20}},
        // Larger than the cell: starts above and left of it, -3 / 2 truncating to -1.
        OriginCase {{10, 20, 40, 16}, {43, 19}, {9, 19}},
        OriginCase {{10, 20, 40, 16}, {40, 30}, {10, 13}}));

TEST(ImageCell, BackgroundOnePixelWiderAndUnlaidCellsSkipped)
{
    // One pixel is added on each side, so the position drops by 1 and the size grows by 2.
    EXPECT_EQ(ImageCellBackground({10, 20, 40, 16}), QRect(9, 19, 42, 18));
    EXPECT_TRUE(ImageCellDrawable({0, 0, 1, 1}));
    EXPECT_FALSE(ImageCellDrawable({0, 0, 0, 16}));
    EXPECT_FALSE(ImageCellDrawable({0, 0, 40, 0}));
}

} // namespace
} // namespace vantrel
