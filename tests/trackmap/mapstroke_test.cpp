/*
 * Checks the outline that BandOutline builds around a polyline: how far it reaches to either side
 * and past the ends, and what is left of it for a width of zero or less and for no points.
 */
#include "trackmap/mapstroke.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(BandOutline, WidensByHalfTheWidthOnEachSideAndRoundsTheEnds)
{
    const QPolygonF line{QPointF(10, 50), QPointF(90, 50)};
    const QRectF box = BandOutline(line, 10).boundingRect();
    // Half of the width 10 lies on each side of y = 50, giving 45 to 55.
    EXPECT_NEAR(box.top(), 45, 0.01);
    EXPECT_NEAR(box.bottom(), 55, 0.01);
    EXPECT_NEAR(box.left(), 5, 0.01); // round caps reach past the ends
    EXPECT_NEAR(box.right(), 95, 0.01);
    EXPECT_TRUE(BandOutline(line, 10).contains(QPointF(50, 53)));
    EXPECT_FALSE(BandOutline(line, 10).contains(QPointF(50, 57)));
}

TEST(BandOutline, ZeroWidthIsAHairlineAndNoPointsNothing)
{
    const QPolygonF line{QPointF(0, 0), QPointF(100, 0)};
    for (qreal width : {0.0, -3.0}) {
        const QRectF box = BandOutline(line, width).boundingRect();
        EXPECT_LT(box.height(), 0.1) << width;
        EXPECT_NEAR(box.width(), 100, 0.1) << width;
    }
    EXPECT_TRUE(BandOutline({}, 5).isEmpty());
}

} // namespace
} // namespace vantrel
