#include "analysis/trackmap/maplayer.h"

#include "analysis/trackmap/mapgeometry.h"

#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

constexpr TColor TrackColor = 0x404040;
constexpr TColor PitColor = 0x808080;
constexpr TColor Caution = 0x00C0FF;
constexpr TColor LabelColor = 0xFFFFFF;

// A straight track along y = 100, one point per metre: point i is (i, 100).
std::vector<QPoint> straight(int n, bool vertical = false)
{
    std::vector<QPoint> points;
    for (int i = 0; i < n; ++i)
        points.push_back(vertical ? QPoint(100, i) : QPoint(i, 100));
    return points;
}

MapLayerOptions baseOptions()
{
    MapLayerOptions o;
    o.SmoothFactor = 10;
    o.TrackColor = TrackColor;
    o.PitColor = PitColor;
    o.Caution = Caution;
    o.LabelColor = LabelColor;
    o.BGColor = 0x000000;
    o.AreaWidth = 2000;
    o.AreaHeight = 2000;
    // Every text is 10 pixels a character and 10 high.
    o.TextExtent = [](const QString &text, MapFontRole, int32_t) {
        return QSize(10 * int(text.size()), 10);
    };
    return o;
}

std::vector<int> xs(const std::vector<QPoint> &points)
{
    std::vector<int> out;
    for (const QPoint &p : points)
        out.push_back(p.x());
    return out;
}

std::vector<int> range(int from, int to, int step)
{
    std::vector<int> out;
    for (int i = from; i <= to; i += step)
        out.push_back(i);
    return out;
}

TEST(MapLayerThinning, KeepsEveryStepthPointAndTheEnd)
{
    EXPECT_EQ(xs(ThinPitLane(straight(25), 10)), (std::vector<int> {0, 10, 24}));

    std::vector<int> thinned = range(0, 1000, 10);
    thinned.push_back(1000); // the last point follows the 101 samples
    EXPECT_EQ(xs(ThinTrack(straight(1001), 10)), thinned);
    EXPECT_EQ(xs(ThinTrack(straight(1000), 10)), range(0, 999, 1));
    EXPECT_EQ(xs(ThinTrack(straight(1001), 1)), range(0, 1000, 1));
}

TEST(MapLayerThinning, LayerStrokesThePitLaneThenTheThinnedTrack)
{
    SessionModel model;
    const MapLayer layer = BuildMapLayer(model, straight(1001), straight(25), baseOptions());
    ASSERT_EQ(layer.strokes.size(), 2u);
    EXPECT_EQ(xs(layer.strokes[0].points), (std::vector<int> {0, 10, 24}));
    EXPECT_EQ(layer.strokes[1].points.size(), 102u);
    EXPECT_TRUE(layer.trackDrawn);
    EXPECT_EQ(layer.caption, u"Track Map"_s);
}

struct BandCase
{
    const char *name;
    int32_t trackWidth;
    char16_t pitState;
    const char *trackStatus;
    bool trackFlag;
    TColor pitColor;
    double pitWidth;
    TColor trackColor;
    double trackWidth2;
};

class MapLayerBands : public testing::TestWithParam<BandCase>
{
};

TEST_P(MapLayerBands, WidthFollowsColour)
{
    const BandCase &c = GetParam();
    SessionModel model;
    model.ViewSessionInfo.PitLaneStatus = c.pitState;
    model.ViewSessionInfo.TrackStatus = QString::fromLatin1(c.trackStatus);
    MapLayerOptions o = baseOptions();
    o.TrackWidth = c.trackWidth;
    o.TrackFlag = c.trackFlag;
    const MapLayer layer = BuildMapLayer(model, straight(200), straight(30), o);
    ASSERT_EQ(layer.strokes.size(), 2u) << c.name;
    EXPECT_EQ(layer.strokes[0].color, c.pitColor) << c.name;
    EXPECT_EQ(layer.strokes[0].width, c.pitWidth) << c.name;
    EXPECT_EQ(layer.strokes[1].color, c.trackColor) << c.name;
    EXPECT_EQ(layer.strokes[1].width, c.trackWidth2) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, MapLayerBands,
    testing::Values(BandCase {"open pit lane", 1, u'\0', "G", false, PitColor, 0, TrackColor, 1},
        BandCase {"closed pit lane", 1, u'C', "G", false, 0x0000FF, 5, TrackColor, 1},
        BandCase {"pit lane under caution", 1, u'M', "", false, Caution, 5, TrackColor, 1},
        BandCase {"plain track", 0, u'\0', "", false, PitColor, 0, TrackColor, 0},
        BandCase {"red track", 0, u'\0', "R", false, PitColor, 0, 0x0000FF, 5},
        BandCase {"green track", 0, u'\0', "G", true, PitColor, 0, 0x00FF00, 5},
        BandCase {"blue track", 0, u'\0', "C", true, PitColor, 0, 0xFF0000, 5},
        BandCase {"caution track", 0, u'\0', "Y", false, PitColor, 0, Caution, 5},
        BandCase {"wide track", 6, u'P', "Y", false, Caution, 3, Caution, 6}));

TEST(MapLayerThinning, CallersImageScalesTheWidthAndIsNotCleared)
{
    SessionModel model;
    MapLayerOptions o = baseOptions();
    o.TrackWidth = 4;
    EXPECT_TRUE(BuildMapLayer(model, straight(200), straight(30), o).clearBackground);
    o.CallerTarget = true;
    o.CallerWidthRatio = 1.5; // the caller's "X" is two thirds as tall
    const MapLayer layer = BuildMapLayer(model, straight(200), straight(30), o);
    EXPECT_FALSE(layer.clearBackground);
    ASSERT_EQ(layer.strokes.size(), 2u);
    EXPECT_EQ(layer.strokes[0].width, 3);
    EXPECT_EQ(layer.strokes[1].width, 6);
}

struct StatusCase
{
    const char *status;
    const char *previous;
    bool trackFlag;
    TColor background;
    TColor expected;
};

class MapLayerStatusColour : public testing::TestWithParam<StatusCase>
{
};

TEST_P(MapLayerStatusColour, ByFirstLetter)
{
    const StatusCase &c = GetParam();
    MapLayerOptions o = baseOptions();
    o.TrackFlag = c.trackFlag;
    o.BGColor = c.background;
    EXPECT_EQ(TrackStatusColor(QString::fromLatin1(c.status), QString::fromLatin1(c.previous), o),
        c.expected)
        << c.status << " after " << c.previous << " flag " << c.trackFlag;
}

INSTANTIATE_TEST_SUITE_P(Cases, MapLayerStatusColour,
    testing::Values(StatusCase {"W", "Y", false, 0, Caution},
        StatusCase {"K", "Y", true, 0, Caution}, StatusCase {"W", "G", true, 0, TrackColor},
        StatusCase {"K", "", false, 0, TrackColor}, StatusCase {"R", "", false, 0, 0x0000FF},
        StatusCase {"R", "", true, 0, 0x0000FF}, StatusCase {"Y", "", false, 0, Caution},
        StatusCase {"Y", "", true, 0, Caution},
        StatusCase {"G", "", true, 0x000000, 0x00FF00}, // lime on a dark background
        StatusCase {"G", "", true, 0xFFFFFF, 0x008000}, // green on a light one
        StatusCase {"G", "", false, 0x000000, TrackColor}, StatusCase {"C", "", true, 0, 0xFF0000},
        StatusCase {"C", "", false, 0, TrackColor}, StatusCase {"", "Y", true, 0, TrackColor},
        StatusCase {"U", "", true, 0, TrackColor}));

struct AreaCase
{
    int32_t left;
    int32_t top;
    QPoint firstPoint;
};

class MapLayerArea : public testing::TestWithParam<AreaCase>
{
};

TEST_P(MapLayerArea, ShiftsOnlyWhenOneOffsetIsPositive)
{
    const AreaCase &c = GetParam();
    SessionModel model;
    MapLayerOptions o = baseOptions();
    o.AreaLeft = c.left;
    o.AreaTop = c.top;
    const MapLayer layer = BuildMapLayer(model, straight(200), {}, o);
    ASSERT_EQ(layer.strokes.size(), 1u);
    EXPECT_EQ(layer.strokes[0].points.front(), c.firstPoint) << c.left << "," << c.top;
}

INSTANTIATE_TEST_SUITE_P(Cases, MapLayerArea,
    testing::Values(AreaCase {-5, 3, QPoint(-5, 103)}, AreaCase {-5, 0, QPoint(0, 100)},
        AreaCase {0, 0, QPoint(0, 100)}, AreaCase {4, -2, QPoint(4, 98)}));

TSectionData section(const char *name, const char *type, double endMetres, double lengthMetres)
{
    TSectionData s;
    s.Name = QString::fromLatin1(name);
    s.SectionType = QString::fromLatin1(type);
    s.EndDistance = endMetres;
    // Half a metre short, so that the whole metres worked out from it do not
    // depend on the last bit of the mile conversion.
    s.Length = (lengthMetres - 0.5) / 1609.344;
    return s;
}

TEST(MapLayerTags, TrapsAndSectionsGetTagsOnTheirMiddle)
{
    SessionModel model;
    model.TrackData.TrackLength = 1000.3 / 1609.344;
    model.TrackData.SectionList = {section("PI", "T", 300, 100), section("PO", "T", 400, 100),
        section("P", "T", 500, 100), section("T9", "T", 40, 100), section("S1", "S", 600, 200),
        section("X1", "S", 990, 100)};
    model.TrackData.TrapSections = {section("PI", "T", 300, 100), section("PO", "T", 400, 100),
        section("P", "T", 500, 100), section("T9", "T", 40, 100)};
    MapLayerOptions o = baseOptions();
    o.SectionLabels = true;
    o.StandardSections = true;
    const MapLayer layer = BuildMapLayer(model, straight(980), {}, o);
    std::vector<std::pair<QString, QRect>> tags;
    for (const MapTag &tag : layer.tags)
        tags.emplace_back(tag.text, tag.box);
    const std::vector<std::pair<QString, QRect>> expected {{u"P"_s, QRect(450 - 5, 90, 10, 10)},
        // T9 runs from -59 (wrapped to 941) to 40: its end is raised to its start.
        {u"T9"_s, QRect(941 - 10, 90, 20, 10)}, {u"S1"_s, QRect(500 - 10, 90, 20, 10)},
        {u"X1"_s, QRect(940 - 10, 90, 20, 10)}};
    EXPECT_EQ(tags, expected);
    for (const MapTag &tag : layer.tags) {
        EXPECT_EQ(tag.fill, LabelColor);
        EXPECT_EQ(tag.textColor, 0x000000); // black text on the white tags
    }
}

TEST(MapLayerTags, TagPastTheTrackEndIsLeftOff)
{
    SessionModel model;
    model.TrackData.TrackLength = 1;
    model.TrackData.SectionList = {section("S1", "S", 600, 200), section("S2", "S", 1500, 400)};
    MapLayerOptions o = baseOptions();
    o.SectionLabels = true;
    o.StandardSections = true;
    const MapLayer layer = BuildMapLayer(model, straight(1000), {}, o);
    ASSERT_EQ(layer.tags.size(), 1u);
    EXPECT_EQ(layer.tags[0].text, u"S1"_s);
}

TEST(MapLayerPass, NoTrackPointsDrawsNothingAndKeepsTheCaption)
{
    SessionModel model;
    const MapLayer layer = BuildMapLayer(model, {}, straight(30), baseOptions());
    EXPECT_TRUE(layer.strokes.empty());
    EXPECT_TRUE(layer.startFinish.empty());
    EXPECT_FALSE(layer.caption.has_value());
    EXPECT_FALSE(layer.trackDrawn);
}

TEST(MapLayerPass, FixesTheTimeUnitAndMarksStartFinish)
{
    SessionModel model;
    model.ViewSessionInfo.TimeUnit = 0;
    const MapLayer layer = BuildMapLayer(model, straight(200, true), {}, baseOptions());
    EXPECT_EQ(model.ViewSessionInfo.TimeUnit, 1);
    // 200 points: the mark turns point 5 about point 0, a horizontal mark
    // drawn three times one pixel apart in y.
    const std::vector<QLine> expected {
        QLine(105, -1, 95, -1), QLine(105, 0, 95, 0), QLine(105, 1, 95, 1)};
    EXPECT_EQ(layer.startFinish, expected);
}

TTimeLine timeLine(const char *name, double distance, bool active)
{
    TTimeLine line;
    line.Name = QString::fromLatin1(name);
    line.TrackLine = line.Name;
    line.LapDistance = distance;
    line.Active = active;
    return line;
}

TEST(MapLayerTimingLines, MarksLabelsAndTemperatures)
{
    SessionModel model;
    model.TrackData.TrackLength = 0.5; // two laps: 1609.344 m
    TTimeLine far = timeLine("FAR", 1700, true);
    TTimeLine nearEnd = timeLine("END", 175, true);
    TTimeLine quiet = timeLine("Q", 50, false);
    quiet.SensorTime = 46000;
    quiet.SensorValue = 21.5;
    TTimeLine t1 = timeLine("T1", 100, true);
    model.TrackData.TimeLines = {far, nearEnd, quiet, t1};
    model.ViewSessionInfo.Metric = true;
    MapLayerOptions o = baseOptions();
    const MapLayer layer = BuildMapLayer(model, straight(200), {}, o);

    // FAR is two lap lengths out: marked at start/finish; END is within 25
    // points of the end; Q was never crossed.
    ASSERT_EQ(layer.ticks.size(), 2u);
    EXPECT_EQ(layer.ticks[0], QLine(0, 75, 0, 125));
    EXPECT_EQ(layer.ticks[1], QLine(100, 75, 100, 125));
    std::vector<std::pair<QString, QPoint>> texts;
    for (const MapText &t : layer.texts)
        texts.emplace_back(t.text, t.topLeft);
    // A vertical mark: the name below its lower end, centred in x. The temperature would sit on
    // Q's place raised by half a line, (50, 70), but T1's mark runs down through it from
    // (100, 75): it moves up clear of the mark's end, and that place is stored.
    const std::vector<std::pair<QString, QPoint>> expected {{u"FAR"_s, QPoint(-15, 125)},
        {u"21.5\u00B0C"_s, QPoint(50, 64)}, {u"T1"_s, QPoint(90, 125)}};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(model.TrackData.TimeLines[2].TempLocation_X, 50);
    EXPECT_EQ(model.TrackData.TimeLines[2].TempLocation_Y, -69);
}

struct LabelSideCase
{
    const char *name;
    bool vertical; // the track runs along y: the mark is horizontal
    bool flip;
    QPoint topLeft;
};

class MapLayerLineLabel : public testing::TestWithParam<LabelSideCase>
{
};

TEST_P(MapLayerLineLabel, CentredOrBesideTheEnd)
{
    const LabelSideCase &c = GetParam();
    SessionModel model;
    model.TrackData.TrackLength = 1;
    model.TrackData.TimeLines = {timeLine("SF", 100, true)};
    MapLayerOptions o = baseOptions();
    o.FlipTimelineLabels = c.flip;
    const MapLayer layer = BuildMapLayer(model, straight(200, c.vertical), {}, o);
    ASSERT_EQ(layer.texts.size(), 1u) << c.name;
    EXPECT_EQ(layer.texts[0].topLeft, c.topLeft) << c.name;
}

// Text "SF" is 20 x 10. A horizontal track gives the mark (100, 75)-(100, 125);
// a vertical one (125, 100)-(75, 100).
INSTANTIATE_TEST_SUITE_P(Cases, MapLayerLineLabel,
    testing::Values(LabelSideCase {"vertical mark", false, false, QPoint(90, 125)},
        LabelSideCase {"vertical mark flipped", false, true, QPoint(90, 65)},
        LabelSideCase {"horizontal mark", true, false, QPoint(55, 95)},
        LabelSideCase {"horizontal mark flipped", true, true, QPoint(125, 95)}));

// Two lines a few metres apart at the start/finish line ("SF" and "SFP"), with a new temperature:
// by their own places the two names overlap, the start/finish mark runs through the first name
// and the temperature. Each goes to the nearest free spot; the temperature's spot is stored.
TEST(MapLayerTimingLines, LabelsKeepClearOfEachOtherAndTheStartFinishMark)
{
    SessionModel model;
    model.TrackData.TrackLength = 1;
    TTimeLine sf = timeLine("SF", 0, true);
    sf.SensorTime = 46000;
    sf.SensorValue = 38.4;
    model.TrackData.TimeLines = {sf, timeLine("SFP", 3, true)};
    model.ViewSessionInfo.Metric = true;
    MapLayerOptions o = baseOptions();
    // 600 points: the start/finish mark reaches 50 pixels either side of the track.
    const MapLayer layer = BuildMapLayer(model, straight(600), {}, o);
    ASSERT_EQ(layer.texts.size(), 3u);
    std::vector<QRect> boxes;
    for (const MapText &text : layer.texts)
        boxes.emplace_back(text.topLeft, o.TextExtent(text.text, text.font, -1));
    const QRect mark
        = QRect(layer.startFinish.front().p1(), layer.startFinish.back().p2()).normalized();
    EXPECT_EQ(mark, QRect(-1, 50, 3, 101));
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_FALSE(boxes[i].intersects(mark)) << layer.texts[i].text.toStdString();
        for (size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes[i].intersects(boxes[j]))
                << layer.texts[i].text.toStdString() << " " << layer.texts[j].text.toStdString();
    }
    // By the rule SF stood at (-10, 125), its temperature at (-10, 60) and SFP at (-12, 125).
    // The temperature moves right, just clear of the start/finish mark; SF too, and down past
    // the lower end of SFP's mark (x = 3, down to y = 125); SFP, whose own mark does not push it,
    // takes the spot right of the start/finish mark that SF left.
    EXPECT_EQ(layer.texts[0].topLeft, QPoint(2, 137));
    EXPECT_EQ(layer.texts[1].topLeft, QPoint(2, 60));
    EXPECT_EQ(layer.texts[2].topLeft, QPoint(2, 125));
    const QPoint stored(
        model.TrackData.TimeLines[0].TempLocation_X, model.TrackData.TimeLines[0].TempLocation_Y);
    EXPECT_EQ(MapPointToScreen(o.Transform, stored) - QPoint(0, 5), layer.texts[1].topLeft);
}

struct FreePlaceCase
{
    const char *name;
    QRect box;
    MapTakenSpace taken;
    int32_t owner;
    QPoint expected;
};

void PrintTo(const FreePlaceCase &c, std::ostream *os)
{
    *os << c.name;
}

class MapFreeLabelPlace : public testing::TestWithParam<FreePlaceCase>
{
};

TEST_P(MapFreeLabelPlace, NearestFreeSpot)
{
    const FreePlaceCase &c = GetParam();
    EXPECT_EQ(FreeLabelPlace(c.box, c.taken, QRect(0, 0, 200, 200), c.owner), c.expected);
}

// A 10 x 10 label wanted at (50, 50) in a 200 x 200 picture. Spots are tried in rings 2 pixels
// apart: down, up, right, left, then the diagonals.
INSTANTIATE_TEST_SUITE_P(Cases, MapFreeLabelPlace,
    testing::Values(FreePlaceCase {"nothing taken", {50, 50, 10, 10}, {}, -1, {50, 50}},
        FreePlaceCase {"on another label", {50, 50, 10, 10}, {{{50, 50, 10, 10}}, {}}, -1,
            {50, 60}},
        // A mark through the middle: the first clear spot is beside it, not above or below.
        FreePlaceCase {"a vertical mark through it", {50, 50, 10, 10},
            {{}, {{QLine(55, 0, 55, 199), 0, -1}}}, -1, {56, 50}},
        FreePlaceCase {"a diagonal mark through it", {50, 50, 10, 10},
            {{}, {{QLine(40, 40, 70, 70), 0, -1}}}, -1, {44, 56}},
        // Car markers run along the track 8 pixels either side of it.
        FreePlaceCase {"in the band the markers cover", {50, 95, 10, 10},
            {{}, {{QLine(0, 100, 199, 100), 8, -1}}}, -1, {50, 109}},
        FreePlaceCase {"just clear of the band", {50, 109, 10, 10},
            {{}, {{QLine(0, 100, 199, 100), 8, -1}}}, -1, {50, 109}},
        // A line's name stands at the end of its own mark.
        FreePlaceCase {"its own mark", {50, 50, 10, 10}, {{}, {{QLine(55, 0, 55, 50), 0, 3}}}, 3,
            {50, 50}},
        FreePlaceCase {"another line's mark", {50, 50, 10, 10},
            {{}, {{QLine(55, 0, 55, 50), 0, 4}}}, 3, {50, 52}},
        // Near the picture's edge a spot outside it is not taken.
        FreePlaceCase {"at the bottom edge", {50, 190, 10, 10}, {{{50, 190, 10, 10}}, {}}, -1,
            {50, 180}},
        // Nothing free within 40 pixels: the spot that covers least, the nearest of those.
        FreePlaceCase {"crowded", {50, 50, 10, 10},
            {{{0, 0, 200, 200}}, {{QLine(55, 0, 55, 199), 0, -1}}}, -1, {56, 50}}),
    [](const testing::TestParamInfo<FreePlaceCase> &info) { return std::to_string(info.index); });

// A straight track with a pit lane beside it, as at the start of the demo race's small map: the
// start line "SF" on the track, "SFP" on the pit lane a few metres on and the track temperature
// at SF. No name or temperature lies in the band the car markers cover, on a mark other than its
// own, on the start/finish mark or on another text.
TEST(MapLayerTimingLines, TextsKeepOutOfTheMarkerBandAndOffEveryMark)
{
    SessionModel model;
    model.TrackData.TrackLength = 1;
    TTimeLine sf = timeLine("SF", 30, true);
    sf.SensorTime = 46000;
    sf.SensorValue = 38.4;
    TTimeLine sfp = timeLine("SFP", 32, true);
    sfp.TrackLine = u"PIT"_s;
    model.TrackData.TimeLines = {sf, sfp};
    model.ViewSessionInfo.Metric = true;
    MapLayerOptions o = baseOptions();
    o.MarkerReach = 9;
    std::vector<QPoint> pit;
    for (int i = 0; i < 200; ++i)
        pit.emplace_back(i, 120);
    const MapLayer layer = BuildMapLayer(model, straight(600), pit, o);
    ASSERT_EQ(layer.texts.size(), 3u);
    ASSERT_EQ(layer.ticks.size(), 2u);
    const QRect trackBand(0, 91, 600, 19);
    const QRect pitBand(0, 111, 200, 19);
    std::vector<QRect> boxes;
    for (const MapText &text : layer.texts)
        boxes.emplace_back(text.topLeft, o.TextExtent(text.text, text.font, -1));
    for (size_t i = 0; i < boxes.size(); ++i) {
        const std::string name = layer.texts[i].text.toStdString();
        EXPECT_FALSE(boxes[i].intersects(trackBand)) << name;
        EXPECT_FALSE(boxes[i].intersects(pitBand)) << name;
        for (const QLine &mark : layer.startFinish)
            EXPECT_FALSE(boxes[i].intersects(QRect(mark.p1(), mark.p2()).normalized())) << name;
        for (size_t t = 0; t < layer.ticks.size(); ++t) {
            const bool ownName = (name == "SF" && t == 0) || (name == "SFP" && t == 1);
            if (ownName)
                continue;
            EXPECT_FALSE(
                boxes[i].intersects(QRect(layer.ticks[t].p1(), layer.ticks[t].p2()).normalized()))
                << name << " on mark " << t;
        }
        for (size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes[i].intersects(boxes[j]))
                << name << " " << layer.texts[j].text.toStdString();
    }
    // The temperature's spot is stored; drawn again at the same size it stays there.
    const QPoint first = layer.texts[1].topLeft;
    const MapLayer again = BuildMapLayer(model, straight(600), pit, o);
    ASSERT_EQ(again.texts.size(), 3u);
    EXPECT_EQ(again.texts[1].topLeft, first);
}

TEST(MapLayerTimingLines, TemperatureTextsFollowTheUnits)
{
    EXPECT_EQ(TrackTemperatureText(21.5, true), u"21.5\u00B0C"_s);
    EXPECT_EQ(TrackTemperatureText(21.5, false), u"70.7\u00B0F"_s);
    EXPECT_EQ(TrackTemperatureText(-3.24, true), u"-3.2\u00B0C"_s);
}

TEST(MapLayerPass, CachedPathOnlyCopiesAndASecondPassReturns)
{
    MapPassState state;
    {
        MapDrawingPass pass(state);
        EXPECT_EQ(pass.begin(true, true), MapPassStep::Full);
        {
            MapDrawingPass inner(state);
            EXPECT_EQ(inner.begin(true, true), MapPassStep::Busy);
        }
        EXPECT_TRUE(state.DrawingMap); // the inner pass did not clear the running one's flag
        pass.finish(640);
    }
    EXPECT_FALSE(state.DrawingMap);
    EXPECT_FALSE(state.RedrawBackground);
    {
        MapDrawingPass pass(state);
        EXPECT_EQ(pass.begin(true, true), MapPassStep::Cached);
        EXPECT_FALSE(state.RedrawBackground);
    }
    EXPECT_FALSE(state.DrawingMap);

    state.LayerWidth = 1; // a layer drawn before the image had a size
    {
        MapDrawingPass pass(state);
        EXPECT_EQ(pass.begin(true, true), MapPassStep::Cached);
    }
    EXPECT_TRUE(state.RedrawBackground);

    MapDrawingPass none(state);
    EXPECT_EQ(none.begin(false, true), MapPassStep::Nothing);
    EXPECT_EQ(none.begin(true, false), MapPassStep::NoImage);
    EXPECT_FALSE(state.DrawingMap);
}

TLapTimes lap(int32_t number, int64_t time)
{
    TLapTimes l;
    l.Lap = number;
    l.LapTime = time;
    return l;
}

// Two cars: "7" leads with three laps run, "12" is on its first lap.
void twoCars(SessionModel &model)
{
    TCompetitorInfo seven;
    seven.Number = u"7"_s;
    seven.Laps = 3;
    seven.CurrentLap = 4;
    seven.LapList = {lap(0, 0), lap(1, 95000), lap(2, 81234), lap(3, 82000), lap(4, 0)};
    seven.BestLap = lap(2, 81234);
    TCompetitorInfo twelve;
    twelve.Number = u"12"_s;
    twelve.LapList = {lap(0, 0)};
    twelve.BestLap = lap(0, 0);
    model.LiveCompetitors = {seven, twelve};
    model.ViewCompetitors = model.LiveCompetitors;
    model.OverallScoreboard = {TScoreboard {}, TScoreboard {0, 0}, TScoreboard {1, 0}};
    model.SessionBestSections = lap(0, 80000);
    model.ViewSessionInfo.TimeUnit = 1;
    model.ViewSessionInfo.Decimals = 3;
}

struct CompareCase
{
    const char *car1;
    const char *lap1;
    const char *car2;
    const char *lap2;
    bool valid;
    int32_t lapNumber1;
    int64_t lapTime1;
    int64_t lapTime2;
};

class CompareLapsChoices : public testing::TestWithParam<CompareCase>
{
};

TEST_P(CompareLapsChoices, PicksTheLaps)
{
    const CompareCase &c = GetParam();
    SessionModel model;
    twoCars(model);
    const CompareLapsChoice choice = ChooseCompareLaps(model, QString::fromLatin1(c.car1),
        QString::fromLatin1(c.car2), QString::fromLatin1(c.lap1), QString::fromLatin1(c.lap2));
    ASSERT_EQ(choice.valid, c.valid) << c.car1 << " " << c.lap1 << " / " << c.car2 << " " << c.lap2;
    if (!c.valid)
        return;
    EXPECT_EQ(choice.lap1.Lap, c.lapNumber1);
    EXPECT_EQ(choice.lap1.LapTime, c.lapTime1);
    EXPECT_EQ(choice.lap2.LapTime, c.lapTime2);
}

INSTANTIATE_TEST_SUITE_P(Cases, CompareLapsChoices,
    testing::Values(CompareCase {"7", "BL", "X", "OPT", true, 2, 81234, 80000},
        CompareCase {"P1", "LL", "7", "1", true, 3, 82000, 95000},
        CompareCase {"7", "CL", "X", "BL", true, 4, 0, 81234},
        CompareCase {"12", "CL", "7", "BL", false, 0, 0, 0}, // no lap in progress
        CompareCase {"12", "LL", "7", "BL", false, 0, 0, 0}, // no lap completed
        CompareCase {"7", "5", "7", "BL", false, 0, 0, 0}, // past the last lap
        CompareCase {"7", "two", "7", "BL", false, 0, 0, 0},
        CompareCase {"7", "", "7", "BL", false, 0, 0, 0},
        CompareCase {"99", "BL", "7", "BL", false, 0, 0, 0}));

TEST(CompareLapsChoices, IndexesAreCheckedAgainstTheViewedField)
{
    SessionModel model;
    twoCars(model);
    model.ViewCompetitors = {model.LiveCompetitors[0]}; // a replay view with one car
    EXPECT_FALSE(ChooseCompareLaps(model, u"12"_s, u"7"_s, u"BL"_s, u"BL"_s).valid);
    EXPECT_TRUE(ChooseCompareLaps(model, u"7"_s, u"X"_s, u"BL"_s, u"OPT"_s).valid);
}

TEST(MapLayerCompare, CaptionNamesBothCarsOrReadsCompareMap)
{
    SessionModel model;
    twoCars(model);
    MapLayerOptions o = baseOptions();
    o.DisplayType = LayerDisplayType::Compare2Laps;
    o.RegNr1 = u"7"_s;
    o.CompareLap1 = u"BL"_s;
    o.RegNr2 = u"X"_s;
    o.CompareLap2 = u"OPT"_s;
    MapLayer layer = BuildMapLayer(model, straight(200), {}, o);
    EXPECT_EQ(layer.analysis, MapAnalysis::CompareLaps);
    EXPECT_EQ(layer.compareDifference.LapTime, 1234);
    EXPECT_EQ(layer.caption, u"Compare 2 Laps: Car #7 Lap 2 (81.234) vs. Car #X Lap 0 (80.000)"_s);

    o.Docked = true;
    layer = BuildMapLayer(model, straight(200), {}, o);
    EXPECT_EQ(layer.caption, u"Compare Map"_s);

    o.RegNr1 = u"12"_s;
    o.CompareLap1 = u"CL"_s;
    layer = BuildMapLayer(model, straight(200), {}, o);
    EXPECT_EQ(layer.analysis, MapAnalysis::None); // falls back to the default map
    EXPECT_TRUE(layer.trackDrawn);
    ASSERT_EQ(layer.strokes.size(), 1u);
    EXPECT_EQ(layer.strokes[0].color, TrackColor);
}

// With the window's label controls the comparison draws section bands instead of the outline;
// a lap without one record per section is not compared and the outline is drawn.
TEST(MapLayerCompare, SectionBandsOrTheOutlineForAShortLap)
{
    SessionModel model;
    twoCars(model);
    TSectionData s1;
    s1.Name = u"S1"_s;
    s1.SectionType = u"S"_s;
    s1.Length = 100 / 1609.344;
    s1.EndDistance = 150;
    model.TrackData.SectionList = {s1};
    model.TrackData.TrackLength = 199 / 1609.344;
    TSectionTimes time;
    time.SectionTime = 20000;
    for (TCompetitorInfo *car : {&model.LiveCompetitors[0], &model.ViewCompetitors[0]})
        car->BestLap.SectionTimes = {time};
    model.SessionBestSections.SectionTimes = {time};
    SectionLabelStates labels;
    MapLayerOptions o = baseOptions();
    o.DisplayType = LayerDisplayType::Compare2Laps;
    o.StandardSections = true;
    o.AnalysisLabels = &labels;
    const TextMeasure text {
        [](const QString &t) { return int32_t(6 * t.size()); }, [](const QString &) { return 10; }};
    o.AnalysisStyle.targetText = text;
    o.AnalysisStyle.canvasText = text;
    o.AnalysisStyle.area.imageWidth = 400;
    o.AnalysisStyle.area.imageHeight = 300;
    o.RegNr1 = u"7"_s;
    o.CompareLap1 = u"BL"_s;
    o.RegNr2 = u"X"_s;
    o.CompareLap2 = u"OPT"_s;
    MapLayer layer = BuildMapLayer(model, straight(200), {}, o);
    EXPECT_EQ(layer.analysis, MapAnalysis::CompareLaps);
    ASSERT_TRUE(layer.deltas.has_value());
    ASSERT_EQ(layer.strokes.size(), 1u) << "the section's band only";
    EXPECT_NEAR(layer.strokes[0].points.front().x(), 50, 1);
    EXPECT_EQ(labels.size(), 1u);

    model.SessionBestSections.SectionTimes = {};
    layer = BuildMapLayer(model, straight(200), {}, o);
    EXPECT_EQ(layer.analysis, MapAnalysis::None);
    EXPECT_FALSE(layer.deltas.has_value());
    ASSERT_EQ(layer.strokes.size(), 1u);
    EXPECT_EQ(layer.strokes[0].color, TrackColor);
}

TEST(MapLayerCustomLabels, CentredOnTheirPlaceWithTheirBoxes)
{
    SessionModel model;
    std::vector<TLabelLocations> labels(2);
    labels[0].X = 50;
    labels[0].Y = -150;
    labels[0].Caption = u"Turn 1"_s;
    labels[1].X = 0;
    labels[1].Y = -20;
    labels[1].Caption = u"Pits"_s;
    labels[1].HasFont = true;
    labels[1].FontColor = 0x0000FF;
    MapLayerOptions o = baseOptions();
    o.CustomFontColor = 0x00FF00;
    o.CustomLabels = &labels;
    o.CustomLabelControls = {MapLabelControl {QRect(1, 2, 30, 10), 0x123456, false}};
    const MapLayer layer = BuildMapLayer(model, straight(200), {}, o);
    ASSERT_EQ(layer.tags.size(), 1u);
    EXPECT_EQ(layer.tags[0].box, QRect(1, 2, 30, 10));
    ASSERT_EQ(layer.texts.size(), 2u);
    EXPECT_EQ(layer.texts[0].topLeft, QPoint(50 - 30, 150 - 5));
    EXPECT_EQ(layer.texts[0].font, MapFontRole::Custom);
    EXPECT_EQ(layer.texts[0].color, 0x00FF00);
    EXPECT_EQ(layer.texts[1].topLeft, QPoint(-20, 15));
    EXPECT_EQ(layer.texts[1].font, MapFontRole::CustomLabel);
    EXPECT_EQ(layer.texts[1].customLabel, 1);
    EXPECT_EQ(layer.texts[1].color, 0x0000FF);
    // The window hit-tests the mouse against these.
    ASSERT_EQ(layer.customLabelRects.size(), 2u);
    EXPECT_EQ(layer.customLabelRects[0], QRect(QPoint(20, 145), QSize(60, 10)));
    EXPECT_EQ(layer.customLabelRects[1].topLeft(), QPoint(-20, 15));
}

TEST(MapLayerTrapSpeeds, UnplacedTrapLabelsTakeTheStartFinishEnd)
{
    SessionModel model;
    TSectionData placed = section("T2", "T", 300, 100);
    placed.MapX = 7;
    placed.MapY = 8;
    model.TrackData.SectionList
        = {section("T1", "T", 200, 100), placed, section("S1", "S", 100, 100)};
    MapLayerOptions o = baseOptions();
    o.TrapSpeeds = true;
    BuildMapLayer(model, straight(200, true), {}, o);
    // The start/finish end (105, 0) back in map units (y grows upwards).
    EXPECT_EQ(model.TrackData.SectionList[0].MapX, 105);
    EXPECT_EQ(model.TrackData.SectionList[0].MapY, 0);
    EXPECT_EQ(model.TrackData.SectionList[1].MapX, 7);
    EXPECT_EQ(model.TrackData.SectionList[2].MapX, 0);
}

} // namespace
