/*
 * Checks the step from a filled trap-speed table to what the grid shows: cell text, column set and
 * widths, row order and colours. fill() drives the whole path: it refills the table, stores the
 * resulting layout, orders the rows and builds the cells. The layout must come from a run on the
 * same table, because widths and header clicks are both resolved through it. Each trap takes a
 * group of six columns, so most column numbers here follow from how many traps there are and
 * whether the top-speed column is present.
 */
#include "analysis/splitanalysis/trapspeedsgrid.h"

#include "platform/tcolor.h"
#include "trapspeedsfixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_traps::TrapsFixture;

// The four values differ from one another, so a cell's background tells which rule painted it.
// Titles share Shade with the shaded rows.
constexpr TColor Shade = 0xC0C0C0;
constexpr TColor Team = 0x00A5FF;
constexpr TColor Highlight = 0xFFFF00;
constexpr TColor Best = 0x00FF00;

class TrapSpeedsGrid : public TrapsFixture
{
protected:
    void SetUp() override
    {
        // The base sets the time unit, decimals and track sections that the computation needs, so
        // it has to run as well.
        TrapsFixture::SetUp();
        options.ShowMinutes = false;
        options.ReportDigits = 4;
        options.Grid.GridColor = Colors::White;
        options.Grid.GridFontColor = 0;
        options.Grid.ShadeColor = Shade;
        options.Grid.RowsToShade = 1;
        options.Grid.TeamCarColor = Team;
        options.Grid.HighlightColor = Highlight;
        options.Grid.TitleColor = Shade;
        options.SessionBestColor = Best;
    }

    // Passing false still builds the table on the first call, when it has no fields yet. Later
    // calls keep those fields, so a test that changes the trap set in between must call run(true)
    // first or the TrapMissing check fails.
    CellTable fill()
    {
        const TrapSpeedRun result = run(false);
        layout = result.Layout;
        const TrapSpeedGrid grid = TrapSpeedCells(model, table, sort.order(table), layout, options);
        EXPECT_FALSE(grid.TrapMissing);
        return grid.Cells;
    }

    QStringList titles(const CellTable &cells) const
    {
        QStringList list;
        for (int32_t c = 0; c < cells.columnCount(); ++c)
            list.append(cells.title(c).Text);
        return list;
    }

    TrapSpeedGridOptions options;
    TrapSpeedLayout layout;
};

TEST_F(TrapSpeedsGrid, SpeedsAndDeltasInMilesOrKilometresPerHour)
{
    traps({"T1"});
    addCar(u"7"_s, lapRecord(3, {{1, 4800}}));
    addCar(u"12"_s, lapRecord(4, {{1, 5000}}));
    CellTable cells = fill();
    ASSERT_EQ(cells.rowCount(), 2);
    constexpr int32_t T1 = 5; // no top-speed column with one trap
    EXPECT_EQ(cells.at(1, 2).Text, u"12"_s);
    EXPECT_EQ(cells.at(1, T1).Text, u"180.000"_s);
    // The table's delta of -30 times the trap's 0.25 mile, which equals 180 - 187.5.
    EXPECT_EQ(cells.at(1, T1 + 1).Text, u"-7.500"_s);
    EXPECT_EQ(cells.at(1, T1 + 2).Text, u"2"_s);
    EXPECT_EQ(cells.at(0, T1).Text, u"187.500"_s);
    EXPECT_EQ(cells.at(0, T1 + 1).Text, u"0.000"_s);
    EXPECT_EQ(cells.at(1, T1 + 3).Text, u"4"_s);
    EXPECT_EQ(cells.at(1, T1 + 4).Text, u"4.000"_s);
    EXPECT_EQ(cells.at(1, T1 + 5).Text, u"20.000"_s);
    EXPECT_EQ(cells.at(1, 0).Text, u"2"_s) << "the row key";
    EXPECT_EQ(cells.at(1, 4).Text, u"60.002"_s);

    model.LiveSessionInfo.Metric = true;
    cells = fill();
    // 180 mph x 1.609344 = 289.682 km/h. The flag is set on the live session and reaches the cells
    // through the copy made in run().
    EXPECT_EQ(cells.at(1, T1).Text, u"289.682"_s);
}

TEST_F(TrapSpeedsGrid, ColumnsFollowTheTrapsTheTopSpeedAndTheEngine)
{
    addCar(u"7"_s, lapRecord(3, {{1, 4800}, {2, 5000}}));
    traps({"T1"});
    EXPECT_EQ(titles(fill()),
        (QStringList {QString(), u"P"_s, u"Nr"_s, u"Driver"_s, u"Best Time"_s, u"T1"_s, u"Delta"_s,
            u"R"_s, u"Lap"_s, u"Elapsed"_s, u"TOD"_s, u"Engine"_s}));

    traps({"T1", "T2"});
    // The table was built with T1 alone, and a refill would not add T2.
    run(true);
    CellTable cells = fill();
    // Five fixed columns, the top speed, two groups of six and the engine make 19.
    ASSERT_EQ(cells.columnCount(), 19);
    EXPECT_EQ(cells.title(5).Text, u"TopSpeed"_s);
    EXPECT_EQ(cells.at(0, 5).Text, u"187.500"_s);
    EXPECT_EQ(cells.title(6).Text, u"T1"_s);
    EXPECT_EQ(cells.title(11).Text, u"TOD"_s);
    EXPECT_EQ(cells.title(12).Text, u"T2"_s);
    EXPECT_EQ(cells.title(17).Text, u"TOD"_s);
    EXPECT_EQ(cells.title(18).Text, u"Engine"_s);
    EXPECT_EQ(cells.at(0, 18).Text, u"V8"_s);

    checks.Engine = false;
    EXPECT_EQ(fill().columnCount(), 18);

    // A pit trap shows only with Show Pit Traps.
    model.TrackData.SectionList[2].SectionType = u"P"_s;
    // T2's six columns go, but the top-speed column stays: 5 + 1 + 6 = 12, with Engine already
    // off. The table itself keeps T2, so no rebuild is needed to bring it back.
    EXPECT_EQ(fill().columnCount(), 12);
    checks.ShowPitTraps = true;
    EXPECT_EQ(fill().columnCount(), 18);
}

TEST_F(TrapSpeedsGrid, IncludeItemsHideColumnsWhileTheCellsKeepTheirText)
{
    traps({"T1", "T2"});
    addCar(u"7"_s, lapRecord(3, {{1, 4800}, {2, 5000}}));
    const CellTable cells = fill();
    // The numbers are distinct so that each width below can be traced to its sample. fill() must
    // come first, as it sets the layout whose header is measured.
    TrapSpeedSampleWidths samples {70, 20, 30, 120, 60, 25, 90};
    std::vector<int> widths = TrapSpeedColumnWidths(layout.Header, options, samples);
    ASSERT_EQ(widths.size(), 19u);
    // The row key is hidden by a zero width and not removed, so column indexes stay the same.
    EXPECT_EQ(widths[0], 0);
    EXPECT_EQ(widths[1], 20);
    EXPECT_EQ(widths[3], 120);
    EXPECT_EQ(widths[5], 70);
    EXPECT_EQ(widths[8], 20) << "R";
    // Lap, Elapsed and TOD of both trap groups, hidden until their options are set.
    for (const int c : {9, 10, 11, 15, 16, 17})
        EXPECT_EQ(widths[size_t(c)], 0) << c;
    EXPECT_EQ(cells.at(0, 9).Text, u"3"_s);
    EXPECT_EQ(cells.at(0, 11).Text, u"15.000"_s);

    options.IncludeLap = true;
    options.IncludeElapsedTime = true;
    options.IncludeTOD = true;
    widths = TrapSpeedColumnWidths(layout.Header, options, samples);
    EXPECT_EQ(widths[9], 25);
    EXPECT_EQ(widths[10], 90);
    EXPECT_EQ(widths[17], 90);
}

TEST_F(TrapSpeedsGrid, BestTimeShowsOnlyBetweenZeroAndAnHour)
{
    struct Case
    {
        int64_t fastTime;
        const char16_t *text;
    };
    addCar(u"7"_s);
    // Both ends are excluded, and the upper one is 3599999 rather than a full hour: 3599998 is the
    // largest time shown. 83456 has to come last, because the check with minutes below reuses it.
    for (const Case &c : {Case {0, u""}, Case {3599999, u""}, Case {3600000, u""},
             Case {3599998, u"3599.998"}, Case {83456, u"83.456"}}) {
        model.LiveCompetitors[0].FastTime = c.fastTime;
        EXPECT_EQ(fill().at(0, 4).Text, QString::fromUtf16(c.text)) << c.fastTime;
    }
    options.ShowMinutes = true;
    EXPECT_EQ(fill().at(0, 4).Text, u"1:23.456"_s);
}

TEST_F(TrapSpeedsGrid, TimelessCarsShowEmptyCellsAndTheRowsSortByTheHeader)
{
    traps({"T1"});
    addCar(u"7"_s, lapRecord(3, {{1, 4800}}));
    addCar(u"12"_s, lapRecord(4, {{1, 0}}));
    addCar(u"9"_s, lapRecord(4, {{1, 5000}}));
    CellTable cells = fill();
    ASSERT_EQ(cells.rowCount(), 3);
    // Until a header is clicked the rows follow Rank, so the car without a time stays second.
    EXPECT_EQ(cells.at(1, 2).Text, u"12"_s);
    for (int32_t c = 5; c < 11; ++c)
        EXPECT_TRUE(cells.at(1, c).Text.isEmpty()) << c;

    // "Nr" sorts ascending, then descending, then ascending again; Rank stays second.
    const QStringList ascending {u"12"_s, u"7"_s, u"9"_s};
    // Numbers compare as text, so "12" comes before "7".
    const QStringList descending {u"9"_s, u"7"_s, u"12"_s};
    // order() returns indexes into table.Rows and leaves the rows where they are, so the display
    // order has to be read through it.
    const auto shown = [this] {
        QStringList list;
        for (const int32_t i : sort.order(table))
            list.append(table.Rows[size_t(i)].Nr);
        return list;
    };
    for (const QStringList &expected : {ascending, descending, ascending}) {
        ASSERT_TRUE(TrapSpeedHeaderSort(table, layout, sort, 2));
        EXPECT_EQ(shown(), expected);
        EXPECT_EQ(sort.Second, u"Rank"_s);
    }
    EXPECT_EQ(sort.SortFieldName, u"Nr"_s);
    // Three clicks on the same header leave the earlier field in place and do not overwrite it
    // with "Nr".
    EXPECT_EQ(sort.PrevSortFieldName, u"Rank"_s);

    // The trap's title sorts by its time, cars without one last.
    ASSERT_TRUE(TrapSpeedHeaderSort(table, layout, sort, 7));
    // Index 7 is the R column of the T1 group, and it resolves to the field T1, as the sort name
    // shows.
    EXPECT_EQ(sort.SortFieldName, u"T1"_s);
    EXPECT_EQ(shown(), (QStringList {u"7"_s, u"9"_s, u"12"_s}));
    // Column 0, the hidden row key, cannot be sorted by.
    EXPECT_FALSE(TrapSpeedHeaderSort(table, layout, sort, 0));

    // A field the table lacks keeps the order in force.
    EXPECT_FALSE(sort.apply(table, u"Nowhere"_s, QString()));
    EXPECT_EQ(sort.First, u"T1"_s);
}

TEST_F(TrapSpeedsGrid, BandsTeamCarsAndTheFastestRowInATrap)
{
    traps({"T1"});
    addCar(u"1"_s, lapRecord(1, {{1, 5200}}));
    addCar(u"7"_s, lapRecord(1, {{1, 5100}}));
    addCar(u"12"_s, lapRecord(1, {{1, 4800}}));
    // Five slow cars fill the grid up to eight rows, enough for two full cycles of bands two rows
    // deep.
    for (int i = 0; i < 5; ++i)
        addCar(QString::number(20 + i), lapRecord(1, {{1, 6000 + i}}));
    options.Grid.RowsToShade = 1;
    CellTable cells = fill();
    QList<int> shaded;
    for (int32_t r = 0; r < cells.rowCount(); ++r) {
        // Column 4 lies outside the trap group, whose cells in the fastest row take the
        // session-best colour and would hide the band.
        if (cells.at(r, 4).Style.Background == Shade)
            shaded.append(r + 1); // grid rows count the titles as row 0
    }
    EXPECT_EQ(shaded, (QList<int> {2, 4, 6, 8}));
    options.Grid.RowsToShade = 2;
    cells = fill();
    shaded.clear();
    for (int32_t r = 0; r < cells.rowCount(); ++r) {
        if (cells.at(r, 1).Style.Background == Shade)
            shaded.append(r + 1);
    }
    // Each cycle starts with the plain rows: 1 and 2 plain, 3 and 4 shaded, then again from 5.
    EXPECT_EQ(shaded, (QList<int> {3, 4, 7, 8}));

    options.Grid.RowsToShade = 1;
    options.Grid.TeamCarNumbers = u"12,7"_s;
    cells = fill();
    EXPECT_EQ(cells.at(0, 2).Text, u"1"_s);
    // Car 1 stays plain although "12,7" contains the digit 1, so whole numbers are compared.
    EXPECT_EQ(cells.at(0, 2).Style.Background, Colors::White);
    // Car 7's row was shaded in the run with bands of one row, and the colour for listed cars
    // replaces that.
    EXPECT_EQ(cells.at(1, 2).Style.Background, Highlight);
    EXPECT_EQ(cells.at(2, 2).Style.Background, Team);
    // Car 12 is fastest through T1: its whole group takes the session-best colour.
    EXPECT_EQ(cells.at(2, 7).Text, u"1"_s);
    // Covers T1's six columns, replacing the team colour that the rest of the row keeps.
    for (int32_t c = 5; c < 11; ++c)
        EXPECT_EQ(cells.at(2, c).Style.Background, Best) << c;
    EXPECT_EQ(cells.at(2, 4).Style.Background, Team);
    EXPECT_EQ(cells.at(2, 3).Style.Align, CellAlign::Left);
    EXPECT_EQ(cells.at(2, 6).Style.Align, CellAlign::Right);
    EXPECT_EQ(cells.at(2, 5).Style.Align, CellAlign::Centre);
    EXPECT_EQ(cells.title(5).Style.Background, Shade);
}

TEST_F(TrapSpeedsGrid, ATrapAddedSinceTheBuildAsksForARebuild)
{
    traps({"T1"});
    addCar(u"7"_s, lapRecord(3, {{1, 4800}, {2, 5000}}));
    fill();
    traps({"T1", "T2"});
    // The layout is built directly, without a run, so the table still has only T1's fields while
    // the model already names T2. fill() is no use here, as it expects TrapMissing to be false.
    const TrapSpeedLayout changed = BuildTrapSpeedLayout(model, table, checks);
    EXPECT_TRUE(changed.TrapMissing);
    EXPECT_TRUE(TrapSpeedCells(model, table, sort.order(table), changed, options).TrapMissing);
}

} // namespace
} // namespace vantrel
