/*
 * Checks how computed split rows become the cells, titles, hints, sort fields and column widths of
 * the fastest splits grid. A shared fixture holds a session model, a table and options; tests add
 * cars to the model and rows to the table, adjust options, then call fill() or a single function.
 * The two inputs are separate: rows supply the printed values, while cars supply row colours and
 * hints. Layouts are built from the options at the moment of the call, so options must be set
 * first. Times are whole thousandths of a second, so 30250 prints as 30.250.
 */
#include "analysis/splitanalysis/fastestsplitsgrid.h"

#include "analysis/splitanalysis/splitrows.h"
#include "model/sessionmodel.h"
#include "platform/tcolor.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Columns of the plain layout on the fixture's track (S1, S2, T1, PO).
constexpr int32_t Theoretical = 4;
constexpr int32_t Delta = 5;
constexpr int32_t FLOL = 6;
constexpr int32_t S1 = 7; // S1, Delta, R1, Lap, Elapsed, TOD
// Each plain block is six columns wide, so S2 starts at 7 + 6 = 13, T1 at 19 and the pit section
// at T1 + 6 = 25.
constexpr int32_t S2 = 13;
constexpr int32_t T1 = 19;

constexpr TColor Shade = 0xC0C0C0;
constexpr TColor Team = 0x00A5FF;
constexpr TColor Highlight = 0xFFFF00;
constexpr TColor Best = 0x00FF00;

// A track of two split sections S1 (alias "Alpha") and S2, the trap T1 and the pit section
// PO; time unit 1, 3 decimals, a one-mile lap. Cars of the view field get a best-sections
// record; table rows are written as the computation would leave them.
class SplitsGrid : public testing::Test
{
protected:
    void SetUp() override
    {
        TSessionInfo &info = model.LiveSessionInfo;
        info.TimeUnit = 1;
        info.Decimals = 3;
        info.TrackLength = 1.0;
        model.TrackData.SectionList = {section(u"S1"_s, u"S"_s, 0.5, u"Alpha"_s),
            section(u"S2"_s, u"S"_s, 0.5), section(u"T1"_s, u"T"_s, 0.1),
            section(u"PO"_s, u"P"_s, 0)};
        table.Exists = true;
        // The table repeats the track's sections in the same order, because rows and sort fields
        // refer to a section by its index.
        for (const TSectionData &s : model.TrackData.SectionList)
            table.Sections.push_back({s.Name, s.SectionType});
        model.ViewScoreboard.append(TScoreboard {}); // entry 0 is no place
        options.ShowMinutes = false;
        options.Grid.GridColor = Colors::White;
        options.Grid.GridFontColor = 0;
        options.Grid.ShadeColor = Shade;
        options.Grid.RowsToShade = 1;
        options.Grid.TeamCarColor = Team;
        options.Grid.HighlightColor = Highlight;
        options.Grid.TitleColor = Shade;
        // The same value that addCar gives each car, so a car counts as uncoloured until a test
        // changes it.
        options.Grid.DefaultCarColor = 0x008000;
        options.SessionBestColor = Best;
        options.HeatMapBands = DefaultHeatMap();
    }

    static TSectionData section(
        const QString &name, const QString &type, double length, const QString &alias = {})
    {
        TSectionData s;
        s.Name = name;
        s.SectionType = type;
        s.Length = length;
        s.Alias = alias;
        return s;
    }

    // A car of the view field, placed in the order it is added; entry k of its best sections
    // was set on lap 7 + k at elapsed 61.5 s and time of day 12:00:05.25.
    TCompetitorInfo &addCar(const QString &number, std::initializer_list<int32_t> best)
    {
        TCompetitorInfo car;
        car.Number = number;
        car.CarColor = 0x008000;
        car.OptimalLap.SectionTimes.setLength(int64_t(best.size()));
        int32_t k = 0;
        for (const int32_t t : best) {
            TSectionTimes &e = car.OptimalLap.SectionTimes[k];
            e.SectionTime = t;
            // Rows from addRow say lap 12, so a hint that reads Lap 7 must come from this record
            // and not from the table.
            e.Lap = 7 + k;
            e.ElapsedTime = 61500;
            // 43205250 is twelve hours (43200000) plus 5250, which prints as 12:00:05.250.
            e.TOD = 43205250;
            car.OptimalLap.LapTime += t;
            ++k;
        }
        const int64_t index = model.ViewCompetitors.append(car);
        TScoreboard entry;
        // The entry refers to the car by index, so the car has to be appended first. With the
        // blank entry from SetUp, the first car added stands at entry 1.
        entry.CompetitorIndex = int32_t(index);
        model.ViewScoreboard.append(entry);
        return model.ViewCompetitors[index];
    }

    // A row with its lap fields and, per section, value and rank (delta 0, where 12, 61.5 s,
    // 12:00:05.25).
    FastestSplitsRow &addRow(const QString &number, std::optional<int64_t> lapTime,
        std::optional<int64_t> deltaLap = 0, std::optional<int64_t> fl2ol = 0,
        std::initializer_list<std::pair<int64_t, int64_t>> sections = {})
    {
        FastestSplitsRow &row = table.Rows.emplace_back();
        // The new row is already counted here, so numbers and overall ranks start at 1 and follow
        // the order of adding.
        row.IDX = int32_t(table.Rows.size());
        row.Rank = row.IDX;
        row.No = number;
        row.Driver = u"Lee"_s + number;
        row.Engine = u"V8"_s;
        row.LapTime = lapTime;
        row.DeltaLap = deltaLap;
        row.DeltaFL2OL = fl2ol;
        // Every section gets an element, and those that the list leaves out keep their defaults.
        // The list must not be longer than the table's sections, as the index below is unchecked.
        row.Sections.resize(table.Sections.size());
        size_t k = 0;
        for (const auto &[value, rank] : sections) {
            FastestSplitsValues &v = row.Sections[k++];
            v.Value = value;
            v.Rank = rank;
            v.Delta = 0;
            v.Lap = 12;
            v.ElapsedTime = 61500;
            v.TOD = 43205250;
        }
        return row;
    }

    FastestSplitsLayout layout() const
    {
        // The result is a snapshot: call layout() again after changing the sorting, averaging or
        // percentage option.
        const FastestSplitsHeader header = BuildFastestSplitsHeader(table.Sections,
            options.SortByIndividualSections, options.AverageTimes, options.DeltaPercentage);
        return {header.Titles, header.FirstSectionColumn, header.ColumnsPerSection,
            options.SortByIndividualSections};
    }

    FastestSplitsGrid fill() const
    {
        // The order is simply 0, 1, 2 and so on, so tests can address grid rows in the order they
        // were added. Blocks sorted by section are the exception, as they follow their ranks.
        std::vector<int32_t> order;
        for (size_t i = 0; i < table.Rows.size(); ++i)
            order.push_back(int32_t(i));
        return FastestSplitsCells(model, table, order, layout(), options);
    }

    SessionModel model;
    FastestSplitsTable table;
    FastestSplitsGridOptions options;
};

struct LapCase
{
    const char *name;
    std::optional<int64_t> lapTime;
    std::optional<int64_t> deltaLap;
    std::optional<int64_t> fl2ol;
    bool deltaPercentage;
    bool averageTimes;
    bool showMinutes;
    const char *theoretical;
    const char *delta;
    const char *flol;
};

class LapCells : public SplitsGrid, public testing::WithParamInterface<LapCase>
{
};

TEST_P(LapCells, TheoreticalDeltaAndFastestLapGap)
{
    const LapCase &c = GetParam();
    // Percentages in Delta refer to this lap: 500 of 100000 is 0.500. The fastest-lap gap is taken
    // against the car's own theoretical lap instead, so 300 of 100500 is 0.2985 and prints as
    // -0.299, not -0.300.
    model.SessionBestSections.LapTime = 100000;
    options.DeltaPercentage = c.deltaPercentage;
    options.AverageTimes = c.averageTimes;
    options.ShowMinutes = c.showMinutes;
    options.ReportDigits = 4;
    addRow(u"12"_s, c.lapTime, c.deltaLap, c.fl2ol);
    const CellTable cells = fill().Cells;
    EXPECT_EQ(cells.at(0, Theoretical).Text, QString::fromUtf8(c.theoretical)) << c.name;
    EXPECT_EQ(cells.at(0, Delta).Text, QString::fromUtf8(c.delta)) << c.name;
    EXPECT_EQ(cells.at(0, FLOL).Text, QString::fromUtf8(c.flol)) << c.name;
}

// A lap time of 0 or null blanks all three texts, although the row still has gaps of 500 and 300.
// A gap of -200 to the fastest lap is blanked normally but printed when times are averaged.
INSTANTIATE_TEST_SUITE_P(Cases, LapCells,
    testing::Values(
        // 0.5 s slower than the 100 s ideal lap: negative in percent, positive in seconds.
        LapCase {"percent", 100500, 500, 300, true, false, false, "100.500", "-0.500", "-0.299"},
        LapCase {"seconds", 100500, 500, 300, false, false, false, "100.500", "0.500", "0.300"},
        LapCase {"minutes", 100500, 500, 300, false, false, true, "1:40.500", "0.500", "0.300"},
        LapCase {"no lap", 0, 500, 300, false, false, false, "", "", ""},
        LapCase {"null lap", std::nullopt, 500, 300, false, false, false, "", "", ""},
        LapCase {"negative gap", 100500, 500, -200, false, false, false, "100.500", "0.500", ""},
        LapCase {"negative gap averaged", 100500, 500, -200, false, true, false, "100.500",
            "0.500", "-0.200"}));

TEST_F(SplitsGrid, SectionBlockShowsTimeDeltaRankAndWhereItWasSet)
{
    FastestSplitsRow &row = addRow(u"12"_s, 60000, 0, 0, {{30250, 2}, {999999, 3}});
    row.Sections[0].Delta = 250;
    const CellTable cells = fill().Cells;
    const QStringList s1 {cells.at(0, S1).Text, cells.at(0, S1 + 1).Text,
        cells.at(0, S1 + 2).Text, cells.at(0, S1 + 3).Text, cells.at(0, S1 + 4).Text,
        cells.at(0, S1 + 5).Text};
    // Elapsed time shows minutes although ShowMinutes is off, so that option does not reach this
    // column.
    EXPECT_EQ(s1,
        (QStringList {u"30.250"_s, u"0.250"_s, u"2"_s, u"12"_s, u"1:01.500"_s, u"12:00:05.250"_s}));
    // 999999 is no time: the whole block is empty.
    for (int32_t c = S2; c < S2 + 6; ++c)
        EXPECT_TRUE(cells.at(0, c).Text.isEmpty()) << c;
}

TEST_F(SplitsGrid, SpeedDeltasRunOppositeWaysForTheLapAndForASection)
{
    options.ShowSpeed = true;
    // The lap delta is own time minus session best, 36000 - 40000 = -4000, and the cell shows own
    // speed minus best speed, 100 - 90 = 10.
    model.SessionBestSections.LapTime = 40000; // 90 mph
    // 36 s is 100 mph on the one-mile lap; 20 s through the half-mile S1 is 90 mph against a
    // 18 s (100 mph) reference.
    FastestSplitsRow &row = addRow(u"12"_s, 36000, -4000, 0, {{20000, 2}});
    // The reference is 20000 - 2000 = 18000. The cell shows reference speed minus own speed, 100 -
    // 90 = 10, the reverse of the lap column.
    row.Sections[0].Delta = 2000;
    const CellTable cells = fill().Cells;
    EXPECT_EQ(cells.at(0, Theoretical).Text, u"100.000"_s);
    EXPECT_EQ(cells.at(0, Delta).Text, u"10.000"_s); // faster car: positive
    EXPECT_EQ(cells.at(0, S1).Text, u"90.000"_s);
    EXPECT_EQ(cells.at(0, S1 + 1).Text, u"10.000"_s); // slower in the section: positive
}

TEST_F(SplitsGrid, HeatMapBandsAgainstTheLeader)
{
    options.HeatMap = true;
    // The car added first leads the view field, and the others are measured against its 10000: 200
    // more is 2 percent, 70 less is -0.7 percent.
    addCar(u"1"_s, {10000});
    addCar(u"2"_s, {10200}); // 2 % slower
    addCar(u"3"_s, {9930}); // 0.7 % faster
    addRow(u"1"_s, 10000, 0, 0, {{10000, 2}});
    addRow(u"2"_s, 10200, 0, 0, {{10200, 3}});
    addRow(u"3"_s, 9930, 0, 0, {{9930, 1}});
    const CellTable cells = fill().Cells;
    EXPECT_EQ(cells.at(0, S1).Style.Background, 0x800080); // the reference car: band 6
    EXPECT_EQ(cells.at(1, S1).Style.Background, 0x008CFF);
    // This car has rank 1 in S1, yet the heat colour replaces the session-best colour.
    EXPECT_EQ(cells.at(2, S1).Style.Background, 0x32CD32);
    EXPECT_EQ(HeatMapBand(DefaultHeatMap(), 0.0), 6);
    EXPECT_EQ(HeatMapBand({}, 0.0), -1);
}

TEST_F(SplitsGrid, AveragedHeatMapWithoutAReferenceRowKeepsTheRowColours)
{
    options.HeatMap = true;
    options.AverageTimes = true;
    // The leader does have a best-sections time of 10000, so falling back to it would give a heat
    // colour. The averaged mode needs the leader's table row instead.
    addCar(u"1"_s, {10000});
    addCar(u"2"_s, {10200});
    addRow(u"2"_s, 10200, 0, 0, {{10200, 1}}); // the leader "1" has no row
    const CellTable cells = fill().Cells;
    ASSERT_EQ(cells.at(0, S1).Text, u"10.200"_s);
    // Rank 1 fills the block in the session-best colour; no heat colour goes over it.
    EXPECT_EQ(cells.at(0, S1).Style.Background, Best);
}

TEST_F(SplitsGrid, TeamCarsHighlightsCarColoursAndSectionBests)
{
    // The first number takes TeamCarColor and the larger font, the next one HighlightColor at
    // normal size. Both cars are left out of the view field, so CarColorRows finds no colour for
    // them there.
    options.Grid.TeamCarNumbers = u"12,7"_s;
    options.Grid.GrowFont = 2;
    options.CarColorRows = true;
    addCar(u"5"_s, {}).PenColor = 0; // default colour, black text: keeps the shading
    TCompetitorInfo &own = addCar(u"9"_s, {});
    own.CarColor = 0x0000FF;
    own.PenColor = 0xFFFFFF;
    addRow(u"12"_s, 60000, 0, 0, {{30000, 1}});
    addRow(u"7"_s, 60000, 0, 0, {{30100, 2}});
    addRow(u"5"_s, 60000, 0, 0, {{30200, 3}});
    addRow(u"9"_s, 60000, 0, 0, {{30300, 4}});
    const CellTable cells = fill().Cells;
    EXPECT_EQ(cells.at(0, 2).Style.Background, Team);
    EXPECT_EQ(cells.at(0, 2).Style.SizeStep, 2);
    EXPECT_EQ(cells.at(1, 2).Style.Background, Highlight);
    EXPECT_EQ(cells.at(1, 2).Style.SizeStep, 0);
    EXPECT_EQ(cells.at(2, 2).Style.Background, Colors::White); // row 3: unshaded band
    EXPECT_EQ(cells.at(3, 2).Style.Background, 0x0000FF);
    EXPECT_EQ(cells.at(3, 2).Style.Font, 0xFFFFFF);
    // The fastest car's whole S1 block takes the session-best colour, the others none.
    for (int32_t c = S1; c < S1 + 6; ++c)
        EXPECT_EQ(cells.at(0, c).Style.Background, Best) << c;
    // The row has no S2 time, so the team colour remains; the session-best fill covers just the
    // block of its own section.
    EXPECT_EQ(cells.at(0, S2).Style.Background, Team);
    EXPECT_EQ(cells.at(1, S1).Style.Background, Highlight);
    EXPECT_TRUE(cells.at(0, S1).Style.RightEdge);
}

TEST_F(SplitsGrid, AliasesInTheTitleNamesForTheHintAndTheSort)
{
    options.Grid.UseAlternateSectionNames = true;
    addCar(u"12"_s, {30250});
    addRow(u"12"_s, 60000, 0, 0, {{30250, 1}});
    const FastestSplitsGrid grid = fill();
    // Text keeps the section name and the alias goes to DrawnText alone, so looking up a section
    // by its title does not depend on aliases.
    EXPECT_EQ(grid.Cells.title(S1).Text, u"S1"_s);
    EXPECT_EQ(grid.Cells.title(S1).Style.DrawnText, u"Alpha"_s);
    // Sort fields count sections from 0, so the block of S1 gives S0, here asked through its
    // elapsed column.
    EXPECT_EQ(FastestSplitsSortField(table, layout(), S1 + 4), u"S0"_s);
    // The hint counts rows from 1, with the titles as row 0. The column asked is Delta, yet the
    // text describes the whole section from the car's record, hence lap 7 and not 12.
    EXPECT_EQ(FastestSplitsHint(model, grid.Cells, layout(), options, 1, S1 + 1),
        u"Car #12\r\nS1 - 30.250\r\nLap 7\r\nElapsed Time: 1:01.500\r\nTOD: 12:00:05.250"_s);
}

TEST_F(SplitsGrid, HintIsOffWithoutABestSectionOrInTheAveragedModes)
{
    // S2 has no best time in the car's record, although the row added next holds 31000 for it. The
    // hint goes by the record and stays empty.
    addCar(u"12"_s, {30250, 0});
    addRow(u"12"_s, 60000, 0, 0, {{30250, 1}, {31000, 1}});
    const CellTable cells = fill().Cells;
    EXPECT_TRUE(FastestSplitsHint(model, cells, layout(), options, 1, S2).isEmpty());
    // Row 0 is the title row; column 3, tested next, is the driver and belongs to no section.
    EXPECT_TRUE(FastestSplitsHint(model, cells, layout(), options, 0, S1).isEmpty());
    EXPECT_TRUE(FastestSplitsHint(model, cells, layout(), options, 1, 3).isEmpty());
    // Copies are changed so that options stays plain for the last check, which proves that the
    // same cell otherwise gives a hint.
    FastestSplitsGridOptions averaged = options;
    averaged.AverageTimes = true;
    EXPECT_TRUE(FastestSplitsHint(model, cells, layout(), averaged, 1, S1).isEmpty());
    FastestSplitsGridOptions stored = options;
    stored.UseDatabase = true;
    EXPECT_TRUE(FastestSplitsHint(model, cells, layout(), stored, 1, S1).isEmpty());
    EXPECT_FALSE(FastestSplitsHint(model, cells, layout(), options, 1, S1).isEmpty());
}

TEST_F(SplitsGrid, NoRecordKeepsOneEmptyRow)
{
    const FastestSplitsGrid grid = fill();
    EXPECT_EQ(grid.Cells.rowCount(), 1);
    EXPECT_EQ(grid.Cells.columnCount(), layout().Header.size());
    EXPECT_FALSE(grid.SectionMissing);
    // layout() does not read the Engine option, so its header keeps that column while the filled
    // grid is one column narrower.
    options.Engine = false;
    EXPECT_EQ(fill().Cells.columnCount(), layout().Header.size() - 1);
}

TEST_F(SplitsGrid, ASectionAddedAfterTheBuildAsksForARebuild)
{
    addRow(u"12"_s, 60000, 0, 0, {{30000, 1}});
    // The table still has the four sections from SetUp while the track now has five, which fill()
    // reports through SectionMissing.
    model.TrackData.SectionList.append(section(u"S3"_s, u"S"_s, 0.5));
    EXPECT_TRUE(fill().SectionMissing);
}

TEST_F(SplitsGrid, SortedBySectionsEachBlockFollowsItsRanks)
{
    options.SortByIndividualSections = true;
    // Car 12 is second in S1 and first in S2; car 7 leads S1 and has no time in S2. One grid row
    // can therefore hold different cars from block to block.
    addRow(u"12"_s, 60000, 0, 0, {{30500, 2}, {31000, 1}});
    addRow(u"7"_s, 60000, 0, 0, {{30000, 1}, {999999, 0}});
    const FastestSplitsLayout sorted = layout();
    const CellTable cells = fill().Cells;
    // Blocks: Nr, time, Delta, Lap, Elapsed, TOD.
    EXPECT_EQ(cells.at(0, S1).Text, u"7"_s);
    EXPECT_EQ(cells.at(0, S1 + 1).Text, u"30.000"_s);
    EXPECT_EQ(cells.at(1, S1).Text, u"12"_s);
    EXPECT_EQ(cells.at(0, S2).Text, u"12"_s);
    EXPECT_EQ(cells.at(0, S2 + 1).Text, u"31.000"_s);
    // No car reaches rank 2 in S2: that block row is empty.
    for (int32_t c = S2; c < S2 + 6; ++c)
        EXPECT_TRUE(cells.at(1, c).Text.isEmpty()) << c;
    // Rows count from 0 here, unlike in the hint. A column inside a block answers with that
    // block's car, a column left of the blocks with the car of the row itself.
    EXPECT_EQ(FastestSplitsCarAt(cells, sorted, 0, S2 + 2), u"12"_s);
    EXPECT_EQ(FastestSplitsCarAt(cells, sorted, 0, 3), u"12"_s);
    EXPECT_TRUE(FastestSplitsSortField(table, sorted, S1).isEmpty());
}

TEST(SplitsSort, SameTitleTurnsTheOrderAndTheOneBeforeStaysSecond)
{
    QString sort = u"Rank"_s;
    QString previous;
    const auto click = [&](const QString &field) {
        ToggleSortField(sort, previous, field);
        return QStringList {sort, previous};
    };
    EXPECT_EQ(click(u"S0"_s), (QStringList {u"S0"_s, u"Rank"_s}));
    EXPECT_EQ(click(u"S1"_s), (QStringList {u"S1"_s, u"S0"_s}));
    // Repeating a title switches between S1 and S1 DESC and leaves the second key alone; a
    // different field moves the old key into previous.
    EXPECT_EQ(click(u"S1"_s), (QStringList {u"S1 DESC"_s, u"S0"_s}));
    EXPECT_EQ(click(u"S1"_s), (QStringList {u"S1"_s, u"S0"_s}));
    EXPECT_EQ(click(u"No"_s), (QStringList {u"No"_s, u"S1"_s}));
}

TEST_F(SplitsGrid, HeaderColumnsSortByTheirFields)
{
    const FastestSplitsLayout plain = layout();
    // The number is the section's index, not its name: section S2 sorts by S1, and the trap T1,
    // third in the list, by S2. An empty field means that the title does not sort.
    const std::pair<int32_t, const char16_t *> cases[] = {{0, u""}, {1, u"Rank"}, {2, u"No"},
        {3, u"Driver"}, {4, u"LapTime"}, {5, u"LapTime"}, {6, u""}, {S1, u"S0"}, {S2 + 5, u"S1"},
        {T1 + 2, u"S2"}, {int32_t(plain.Header.size()) - 1, u"Engine"}};
    for (const auto &[column, field] : cases)
        EXPECT_EQ(FastestSplitsSortField(table, plain, column), QString::fromUtf16(field))
            << column;
}

// Sample widths: every kind its own number, so the result names the sample it took.
constexpr SampleTextWidths Samples {1, 2, 3, 4, 5, 6};

// Runs the width calculation on the fixture's layout. A result of 0 is a hidden column, 1 to 6 a
// sample width, and 50 a width carried over from the input.
class SplitsWidths : public SplitsGrid
{
protected:
    std::vector<int> widths(std::vector<int> current = {}, bool resetAll = true)
    {
        const FastestSplitsLayout l = layout();
        if (current.empty())
            current.assign(size_t(l.Header.size()), 50);
        return FastestSplitsColumnWidths(
            l, TitleSections(model, l.Header), current, resetAll, options, Samples);
    }

    // The widths of a block's six columns.
    static std::vector<int> block(const std::vector<int> &w, int32_t start)
    {
        return {w.begin() + start, w.begin() + start + 6};
    }
};

TEST_F(SplitsWidths, StandardSectionsShowSplitKindsOnly)
{
    const std::vector<int> w = widths();
    EXPECT_EQ(std::vector<int>(w.begin(), w.begin() + 7), (std::vector<int> {0, 1, 5, 3, 2, 6, 6}));
    EXPECT_EQ(block(w, S1), (std::vector<int> {6, 6, 5, 0, 0, 0}));
    EXPECT_EQ(block(w, S2), (std::vector<int> {6, 6, 5, 0, 0, 0}));
    EXPECT_EQ(block(w, T1), (std::vector<int>(6, 0)));
    EXPECT_EQ(block(w, T1 + 6), (std::vector<int>(6, 0))); // the pit section
}

TEST_F(SplitsWidths, HideAndIncludeItemsActOnTheirColumns)
{
    options.SpeedTraps = true;
    options.HideDeltas = true;
    options.HideSectionRank = true;
    options.IncludeLap = true;
    options.IncludeTOD = true;
    const std::vector<int> w = widths();
    EXPECT_EQ(w[size_t(Delta)], 0);
    EXPECT_EQ(block(w, S1), (std::vector<int> {6, 0, 0, 5, 0, 4}));
    EXPECT_EQ(block(w, T1), (std::vector<int> {6, 0, 0, 5, 0, 4}));
    // Hiding section times removes the whole block, even Lap and TOD, whose Include items are
    // still on.
    options.HideSectionTimes = true;
    EXPECT_EQ(block(widths(), S1), (std::vector<int>(6, 0)));
    // Average Times hides the Include items and always its statistics columns.
    options.HideSectionTimes = false;
    options.AverageTimes = true;
    const FastestSplitsLayout averaged = layout();
    const std::vector<int> a = widths(std::vector<int>(size_t(averaged.Header.size()), 50));
    EXPECT_EQ(std::vector<int>(a.begin() + S1, a.begin() + S1 + 7),
        (std::vector<int> {6, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SplitsWidths, AHiddenColumnComesBackAtItsSampleWidthUnlessARuleHidesIt)
{
    std::vector<int> current(size_t(layout().Header.size()), 50);
    // Zero means hidden. With resetAll off, the visible Delta keeps its 50, Theoretical returns at
    // its sample width 2, and Lap stays at 0 because IncludeLap is off.
    current[size_t(Theoretical)] = 0; // Hide Column
    current[size_t(S1 + 3)] = 0; // Lap, hidden by its Include item
    const std::vector<int> kept = widths(current, false);
    EXPECT_EQ(kept[size_t(Theoretical)], 2);
    EXPECT_EQ(kept[size_t(Delta)], 50);
    EXPECT_EQ(kept[size_t(S1 + 3)], 0);
}

} // namespace
} // namespace vantrel
