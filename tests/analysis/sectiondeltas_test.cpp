/*
 * Checks how the section deltas between two laps become coloured strokes and labels on the track
 * map. A test builds a judged lap and a reference lap, derives their difference or supplies one of
 * its own, and passes all three to the drawing call. The result lists strokes and labels, while
 * the label states and the stored map places are updated as a side effect, so a second draw in the
 * same test starts from what the first one left. The extent and point helpers that turn a
 * section's end and length into metres on the track are also tested directly.
 */
#include "analysis/trackmap/sectiondeltas.h"

#include "analysismapfixture.h"
#include "model/lapdeltas.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_analysismaps::AnalysisMapFixture;

// Keeps the label states across draw calls, as some tests rely on a label remembering its place. A
// test that needs fresh labels clears them first.
class SectionDeltas : public AnalysisMapFixture
{
protected:
    TLapTimes difference(TLapTimes a, TLapTimes b)
    {
        TLapTimes d;
        LapDifference(model, d, a, b, false);
        return d;
    }

    // Besides returning the drawing, this fills the label states and can write a new label's map
    // place into the model's section list. The judged lap comes first and the reference second;
    // swapping them turns losses into gains.
    SectionDeltasDrawing draw(const TLapTimes &a, const TLapTimes &b, const TLapTimes &d)
    {
        return DrawSectionDeltas(model, screen, a, b, d, labels, style);
    }

    // Looks a stroke up by its index in the track's section list, not by its position among the
    // strokes. Traps must be asked for with the flag set, and an empty result means that the
    // section was not stroked.
    static std::optional<SectionStroke> strokeOf(
        const SectionDeltasDrawing &drawing, int32_t section, bool trap = false)
    {
        for (const SectionStroke &s : drawing.strokes)
            if (s.section == section && s.trap == trap)
                return s;
        return std::nullopt;
    }

    SectionLabelStates labels;
};

TEST_F(SectionDeltas, RanksTheThreeLargestLossesAndGreensTheRest)
{
    // Replaces the fixture's track with six plain sections and no traps, so that the labels are
    // exactly these six, in track order.
    model.TrackData.SectionList.setLength(0);
    model.TrackData.TrapSections.setLength(0);
    for (int i = 1; i <= 6; ++i)
        model.TrackData.SectionList.append(
            section(u"S"_s + QString::number(i), 0.1, 200.0 * i, u"S"_s));
    const TLapTimes a = lap({10100, 10400, 10300, 10200, 9950, 10000}, 61000);
    const TLapTimes b = lap({10000, 10000, 10000, 10000, 10000, 10000}, 60000);
    const SectionDeltasDrawing drawing = draw(a, b, difference(a, b));

    const DeltaColors c;
    // The differences are 100, 400, 300, 200, -50 and 0 ms. The losses of 400, 300 and 200 take
    // the ranked colours 1 to 3, the remaining loss takes the plain red, and both a gain and an
    // equal time are green.
    const TColor expected[] = {c.DeltaR, c.DeltaR1, c.DeltaR2, c.DeltaR3, c.DeltaG, c.DeltaG};
    ASSERT_EQ(drawing.labels.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(drawing.labels[size_t(i)].boxColor, expected[i]) << "label " << i;
        EXPECT_EQ(strokeOf(drawing, i)->color, expected[i]) << "stroke " << i;
    }
}

TEST_F(SectionDeltas, JudgedLapWithoutTimeStrokesTrackColourInAGreenBox)
{
    // The judged lap has no time for the first section, so there is nothing to compare and both
    // the percentage and the delta text stay out of the label.
    const TLapTimes a = lap({0, 10000, 20000, 3000}, 61000);
    const TLapTimes b = lap({10000, 10000, 20000, 3000}, 60000);
    const SectionDeltasDrawing drawing = draw(a, b, difference(a, b));
    EXPECT_EQ(strokeOf(drawing, 0)->color, style.trackColor);
    EXPECT_EQ(drawing.labels[0].boxColor, style.colors.DeltaG);
    EXPECT_EQ(drawing.labels[0].labelText, u"S1");
    EXPECT_EQ(drawing.labels[0].deltaText, u"");
}

TEST_F(SectionDeltas, DifferenceOfAnotherSectionCountComparesTheLapsDirectly)
{
    const TLapTimes a = lap({10000, 9000, 20000, 3000});
    const TLapTimes b = lap({9000, 9500, 0, 3000});
    struct Case
    {
        TLapTimes d;
        TColor trap;
    };
    // The track has four sections and these differences have none or five, so the plain sections
    // are judged on the laps: 10000 against 9000 is a loss, 9000 against 9500 a gain, and the
    // third has no reference time. The trap still uses its entry at index 3 when there is one.
    const Case cases[] = {
        {lap({}), TrapGainColor}, // no entry for the trap: equal times are no loss
        {lap({0, 0, 0, 5, 0}), style.colors.DeltaR}, // the trap's entry says loss
        {lap({0, 0, 0, 0, 0}), style.colors.DeltaG},
    };
    for (const Case &c : cases) {
        // Drops the label states of the previous case so that each case starts alike.
        labels.clear();
        const SectionDeltasDrawing drawing = draw(a, b, c.d);
        EXPECT_EQ(strokeOf(drawing, 0)->color, style.colors.DeltaR);
        EXPECT_EQ(strokeOf(drawing, 1)->color, style.colors.DeltaG);
        EXPECT_EQ(strokeOf(drawing, 2)->color, style.trackColor);
        EXPECT_EQ(strokeOf(drawing, 3, true)->color, c.trap);
    }
    const TLapTimes slower = lap({10000, 9000, 20000, 3100});
    EXPECT_EQ(strokeOf(draw(slower, b, lap({})), 3, true)->color, TrapLossColor);
}

TEST_F(SectionDeltas, PitTrapsAreSkippedButATrapNamedPIsDrawn)
{
    model.TrackData.SectionList.append(section(u"P"_s, 0.05, 300, u"T"_s));
    model.TrackData.SectionList.append(section(u"P1"_s, 0.05, 400, u"T"_s));
    // The trap list is ordered differently from the section list. Strokes carry section indices,
    // so T1 remains 3, whereas trap labels follow this list and put P before T1.
    model.TrackData.TrapSections = {section(u"P"_s, 0.05, 300, u"T"_s),
        section(u"P1"_s, 0.05, 400, u"T"_s), section(u"T1"_s, 0.1, 1200, u"T"_s)};
    const SectionDeltasDrawing drawing = draw(lap({}), lap({}), lap({}));
    EXPECT_TRUE(strokeOf(drawing, 4, true));
    EXPECT_FALSE(strokeOf(drawing, 5, true));
    EXPECT_TRUE(strokeOf(drawing, 3, true));
    ASSERT_EQ(drawing.labels.size(), 5u);
    EXPECT_EQ(drawing.labels[3].labelText, u"P");
    EXPECT_EQ(drawing.labels[4].labelText, u"T1");
}

TEST_F(SectionDeltas, SectionExtentsAndStrokePoints)
{
    struct Case
    {
        double end;
        double miles;
        bool wrap;
        SectionExtent expected;
    };
    // Metres are cut to whole numbers: 500 less 402.336 gives 97, and the middle is (97 + 500) / 2
    // = 298. When wrapping applies to a negative start, all three values become that start plus
    // one lap: -302 + 1609 = 1307.
    const Case cases[] = {
        {500, 0.25, false, {97, 500, 298}},
        {0, 0.5, false, {804, 1609, 1206}}, // an end at 0 is the lap's end
        {100, 0.25, false, {-302, 100, -101}},
        {100, 0.25, true, {1307, 1307, 1307}}, // wrapped past start/finish
        {-1, 0.25, true, {1206, 1206, 1206}},
    };
    for (const Case &c : cases) {
        const SectionExtent e
            = DeltaSectionExtent(section(u"X"_s, c.miles, c.end, u"S"_s), 1.0, c.wrap);
        EXPECT_EQ(e.start, c.expected.start) << c.end << " " << c.wrap;
        EXPECT_EQ(e.end, c.expected.end) << c.end << " " << c.wrap;
        EXPECT_EQ(e.mid, c.expected.mid) << c.end << " " << c.wrap;
    }
    // Steps of 100 from 97 would also reach 497, but the section's end takes the place of that
    // last step.
    const std::vector<QPoint> points = SectionStrokePoints(screen, 97, 500, 100);
    const std::vector<QPoint> expected
        = {screen[97], screen[197], screen[297], screen[397], screen[500]};
    EXPECT_EQ(points, expected);
    // Metres past the end of the lap, and negative ones, resolve to the last point rather than
    // indexing outside the list.
    EXPECT_EQ(SectionStrokePoints(screen, 1500, 1700, 100).back(), screen.back());
    EXPECT_EQ(TrackPointAt(screen, -3), screen.back());
}

TEST_F(SectionDeltas, SectionEndingAtZeroRunsToTheLapEnd)
{
    const SectionDeltasDrawing drawing = draw(lap({}), lap({}), lap({}));
    ASSERT_TRUE(strokeOf(drawing, 2));
    EXPECT_EQ(strokeOf(drawing, 2)->startMetre, 804);
    EXPECT_EQ(strokeOf(drawing, 2)->endMetre, 1609);
    EXPECT_EQ(strokeOf(drawing, 2)->width, 3);
    EXPECT_EQ(strokeOf(drawing, 2)->points.back(), screen[1609]);
}

TEST_F(SectionDeltas, SectionAcrossStartFinishIsNotStrokedButLabelledAtTheWrappedMiddle)
{
    // Ending at 100 m, the section is longer than the distance behind it, so its start falls
    // before the start/finish line.
    model.TrackData.SectionList[0].EndDistance = 100;
    const SectionDeltasDrawing drawing = draw(lap({}), lap({}), lap({}));
    EXPECT_FALSE(strokeOf(drawing, 0));
    // Metre 1307 is drawn at (271, 150); "S1" is 12 wide and 10 high.
    ASSERT_TRUE(labels[0]);
    // Centred above the point: 271 - 12 / 2 = 265 and 150 - 10 = 140. The box is 20 high because
    // it holds two lines of text.
    EXPECT_EQ(labels[0]->place, QPoint(265, 140));
    EXPECT_EQ(drawing.labels[0].box, QRect(265, 140, 12, 20));
    EXPECT_EQ(drawing.labels[0].leader, QLine(265, 140, 271, 150));
    EXPECT_NE(model.TrackData.SectionList[0].MapX, 0);
}

// The first five fields are the display options and the last two the texts expected for the first
// section, whose lap times stay the same in all rows.
struct LabelTextCase
{
    int32_t reportDigits;
    int32_t decimals;
    bool showSpeed;
    bool metric;
    bool hidePercent;
    const char16_t *label;
    const char16_t *delta;
};

class SectionDeltaTexts : public SectionDeltas, public testing::WithParamInterface<LabelTextCase>
{
};

TEST_P(SectionDeltaTexts, LossInTimeOrSpeedAndPercent)
{
    const LabelTextCase &c = GetParam();
    style.reportDigits = c.reportDigits;
    style.showSpeed = c.showSpeed;
    style.hidePercent = c.hidePercent;
    model.ViewSessionInfo.Decimals = c.decimals;
    model.ViewSessionInfo.Metric = c.metric;
    // The section loses 1234 ms on 10000, which is 12.34%, and the whole lap loses the same 1234
    // ms, so the section's share of the lap difference is 100%. Losses carry a minus sign in both
    // percentages.
    TLapTimes a = lap({11234, 10000, 20000, 3000}, 61234);
    // The rank supplies the number in square brackets.
    a.SectionTimes[0].Rank = 2;
    const TLapTimes b = lap({10000, 10000, 20000, 3000}, 60000);
    const SectionDeltasDrawing drawing = draw(a, b, difference(a, b));
    EXPECT_EQ(drawing.labels[0].labelText, QString::fromUtf16(c.label));
    EXPECT_EQ(drawing.labels[0].deltaText, QString::fromUtf16(c.delta));
}

// Times use the smaller of the report digits and the session's decimals, and percentages stop at
// two places. As a speed the loss is 80.114 - 90 = -9.886 mph over the quarter mile, and speeds
// keep three places even where four digits are allowed.
INSTANTIATE_TEST_SUITE_P(Options, SectionDeltaTexts,
    testing::Values(LabelTextCase {4, 3, false, false, false, u"S1 [2] -12.34%", u"1.234/-100.00%"},
        LabelTextCase {2, 3, false, false, false, u"S1 [2] -12.34%", u"1.23/-100.00%"},
        LabelTextCase {1, 3, false, false, false, u"S1 [2] -12.3%", u"1.2/-100.0%"},
        LabelTextCase {4, 5, false, false, false, u"S1 [2] -12.34%", u"1.2340/-100.00%"},
        LabelTextCase {4, 3, false, false, true, u"S1 [2]", u"1.234"},
        LabelTextCase {4, 3, true, false, false, u"S1 [2] -12.34%", u"-9.886/-100.00%"},
        LabelTextCase {4, 5, true, true, true, u"S1 [2]", u"-15.910"}));

TEST_F(SectionDeltas, TrapLabelsArePurpleAndShowTheSpeedDifference)
{
    const TLapTimes a = lap({10000, 10000, 20000, 2800}, 60000);
    const TLapTimes b = lap({10000, 10000, 20000, 3000}, 60200);
    const SectionDeltasDrawing drawing = draw(a, b, difference(a, b));
    ASSERT_EQ(drawing.labels.size(), 4u);
    const SectionLabelDrawing &trap = drawing.labels[3];
    EXPECT_TRUE(trap.trap);
    EXPECT_EQ(trap.boxColor, TrapLabelColor);
    EXPECT_EQ(trap.labelText, u"T1");
    // 0.1 mile in 2.8 s is 128.571 mph against 120 in 3 s, a difference of 8.571. The percentage
    // is based on the times, 200 / 3000 = 6.67%.
    EXPECT_EQ(trap.deltaText, u"8.571/6.67%");
    // Centred on metre 1119, drawn at (233, 150), with its top at the point.
    EXPECT_EQ(labels[3]->place, QPoint(227, 150));
    EXPECT_EQ(labels[3]->tag, 3);

    style.hidePercent = true;
    style.showSpeed = false;
    // A trap shows a speed even with the speed option off.
    EXPECT_EQ(draw(a, b, difference(a, b)).labels[3].deltaText, u"8.571");
}

TEST_F(SectionDeltas, ExistingLabelsKeepTheirPlaceInsideTheImage)
{
    // Only the first two labels exist beforehand, so the third is placed as a new one in the same
    // draw.
    labels.resize(2);
    labels[0] = SectionLabelState {QPoint(30, 40), u"old"_s, 0x123456, 0};
    labels[1] = SectionLabelState {QPoint(395, 290), u"S2"_s, 0, 1};
    const SectionDeltasDrawing drawing = draw(lap({}), lap({}), lap({}));
    EXPECT_EQ(labels[0]->place, QPoint(30, 40));
    EXPECT_EQ(labels[0]->caption, u"S1");
    // An existing label gets its caption refreshed but keeps its colour as well as its place, and
    // the model's map place stays untouched.
    EXPECT_EQ(labels[0]->color, 0x123456);
    EXPECT_EQ(drawing.labels[0].box.topLeft(), QPoint(30, 40));
    EXPECT_EQ(model.TrackData.SectionList[0].MapX, 0);
    // "S2" is 12 wide and 2 x 10 high: it moves back inside 400 x 300.
    EXPECT_EQ(labels[1]->place, QPoint(387, 275));

    // A new label stores its map place and comes back there once its control
    // was rebuilt.
    const QPoint placed = labels[2]->place;
    EXPECT_NE(model.TrackData.SectionList[2].MapY, 0);
    labels.clear();
    // Called for its effect on the label states alone.
    draw(lap({}), lap({}), lap({}));
    EXPECT_EQ(labels[2]->place, placed);
}

TEST_F(SectionDeltas, HiddenTrapsAndUnshownKindsDrawNothing)
{
    style.hideSpeedTraps = true;
    // One of the three kinds stays switched on, and none of the fixture's sections is drawn under
    // it.
    style.sections = {false, true, false};
    const SectionDeltasDrawing drawing = draw(lap({}), lap({}), lap({}));
    EXPECT_TRUE(drawing.strokes.empty());
    EXPECT_TRUE(drawing.labels.empty());
}

} // namespace
} // namespace vantrel
