/*
 * Checks where the track map legend places its entries and how it colours them, without a window
 * or a font. carsOf supplies the cars, and fixedSize is handed to LayoutLegend as its text
 * measure. LayoutLegend returns the items in order, from which texts and itemNamed pick what a
 * test compares. ReadLegendCars, which fills the same LegendCars from a session model, and
 * LegendContrastColour are tested on their own. The expected coordinates are multiples and sums of
 * the unit a and the text widths, so a change to fixedSize moves nearly all of them.
 */
#include "analysis/trackmap/legendlayout.h"

#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// Every character 7 pixels wide, every text 16 high: the unit a is round(0.75 x 16) = 12.
QSize fixedSize(const QString &text)
{
    // A fixed measure keeps the expected pixels the same on every platform. Eleven characters, as
    // in "YELLOW FLAG" or "In Pit Lane", make the 77 that recurs in the sums below.
    return QSize(7 * int(text.size()), 16);
}

// Only the run type varies. The three numbers differ, so a test can tell from the number shown
// which position it was taken from.
LegendCars carsOf(const char *runType)
{
    LegendCars cars;
    cars.RunType = QString::fromLatin1(runType);
    cars.DefaultCarColor = 0x008000;
    cars.leader = u"1"_s;
    cars.second = u"22"_s;
    cars.last = u"99"_s;
    return cars;
}

// Keeps the layout's order, so one comparison catches missing, extra and misplaced entries.
QStringList texts(const LegendLayout &layout)
{
    QStringList list;
    for (const LegendItem &item : layout.items)
        list << item.text;
    return list;
}

// The result points into the layout and must not outlive it. Passing a temporary layout works only
// within the same full expression, as in the check for the missing second car.
const LegendItem &itemNamed(const LegendLayout &layout, const QString &text)
{
    for (const LegendItem &item : layout.items) {
        if (item.text == text)
            return item;
    }
    // There is no item to refer to, so a wrong name ends the test with an exception, which
    // googletest reports as a failure.
    throw std::runtime_error("no such item");
}

struct EntriesCase
{
    // Also becomes the suffix of the generated test name, so it must be unique and made of
    // letters, digits or underscores.
    const char *name;
    const char *runType;
    bool highlightLeader;
    bool hidePitCars;
    QStringList texts;
};

class LegendEntries : public testing::TestWithParam<EntriesCase>
{
};

TEST_P(LegendEntries, ListsTheMarkersThenTheBars)
{
    const EntriesCase &c = GetParam();
    LegendMapOptions map;
    map.HighlightLeaderinPQ = c.highlightLeader;
    map.HidePitCars = c.hidePitCars;
    // A height of 337 holds each of these lists in a single column. The wrapping has its own test.
    const LegendLayout layout = LayoutLegend(map, carsOf(c.runType), 337, fixedSize);
    EXPECT_EQ(texts(layout), c.texts) << c.name;
    // The first entry always starts at the top left, (2a, 2a).
    EXPECT_EQ(layout.items.front().centre, QPoint(24, 24)) << c.name;
    // The text begins 2a right of the symbol's centre and 6 pixels above it.
    EXPECT_EQ(layout.items.front().textTopLeft, QPoint(48, 18)) << c.name;
}

// A race lists its leader without the option and has Lapped Cars where the other sessions have Out
// Lap. Hiding the pit cars removes the In Pit Lane marker but keeps the PIT LANE bar.
INSTANTIATE_TEST_SUITE_P(Sessions, LegendEntries,
    testing::Values(EntriesCase {"Practice", "P", false, false,
                        {u"On Track"_s, u"In Pit Lane"_s, u"Out Lap"_s, u"TRACK"_s,
                            u"YELLOW FLAG"_s, u"RED FLAG"_s, u"PIT LANE"_s}},
        EntriesCase {"PracticeHighlightingTheLeader", "P", true, false,
            {u"Leader"_s, u"On Track"_s, u"In Pit Lane"_s, u"Out Lap"_s, u"TRACK"_s,
                u"YELLOW FLAG"_s, u"RED FLAG"_s, u"PIT LANE"_s}},
        EntriesCase {"Race", "R", false, false,
            {u"Race Leader"_s, u"On Track"_s, u"In Pit Lane"_s, u"Lapped Cars"_s, u"TRACK"_s,
                u"YELLOW FLAG"_s, u"RED FLAG"_s, u"PIT LANE"_s}},
        EntriesCase {"QualifyingWithoutPitCars", "Q", false, true,
            {u"On Track"_s, u"Out Lap"_s, u"TRACK"_s, u"YELLOW FLAG"_s, u"RED FLAG"_s,
                u"PIT LANE"_s}}),
    [](const testing::TestParamInfo<EntriesCase> &info) { return info.param.name; });

TEST(LegendLayout, HiddenPitCarsMoveTheRestUp)
{
    LegendMapOptions map;
    const LegendLayout shown = LayoutLegend(map, carsOf("P"), 337, fixedSize);
    map.HidePitCars = true;
    const LegendLayout hidden = LayoutLegend(map, carsOf("P"), 337, fixedSize);
    // Entries step down by 3a = 36; the bars follow 3a below the last entry, 18 apart.
    EXPECT_EQ(itemNamed(shown, u"Out Lap"_s).centre, QPoint(24, 96));
    // Out Lap moves into the place of In Pit Lane, 96 - 36 = 60, and the bars move up by the same
    // 36.
    EXPECT_EQ(itemNamed(hidden, u"Out Lap"_s).centre, QPoint(24, 60));
    EXPECT_EQ(itemNamed(shown, u"TRACK"_s).centre, QPoint(24, 132));
    EXPECT_EQ(itemNamed(hidden, u"TRACK"_s).centre, QPoint(24, 96));
    // The fourth bar: 96 + 3 x 18 = 150.
    EXPECT_EQ(itemNamed(hidden, u"PIT LANE"_s).centre, QPoint(24, 150));
}

TEST(LegendLayout, ShortWindowContinuesInFurtherColumns)
{
    const LegendLayout layout = LayoutLegend({}, carsOf("P"), 100, fixedSize);
    // "In Pit Lane" ends at 24 + 24 + 77 = 125; the next column starts 3a further, at 2a.
    EXPECT_EQ(itemNamed(layout, u"On Track"_s).centre, QPoint(24, 24));
    EXPECT_EQ(itemNamed(layout, u"In Pit Lane"_s).centre, QPoint(24, 60));
    // In the first column this entry would be centred at 96 and its symbol would reach 96 + 12 =
    // 108, past the height of 100. It therefore opens the next column at 125 + 36 = 161.
    EXPECT_EQ(itemNamed(layout, u"Out Lap"_s).centre, QPoint(161, 24));
    EXPECT_EQ(itemNamed(layout, u"TRACK"_s).centre, QPoint(161, 60));
    EXPECT_EQ(itemNamed(layout, u"YELLOW FLAG"_s).centre, QPoint(161, 78));
    // A bar column starts at a, right of the widest bar text: 161 + 24 + 77 + 36.
    EXPECT_EQ(itemNamed(layout, u"RED FLAG"_s).centre, QPoint(298, 12));
    EXPECT_EQ(itemNamed(layout, u"PIT LANE"_s).centre, QPoint(298, 30));
    // After the first entry the new column is only 2a to the right.
    const LegendLayout race = LayoutLegend({}, carsOf("R"), 60, fixedSize);
    // At height 60 only Race Leader fits in the first column. Its text is 77 wide, so the next
    // column is centred at 149.
    EXPECT_EQ(itemNamed(race, u"On Track"_s).centre, QPoint(24 + 24 + 77 + 24, 24));
}

TEST(LegendLayout, CarNumbersComeFromTheScoreboardPositions)
{
    LegendMapOptions map;
    const LegendLayout race = LayoutLegend(map, carsOf("R"), 337, fixedSize);
    EXPECT_EQ(itemNamed(race, u"Race Leader"_s).carNumber, u"1"_s);
    EXPECT_EQ(itemNamed(race, u"On Track"_s).carNumber, u"22"_s);
    // Both markers show the second car; only the leader and the lapped cars have a position of
    // their own.
    EXPECT_EQ(itemNamed(race, u"In Pit Lane"_s).carNumber, u"22"_s);
    EXPECT_EQ(itemNamed(race, u"Lapped Cars"_s).carNumber, u"99"_s);
    // The bars stand for track states, not cars, and carry no number.
    EXPECT_EQ(itemNamed(race, u"TRACK"_s).carNumber, QString());

    // A missing position keeps the number shown before it; with none before, nothing shows.
    LegendCars one = carsOf("R");
    // On Track then falls back to the number of the entry above it, the leader's 1.
    one.second.reset();
    EXPECT_EQ(itemNamed(LayoutLegend(map, one, 337, fixedSize), u"On Track"_s).carNumber, u"1"_s);
    LegendCars empty = carsOf("R");
    empty.leader.reset();
    empty.second.reset();
    empty.last.reset();
    // The loop binds to a member of the temporary layout, which keeps the whole layout alive until
    // the loop ends.
    for (const LegendItem &item : LayoutLegend(map, empty, 337, fixedSize).items)
        EXPECT_TRUE(item.carNumber.isEmpty()) << item.text.toStdString();
}

TEST(LegendLayout, ReadsNumbersOnlyFromValidScoreboardEntries)
{
    SessionModel model;
    for (const char *number : {"5", "8", "13"}) {
        TCompetitorInfo car;
        car.Number = QString::fromLatin1(number);
        model.LiveCompetitors.append(car);
    }
    model.LiveSessionInfo.RunType = u"R"_s;
    model.DefaultCarColor = 0x123456;
    const LegendCars none = ReadLegendCars(model); // only the placeholder entry
    EXPECT_FALSE(none.leader || none.second || none.last);

    // Position 0 is a placeholder, so the entries appended next are positions 1 to 3.
    model.OverallScoreboard.setLength(1);
    // These are indexes into LiveCompetitors, not car numbers: 2 is car 13 and 0 is car 5. Only
    // three cars exist, so 7 has no match and last stays empty.
    for (int32_t index : {2, 0, 7})
        model.OverallScoreboard.append(TScoreboard {index, 0});
    const LegendCars cars = ReadLegendCars(model);
    EXPECT_EQ(cars.RunType, u"R"_s);
    EXPECT_EQ(cars.DefaultCarColor, 0x123456);
    EXPECT_EQ(cars.leader, u"13"_s);
    EXPECT_EQ(cars.second, u"5"_s);
    EXPECT_FALSE(cars.last); // index 7 is past the field
}

struct TrackBarCase
{
    const char *name;
    bool trackFlag;
    TColor background;
    TColor fill;
};

class LegendTrackBar : public testing::TestWithParam<TrackBarCase>
{
};

TEST_P(LegendTrackBar, TakesTheFlagGreenForTheBackground)
{
    const TrackBarCase &c = GetParam();
    LegendMapOptions map;
    // Differs from both flag greens, so the fill shows whether the track colour or the flag was
    // used.
    map.TrackColor = 0x404040;
    map.TrackFlag = c.trackFlag;
    map.BGColor = c.background;
    const LegendLayout layout = LayoutLegend(map, carsOf("R"), 337, fixedSize);
    EXPECT_EQ(itemNamed(layout, u"TRACK"_s).fill, c.fill) << c.name;
    // The outline takes the background colour, whatever the fill.
    EXPECT_EQ(itemNamed(layout, u"TRACK"_s).outline, c.background) << c.name;
    EXPECT_EQ(layout.background, c.background) << c.name;
}

// With the flag on, a dark background gets the bright green and a light one the darker green, so
// the bar stands out on either. With the flag off, the track's own colour is used.
INSTANTIATE_TEST_SUITE_P(Backgrounds, LegendTrackBar,
    testing::Values(TrackBarCase {"FlagOnDark", true, 0x202020, 0x00FF00},
        TrackBarCase {"FlagOnLight", true, 0xF0F0F0, 0x008000},
        TrackBarCase {"TrackColour", false, 0x202020, 0x404040}),
    [](const testing::TestParamInfo<TrackBarCase> &info) { return info.param.name; });

TEST(LegendLayout, BarsAreTheWidestTextPlusTwoUnitsAndHalfTheTrackThick)
{
    LegendMapOptions map;
    map.TrackWidth = 10; // thickness (10 + 1) div 2 = 5: two pixels each side
    map.HidePitCars = true;
    const LegendLayout layout = LayoutLegend(map, carsOf("P"), 337, fixedSize);
    const LegendItem &yellow = itemNamed(layout, u"YELLOW FLAG"_s);
    EXPECT_EQ(yellow.fill, 0x00FFFF);
    EXPECT_EQ(yellow.centre, QPoint(24, 114));
    // The width is the widest bar text plus 2a, 77 + 24 = 101, so the bar runs from x = 12 to 113.
    // The height is two pixels either side of the centre at 114.
    EXPECT_EQ(
        yellow.corners, (std::vector<QPointF> {{12, 112}, {113, 112}, {113, 116}, {12, 116}}));
    // A bar's text starts a right of the centre, at 24 + 12, and is centred on its height: 114 -
    // 16 / 2 = 106. The marker texts use other offsets.
    EXPECT_EQ(yellow.textTopLeft, QPoint(36, 106));
}

TEST(LegendLayout, SymbolShapes)
{
    const LegendLayout layout = LayoutLegend({}, carsOf("R"), 337, fixedSize);
    // Diamond: the box grown by round(0.414 x 12) = 5 each side, one pixel more right and down.
    EXPECT_EQ(itemNamed(layout, u"Race Leader"_s).corners,
        (std::vector<QPointF> {{24.5, 7}, {42, 24.5}, {24.5, 42}, {7, 24.5}}));
    const LegendItem &onTrack = itemNamed(layout, u"On Track"_s);
    // Must stop on a wrong count, since corner 0 is read next.
    ASSERT_EQ(onTrack.corners.size(), 16u); // a = 12: 16 corners
    // The outline starts straight below the centre (24, 60), at the distance a.
    EXPECT_EQ(onTrack.corners[0], QPointF(24, 60 + 12));
    // A square reaching a to each side of (24, 132), the fourth entry: 24 + 3 x 36 = 132.
    EXPECT_EQ(itemNamed(layout, u"Lapped Cars"_s).corners,
        (std::vector<QPointF> {{12, 120}, {36, 120}, {36, 144}, {12, 144}}));
}

struct ContrastCase
{
    TColor fill;
    TColor colour;
};

class LegendContrast : public testing::TestWithParam<ContrastCase>
{
};

TEST_P(LegendContrast, BlackOnLightWhiteOnDark)
{
    EXPECT_EQ(LegendContrastColour(GetParam().fill), GetParam().colour) << GetParam().fill;
}

// TColor keeps red in the low byte and blue in the high one, so 0x00FFFF is yellow and 0xFF0000 is
// blue. The two greens mark the border: a brightness of 149 still takes white, 150 takes black.
INSTANTIATE_TEST_SUITE_P(Fills, LegendContrast,
    testing::Values(ContrastCase {0x00FFFF, 0x000000}, // (255, 255, 0)
        ContrastCase {0xFF0000, 0xFFFFFF}, // (0, 0, 255)
        ContrastCase {0x00DC00, 0xFFFFFF}, // green 220: 149
        ContrastCase {0x00DD00, 0x000000}, // green 221: 150
        ContrastCase {0xFFFFFF, 0x000000}, ContrastCase {0x000000, 0xFFFFFF}));

TEST(LegendLayout, SymbolOutlinesAndNumbersContrastWithTheFill)
{
    LegendMapOptions map;
    // Yellow for the leader and blue for the lapped cars, one fill on each side of the border, so
    // black and white must both appear in the same layout.
    map.LeaderColor = 0x00FFFF;
    map.SlowColor = 0xFF0000;
    const LegendLayout layout = LayoutLegend(map, carsOf("R"), 337, fixedSize);
    EXPECT_EQ(itemNamed(layout, u"Race Leader"_s).numberColour, 0x000000);
    EXPECT_EQ(itemNamed(layout, u"Race Leader"_s).outline, 0x000000);
    EXPECT_EQ(itemNamed(layout, u"Lapped Cars"_s).numberColour, 0xFFFFFF);
}

} // namespace
