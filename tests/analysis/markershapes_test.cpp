/*
 * Checks the outlines, fills and edge flags of car markers and the point lists of bands along the
 * track, all as plain data without painting. The marker tests pass a centre, two half sizes,
 * colours, switches, the blink phase and an alpha to MarkerDrawing, then measure the vertices or
 * compare the fills. The band tests give TrackBand a screen track, a start, a length and a step.
 * They expect a single dot, one or two polylines, or nothing.
 */
#include "analysis/trackmap/markershapes.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vantrel;

namespace {

// A bounding box whose four sides are coordinates of actual points, so right and bottom are
// inclusive.
struct Span
{
    int left, right, top, bottom;
};

// The list must not be empty, because front() supplies the starting values.
Span spanOf(const std::vector<QPoint> &points)
{
    Span s {points.front().x(), points.front().x(), points.front().y(), points.front().y()};
    for (const QPoint &p : points) {
        s.left = std::min(s.left, p.x());
        s.right = std::max(s.right, p.x());
        s.top = std::min(s.top, p.y());
        s.bottom = std::max(s.bottom, p.y());
    }
    return s;
}

// The top byte is the alpha. 0xC0 differs from 0xFF and from the alphas passed in, so a result
// shows whether a colour kept its own alpha, became opaque or took the given one.
constexpr Argb Blue = 0xC00000FF;
constexpr Argb RedFill = 0xC0FF0000;
constexpr Argb Green = 0xC000FF00;

// A screen track whose point i stands at (i, 1), so a point names its own index.
std::vector<QPoint> straightTrack(int n)
{
    std::vector<QPoint> track;
    for (int i = 0; i < n; ++i)
        track.push_back(QPoint(i, 1));
    return track;
}

// Reads x as the index, which holds only for points that come from straightTrack.
std::vector<int> indexes(const std::vector<QPoint> &points)
{
    std::vector<int> out;
    for (const QPoint &p : points)
        out.push_back(p.x());
    return out;
}

} // namespace

TEST(MarkerShapes, CircleVertexCountFollowsItsRadius)
{
    // Both sides of each limit are listed: radius 8 still has 8 vertices and 9 has 16, and the
    // count stays at 64 above radius 32.
    const std::pair<int, int> cases[]
        = {{1, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}, {32, 32}, {33, 64}, {200, 64}};
    for (const auto &[radius, count] : cases) {
        const ShapeDrawing d = MarkerDrawing(
            MarkerShape::Circle, 50, 50, radius, radius, Blue, Green, {}, false, 191);
        EXPECT_EQ(int(d.vertices.size()), count) << radius;
    }
}

TEST(MarkerShapes, CircleStartsBelowTheCentreAndTakesTheLargerHalfSize)
{
    // Half sizes 3 and 8 give a circle of radius 8, not an ellipse, and so 8 vertices.
    const ShapeDrawing d
        = MarkerDrawing(MarkerShape::Circle, 100, 40, 3, 8, Blue, Green, {}, false, 191);
    ASSERT_EQ(d.vertices.size(), 8u);
    EXPECT_EQ(d.vertices[0], QPoint(100, 48)); // screen y grows downwards
    // Two of eight steps are a quarter turn, so the vertices run from the bottom over the right to
    // the top.
    EXPECT_EQ(d.vertices[2], QPoint(108, 40));
    EXPECT_EQ(d.vertices[4], QPoint(100, 32));
    // 105.66 and 45.66 are rounded to the nearest pixel; cutting them off would give 105 and 45.
    EXPECT_EQ(d.vertices[1], QPoint(106, 46)); // 8 sin 45 = 5.66
}

TEST(MarkerShapes, DiamondSpansItsTipsWithTheOddPixelRightAndBelow)
{
    const ShapeDrawing ten
        = MarkerDrawing(MarkerShape::Diamond, 100, 200, 10, 10, Blue, Green, {}, false, 191);
    const Span s = spanOf(ten.vertices);
    // Half size 10 is widened to 12, so the left tip is 100 - 12 = 88 and the right one 100 + 12 +
    // 1 = 113, with the odd pixel on the right.
    EXPECT_EQ(s.left, 88);
    EXPECT_EQ(s.right, 113);
    EXPECT_EQ(s.top, 188);
    EXPECT_EQ(s.bottom, 213);
    ASSERT_EQ(ten.vertices.size(), 5u);
    // The diamond repeats its first point to close the outline, while the circle leaves its
    // outline open.
    EXPECT_EQ(ten.vertices.front(), ten.vertices.back());

    // Half size 1: no widening and no odd pixel.
    const Span one = spanOf(
        MarkerDrawing(MarkerShape::Diamond, 0, 0, 1, 1, Blue, Green, {}, false, 191).vertices);
    EXPECT_EQ(one.left, -1);
    EXPECT_EQ(one.right, 1);

    // Flashing grows it by 2 in both halves of the second.
    for (bool phase : {true, false}) {
        // The flash is added before the widening: 8 + 2 = 10 spans the same 88 to 113 as the plain
        // diamond of half size 10.
        const Span f = spanOf(MarkerDrawing(MarkerShape::Diamond, 100, 200, 8, 8, Blue, Green,
            ShapeSwitches {true, false, false}, phase, 191)
                                  .vertices);
        EXPECT_EQ(f.left, 88) << phase;
        EXPECT_EQ(f.right, 113) << phase;
    }
}

TEST(MarkerShapes, BoxGrowsOnePixelOnlyWhileAFlashIsOn)
{
    // The switches are, in order, flash, show edge and blink edge.
    const ShapeSwitches flash {true, false, false};
    const Span plain = spanOf(
        MarkerDrawing(MarkerShape::Box, 10, 20, 4, 3, Blue, Green, {}, true, 191).vertices);
    const Span on = spanOf(
        MarkerDrawing(MarkerShape::Box, 10, 20, 4, 3, Blue, Green, flash, true, 191).vertices);
    const Span off = spanOf(
        MarkerDrawing(MarkerShape::Box, 10, 20, 4, 3, Blue, Green, flash, false, 191).vertices);
    // Half width and half height count separately for a box: 10 - 4 = 6 and 20 + 3 = 23. A flash
    // that is on moves each side out by one.
    EXPECT_EQ(plain.left, 6);
    EXPECT_EQ(plain.bottom, 23);
    EXPECT_EQ(on.left, 5);
    EXPECT_EQ(on.bottom, 24);
    EXPECT_EQ(off.left, 6);
}

TEST(MarkerShapes, FillsAndOutlinesPerShapeAndFlash)
{
    struct Case
    {
        MarkerShape shape;
        Argb fill;
        bool flash;
        bool phase;
        std::vector<ShapeFill> fills;
    };
    // The flash outline is red, but yellow around a red fill. Only a flashing circle has two
    // fills, its normal one first.
    const Case cases[] = {
        // Circles keep their own alpha, and a flash adds an opaque fill with a flash outline.
        {MarkerShape::Circle, Green, false, true, {{Green, Blue}}},
        {MarkerShape::Circle, Green, true, false, {{Green, Blue}, {0xFF00FF00, ArgbRed}}},
        {MarkerShape::Circle, RedFill, true, true, {{RedFill, Blue}, {0xFFFF0000, ArgbYellow}}},
        // Diamonds are opaque, and flash only in the on-phase.
        {MarkerShape::Diamond, Green, false, true, {{0xFF00FF00, 0xFF0000FF}}},
        {MarkerShape::Diamond, RedFill, true, true, {{0xFFFF0000, ArgbYellow}}},
        {MarkerShape::Diamond, Green, true, false, {{0xFF00FF00, 0xFF0000FF}}},
        // Boxes take CarAlpha, and a flash replaces the fill in both halves.
        {MarkerShape::Box, Green, false, true, {{0x4000FF00, 0x400000FF}}},
        {MarkerShape::Box, Green, true, false, {{0xFF00FF00, ArgbRed}}},
    };
    for (const Case &c : cases) {
        // The alpha of 64 is 0x40, which is where the leading 40 of the plain box colours comes
        // from.
        const ShapeDrawing d = MarkerDrawing(
            c.shape, 0, 0, 5, 5, Blue, c.fill, ShapeSwitches {c.flash, false, false}, c.phase, 64);
        // The counts must agree before the loop, which indexes both lists with the same i.
        ASSERT_EQ(d.fills.size(), c.fills.size()) << int(c.shape) << c.flash << c.phase;
        for (size_t i = 0; i < d.fills.size(); ++i) {
            EXPECT_EQ(d.fills[i].fill, c.fills[i].fill) << int(c.shape) << " fill " << i;
            EXPECT_EQ(d.fills[i].outline, c.fills[i].outline) << int(c.shape) << " outline " << i;
        }
    }
}

TEST(MarkerShapes, EdgeBandShowsAlwaysOrInTheOnPhase)
{
    struct Case
    {
        bool showEdge, blinkEdge, phase, edge;
    };
    // A shown edge ignores the phase and stays in the off half, while a blinking edge follows it.
    const Case cases[] = {{false, false, true, false}, {true, false, false, true},
        {false, true, true, true}, {false, true, false, false}};
    for (const MarkerShape shape : {MarkerShape::Circle, MarkerShape::Diamond, MarkerShape::Box}) {
        for (const Case &c : cases) {
            const ShapeDrawing d = MarkerDrawing(shape, 0, 0, 5, 5, Blue, Green,
                ShapeSwitches {false, c.showEdge, c.blinkEdge}, c.phase, 191);
            EXPECT_EQ(d.edge, c.edge) << int(shape) << c.showEdge << c.blinkEdge << c.phase;
            // The edge colour is filled in even when no edge is to be drawn.
            EXPECT_EQ(d.edgeColour, Blue);
        }
    }
}

TEST(MarkerShapes, BlinkPhaseIsTheFirstHalfOfEachSecond)
{
    // 499 and 500 ms sit on either side of the switch. The last case is too large for 32 bits and
    // lies 250 ms into its second.
    const std::pair<int64_t, bool> cases[]
        = {{1'000, true}, {1'499, true}, {1'500, false}, {1'999, false}, {1'702'000'000'250, true}};
    for (const auto &[ms, on] : cases)
        EXPECT_EQ(BlinkPhaseOn(ms), on) << ms;
}

TEST(TrackBand, ShortBandIsOneDotOnTheTrack)
{
    const std::vector<QPoint> track = straightTrack(3000);
    // A length up to the step gives a dot. Its position is cut to a whole index and kept on the
    // track: 2999.6 gives 2999, where rounding would run off the end, 5000 gives the last point
    // and -4 the first.
    const std::tuple<double, double, int> cases[]
        = {{2999.6, 0, 2999}, {5000, 10, 2999}, {-4, 3, 0}, {120.9, 10, 120}};
    for (const auto &[start, length, point] : cases) {
        const TrackBandPoints band = TrackBand(track, start, length, 10);
        EXPECT_TRUE(band.dot) << start;
        EXPECT_TRUE(band.pieces.empty());
        EXPECT_EQ(band.dotCentre.x(), point) << start;
    }
}

TEST(TrackBand, SamplesEveryStepAndEndsExactly)
{
    const TrackBandPoints band = TrackBand(straightTrack(3001), 100, 45, 10);
    ASSERT_EQ(band.pieces.size(), 1u);
    // 45 / 10 allows four whole samples, 100 to 130, and then the exact end. 140 is left out
    // because the end takes its place.
    EXPECT_EQ(indexes(band.pieces[0]), (std::vector<int> {100, 110, 120, 130, 145}));
}

TEST(TrackBand, BandPastTheLineWrapsIntoTheNextLap)
{
    // 300 m from 100 m before the end of a 3,001-point track (a lap of 3,000 points).
    const TrackBandPoints band = TrackBand(straightTrack(3001), 2900, 300, 10);
    ASSERT_EQ(band.pieces.size(), 1u);
    std::vector<int> expected;
    // Indexes wrap at 3000, so 2990 is followed by 0, and the thirty samples end at 190 before the
    // exact end at 200. The crossing does not split the band.
    for (int k = 0; k < 30; ++k)
        expected.push_back((2900 + 10 * k) % 3000);
    expected.push_back(200);
    EXPECT_EQ(indexes(band.pieces[0]), expected);
}

TEST(TrackBand, NegativeLengthRunsOverTheLineInTwoPieces)
{
    // From 2,950 to 100 m into the next lap on a lap of 3,000 points.
    const TrackBandPoints band = TrackBand(straightTrack(3001), 2950, 100 - 2950, 10);
    ASSERT_EQ(band.pieces.size(), 2u);
    EXPECT_EQ(indexes(band.pieces[0]), (std::vector<int> {2950, 2960, 2970, 2980, 2990, 3000}));
    EXPECT_EQ(
        indexes(band.pieces[1]), (std::vector<int> {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
}

// An empty track has no point to show, and a step of zero or less could never advance along the
// band.
TEST(TrackBand, NothingWithoutTrackOrStep)
{
    for (const auto &[points, step] :
        {std::pair {0, 10}, std::pair {100, 0}, std::pair {100, -5}}) {
        const TrackBandPoints band = TrackBand(straightTrack(points), 10, 50, step);
        EXPECT_FALSE(band.dot);
        EXPECT_TRUE(band.pieces.empty()) << points << " " << step;
    }
}
