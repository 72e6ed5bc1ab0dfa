// A graphing window's chart beyond its series, headless: highlights and car styles, axis
// limits by prompt and wheel, label overlap, the caution bands and extrapolation marker, and
// the chart's data and look as text and template.

#include "analysis/graphs/cautionbands.h"
#include "analysis/graphs/chartexport.h"
#include "analysis/graphs/chartinteraction.h"
#include "analysis/graphs/graphmenu.h"
#include "model/lapchart.h"

#include "graphfixture.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>

namespace vantrel {
namespace {

// Width 1 and point size 3 equal the defaults that ChartHighlight sets, so a different value after
// a click comes from a highlight or a restored style.
GraphSeries lineSeries(const QString &title, std::vector<std::pair<double, double>> points)
{
    GraphSeries series;
    series.title = title;
    series.penWidth = 1;
    series.pointSize = 3;
    for (const auto &[x, y] : points)
        series.points.push_back({x, y, QString(), 0});
    return series;
}

// The fields of one CSV line as a spreadsheet reads them: quoted fields with doubled quotes.
QStringList readCsvLine(const QString &line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            // The doubled quote has to be tested before the closing one. In "9 ""Fast""" the last
            // three quotes are read as one literal quote and then the end of the quoted part.
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields.append(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // No comma follows the last field, so it is added here. A line that ends in a comma therefore
    // yields one more, empty field.
    fields.append(field);
    return fields;
}

// ---- Highlights and car styles ----

class ChartHighlight : public GraphTest
{
protected:
    // The three series cover the three sources of a restored style: car 7 has none set here, car 9
    // has its own width 2 and size 5, and "12" belongs to no car in the field.
    ChartHighlight()
    {
        addCar(u"7"_s, {60000});
        TCompetitorInfo &own = addCar(u"9"_s, {61000});
        own.GraphWidth = 2;
        own.GraphSize = 5;
        model.ViewCompetitors = model.LiveCompetitors;
        chart.series = {lineSeries(u"7-Lee"_s, {{1, 60}}), lineSeries(u"9"_s, {{1, 61}}),
            lineSeries(u"12"_s, {{1, 62}})};
        defaults.GraphLineWidth = 1;
        defaults.GraphPointSize = 3;
    }

    // Hands the state of the previous click back in, so the result depends on the clicks before
    // it, as in a window.
    GraphHighlight click(int index, bool shift, GraphClickSource source = GraphClickSource::Series)
    {
        state = HighlightGraphSeries(
            model, chart, index, shift, source, state, defaults, u"1,60.5"_s);
        return state;
    }

    GraphSeriesDefaults defaults;
    GraphHighlight state;
};

TEST_F(ChartHighlight, ClickAnotherAndShiftClickRestore)
{
    click(0, false);
    EXPECT_EQ(chart.series[0].penWidth, 4);
    EXPECT_EQ(chart.series[0].pointSize, 6);
    EXPECT_EQ(state.HighlightedSeries, u"7-Lee"_s);
    EXPECT_EQ(state.hint, u"#7-Lee (1,60.5)"_s);

    // Clicking another series also restores the one before: series 0 drops from width 4 to 2,
    // twice the default of 1, because its title holds a name.
    click(1, false);
    // A title with a driver name gets double width back; the car's own style wins where set.
    EXPECT_EQ(chart.series[0].penWidth, 2);
    EXPECT_EQ(chart.series[0].pointSize, 3);
    EXPECT_EQ(chart.series[1].penWidth, 4);
    EXPECT_EQ(chart.series[1].pointSize, 6);

    // Shift-click on the highlighted series clears the highlight. The width returns to the default
    // 1 here and not to the car's own 2, while the point size does come from the car.
    click(1, true);
    EXPECT_EQ(chart.series[1].penWidth, 1);
    EXPECT_EQ(chart.series[1].pointSize, 5) << "the car's own point size";
    EXPECT_TRUE(state.HighlightedSeries.isEmpty());
    EXPECT_TRUE(state.hint.isEmpty());

    // No series is highlighted now, so the wide line is set by hand. The next click still brings
    // it back to 2, which shows that restoring does not depend on the series named in the state.
    chart.series[1].penWidth = 4;
    click(0, false);
    EXPECT_EQ(chart.series[1].penWidth, 2) << "the car's own width";
    // A click in the legend has no point under it, so the hint leaves out the position that
    // click() passes.
    click(2, false, GraphClickSource::Legend);
    EXPECT_EQ(state.hint, u"#12"_s) << "a car not in the field keeps the window defaults";
    EXPECT_EQ(chart.series[0].penWidth, 2);

    const GraphHighlight before = state;
    // The chart has series 0 to 2; an index past the end must leave the state as it was.
    click(3, false);
    EXPECT_EQ(state.HighlightedSeries, before.HighlightedSeries) << "no series there";
}

TEST_F(ChartHighlight, CarOfATitleAndTypedStyles)
{
    EXPECT_EQ(GraphSeriesCar(u" 12 - Lee"_s), u"12"_s);
    EXPECT_EQ(GraphMenuCar(u"12-Lee Smith"_s), u"12"_s);
    // The space ends the number before the dash is reached, so a dash inside the driver's name
    // does no harm.
    EXPECT_EQ(GraphMenuCar(u"5 Lee-Ann"_s), u"5"_s);
    EXPECT_FALSE(FindGraphCarStyle(model, u"99"_s));
    EXPECT_EQ(model.LiveCompetitors.length(), 2) << "looked up without adding";

    struct Case
    {
        GraphCarStyleItem item;
        const char16_t *answer;
        std::optional<int32_t> value;
    };
    // Shapes run from -1 to 15, both included, and must be whole numbers. Spaces around an answer
    // are ignored; an answer that cannot be used gives no value.
    const Case cases[] = {
        {GraphCarStyleItem::Shape, u"15", 15},
        {GraphCarStyleItem::Shape, u"16", std::nullopt},
        {GraphCarStyleItem::Shape, u"-1", -1},
        {GraphCarStyleItem::Shape, u"-2", std::nullopt},
        {GraphCarStyleItem::Shape, u"2.5", std::nullopt},
        {GraphCarStyleItem::ShapeSize, u" 8 ", 8},
        {GraphCarStyleItem::LineWidth, u"abc", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadGraphCarStyle(c.item, QString::fromUtf16(c.answer)), c.value)
            << QString::fromUtf16(c.answer).toStdString();
}

class ChartShapes : public GraphTest
{
};

TEST_F(ChartShapes, StoredShapeNumbersPickTheirMarkers)
{
    addCar(u"7"_s, {60000, 61000});
    struct Case
    {
        int32_t shape;
        GraphPointer pointer;
    };
    const Case cases[] = {{0, GraphPointer::Rectangle}, {1, GraphPointer::Circle},
        {4, GraphPointer::Cross}, {12, GraphPointer::Hexagon}, {15, GraphPointer::Arrow}};
    for (const Case &c : cases) {
        // The shape is set on the live car and copied to the view list before pass(), so both
        // lists agree when the chart is built.
        model.LiveCompetitors[0].GraphShape = c.shape;
        model.ViewCompetitors = model.LiveCompetitors;
        pass();
        // A count of one on each turn also shows that pass() replaces the previous series instead
        // of adding to them. The assertion stops the test before series[0] is read from an empty
        // chart.
        ASSERT_EQ(chart.series.size(), 1u);
        EXPECT_EQ(chart.series[0].pointer, c.pointer) << c.shape;
    }
}

// ---- Axis limits, wheel and labels ----

TEST(ChartAxes, SetMinMaxPromptsByGraphState)
{
    struct Case
    {
        GraphType type;
        bool leaderOnTop;
        bool speed;
        const char16_t *firstText;
        const char16_t *firstValue;
        bool firstSetsMinimum;
        const char16_t *secondText;
    };
    // The axis runs from 10 to 90. With the leader on top the largest gap lies at the axis
    // minimum, so the "Maximum Gap" prompt offers 10 and sets the minimum; otherwise it offers 90
    // and sets the maximum. The speed flag changes the wording for LapTime but not for Tow.
    const Case cases[] = {
        {GraphType::GapAnalysis, true, false, u"Maximum Gap to Display (<90), 0 to reset.", u"10",
            true, u"Minimum Gap to Display (>10), 0 to reset."},
        {GraphType::LapTime, false, true, u"Maximum Speed to Display (>10), 0 to reset.", u"90",
            false, u"Minimum Speed to Display (<90), 0 to reset."},
        {GraphType::GapAnalysis, false, false, u"Maximum Gap to Display (<90), 0 to reset.", u"90",
            false, u"Minimum Gap to Display (>10), 0 to reset."},
        {GraphType::Tow, false, true, u"Maximum LapTime to Display (>10), 0 to reset.", u"90",
            false, u"Minimum LapTime to Display (<90), 0 to reset."},
    };
    for (const Case &c : cases) {
        const auto prompts = SetMinMaxPrompts(c.type, c.leaderOnTop, c.speed, 10, 90);
        EXPECT_EQ(prompts[0].text, QString::fromUtf16(c.firstText));
        EXPECT_EQ(prompts[0].value, QString::fromUtf16(c.firstValue));
        EXPECT_EQ(prompts[0].setsMinimum, c.firstSetsMinimum);
        EXPECT_EQ(prompts[1].text, QString::fromUtf16(c.secondText));
        // The two prompts must set opposite ends, or one answer would overwrite the other and
        // leave an end without a prompt.
        EXPECT_NE(prompts[1].setsMinimum, c.firstSetsMinimum);
    }
    EXPECT_EQ(SetMinMaxPrompts(GraphType::LapTime, false, false, 1, 2)[0].caption,
        u"Maximum LapTime to Display"_s);
}

TEST(ChartAxes, SetMinMaxAnswers)
{
    const auto prompts = SetMinMaxPrompts(GraphType::LapTime, false, false, 60, 70);
    // One unreadable answer discards both, so a valid 68 is dropped when the second box is empty.
    EXPECT_FALSE(ApplySetMinMax(prompts, {u"abc"_s, u"62"_s}, 60, 70)) << "letters change nothing";
    EXPECT_FALSE(ApplySetMinMax(prompts, {u"68"_s, u""_s}, 60, 70));

    const auto fixed = ApplySetMinMax(prompts, {u"68"_s, u"62"_s}, 60, 70);
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->max, 68.0);
    EXPECT_EQ(fixed->min, 62.0);

    // Zero is a valid answer: the result exists but holds no limits, which makes the axis
    // automatic. That differs from no result, which leaves the axis alone.
    const auto reset = ApplySetMinMax(prompts, {u"0"_s, u"0"_s}, 60, 70);
    ASSERT_TRUE(reset);
    EXPECT_FALSE(reset->max);
    EXPECT_FALSE(reset->min);

    // A maximum below the axis minimum, and a minimum above the new maximum, stay automatic.
    const auto crossed = ApplySetMinMax(prompts, {u"50"_s, u"80"_s}, 60, 70);
    // 50 lies below 60 and 80 above 70. Each is dropped by itself, and the result still exists.
    ASSERT_TRUE(crossed);
    EXPECT_FALSE(crossed->max);
    EXPECT_FALSE(crossed->min);
}

TEST(ChartAxes, BottomAxisByLapAndTime)
{
    // Each prompt names the opposite end as its bound: the minimum must stay under 25, the maximum
    // above 4.
    EXPECT_EQ(BottomAxisMinimumPrompt(true, 1, 25).text, u"Minimum Lap to Display (<25)"_s);
    EXPECT_EQ(BottomAxisMaximumPrompt(true, 4, 25).text, u"Maximum Lap to Display (>4)"_s);
    // Time axes count in fractions of a day, so 0.5 is 12:00 and 0.75 is 18:00. Answers are read
    // back to the same unit, and the milliseconds may be left out.
    const AxisLimitPrompt time = BottomAxisMinimumPrompt(false, 0.5, 0.75);
    EXPECT_EQ(time.text, u"Minimum Time to Display (<18:00:00.000)"_s);
    EXPECT_EQ(time.value, u"12:00:00.000"_s);
    EXPECT_DOUBLE_EQ(*ReadBottomAxisAnswer(false, u"18:00:00"_s), 0.75);
    EXPECT_FALSE(ReadBottomAxisAnswer(false, u"noon"_s));
    EXPECT_FALSE(ReadBottomAxisAnswer(true, u"x"_s));

    // Zeros leave both ends automatic and the scale unlocked. Limits 5 and 20 within 25 are kept
    // and lock it, whereas a minimum of 30 lies past 25 and is dropped, so no lock follows.
    const BottomAxisLimits automatic = ApplyBottomAxisLimits(0, 0, 25);
    EXPECT_FALSE(automatic.limits.min);
    EXPECT_FALSE(automatic.limits.max);
    EXPECT_FALSE(automatic.lockScale);
    const BottomAxisLimits locked = ApplyBottomAxisLimits(5, 20, 25);
    EXPECT_EQ(locked.limits.min, 5.0);
    EXPECT_EQ(locked.limits.max, 20.0);
    EXPECT_TRUE(locked.lockScale);
    const BottomAxisLimits beyond = ApplyBottomAxisLimits(30, 40, 25);
    EXPECT_FALSE(beyond.limits.min);
    EXPECT_FALSE(beyond.lockScale);
}

TEST(ChartAxes, ShiftWheelZoomsAroundTheMouse)
{
    struct Case
    {
        double y;
        int delta;
        double min;
        double max;
    };
    // Axis from pixel 50, 100 pixels long, values 0 to 100.
    const Case cases[] = {
        {55, 120, 9.5, 100}, // top tenth: only the minimum moves
        {100, 120, 5, 95}, {100, -120, -5, 105},
        {145, 120, 0, 90.5}, // bottom tenth: only the maximum moves
    };
    for (const Case &c : cases) {
        // An end moves by a tenth of the range times the mouse's distance from the other end. At
        // pixel 100, halfway, both move by 5; at pixel 55 the minimum moves by 10 * 0.95 = 9.5 and
        // the maximum is held. A delta of -120 moves them outwards.
        const auto [min, max] = WheelZoomAxis(c.y, 50, 100, 0, 100, c.delta);
        EXPECT_DOUBLE_EQ(min, c.min) << c.y << " " << c.delta;
        EXPECT_DOUBLE_EQ(max, c.max) << c.y << " " << c.delta;
    }
}

TEST(ChartAxes, SeriesLabelOverAnAxisLabelIsHidden)
{
    const std::vector<QRectF> axisLabels {AxisLabelRect(100, 20, 0), AxisLabelRect(200, 20, 0)};
    // 115 is only 15 away from the label at 100, less than the 20 given for each label, so they
    // collide; 150 is 50 from both.
    EXPECT_TRUE(AxisLabelHidden(AxisLabelRect(115, 20, 0), axisLabels));
    EXPECT_FALSE(AxisLabelHidden(AxisLabelRect(150, 20, 0), axisLabels));
    EXPECT_FALSE(AxisLabelHidden(AxisLabelRect(150, 20, 0), {}));
}

// Lines SF and L1 at x 0 and 0.1 (two series name the same x), the lap end at 2.5: the axis
// keeps the first name of each x and drops a label that would print over the one before.
TEST(ChartAxes, PointLabelsNameTheValuesAndSkipOverlaps)
{
    GraphSeries first;
    first.points = {{0.1, 1, u"L1"_s}, {0, 2, u"SF"_s}, {2.5, 3, u"SF"_s}, {1, 4, QString()}};
    // The points are out of order on purpose, since the labels must come back sorted by x. The
    // point at 1 has no name and gets no label, and "SF" may appear twice because its x values
    // differ.
    GraphSeries second;
    second.points = {{0.1, 5, u"XX"_s}};
    const std::vector<PointLabel> labels = BottomPointLabels({first, second});
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].text, u"SF"_s);
    EXPECT_EQ(labels[1].text, u"L1"_s) << "the first series to name an x names it";
    EXPECT_DOUBLE_EQ(labels[2].x, 2.5);

    // Each label reaches half its width to both sides. The first covers 90 to 110, so the one from
    // 100 to 120 is dropped; the third covers 190 to 210, so the one starting at 207.5 is dropped
    // too.
    const std::vector<double> centres {100, 110, 200, 215, 300};
    const std::vector<double> widths {20, 20, 20, 15, 20};
    EXPECT_EQ(ShownPointLabels(centres, widths), (std::vector<size_t> {0, 2, 4}));
}

// ---- Caution bands and extrapolation marker ----

class CautionBands : public GraphTest
{
protected:
    CautionBands()
    {
        model.LiveSessionInfo.RunType = u"R"_s;
        model.LiveSessionInfo.StartTime = 50400000; // 14:00
        addCar(u"1"_s, {});
        addCar(u"2"_s, {}).ClassIndex = 1;
        addCar(u"3"_s, {});
        // Laps 0 to 30, the leader car 1, car 2 second, car 3 third; all green.
        model.LapChartPositions.setLength(31);
        for (int lap = 0; lap <= 30; ++lap) {
            DynArray<TLapInfo> &order = model.LapChartPositions[lap];
            // Positions count from 1, so three cars need four slots and slot 0 stays unused.
            order.setLength(4);
            for (int p = 1; p <= 3; ++p) {
                order[p].CarNumber = QString::number(p);
                order[p].TrackStatus = u"G"_s;
                // A lap takes one minute and the cars follow one second apart: the leader ends lap
                // 12 at 721000 ms, car 2 at 722000 ms.
                order[p].ElapsedTime = lap * 60000 + p * 1000;
                // The time of day is kept as a little-endian 64-bit count of milliseconds in the
                // Spare bytes; LapInfoTimeOfDay reads it back and gives 0 when the bytes are
                // cleared.
                qToLittleEndian<qint64>(50400000 + order[p].ElapsedTime, order[p].Spare.data());
            }
        }
        // Bands need this option, so it is on for all tests of the fixture and switched off where
        // its effect is tested.
        menu.setChecked(u"mnuLapStatus"_s, true);
    }

    void yellow(int lap, int position = 1)
    {
        model.LapChartPositions[lap][position].TrackStatus = u"Y"_s;
    }

    // The third argument of LapStatusColor stays 0 here, which yields no extrapolation marker, so
    // these tests see bands alone.
    std::vector<std::pair<double, double>> bands(double min = 0, double max = 30)
    {
        std::vector<std::pair<double, double>> result;
        for (const CautionBand &band : LapStatusColor(model, menu, 0, min, max).bands)
            result.emplace_back(band.from, band.to);
        return result;
    }

    using Bands = std::vector<std::pair<double, double>>;
    GraphMenuState menu;
};

TEST_F(CautionBands, OnTheLapAxisAroundEachCautionLap)
{
    // Caution lap n is shaded from n - 1 to n + 1, so lap 12 gives 11 to 13. Neighbouring caution
    // laps keep separate, overlapping bands and are not merged.
    yellow(12);
    EXPECT_EQ(bands(), (Bands {{11, 13}}));
    yellow(13);
    EXPECT_EQ(bands(), (Bands {{11, 13}, {12, 14}}));
    yellow(1);
    yellow(30);
    EXPECT_EQ(bands(), (Bands {{1, 2}, {11, 13}, {12, 14}, {29, 30}}))
        << "no band before lap 1; the last lap of the axis ends at it";
    // Lap 13 is yellow too but lies past 12.4, so it gets no band. Lap 12 is then the last lap and
    // its band ends there, while its start at 11 may lie before the axis.
    EXPECT_EQ(bands(12, 12.4), (Bands {{11, 12}})) << "the axis's last lap alone";

    // The yellow laps are still in place and the options that produce a marker in a race are set,
    // so the run type alone must suppress both.
    model.LiveSessionInfo.RunType = u"Q"_s;
    menu.checkRadio(u"mnuGapAnalysis"_s);
    menu.setChecked(u"mnuExtrapolateLaps"_s, true);
    const GraphBackdrop qualifying = LapStatusColor(model, menu, 3, 0, 30);
    EXPECT_TRUE(qualifying.bands.empty());
    EXPECT_FALSE(qualifying.marker);
}

TEST_F(CautionBands, TeamCarOwnLapThenFirstCarOfItsClass)
{
    model.TeamCarInfo = model.LiveCompetitors[1]; // car 2, class 1
    // The lap list is indexed by lap number, so lap 20 needs 21 entries.
    model.TeamCarInfo.LapList.setLength(21);
    model.TeamCarInfo.LapList[20].TrackStatus = u"Y"_s;
    EXPECT_EQ(bands(), (Bands {{19, 21}})) << "its own yellow lap while the leader is green";

    // Lap 15 without its own status: car 9 (not in the field) and the leader are passed over.
    model.LapChartPositions[15][1].CarNumber = u"9"_s;
    yellow(15, 1);
    EXPECT_EQ(bands(), (Bands {{19, 21}}));
    // Car 2 has the team car's class, so its yellow decides lap 15, giving 14 to 16. The yellow at
    // position 1 had no effect because car 9 has no known class.
    yellow(15, 2);
    EXPECT_EQ(bands(), (Bands {{14, 16}, {19, 21}}));
    EXPECT_EQ(model.LiveCompetitors.length(), 3) << "cars of the lap order are not added";
}

TEST_F(CautionBands, OptionsThatHideTheBands)
{
    yellow(12);
    menu.setChecked(u"mnuSortByLapTimes"_s, true);
    EXPECT_TRUE(bands().empty()) << "sorted lap times";
    // Sorting is still switched on; the gap graph ignores it and shows the band again.
    menu.checkRadio(u"mnuGapAnalysis"_s);
    EXPECT_EQ(bands(), (Bands {{11, 13}})) << "the gap graph keeps them";
    menu.setChecked(u"mnuLapStatus"_s, false);
    EXPECT_TRUE(bands().empty());
    menu.setChecked(u"mnuLapStatus"_s, true);
    // A checked item that is hidden counts as off, so the bands need it both checked and visible.
    menu.setVisible(u"mnuLapStatus"_s, false);
    EXPECT_TRUE(bands().empty());
}

TEST_F(CautionBands, TimeAxesByTheLeadersAndTheModelUnchanged)
{
    yellow(12);
    // The leader of lap 13 has no time of day yet: it sits at start + elapsed.
    model.LapChartPositions[13][1].Spare = {};
    // 500 ms instead of the leader's usual 1000 makes the fallback time differ from the stored one
    // that was cleared, so the test can tell which was used.
    model.LapChartPositions[13][1].ElapsedTime = 13 * 60000 + 500;
    // The digest is compared after the call to show that the fallback time is worked out for the
    // band and not written into the lap entry.
    const QByteArray before = digest();
    menu.checkRadio(u"mnuvsTimeOfDay"_s);
    const std::vector<CautionBand> tod = LapStatusColor(model, menu, 0, 0, 1).bands;
    ASSERT_EQ(tod.size(), 1u);
    // On a time axis the band runs between the leader's times for laps 11 and 13, here 14:11:01 to
    // 14:13:00.5, divided by the 86400000 ms of a day.
    EXPECT_DOUBLE_EQ(tod[0].from, (50400000.0 + 11 * 60000 + 1000) / 86400000.0);
    EXPECT_DOUBLE_EQ(tod[0].to, (50400000.0 + 13 * 60000 + 500) / 86400000.0);
    EXPECT_EQ(digest(), before);
    EXPECT_EQ(LapInfoTimeOfDay(model.LapChartPositions[13][1]), 0);

    menu.checkRadio(u"mnuvsElapsedTime"_s);
    const std::vector<CautionBand> elapsed = LapStatusColor(model, menu, 0, 0, 1).bands;
    ASSERT_EQ(elapsed.size(), 1u);
    // Elapsed time leaves out the start of the session, so lap 11 begins the band at 661000 ms.
    EXPECT_DOUBLE_EQ(elapsed[0].from, (11 * 60000 + 1000) / 86400000.0);
}

TEST_F(CautionBands, ExtrapolationMarkerAtTheTeamCarOrTheSession)
{
    menu.checkRadio(u"mnuGapAnalysis"_s);
    menu.setChecked(u"mnuExtrapolateLaps"_s, true);
    model.ViewSessionInfo.LeaderCurrentLap = 18;
    model.ViewSessionInfo.FeedTOD = 54000000; // 15:00
    // The leader is on lap 18, so the last lap completed is 17 and the marker stands there. With 0
    // as the third argument there is no marker.
    EXPECT_EQ(LapStatusColor(model, menu, 3, 0, 30).marker, 17.0);
    EXPECT_FALSE(LapStatusColor(model, menu, 0, 0, 30).marker);

    // Once the team car is known, its own 15 laps and last crossing time replace the session's
    // values.
    model.ViewCompetitors[1].Laps = 15;
    model.ViewCompetitors[1].LastCrossingTOD = 53000000;
    model.TeamCarInfo = model.ViewCompetitors[1];
    model.TeamCarIndex = 1;
    EXPECT_EQ(LapStatusColor(model, menu, 3, 0, 30).marker, 15.0);
    menu.checkRadio(u"mnuvsTimeOfDay"_s);
    EXPECT_DOUBLE_EQ(*LapStatusColor(model, menu, 3, 0, 1).marker, 53000000 / 86400000.0);
    // The field has three cars, so index 7 must not be used to read one; the marker falls back to
    // the session's FeedTOD although TeamCarInfo is still filled.
    model.TeamCarIndex = 7; // beyond the field: not known
    EXPECT_DOUBLE_EQ(*LapStatusColor(model, menu, 3, 0, 1).marker, 54000000 / 86400000.0);
}

// ---- Data export and templates ----

class ChartExport : public testing::Test
{
protected:
    // The second series starts at lap 2, so the row for lap 1 has to keep an empty place for it.
    ChartExport()
    {
        chart.series = {lineSeries(u"7"_s, {{1, 61.5}, {2, 60.25}, {3, 60}}),
            lineSeries(u"9 \"Fast\""_s, {{2, 62}, {3, 61.125}})};
    }

    GraphChart chart;
};

TEST_F(ChartExport, RowsByLapWithBlanksOnClipboardAndCsv)
{
    const ChartDataTable table = ChartData(chart, 3);
    ASSERT_EQ(table.rows.size(), 3u);
    // A missing value is written as one space, and each line ends with a separator. Quotes inside
    // a title stay single on the clipboard but are doubled in the CSV text.
    EXPECT_EQ(ChartClipboardText(table),
        u"#\t\"7\"\t\"9 \"Fast\"\"\t\n"
        "1\t61.500\t \t\n"
        "2\t60.250\t62.000\t\n"
        "3\t60.000\t61.125\t\n"_s);
    const QString csv = ChartCsvText(table);
    EXPECT_EQ(csv,
        u"#,\"7\",\"9 \"\"Fast\"\"\",\n"
        "1,61.500, ,\n"
        "2,60.250,62.000,\n"
        "3,60.000,61.125,\n"_s);
    const QStringList header = readCsvLine(csv.section(u'\n', 0, 0));
    EXPECT_EQ(header.value(2), u"9 \"Fast\""_s) << "the title round-trips";

    const ChartDataTable empty = ChartData(GraphChart {}, 3);
    EXPECT_EQ(ChartCsvText(empty), u"#,\n"_s);
}

TEST_F(ChartExport, CommaLocaleAndTimeAxis)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = ChartCsvText(ChartData(chart, 2));
    // The default locale is shared by the whole process, so it is put back before the check. The
    // numbers must keep their decimal point under a German locale, because a decimal comma would
    // split the field in two.
    QLocale::setDefault(before);
    EXPECT_TRUE(text.contains(u"1,61.50, ,"_s)) << text.toStdString();

    GraphChart timed;
    timed.axes.bottomDateTime = true;
    // The x value is a fraction of a day for 14 hours and 1.5 seconds. The key keeps its
    // milliseconds even though the table is asked for 0 decimals.
    timed.series = {lineSeries(u"7"_s, {{(14 * 3600 + 1.5) / 86400.0, 60}})};
    const ChartDataTable table = ChartData(timed, 0);
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].key, u"14:00:01.500"_s);
}

TEST(ChartTemplate, RoundTripAndADamagedFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(u"look.tee"_s);
    ChartLook look;
    look.backColor = 0x102030;
    look.textColor = 0xFFFFFF;
    look.legend = false;
    // The quotes in the title check that the file format can hold them and give them back
    // unchanged.
    look.title = u"Race \"A\""_s;
    look.leftTitle = u"Gap"_s;
    ASSERT_TRUE(WriteChartLook(file, look));
    // The look passed in is a default one, so the values compared below must come from the file
    // and not from the argument.
    const std::optional<ChartLook> read = ReadChartLook(file, ChartLook {});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->backColor, 0x102030);
    EXPECT_EQ(read->textColor, 0xFFFFFF);
    EXPECT_FALSE(read->legend);
    EXPECT_EQ(read->title, look.title);
    EXPECT_EQ(read->leftTitle, u"Gap"_s);

    QFile damaged(dir.filePath(u"damaged.tee"_s));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("\x01\x02\xff garbage\n[Char");
    // Closing writes out the buffered bytes before the reader opens the file.
    damaged.close();
    // A damaged or missing file gives no look at all, even though a complete one is passed in, so
    // the caller can tell failure from a template that was read.
    EXPECT_FALSE(ReadChartLook(damaged.fileName(), look));
    EXPECT_FALSE(ReadChartLook(dir.filePath(u"missing.tee"_s), look));
}

} // namespace
} // namespace vantrel
