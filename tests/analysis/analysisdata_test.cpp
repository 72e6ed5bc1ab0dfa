/*
 * Checks what DrawAnalysisData returns for a set of laps: section strokes, labels, tables of times
 * and caption. A test edits the inherited model or style, builds laps with lap() and calls draw(),
 * which gathers the settings into options. The label states and the model outlive a call, so a
 * second draw() in one test starts from what the first left. Expected pixels follow from the
 * fixture's scale of five metres to a pixel and characters of 6 by 10 pixels.
 */
#include "analysis/trackmap/analysisdata.h"

#include "analysismapfixture.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_analysismaps::AnalysisMapFixture;

class AnalysisData : public AnalysisMapFixture
{
protected:
    // Style and flags are copied at the call, so a test must set them before it draws. The model
    // is passed itself, and a pass may write section distances back to it.
    AnalysisDataDrawing draw(const std::vector<TLapTimes> &laps, const TLapTimes &difference = {})
    {
        AnalysisDataOptions options;
        options.style = style;
        options.vsBestLap = vsBestLap;
        options.vsBestSplits = vsBestSplits;
        return DrawAnalysisData(model, screen, laps, difference, labels, options);
    }

    // Gives the first match in drawing order, or nullopt if the section has no such stroke. The
    // trap flag is part of the key because T1's stroke is marked as a trap.
    static std::optional<SectionStroke> strokeOf(
        const AnalysisDataDrawing &drawing, int32_t section, bool trap = false)
    {
        for (const SectionStroke &s : drawing.strokes)
            if (s.section == section && s.trap == trap)
                return s;
        return std::nullopt;
    }

    // Reads one field of the same row in each table. A table without that row yields "-", so the
    // later texts keep their positions.
    static QStringList column(
        const AnalysisDataDrawing &drawing, size_t row, QString AnalysisTableRow::*field)
    {
        QStringList texts;
        for (const AnalysisTable &table : drawing.tables)
            texts << (row < table.rows.size() ? table.rows[row].*field : u"-"_s);
        return texts;
    }

    SectionLabelStates labels;
    bool vsBestLap = false;
    bool vsBestSplits = false;
};

TEST_F(AnalysisData, OneLapWithoutDifferenceDrawsTrackColourAndReferenceRowsOnly)
{
    const AnalysisDataDrawing drawing = draw({lap({10000, 20000, 30000, 3000}, 63000, u"Ann"_s)});
    ASSERT_EQ(drawing.strokes.size(), 4u);
    for (const SectionStroke &s : drawing.strokes)
        EXPECT_EQ(s.color, style.trackColor) << s.section;
    ASSERT_EQ(drawing.tables.size(), 4u);
    for (const AnalysisTable &table : drawing.tables)
        EXPECT_EQ(table.rows.size(), 1u);
    // The last table is the trap T1 and shows a speed: 0.1 mile in 3.000 s is 0.1 * 3600 / 3 = 120
    // mph.
    EXPECT_EQ(column(drawing, 0, &AnalysisTableRow::value),
        QStringList({u"10.000"_s, u"20.000"_s, u"30.000"_s, u"120.000"_s}));
    EXPECT_EQ(column(drawing, 0, &AnalysisTableRow::name).first(), u"Ann");
    EXPECT_EQ(column(drawing, 0, &AnalysisTableRow::rank).first(), u"0");

    // S1's label sits centred above metre 298, drawn at (69, 150); its table
    // (name 23 + rank 18 + value 48 wide) starts one label height below it.
    const AnalysisTableRow &row = drawing.tables[0].rows[0];
    // S1 runs from metre 97 to 500, so its middle is 298. The 12 pixel text starts 6 left of x 69,
    // and the right edges add up from there: 63 + 23 + 18 = 104, then 104 + 48 = 152.
    EXPECT_EQ(labels[0]->place, QPoint(63, 140));
    EXPECT_EQ(row.rect, QRect(63, 150, 89, 10));
    EXPECT_EQ(row.color, style.leaderColor);
    EXPECT_EQ(row.rankRight, 104);
    EXPECT_EQ(row.valueRight, 152);
    EXPECT_EQ(drawing.labels[0].leader, QLine(63, 140, 69, 150));
    EXPECT_TRUE(drawing.caption.isEmpty());
}

TEST_F(AnalysisData, SectionWithoutEndIsPlacedFromItsEndLineAndDrawnNextPass)
{
    TTimeLine line;
    line.Name = u"L2"_s;
    line.LapDistance = 900;
    model.TrackData.TimeLines = {line};
    model.TrackData.SectionList[1].EndDistance = -1;
    model.TrackData.SectionList[1].EndLine = u"L2"_s;
    const std::vector<TLapTimes> laps = {lap({10000, 20000, 30000, 3000}, 63000, u"Ann"_s)};

    // The first pass takes the end from the time line and writes it to the model, with the start
    // 0.25 mile (402.336 m) before it. The stroke follows one pass later, its start of 497.664 cut
    // to metre 497.
    const AnalysisDataDrawing first = draw(laps);
    EXPECT_FALSE(strokeOf(first, 1));
    EXPECT_EQ(model.TrackData.SectionList[1].EndDistance, 900.0);
    EXPECT_DOUBLE_EQ(model.TrackData.SectionList[1].StartDistance, 900 - 402.336);
    EXPECT_EQ(first.caption, QString::fromUtf16(LabelCountMismatchCaption));
    // Only S1's label still matches; the others are one label off.
    ASSERT_EQ(first.tables.size(), 1u);
    EXPECT_EQ(first.tables[0].section, 0);

    const AnalysisDataDrawing second = draw(laps);
    ASSERT_TRUE(strokeOf(second, 1));
    EXPECT_EQ(strokeOf(second, 1)->startMetre, 497);
    EXPECT_EQ(strokeOf(second, 1)->endMetre, 900);
    EXPECT_TRUE(second.caption.isEmpty());
    EXPECT_EQ(second.tables.size(), 4u);
}

TEST_F(AnalysisData, TrackWidthZeroIsRaisedToFiveAfterThePass)
{
    style.trackWidth = 0;
    const AnalysisDataDrawing drawing = draw({lap({10000, 20000, 30000, 3000}, 63000, u"A"_s),
        lap({9000, 20000, 30000, 3000}, 62000, u"B"_s)});
    ASSERT_TRUE(strokeOf(drawing, 0));
    // Drawn at width 0 in a delta colour: the band rule makes that 5 pixels.
    EXPECT_EQ(strokeOf(drawing, 0)->width, 0);
    // The first lap is 1.000 s slower than the second in S1, hence the loss colour. S2 is equal,
    // and a zero difference is coloured as a gain.
    EXPECT_EQ(strokeOf(drawing, 0)->color, style.colors.DeltaR1);
    EXPECT_EQ(strokeOf(drawing, 1)->color, style.colors.DeltaG);
    EXPECT_EQ(drawing.trackWidth, 5);
    style.trackWidth = 2;
    EXPECT_EQ(draw({lap({10000}, 10000, u"A"_s)}).trackWidth, 2);
}

TEST_F(AnalysisData, OptimalRowNamesEachSectionHolderWithoutRank)
{
    addCar(u"7"_s, u"Lee"_s);
    addCar(u"9"_s, u"Montgomery-Smithson"_s);
    TLapTimes optimal = lap({10000, 20000, 30000, 3000}, 60000, u"Optimal"_s);
    const char16_t *holders[] = {u"7", u"9", u"7", u"9"};
    for (int i = 0; i < 4; ++i) {
        // In an optimal lap, Section carries the number of the car holding that section, which is
        // drawn as the car's last name. The rank of 1 must not reach the table.
        optimal.SectionTimes[i].Section = QString::fromUtf16(holders[i]);
        optimal.SectionTimes[i].Rank = 1;
    }
    const AnalysisDataDrawing drawing
        = draw({optimal, lap({10500, 20000, 30000, 3000}, 60500, u"Lee"_s)});
    ASSERT_EQ(drawing.tables.size(), 4u);
    EXPECT_EQ(column(drawing, 0, &AnalysisTableRow::name),
        QStringList({u"Lee"_s, u"Montgomery-Smithson"_s, u"Lee"_s, u"Montgomery-Smithson"_s}));
    EXPECT_EQ(column(drawing, 0, &AnalysisTableRow::rank),
        QStringList({QString(), QString(), QString(), QString()}));
    // The name column grows to the longest holder (114) from S2 on.
    EXPECT_EQ(drawing.tables[0].rows[0].rect.width(), 47 + 18 + 48);
    EXPECT_EQ(drawing.tables[0].rows[1].rect.width(), 47 + 18 + 48);
    // The 19 characters of the long name take 19 * 6 = 114 pixels, against 7 * 6 + 5 = 47 for
    // "Optimal". Lee holds S3, yet the column stays at 114 there.
    EXPECT_EQ(drawing.tables[1].rows[0].rect.width(), 114 + 18 + 48);
    EXPECT_EQ(drawing.tables[2].rows[1].rect.width(), 114 + 18 + 48);
    EXPECT_EQ(drawing.tables[0].rows[1].rect.top(), 140 + 2 * 10);
}

struct ComparedRowCase
{
    bool vsBestLap;
    bool vsBestSplits;
    QStringList values;
    std::vector<TColor> colors;
};

class AnalysisDataRows : public AnalysisData, public testing::WithParamInterface<ComparedRowCase>
{
};

TEST_P(AnalysisDataRows, ComparedLapShowsOwnTimesOrDifferences)
{
    const ComparedRowCase &c = GetParam();
    vsBestLap = c.vsBestLap;
    vsBestSplits = c.vsBestSplits;
    // On the trap the second lap takes 2.9 s, or 0.1 * 3600 / 2.9 = 124.138 mph, 4.138 above the
    // reference. Sections gain by a lower time but traps by a higher speed, so this positive value
    // is green while S1's 1.000 is red.
    const AnalysisDataDrawing drawing = draw({lap({10000, 20000, 30000, 3000}, 63000, u"Optimal"_s),
        lap({11000, 19000, 30000, 2900}, 62900, u"Lee"_s)});
    ASSERT_EQ(drawing.tables.size(), 4u);
    EXPECT_EQ(column(drawing, 1, &AnalysisTableRow::value), c.values);
    std::vector<TColor> colors;
    for (const AnalysisTable &table : drawing.tables)
        colors.push_back(table.rows[1].color);
    EXPECT_EQ(colors, c.colors);
    EXPECT_EQ(column(drawing, 0, &AnalysisTableRow::value).last(), u"120.000");
}

// The parameters are built outside a fixture, where no style exists. These defaults match the
// drawn colours as long as the fixture leaves style.colors untouched.
const DeltaColors defaults;
INSTANTIATE_TEST_SUITE_P(DisplayTypes, AnalysisDataRows,
    testing::Values(
        ComparedRowCase {true, false, {u"11.000"_s, u"19.000"_s, u"30.000"_s, u"124.138"_s},
            {defaults.DeltaG, defaults.DeltaG, defaults.DeltaG, defaults.DeltaG}},
        ComparedRowCase {false, true, {u"1.000"_s, u"-1.000"_s, u"0.000"_s, u"4.138"_s},
            {defaults.DeltaR1, defaults.DeltaG, defaults.DeltaG, defaults.DeltaG}}));

// The difference passed in has a lap time but no section entries, so it does not fit the track's
// four sections. S1 loses 1.000 s and S2 gains 0.500 s; S3 has no time in the second lap and keeps
// the track colour, and equal trap times count as a gain.
TEST_F(AnalysisData, DifferenceOfAnotherSectionCountComparesTheLapsDirectly)
{
    const AnalysisDataDrawing drawing
        = draw({lap({10000, 9000, 20000, 3000}, 0, u"A"_s), lap({9000, 9500, 0, 3000}, 0, u"B"_s)},
            lap({}, 5));
    EXPECT_EQ(strokeOf(drawing, 0)->color, style.colors.DeltaR);
    EXPECT_EQ(strokeOf(drawing, 1)->color, style.colors.DeltaG);
    EXPECT_EQ(strokeOf(drawing, 2)->color, style.trackColor);
    EXPECT_EQ(strokeOf(drawing, 3, true)->color, TrapGainColor);
}

TEST_F(AnalysisData, TrapLabelIsPurpleWithWhiteTextWrittenIntoTheImage)
{
    const AnalysisDataDrawing drawing = draw({lap({10000, 20000, 30000, 3000}, 63000, u"Ann"_s)});
    ASSERT_EQ(drawing.labels.size(), 4u);
    const SectionLabelDrawing &trap = drawing.labels[3];
    EXPECT_TRUE(trap.trap);
    EXPECT_EQ(trap.boxColor, TrapLabelColor);
    EXPECT_EQ(trap.textColor, 0xFFFFFF);
    EXPECT_TRUE(trap.drawsText);
    // Centred above metre 1119, drawn at (233, 150).
    EXPECT_EQ(trap.textAt, QPoint(227, 140));
    EXPECT_EQ(labels[3]->caption, u"T1");
}

} // namespace
} // namespace vantrel
