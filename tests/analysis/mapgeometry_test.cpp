/*
 * Checks the geometry of the track map: fitting a track into a drawing area, converting between
 * map and screen, and placing and editing labels. FitTrackToArea fills in scale and offsets for an
 * angle set beforehand, and the conversion functions then apply that MapTransform. Map y grows
 * upwards and screen y downwards, so an unrotated point lands at (x * Scale + OffsetX, -y * Scale
 * - OffsetY). The later tests cover section labels, which remember a map position, and the dialog
 * flow that resizes the list of custom labels.
 */
#include "analysis/trackmap/mapgeometry.h"

#include "model/trackdata.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// Distance is set before the append, so each point carries its own index: 0, 1, 2.
TTrackPolyline polyline(std::initializer_list<QPointF> points)
{
    TTrackPolyline line;
    for (const QPointF &p : points) {
        TTrackArray point;
        point.Distance = double(line.length());
        point.X = p.x();
        point.Y = p.y();
        line.append(point);
    }
    return line;
}

// A square track starting in its lower-left corner.
TTrackPolyline square(double side)
{
    // The first corner is repeated at the end to close the loop.
    return polyline({{0, 0}, {0, side}, {side, side}, {side, 0}, {0, 0}});
}

struct FitCase
{
    const char *name;
    double angle;
    // Width and height, then optionally the printing flag and a margin taken off both sides.
    MapFitArea area;
    double scale;
    int32_t offsetX;
    int32_t offsetY;
    QPoint topLeftCorner; // where map (0, 1000) is drawn
    QPoint bottomRightCorner; // where map (1000, 0) is drawn
};

class FitSquare : public testing::TestWithParam<FitCase>
{
};

TEST_P(FitSquare, CentresTheTrackWithItsMargins)
{
    const FitCase &c = GetParam();
    MapTransform t;
    // The angle is an input and has to be set before fitting, as the box is measured after
    // rotation.
    t.Angle = c.angle;
    ASSERT_TRUE(FitTrackToArea(t, square(1000), TTrackPolyline(), c.area));
    EXPECT_DOUBLE_EQ(t.Scale, c.scale);
    EXPECT_EQ(t.OffsetX, c.offsetX);
    EXPECT_EQ(t.OffsetY, c.offsetY);
    // In the Screen case (0, 1000) gives x = 0 + 74 and y = -850 + 976 = 126.
    EXPECT_EQ(MapPointToScreen(t, QPoint(0, 1000)), c.topLeftCorner);
    EXPECT_EQ(MapPointToScreen(t, QPoint(1000, 0)), c.bottomRightCorner);
}

INSTANTIATE_TEST_SUITE_P(Areas, FitSquare,
    testing::Values(
        // 0.85 = min(1000 x 0.9, 1000 x 0.85) / 1000; 74 = 200 div 2 - 26;
        // -976 = -850 - 100 - 26.
        FitCase {"Screen", 0, {1050, 1050}, 0.85, 74, -976, {74, 126}, {924, 976}},
        // A quarter turn clockwise on screen: the box becomes x 0..1000, y -1000..0.
        FitCase {"QuarterTurn", 90, {1050, 1050}, 0.85, 74, -126, {924, 126}, {74, 976}},
        // Printing: min(900, (1000 - 20) x 0.9) / 1000 = 0.882; 34 = 118 div 2 - 25.
        FitCase {"Printing", 0, {1000, 1000, true, 10}, 0.882, 34, -966, {34, 84}, {916, 966}}),
    [](const testing::TestParamInfo<FitCase> &info) { return info.param.name; });

TEST(MapGeometry, UnfittableTrackOrAreaKeepsTheTransform)
{
    // Each case leaves nothing to scale by. In "one x" 5 and 5.4 round to the same x, so the box
    // has no width; in "one y" the pit point adds no height. In "margins only" the width of 50 is
    // used up by the margins.
    const struct
    {
        const char *name;
        TTrackPolyline track;
        TTrackPolyline pit;
        MapFitArea area;
    } cases[] = {
        {"one x", polyline({{5, 0}, {5, 100}, {5.4, 300}}), TTrackPolyline(), {800, 600}},
        {"one y", polyline({{0, 7}, {100, 7}}), polyline({{40, 7}}), {800, 600}},
        {"no points", TTrackPolyline(), TTrackPolyline(), {800, 600}},
        {"margins only", square(1000), TTrackPolyline(), {50, 600}},
        {"hidden", square(1000), TTrackPolyline(), {0, 0}},
    };
    for (const auto &c : cases) {
        MapTransform t;
        // Values unlike the defaults, so that a failed fit that reset or half-filled the transform
        // would be noticed.
        t.Scale = 0.5;
        t.OffsetX = 7;
        t.OffsetY = -9;
        EXPECT_FALSE(FitTrackToArea(t, c.track, c.pit, c.area)) << c.name;
        EXPECT_DOUBLE_EQ(t.Scale, 0.5) << c.name;
        EXPECT_EQ(t.OffsetX, 7) << c.name;
        EXPECT_EQ(t.OffsetY, -9) << c.name;
    }
}

TEST(MapGeometry, PitLaneWidensTheFittedBox)
{
    MapTransform alone;
    ASSERT_TRUE(FitTrackToArea(alone, square(1000), TTrackPolyline(), {1050, 1050}));
    MapTransform withPit;
    // One pit point is enough to stretch the box to x -1000..1000. The height alone would still
    // allow 0.85, so the width decides.
    ASSERT_TRUE(FitTrackToArea(withPit, square(1000), polyline({{-1000, 500}}), {1050, 1050}));
    // The box is now 2000 wide: 1000 x 0.9 / 2000.
    EXPECT_DOUBLE_EQ(withPit.Scale, 0.45);
    // 900 pixels wide in 1050: 75 either side, less 26.
    EXPECT_EQ(MapPointToScreen(withPit, QPoint(-1000, 500)).x(), 49);
    EXPECT_LT(withPit.Scale, alone.Scale);
}

TEST(MapGeometry, ScreenToMapUndoesTheTransform)
{
    // With more than two pixels per map unit the screen step is exact, so only
    // the two rotations round: each point comes back within one unit.
    const TTrackPolyline track = polyline({{100, 200}, {100, 300}, {220, 300}, {220, 200}});
    // The last two points lie outside the track, as a position on the map need not be on the
    // track.
    const QPoint points[] = {{100, 200}, {220, 300}, {163, 251}, {-40, 999}, {0, 0}};
    for (const double angle : {0.0, 17.0, 45.0, 90.0, 135.0, 200.0, 315.0, -60.0}) {
        MapTransform t;
        t.Angle = angle;
        ASSERT_TRUE(FitTrackToArea(t, track, TTrackPolyline(), {1050, 1050}));
        // Guards the premise of the test: rounding to a pixel moves a point by at most half a
        // pixel, under a quarter of a map unit at this scale, so the way back finds the same whole
        // number.
        ASSERT_GT(t.Scale, 2.0);
        for (const QPoint &p : points) {
            const QPoint back = ScreenToMap(t, MapPointToScreen(t, p));
            EXPECT_LE(std::abs(back.x() - p.x()), 1) << angle << " " << p.x() << "," << p.y();
            EXPECT_LE(std::abs(back.y() - p.y()), 1) << angle << " " << p.x() << "," << p.y();
        }
    }
}

TEST(MapGeometry, TrackPointsAreRoundedHalfToEven)
{
    MapTransform t; // scale 1, no offsets: screen (x, -y)
    TTrackArray point;
    // Rounding halves away from zero would give 3 here, and 1 in size for the 0.5 below. The 3.5
    // values round to 4 either way.
    point.X = 2.5;
    point.Y = -3.5;
    EXPECT_EQ(MapToScreen(t, point), QPoint(2, 4));
    point.X = 3.5;
    point.Y = 0.5;
    EXPECT_EQ(MapToScreen(t, point), QPoint(4, 0));
}

TEST(MapGeometry, CounterClockwiseCircleTrackRunsBackwards)
{
    const TTrackPolyline track = polyline({{0, 0}});
    const TTrackPolyline pit;
    const TTrackPolyline circle = polyline({{0, 0}, {10, 0}, {10, 10}});
    const TTrackPolyline circlePit = polyline({{1, 1}});

    // The result points at the polylines passed in and holds no copies, so they must outlive it.
    const MapPolylines chosen = SelectMapPolylines(track, pit, circle, circlePit, true);
    EXPECT_EQ(chosen.track, &circle);
    EXPECT_EQ(chosen.pit, &circlePit);
    EXPECT_EQ(SelectMapPolylines(track, pit, circle, circlePit, false).track, &track);

    MapTransform t;
    t.OffsetX = 5;
    const std::vector<QPoint> forward {{5, 0}, {15, 0}, {15, -10}};
    const std::vector<QPoint> backward {{15, -10}, {15, 0}, {5, 0}};
    // Only the order of the points changes with the direction; the coordinates stay the same.
    EXPECT_EQ(ScreenPolyline(t, circle, false), forward);
    EXPECT_EQ(ScreenPolyline(t, circle, true), backward);
}

TEST(MapGeometry, SectionLabelSitsMidSection)
{
    TSectionData withEnd;
    withEnd.EndDistance = 500.9;
    withEnd.Length = 0.1; // 160.9344 m: starts at 339
    // The end is cut to 500, and the middle (339 + 500) / 2 = 419.5 is cut to 419. Lengths are in
    // miles, the result in metres.
    EXPECT_EQ(SectionLabelMetre(withEnd, 2.0), 419);

    // Without an end distance the section is taken to end where the track does, here after 1.0
    // mile. The middle is (804 + 1609) / 2 = 1206.5, cut to 1206.
    TSectionData withoutEnd;
    withoutEnd.Length = 0.5; // ends at trunc(1609.344) = 1609, starts at 804
    EXPECT_EQ(SectionLabelMetre(withoutEnd, 1.0), 1206);

    const std::vector<QPoint> screen {{0, 0}, {1, 10}, {2, 20}, {3, 30}, {4, 40}};
    // With five points, metres 1 to 3 pick the point of that index. 0, 4 and the negative value
    // all give the last point.
    const struct
    {
        int64_t metre;
        QPoint anchor;
    } anchors[] = {{1, {1, 10}}, {3, {3, 30}}, {0, {4, 40}}, {4, {4, 40}}, {-7, {4, 40}}};
    for (const auto &a : anchors)
        EXPECT_EQ(SectionLabelAnchor(screen, a.metre), a.anchor) << a.metre;
    EXPECT_FALSE(SectionLabelAnchor({}, 1).has_value());

    // Half of each size is cut to whole pixels: 100 - 15 = 85 and 50 - 6 = 44.
    EXPECT_EQ(CentredLabelTopLeft({100, 50}, {31, 13}), QPoint(85, 44));
}

TEST(MapGeometry, SectionLabelKeepsItsFirstPlaceAcrossRescaling)
{
    MapTransform t;
    t.Scale = 0.85;
    t.OffsetX = 74;
    t.OffsetY = -976;
    TSectionData section;
    // The first call stores the place in map units: (499 - 74) / 0.85 = 500 and (976 - 551) / 0.85
    // = 500.
    EXPECT_EQ(PlaceSectionLabel(section, t, {499, 551}), QPoint(499, 551));
    EXPECT_EQ(section.MapX, 500);
    EXPECT_EQ(section.MapY, 500);

    t.Scale = 0.425;
    t.OffsetX = 10;
    t.OffsetY = -500;
    // 500 x 0.425 = 212.5 rounds to 212.
    EXPECT_EQ(PlaceSectionLabel(section, t, {0, 0}), QPoint(222, 288));
    EXPECT_EQ(section.MapX, 500);
}

TEST(MapGeometry, LabelTypesFollowTheOptionItems)
{
    const struct
    {
        const char *type;
        // The three switches stand for the types S, C and XI in that order. Other types, such as L
        // or an empty one, are refused even with all three on.
        SectionLabelTypes types;
        bool wanted;
    } cases[] = {
        {"S", {true, false, false}, true},
        {"S", {false, true, true}, false},
        {"C", {false, true, false}, true},
        {"XI", {false, false, true}, true},
        {"L", {true, true, true}, false},
        {"", {true, true, true}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WantsSectionLabel(QString::fromLatin1(c.type), c.types), c.wanted) << c.type;

    EXPECT_TRUE(WantsSpeedTrapLabel(u"T1"_s));
    EXPECT_FALSE(WantsSpeedTrapLabel(u"PitIn"_s));
    EXPECT_FALSE(WantsSpeedTrapLabel(QString()));
}

struct CountCase
{
    const char *name;
    bool clearAll;
    // Unused when everything is cleared, because then no box may appear.
    const char *count; // answer to the number box
    int32_t expected;
    std::vector<QString> titles; // input boxes shown, in order
};

class ClearCustomLabelsCount : public testing::TestWithParam<CountCase>
{
};

TEST_P(ClearCustomLabelsCount, AsksAndSizesTheList)
{
    const CountCase &c = GetParam();
    std::vector<TLabelLocations> labels(2);
    labels[0].X = 10;
    labels[0].Caption = u"Turn 1"_s;
    labels[1].Caption = u"Pit"_s;

    QString question;
    std::vector<QString> titles;
    std::vector<QString> defaults;
    CustomLabelPrompts prompts;
    // The callbacks capture locals by reference, which works because ClearCustomLabels is called
    // while those are still in scope.
    prompts.confirmClearAll = [&](const QString &q) {
        question = q;
        return c.clearAll;
    };
    // Stands in for the user: the number box gets the count of the case, and a caption box gets
    // its default with "New " in front.
    prompts.askText = [&](const QString &title, const QString &, const QString &value) {
        titles.push_back(title);
        defaults.push_back(value);
        return title == u"Set Number of Custom Labels"_s ? QString::fromLatin1(c.count)
                                                         : u"New "_s + value;
    };
    const LabelFontDefaults font {u"Tahoma"_s, 9, 0xFF, 1};

    EXPECT_EQ(ClearCustomLabels(labels, 2, font, prompts), c.expected);
    EXPECT_TRUE(question.startsWith(u"Clear all custom labels?"_s));
    EXPECT_EQ(titles, c.titles);
    ASSERT_EQ(labels.size(), size_t(c.expected));
    if (c.expected >= 1) {
        EXPECT_EQ(labels[0].X, 10);
        EXPECT_EQ(labels[0].Caption, u"Turn 1"_s);
        EXPECT_FALSE(labels[0].HasFont);
    }
    // Labels from index 2 on are new. defaults[0] belongs to the number box, so label i has its
    // default at i - 1: index 2 is offered "3". Old labels keep position and caption and get no
    // font of their own.
    for (size_t i = 2; i < labels.size(); ++i) {
        EXPECT_EQ(defaults.at(i - 1), QString::number(i + 1));
        EXPECT_EQ(labels[i].Caption, u"New "_s + QString::number(i + 1));
        EXPECT_EQ(labels[i].X, 0);
        EXPECT_EQ(labels[i].Y, 0);
        EXPECT_TRUE(labels[i].HasFont);
        EXPECT_EQ(labels[i].FontName, u"Tahoma"_s);
        EXPECT_EQ(labels[i].FontColor, 0xFF);
    }
}

// Must match the title compared in askText, or the number box would be answered like a caption
// box.
const QString NumberBox = u"Set Number of Custom Labels"_s;

// Answers that are no number, negative or too large leave the two labels as they are. 0 empties
// the list, a smaller number cuts it from the end, and a larger one asks for a caption for each
// added label.
INSTANTIATE_TEST_SUITE_P(Answers, ClearCustomLabelsCount,
    testing::Values(CountCase {"Yes", true, "", 0, {}},
        CountCase {"NoThenText", false, "abc", 2, {NumberBox}},
        CountCase {"NoThenZero", false, "0", 0, {NumberBox}},
        CountCase {"NoThenFewer", false, "1", 1, {NumberBox}},
        CountCase {
            "NoThenMore", false, "4", 4, {NumberBox, u"Custom Label 3"_s, u"Custom Label 4"_s}},
        CountCase {"NoThenNegative", false, "-3", 2, {NumberBox}},
        CountCase {"NoThenTooMany", false, "1000000", 2, {NumberBox}}),
    [](const testing::TestParamInfo<CountCase> &info) { return info.param.name; });

TEST(MapGeometry, LabelFontGoesToTheSelectedLabelOnly)
{
    std::vector<TLabelLocations> labels(2);
    const LabelFontDefaults font {u"Arial"_s, 14, 0x00FF00, 3};
    // Indexes count from 0, so 2 is just past the end of two labels. Like -1, it is refused and no
    // label changes.
    EXPECT_FALSE(SetIndividualCustomFont(labels, 2, font));
    EXPECT_FALSE(SetIndividualCustomFont(labels, -1, font));
    ASSERT_TRUE(SetIndividualCustomFont(labels, 1, font));
    EXPECT_FALSE(labels[0].HasFont);
    EXPECT_TRUE(labels[1].HasFont);
    EXPECT_EQ(labels[1].FontName, u"Arial"_s);
    EXPECT_EQ(labels[1].FontSize, 14);
    EXPECT_EQ(labels[1].FontStyle, 3);
}

} // namespace
