/*
 * Drives the map view's mouse, key, resize and flag helpers as free functions on hand-made values
 * and checks their results to the pixel. For the timing line tests, straightMap fills a model and
 * its matching screen points, and line builds the entries that FindPoint looks up by index.
 * BeginLabelDrag then copies one entry and DragLabel writes the moved place back into the model.
 * The parameterised tests read one row struct per case. Map y grows upwards and screen y
 * downwards, so signs flip between the two throughout.
 */
#include "analysis/trackmap/maphittest.h"

#include "model/sessionmodel.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// A straight map along map y = -100, drawn by the identity transform as the
// screen line y = 100: point i is (i, 100) on the screen.
void straightMap(SessionModel &model, std::vector<QPoint> &screen, int n = 200)
{
    TTrackPolyline track;
    for (int i = 0; i < n; ++i) {
        TTrackArray p;
        p.Distance = i;
        p.X = i;
        p.Y = -100;
        track.append(p);
        screen.emplace_back(i, 100);
    }
    // The model's track is replaced but screen is appended to, so callers pass an empty vector.
    // Otherwise screen point i would no longer belong to track point i.
    model.TrackPoints = track;
}

// The stored place is left at its default, which counts as unplaced, so the label is found through
// its lap distance.
TTimeLine line(const char *name, double distance)
{
    TTimeLine l;
    l.Name = QString::fromLatin1(name);
    l.TrackLine = l.Name;
    l.LapDistance = distance;
    return l;
}

// The distances become timing lines in list order, and expected is the index of the line that is
// hit, or -1 for none.
struct HitCase
{
    // Printed on failure, because the generated test names carry only the case's index.
    const char *name;
    std::vector<double> distances;
    QPoint click;
    int32_t expected;
};

class MapFindPoint : public testing::TestWithParam<HitCase>
{
};

TEST_P(MapFindPoint, GrowingSquareAroundTheClick)
{
    const HitCase &c = GetParam();
    SessionModel model;
    std::vector<QPoint> screen;
    straightMap(model, screen);
    for (double d : c.distances)
        model.TrackData.TimeLines.append(line("L", d));
    EXPECT_EQ(FindPoint(model, screen, MapTransform(), MapLengthOf(model), c.click), c.expected)
        << c.name;
}

// The reach is a square and ends below 20 px: the click at (31, 81) is 19 px off on both axes,
// about 27 px in a straight line, and still hits. The last two cases click on the end of the
// track, where a line at or beyond the last point's distance of 199 must not be found.
INSTANTIATE_TEST_SUITE_P(Cases, MapFindPoint,
    testing::Values(HitCase {"5 px away", {50}, QPoint(55, 100), 0},
        HitCase {"12 px away", {50}, QPoint(50, 112), 0},
        HitCase {"19 px away", {50}, QPoint(31, 81), 0},
        HitCase {"20 px away", {50}, QPoint(70, 100), -1},
        // The later line is 6 px away, the earlier one 12: the nearer wins in
        // an earlier pass.
        HitCase {"nearer line in an earlier pass", {38, 56}, QPoint(50, 100), 1},
        HitCase {"tie goes to the earlier line", {44, 56}, QPoint(50, 100), 0},
        HitCase {"unknown distance", {-1}, QPoint(0, 100), -1},
        HitCase {"past the map", {199}, QPoint(199, 100), -1},
        HitCase {"off the screen track", {250}, QPoint(199, 100), -1}));

// Shares its name with the fixture above without a clash, since the parameterised tests are
// registered under the "Cases/" prefix.
TEST(MapFindPoint, StoredPlacesAndHugeDistances)
{
    SessionModel model;
    std::vector<QPoint> screen;
    straightMap(model, screen);
    TTimeLine placed = line("T1", 50);
    placed.TempLocation_X = 30;
    placed.TempLocation_Y = -40; // drawn at (30, 40)
    model.TrackData.TimeLines = {line("HUGE", 3e9), placed};
    // The click is 2 px from the stored place on each axis.
    EXPECT_EQ(FindPoint(model, screen, MapTransform(), 199, QPoint(32, 42)), 1);
    // This is where lap distance 50 would be drawn, but a stored place replaces it.
    EXPECT_EQ(FindPoint(model, screen, MapTransform(), 199, QPoint(50, 100)), -1);
    // 3e9 does not fit a 32-bit integer. The lookup writes -1, the unknown distance, back into the
    // model, so FindPoint is not a read-only call.
    EXPECT_EQ(model.TrackData.TimeLines[0].LapDistance, -1);
}

TEST(MapLabelDrag, UnplacedLabelIsStoredOnItsFirstDrag)
{
    SessionModel model;
    std::vector<QPoint> screen;
    straightMap(model, screen);
    model.TrackData.TimeLines = {line("SF", 0), line("T1", 49.6)};
    // Distance 49.6 is rounded to point 50, where truncation would give 49. The place goes into
    // the returned copy only.
    TTimeLine selected = BeginLabelDrag(model, 1);
    EXPECT_EQ(selected.TempLocation_X, 50);
    EXPECT_EQ(selected.TempLocation_Y, -100);
    EXPECT_EQ(model.TrackData.TimeLines[1].TempLocation_X, 0); // nothing stored yet

    model.TrackData.TimeLines[1].Active = true; // a crossing arrives during the drag
    model.TrackData.TimeLines.insert(0, line("PI", 10)); // and the list moves
    // The copy was taken at index 1 and its line now sits at index 2, so the drag must find the
    // line again by something other than its position.
    ASSERT_TRUE(DragLabel(model, selected, MapTransform(), QPoint(3, 4)));
    const TTimeLine &stored = model.TrackData.TimeLines[2];
    EXPECT_EQ(stored.TempLocation_X, 53);
    // Dragging 4 px down the screen lowers map y from -100 to -104.
    EXPECT_EQ(stored.TempLocation_Y, -104);
    // The copy still has Active false, so writing it back whole would lose the crossing. Only the
    // place may be stored.
    EXPECT_TRUE(stored.Active);
    EXPECT_EQ(stored.LapDistance, 49.6);

    // The reference stored points into this list and must not be read after the removal.
    model.TrackData.TimeLines.remove(2);
    EXPECT_FALSE(DragLabel(model, selected, MapTransform(), QPoint(1, 1)));
}

// The modifiers are ctrl, shift, alt and auto resize, in that order. refit is the expected return
// value, and after is the whole view, so fields a drag must leave alone are checked too.
struct DragCase
{
    const char *name;
    MapDragModifiers modifiers;
    QPoint delta;
    bool refit;
    MapView after;
};

class MapDrag : public testing::TestWithParam<DragCase>
{
};

TEST_P(MapDrag, TurnsZoomsOrPans)
{
    const DragCase &c = GetParam();
    MapView view {10, 2, 100, 200};
    EXPECT_EQ(ApplyMapDrag(view, c.delta, c.modifiers), c.refit) << c.name;
    EXPECT_DOUBLE_EQ(view.Angle, c.after.Angle) << c.name;
    EXPECT_DOUBLE_EQ(view.Scale, c.after.Scale) << c.name;
    EXPECT_EQ(view.OffsetX, c.after.OffsetX) << c.name;
    EXPECT_EQ(view.OffsetY, c.after.OffsetY) << c.name;
}

// Auto resize blocks zooming and panning but not turning. Panning by (20, 5) gives offsets 100 +
// 20 and 200 - 5, as the vertical offset grows upwards.
INSTANTIATE_TEST_SUITE_P(Cases, MapDrag,
    testing::Values(DragCase {"ctrl turns", {true, false, false, true}, QPoint(20, 5), true,
                        {8.5, 2, 100, 200}},
        DragCase {"shift under auto resize", {false, true, false, true}, QPoint(20, 5), false,
            {10, 2, 100, 200}},
        DragCase {"alt under auto resize", {false, false, true, true}, QPoint(20, 5), false,
            {10, 2, 100, 200}},
        DragCase {"shift zooms", {false, true, false, false}, QPoint(-100, 400), true,
            {10, 2.5, 100, 200}},
        DragCase {"zoom stops at 1000", {false, true, false, false}, QPoint(0, 2000000), true,
            {10, 1000, 100, 200}},
        DragCase {"zoom stops at 0.001", {false, true, false, false}, QPoint(5000, 0), true,
            {10, 0.001, 100, 200}},
        DragCase {"alt pans", {false, false, true, false}, QPoint(20, 5), true, {10, 2, 120, 195}},
        DragCase {
            "no modifier", {false, false, false, false}, QPoint(20, 5), false, {10, 2, 100, 200}}));

// An empty pan means that releasing the button moves nothing, which differs from a pan of (0, 0).
struct PanCase
{
    const char *name;
    QPoint last;
    MapDragModifiers modifiers;
    std::optional<QPoint> pan;
};

class MapMouseUpPan : public testing::TestWithParam<PanCase>
{
};

TEST_P(MapMouseUpPan, OnlyEndsAnAltDrag)
{
    const PanCase &c = GetParam();
    EXPECT_EQ(MouseUpPan(c.last, QPoint(50, 60), c.modifiers), c.pan) << c.name;
}

// The release at (50, 60) after (40, 40) is 10 right and 20 down, giving (10, -20). A last
// position of (-1, -1) stands for no press, and ctrl held with alt counts as a turn.
INSTANTIATE_TEST_SUITE_P(Cases, MapMouseUpPan,
    testing::Values(
        PanCase {"alt drag", QPoint(40, 40), {false, false, true, false}, QPoint(10, -20)},
        PanCase {"no recorded press", QPoint(-1, -1), {false, false, true, false}, std::nullopt},
        PanCase {"after a turn", QPoint(40, 40), {true, false, true, false}, std::nullopt},
        PanCase {"auto resize", QPoint(40, 40), {false, false, true, true}, std::nullopt},
        PanCase {"plain click", QPoint(40, 40), {false, false, false, false}, std::nullopt}));

// The click is measured from the screen point (100, 100), which lies at the reference longitude
// and latitude.
struct GpsCase
{
    const char *name;
    QPoint click;
    double angle;
    double mapScale;
    GpsReference gps;
    const char *text;
};

class MapGpsReadout : public testing::TestWithParam<GpsCase>
{
};

TEST_P(MapGpsReadout, DegreesFromTheReference)
{
    const GpsCase &c = GetParam();
    EXPECT_EQ(GpsReadout(c.click, QPoint(100, 100), c.angle, c.mapScale, c.gps),
        QString::fromUtf8(c.text))
        << c.name;
}

// In "east and north" the click is 863 px right and 11132 px up: 863 / 86300 adds 0.01 degrees and
// 11132 / 111320 adds 0.1. With the map turned by 90, 863 px up becomes 0.01 degrees west. A zero
// latitude scale blanks that value alone, a zero map scale both.
INSTANTIATE_TEST_SUITE_P(Cases, MapGpsReadout,
    testing::Values(GpsCase {"first point", QPoint(100, 100), 0, 1, {10.5, 45.25, 86300, 111320, 0},
                        "Longitude:10.5000000000 Latitude:45.2500000000"},
        GpsCase {"east and north", QPoint(963, -11032), 0, 1, {10.5, 45.25, 86300, 111320, 0},
            "Longitude:10.5100000000 Latitude:45.3500000000"},
        GpsCase {"turned map", QPoint(100, -763), 90, 1, {10.5, 45.25, 86300, 111320, 0},
            "Longitude:10.4900000000 Latitude:45.2500000000"},
        GpsCase {"twelve digits", QPoint(100, 100), 0, 1, {-120.5, 45.25, 86300, 111320, 0},
            "Longitude:-120.5000000000 Latitude:45.2500000000"},
        GpsCase {"zero latitude scale", QPoint(100, 100), 0, 1, {10.5, 45.25, 86300, 0, 0},
            "Longitude:10.5000000000 Latitude:N/A"},
        GpsCase {"zero map scale", QPoint(100, 100), 0, 0, {10.5, 45.25, 86300, 111320, 0},
            "Longitude:N/A Latitude:N/A"}));

struct KeyCase
{
    int key;
    bool ctrl;
    bool alt;
    MapKeyAction action;
};

class MapKeys : public testing::TestWithParam<KeyCase>
{
};

TEST_P(MapKeys, Table)
{
    const KeyCase &c = GetParam();
    EXPECT_EQ(MapKeyFor(c.key, c.ctrl, c.alt), c.action) << c.key << c.ctrl << c.alt;
}

// The modifiers must match as a set: G has separate actions for alt and ctrl+alt, and none for
// ctrl alone.
INSTANTIATE_TEST_SUITE_P(Cases, MapKeys,
    testing::Values(KeyCase {Qt::Key_G, true, true, MapKeyAction::ToggleGPSAllCars},
        KeyCase {Qt::Key_H, true, false, MapKeyAction::HideCar},
        KeyCase {Qt::Key_S, true, false, MapKeyAction::SideBySide},
        KeyCase {Qt::Key_G, false, true, MapKeyAction::ToggleGPS},
        KeyCase {Qt::Key_T, false, true, MapKeyAction::ToggleHighlightTeamCars},
        KeyCase {Qt::Key_G, true, false, MapKeyAction::None},
        KeyCase {Qt::Key_H, false, false, MapKeyAction::None},
        KeyCase {Qt::Key_T, true, false, MapKeyAction::None},
        KeyCase {Qt::Key_X, true, true, MapKeyAction::None}));

TEST(MapResize, HoldsRefreshesFor250Ms)
{
    // The arguments are the resizing flag, the start time and the current time. 249 ms is still
    // held and 250 is not.
    EXPECT_TRUE(RefreshHeld(true, 1000, 1249));
    EXPECT_FALSE(RefreshHeld(true, 1000, 1250));
    EXPECT_FALSE(RefreshHeld(false, 1000, 1001));
}

TEST(MapFlag, PictureByTrackStatus)
{
    const std::vector<std::pair<QString, QString>> table {{u"G"_s, u"images/flag_green.png"_s},
        {u"Y"_s, u"images/flag_yellow.png"_s}, {u"R"_s, u"images/flag_red.png"_s},
        {u"W"_s, u"images/flag_white.png"_s}, {u"C"_s, u"images/flag_checker.png"_s},
        {u"K"_s, u"images/flag_checker.png"_s}, {u"U"_s, u"images/flag_unflagged.png"_s},
        {u"F"_s, u"images/flag_unflagged.png"_s}};
    for (const auto &[status, file] : table)
        EXPECT_EQ(FlagPictureFile(status), file) << status.toStdString();

    SessionModel model;
    // An empty status is not just drawn as unflagged: asking for the path also stores "U" in the
    // model.
    model.ViewSessionInfo.TrackStatus.clear();
    EXPECT_EQ(FlagPicturePath(model, u"/data/"_s), u"/data/images/flag_unflagged.png"_s);
    EXPECT_EQ(model.ViewSessionInfo.TrackStatus, u"U"_s);
}

TEST(MapFlag, Placement)
{
    const QSize parent(300, 200);
    const QSize picture(60, 40);
    EXPECT_FALSE(PlaceFlag(false, true, false, parent, picture).visible);
    EXPECT_FALSE(PlaceFlag(true, false, true, parent, picture).visible); // missing picture
    const FlagPlacement corner = PlaceFlag(true, true, false, parent, picture);
    EXPECT_TRUE(corner.visible);
    EXPECT_EQ(corner.topLeft, QPoint(0, 0));
    // The third argument centres the picture: (300 - 60) / 2 = 120 and (200 - 40) / 2 = 80.
    EXPECT_EQ(PlaceFlag(true, true, true, parent, picture).topLeft, QPoint(120, 80));
}

} // namespace
