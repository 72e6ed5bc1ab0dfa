/*
 * Checks how a map page is laid out as a list of drawing items: lines, curves, polylines, boxes
 * and texts. The plain tests call the geometry and colour helpers directly with small inputs. The
 * fixture tests set up a model, screen points, pit points and page options, call build() and then
 * pick items out by kind to compare points, colours and pen widths. The comparison fixtures add
 * two cars with best laps, so the curves become sections coloured by time lost. Settings have to
 * be in place before build(), which reads them at that moment and also writes label places back
 * into the model.
 */
#include "analysis/trackmap/mappage.h"

#include "analysismapfixture.h"
#include "common/textutils.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_analysismaps::AnalysisMapFixture;
using Kind = MapPageItemKind;

// The three colours differ from one another, so an expected value shows which option a drawn
// colour came from.
constexpr TColor Caution = 0x00FFFF;
constexpr TColor PitColor = 0x00A5FF;
constexpr TColor TrackColor = 0xC0C0C0;

// The analysis fixture's one-mile track as a page of 400 x 300: text 6 pixels a character
// and 10 high, W 5, TrackWidth 5, SmoothFactor 100.
class MapPageTest : public AnalysisMapFixture
{
protected:
    void SetUp() override
    {
        // The base fixture has to run first, since the tests build on its model and screen points.
        AnalysisMapFixture::SetUp();
        o.width = 400;
        o.height = 300;
        o.lineWidth = 5;
        o.TrackWidth = 5;
        o.SmoothFactor = 100;
        o.TrackColor = TrackColor;
        o.Caution = Caution;
        o.PitLaneColor = PitColor;
        o.LabelColor = 0x000001;
        // A fixed text size frees expected positions from installed fonts: "T1" is 12 wide, so
        // centring moves it left by 6. Font role and the last argument make no difference.
        o.TextExtent
            = [](const QString &t, MapFontRole, int32_t) { return QSize(6 * int(t.size()), 10); };
    }

    // Reads the members as they stand at the call, so a test changes model, screen, pit or o first
    // and builds again after a further change.
    MapPage build() { return BuildMapPage(model, screen, pit, o); }

    // Returns copies in page order. The tests index into that order, for example taking the pit
    // lane as curve 0 and the outline as curve 1.
    std::vector<MapPageItem> items(const MapPage &page, Kind kind) const
    {
        std::vector<MapPageItem> out;
        std::copy_if(page.items.begin(), page.items.end(), std::back_inserter(out),
            [kind](const MapPageItem &i) { return i.kind == kind; });
        return out;
    }

    QStringList texts(const MapPage &page) const
    {
        QStringList out;
        for (const MapPageItem &i : items(page, Kind::Text))
            out << i.text;
        return out;
    }

    // Active is set because an inactive line gets no tick; a test for that case clears it
    // afterwards.
    static TTimeLine timeLine(const QString &name, const QString &trackLine, double distance)
    {
        TTimeLine line;
        line.Name = name;
        line.TrackLine = trackLine;
        line.LapDistance = distance;
        line.Active = true;
        return line;
    }

    MapPageOptions o;
    // Empty unless a test fills it. With no pit points the outline is the first curve on the page.
    std::vector<QPoint> pit;
};

TEST(MapPageGeometry, LineWidthFollowsTheTextHeight)
{
    // The width is scaled by text height: 5 * 100 / 13 = 38.46, cut to 38. Equal heights leave 5
    // as it is, and a zero reference height returns the width unscaled instead of dividing by it.
    EXPECT_EQ(PageLineWidth(5, 100, 13), 38);
    EXPECT_EQ(PageLineWidth(5, 13, 13), 5);
    EXPECT_EQ(PageLineWidth(5, 100, 0), 5);
}

TEST(MapPageGeometry, BezierChainsHaveThreeKPlusOnePoints)
{
    const struct
    {
        // A Bezier chain needs one start point plus three per segment. Eight points are filled up
        // to 10, while 7 and 10 already fit. A single point and an empty list stay as they are.
        size_t in;
        size_t out;
    } cases[] = {{8, 10}, {9, 10}, {7, 7}, {10, 10}, {2, 4}, {1, 1}, {0, 0}};
    for (const auto &c : cases) {
        std::vector<QPoint> points;
        for (size_t i = 0; i < c.in; ++i)
            points.emplace_back(int(i), 0);
        const std::vector<QPoint> chain = BezierChainPoints(points);
        ASSERT_EQ(chain.size(), c.out) << c.in;
        // The added points repeat the last one, so the curve still ends there. For the empty list
        // this loop doesn't run, so back() isn't called on an empty vector.
        for (size_t i = c.in; i < c.out; ++i)
            EXPECT_EQ(chain[i], points.back()) << c.in;
    }
}

TEST(MapPageGeometry, StartFinishFrameCrossesTheFirstPoint)
{
    std::vector<QPoint> track;
    for (int i = 0; i < 480; ++i)
        track.emplace_back(100 + i, 200);
    // The point five along the track is turned by about a quarter circle around the first point,
    // giving one end of a line across the track. Here the track is level, so that end lies
    // straight above or below (100, 200). The page offset (10, 20) is added after turning.
    const QPoint a = RotatePoint(track[5], 1.570788, track[0]) + QPoint(10, 20);
    // A further half turn puts the other end on the opposite side of the track.
    const QPoint b = RotatePoint(RotatePoint(track[5], 1.570788, track[0]), 3.141576, track[0])
        + QPoint(10, 20);
    EXPECT_EQ(StartFinishFrame(track, 10, 20),
        (std::vector<QPoint> {
            a - QPoint(5, 5), a + QPoint(5, 5), b + QPoint(5, 5), b - QPoint(5, 5)}));
    // With three points there is none five along, so both ends fall on (50, 60). The frame then
    // shrinks to the diagonal from (45, 55) to (55, 65) and back.
    EXPECT_EQ(StartFinishFrame({{50, 60}, {51, 60}, {52, 60}}, 0, 0),
        (std::vector<QPoint> {{45, 55}, {55, 65}, {55, 65}, {45, 55}}));
}

TEST(MapPageColours, PitLaneByItsState)
{
    MapPageOptions o;
    o.Caution = Caution;
    o.PitLaneColor = PitColor;
    // Only the closed state has a fixed colour; the others take theirs from the options.
    EXPECT_EQ(PagePitLaneColor(u'C', o), 0x0000FFu);
    EXPECT_EQ(PagePitLaneColor(u'O', o), PitColor);
    EXPECT_EQ(PagePitLaneColor(u'M', o), Caution);
    EXPECT_EQ(PagePitLaneColor(u'P', o), Caution);
}

TEST(MapPageColours, OutlineByTrackStatus)
{
    const struct
    {
        const char16_t *status;
        const char16_t *previous;
        // Turns on the colours for G and C. R and Y change the outline without it, and K takes the
        // caution colour when the previous status was Y.
        bool flag;
        TColor background;
        TColor track;
        TColor expected;
    } cases[] = {
        {u"R", u"", false, 0, TrackColor, 0x0000FF}, {u"R", u"", true, 0, TrackColor, 0x0000FF},
        {u"G", u"", false, 0, TrackColor, TrackColor},
        {u"G", u"", true, 0, TrackColor, 0x00FF00}, // dark background: lime
        {u"G", u"", true, 0xFFFFFF, TrackColor, 0x008000},
        {u"C", u"", true, 0, TrackColor, 0xFF0000}, {u"C", u"", false, 0, TrackColor, TrackColor},
        {u"Y", u"", false, 0, TrackColor, Caution}, {u"K", u"Y", false, 0, TrackColor, Caution},
        {u"W", u"G", false, 0, TrackColor, TrackColor},
        {u"", u"", false, 0, 0xFFFFFF, 0}, // a white track prints black
    };
    for (const auto &c : cases) {
        MapPageOptions o;
        o.Caution = Caution;
        o.TrackFlag = c.flag;
        o.BGColor = c.background;
        o.TrackColor = c.track;
        EXPECT_EQ(PageOutlineColor(QString::fromUtf16(c.status), QString::fromUtf16(c.previous), o),
            c.expected)
            << QString::fromUtf16(c.status).toStdString() << c.flag;
    }
}

TEST_F(MapPageTest, TicksAndFrameUseTheThinPen)
{
    // Gives 38, as on a page with large text. Ticks and frame divide that by TrackWidth: 38 / 5 =
    // 7. The outline keeps the full 38.
    o.lineWidth = PageLineWidth(5, 100, 13);
    model.TrackData.TimeLines = {timeLine(u"T1"_s, u"T1"_s, 400)};
    const MapPage page = build();
    const std::vector<MapPageItem> lines = items(page, Kind::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].penWidth, 7);
    EXPECT_EQ(items(page, Kind::Polyline).at(0).penWidth, 7);
    EXPECT_EQ(items(page, Kind::Curve).at(0).penWidth, 38); // the outline
}

TEST_F(MapPageTest, WidthAndStepBelowOneCountAsOne)
{
    // Both values are used as a divisor or a step, so zero must act as 1: the tick pen is 4 / 1 =
    // 4 and the outline takes every screen point.
    o.TrackWidth = 0;
    o.SmoothFactor = 0;
    o.lineWidth = 4;
    model.TrackData.TimeLines = {timeLine(u"T1"_s, u"T1"_s, 400)};
    const MapPage page = build();
    EXPECT_EQ(items(page, Kind::Line).at(0).penWidth, 4);
    EXPECT_EQ(items(page, Kind::Curve).at(0).points, BezierChainPoints(screen));
}

TEST_F(MapPageTest, LinesWithoutCrossingOrNearTheEndGetNoTick)
{
    TTimeLine idle = timeLine(u"T2"_s, u"T2"_s, 400);
    idle.Active = false;
    model.TrackData.TimeLines = {idle, timeLine(u"T3"_s, u"T3"_s, -1),
        timeLine(u"T4"_s, u"T4"_s, 1609 - 25), timeLine(u"T5"_s, u"T5"_s, 1609 - 26)};
    const std::vector<MapPageItem> lines = items(build(), Kind::Line);
    ASSERT_EQ(lines.size(), 1u);
    // The track runs one pixel per five units of distance from x = 10, so 1583 / 5 = 316 puts the
    // tick at 326.
    EXPECT_EQ(lines[0].points[0].x(), 10 + (1609 - 26) / 5);
}

TEST_F(MapPageTest, FlipTimelineLabelsSwapsTheEnds)
{
    for (int m = 0; m <= 100; ++m)
        pit.push_back(QPoint(10 + m, 250));
    // One line lies on the track at 400, the other on the pit lane at 20, inside the 101 pit
    // points added above.
    model.TrackData.TimeLines = {timeLine(u"T1"_s, u"T1"_s, 400), timeLine(u"PI"_s, u"PIT"_s, 20)};
    o.TimeLineLabels = true;
    for (const bool flip : {false, true}) {
        o.FlipTimelineLabels = flip;
        const MapPage page = build();
        const std::vector<MapPageItem> lines = items(page, Kind::Line);
        std::vector<MapPageItem> labels = items(page, Kind::Text);
        ASSERT_EQ(lines.size(), 2u);
        ASSERT_EQ(labels.size(), 2u);
        // Vertical ticks: A above or below B; the label's x moves left by half its width.
        for (size_t i = 0; i < 2; ++i) {
            // Unflipped, the track label sits at B and the pit label at A; flipping swaps both.
            const bool atB = (i == 0) != flip; // track lines at B, pit lines at A
            const QPoint end = lines[i].points[atB ? 1 : 0];
            EXPECT_EQ(labels[i].at.x(), end.x() - 6 * int(labels[i].text.size()) / 2) << i << flip;
            EXPECT_EQ(labels[i].background, o.LabelColor);
        }
        // Compares each label with the height of its own line, 150 for the track and 250 for the
        // pit lane. One must be above and the other below, whichever way they are flipped.
        EXPECT_NE(labels[0].at.y() < 150, labels[1].at.y() < 250) << flip;
    }
}

TEST_F(MapPageTest, ShortTracksDrawTheirOwnPointsNeverThePitLane)
{
    for (int m = 0; m <= 20; ++m)
        pit.push_back(QPoint(10 + m, 250));
    const std::vector<QPoint> longTrack = screen;
    // At 800 points the track counts as short, so a step of 100 is ignored and the result matches
    // a step of 1.
    screen.resize(800);
    for (const int32_t smooth : {1, 100}) {
        o.SmoothFactor = smooth;
        const std::vector<MapPageItem> curves = items(build(), Kind::Curve);
        ASSERT_EQ(curves.size(), 2u);
        EXPECT_EQ(curves[0].penWidth, 3); // the pit lane: at least 3
        EXPECT_EQ(curves[1].points, BezierChainPoints(screen)) << smooth;
    }
    // A long track with a step draws every hundredth point and the last.
    screen = longTrack;
    const std::vector<MapPageItem> curves = items(build(), Kind::Curve);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[1].points[1], screen[100]);
    // The last point is kept even when the step doesn't land on it; otherwise the outline would
    // stop short of the track's end.
    EXPECT_EQ(curves[1].points.back(), screen.back());
}

TEST_F(MapPageTest, PageOriginShiftsTheDrawing)
{
    o.left = 30;
    o.top = 40;
    const MapPage page = build();
    EXPECT_EQ(items(page, Kind::Curve).at(0).points.front(), screen.front() + QPoint(30, 40));
}

TEST_F(MapPageTest, TrapsBeginningWithPAreLeftOffButPIsNot)
{
    // Both are traps by type "T". "P2" is dropped for its first letter, while the bare name "P" is
    // kept until HideSpeedTraps removes it as well.
    model.TrackData.SectionList
        = {section(u"P2"_s, 0.1, 400, u"T"_s), section(u"P"_s, 0.1, 900, u"T"_s)};
    model.TrackData.TrapSections = model.TrackData.SectionList;
    o.SectionLabels = true;
    EXPECT_EQ(texts(build()), QStringList {u"P"_s});
    o.HideSpeedTraps = true;
    EXPECT_TRUE(texts(build()).isEmpty());
}

TEST_F(MapPageTest, CustomLabelBoxesOnlyForOpaqueLabels)
{
    std::vector<TLabelLocations> labels(2);
    labels[0].Caption = u"Pits"_s;
    labels[1].Caption = u"Hairpin"_s;
    // The options hold a pointer to this local vector, so it has to outlive the build() call.
    o.CustomLabels = &labels;
    o.ShowCustomLabels = true;
    o.left = 30;
    MapLabelControl opaque;
    opaque.rect = QRect(5, 6, 40, 12);
    opaque.color = 0x00FF00;
    opaque.transparent = false;
    MapLabelControl clear = opaque;
    clear.transparent = true;
    // Controls go with captions by position: "Pits" is transparent and gets no box or background,
    // "Hairpin" is opaque.
    o.CustomLabelControls = {clear, opaque};
    const MapPage page = build();
    const std::vector<MapPageItem> boxes = items(page, Kind::Box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].box, QRect(35, 6, 40, 12)); // follows its text by the page origin
    EXPECT_TRUE(boxes[0].outlined);
    EXPECT_EQ(texts(page), (QStringList {u"Pits"_s, u"Hairpin"_s}));
    EXPECT_FALSE(items(page, Kind::Text).at(0).background);
}

TEST_F(MapPageTest, NoTrackDrawsNothing)
{
    screen.clear();
    const MapPage page = build();
    EXPECT_FALSE(page.drawn);
    EXPECT_TRUE(page.items.empty());
    EXPECT_FALSE(page.caption);
}

// Compare 2 Laps of car 1's best lap against car 2's over the sections of the test.
class PageComparison : public MapPageTest
{
protected:
    void SetUp() override
    {
        MapPageTest::SetUp();
        addCar(u"1"_s, u"A"_s);
        addCar(u"2"_s, u"B"_s);
        // In this display the curves are the compared sections, with no outline among them, so
        // tests can count curves as sections.
        o.display = MapPageDisplay::Compare2Laps;
        o.choice.regNr1 = u"1"_s;
        o.choice.regNr2 = u"2"_s;
        // "BL" picks the best lap, which is the one setLaps() fills in.
        o.choice.lapCode1 = u"BL"_s;
        o.choice.lapCode2 = u"BL"_s;
        o.sections.standard = true;
        o.HideSpeedTraps = true;
    }

    // Times are in thousandths of a second, one per entry of the section list, followed by the lap
    // total. The view list is a copy of the live one, so it has to be refreshed after the laps
    // change.
    void setLaps(const TLapTimes &a, const TLapTimes &b)
    {
        model.LiveCompetitors[0].BestLap = a;
        model.LiveCompetitors[1].BestLap = b;
        model.ViewCompetitors = model.LiveCompetitors;
    }

    std::vector<TColor> sectionColours(const MapPage &page) const
    {
        std::vector<TColor> out;
        for (const MapPageItem &i : items(page, Kind::Curve))
            out.push_back(i.color);
        return out;
    }
};

TEST_F(PageComparison, SectionsAreColouredByLossRank)
{
    model.TrackData.SectionList.setLength(0);
    for (int i = 0; i < 7; ++i)
        model.TrackData.SectionList.append(
            section(u"S"_s + QString::number(i), 0.1, 200.0 * (i + 1), u"S"_s));
    // The first lap loses 300, 500, 100, 400, 200, 0 and -100. The three largest losses, 500, 400
    // and 300, take R1, R2 and R3, smaller losses share DeltaR, and an equal or faster section is
    // DeltaG.
    setLaps(lap({10300, 10500, 10100, 10400, 10200, 10000, 9900}, 71400),
        lap({10000, 10000, 10000, 10000, 10000, 10000, 10000}, 70000));
    const DeltaColors c;
    EXPECT_EQ(sectionColours(build()),
        (std::vector<TColor> {
            c.DeltaR3, c.DeltaR1, c.DeltaR, c.DeltaR2, c.DeltaR, c.DeltaG, c.DeltaG}));
}

TEST_F(PageComparison, SectionEndingAtZeroRunsToTheLapEnd)
{
    setLaps(lap({10000, 20000, 28000, 3000}, 61000), lap({10000, 20000, 27000, 3000}, 60000));
    const std::vector<MapPageItem> curves = items(build(), Kind::Curve);
    ASSERT_EQ(curves.size(), 3u); // S1, S2, S3
    // S3 starts halfway round at point 804. Its end at distance 0 is read as the end of the lap,
    // point 1609, and not as the start.
    EXPECT_EQ(curves[2].points.front(), screen[804]);
    EXPECT_EQ(curves[2].points.back(), screen[1609]);
}

TEST_F(PageComparison, TrapAcrossStartFinishShrinksToOnePoint)
{
    // Appended as the fifth section so that it lines up with the fifth time in each lap below.
    model.TrackData.SectionList.append(section(u"SPD"_s, 0.1, 50, u"T"_s));
    model.TrackData.TrapSections = {section(u"SPD"_s, 0.1, 50, u"T"_s)};
    o.HideSpeedTraps = false;
    setLaps(lap({10000, 20000, 28000, 3000, 900}, 61000),
        lap({10000, 20000, 27000, 3000, 1000}, 60000));
    const std::vector<MapPageItem> curves = items(build(), Kind::Curve);
    ASSERT_EQ(curves.size(), 4u);
    EXPECT_EQ(curves[3].color, DeltaColors().DeltaG);
    // The trap ends at 50 but begins before the start line, at point 1499. As the start lies
    // beyond the end, only the starting point is left. It is green because 900 beats 1000, though
    // the whole lap is slower.
    EXPECT_EQ(curves[3].points, std::vector<QPoint>(1, screen[1499]));
}

// One row of label options with the two lines expected in the box: t1 for the name line and t2 for
// the difference below it.
struct DeltaTextCase
{
    int32_t reportDigits;
    bool hidePercent;
    bool showSpeed;
    const char16_t *t1;
    const char16_t *t2;
};

// Reuses the two-car setup; each parameter row builds its own page.
class PageDeltaTexts : public PageComparison, public testing::WithParamInterface<DeltaTextCase>
{
};

TEST_P(PageDeltaTexts, LabelShowsTheDifference)
{
    const DeltaTextCase &c = GetParam();
    o.ReportDigits = c.reportDigits;
    o.HidePercent = c.hidePercent;
    o.ShowSpeed = c.showSpeed;
    // Clears the standard choice from SetUp. Only S1, turned into type "C" below, is then chosen,
    // so the page shows a single label.
    o.sections = {};
    model.TrackData.SectionList[0].SectionType = u"C"_s;
    o.sections.custom = true;
    setLaps(lap({11234, 20000, 27000, 3000}, 61234), lap({10000, 20000, 27000, 3000}, 60000));
    const QStringList shown = texts(build());
    // The name, then the box's two lines.
    EXPECT_EQ(shown, (QStringList {u"S1"_s, QString::fromUtf16(c.t1), QString::fromUtf16(c.t2)}));
}

// S1 loses 1234 on 10000, shown as 1.234 or -12.34%. The whole lap also loses 1234, hence -100% as
// its share. Fewer digits shorten both, but four still give three decimals of time and two of
// percent. With ShowSpeed the second line is a speed difference: -9.886 fits a quarter mile, 900 /
// 11.234 - 900 / 10 = 80.114 - 90.
INSTANTIATE_TEST_SUITE_P(Texts, PageDeltaTexts,
    testing::Values(DeltaTextCase {4, true, false, u"S1", u"1.234"},
        DeltaTextCase {2, true, false, u"S1", u"1.23"},
        DeltaTextCase {4, false, false, u"S1 -12.34%", u"1.234/-100.00%"},
        DeltaTextCase {1, false, false, u"S1 -12.3%", u"1.2/-100.0%"},
        DeltaTextCase {4, true, true, u"S1", u"-9.886"}));

TEST_F(PageComparison, LabelNearTheBottomEndsFiveAboveIt)
{
    // A low page leaves no room below the track, so the boxes are pushed up until they end at 7 +
    // 160 - 5 = 162. The limit moves with the page top.
    o.height = 160;
    o.top = 7;
    setLaps(lap({11234, 20000, 27000, 3000}, 61234), lap({10000, 20000, 27000, 3000}, 60000));
    const std::vector<MapPageItem> boxes = items(build(), Kind::Box);
    ASSERT_EQ(boxes.size(), 3u);
    for (const MapPageItem &box : boxes)
        EXPECT_EQ(box.box.y() + box.box.height(), 7 + 160 - 5);
}

TEST_F(PageComparison, NewLabelPlacesAreStored)
{
    setLaps(lap({11234, 20000, 27000, 3000}, 61234), lap({10000, 20000, 27000, 3000}, 60000));
    // The page itself isn't needed here: the test looks at what build() leaves in the model's
    // sections.
    build();
    for (int i = 0; i < 3; ++i) {
        const TSectionData &s = model.TrackData.SectionList[i];
        // One coordinate may rightly be 0, so a place counts as stored when either is not.
        EXPECT_TRUE(s.MapX != 0 || s.MapY != 0) << i;
    }
}

} // namespace
} // namespace vantrel
