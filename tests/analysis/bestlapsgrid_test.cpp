/*
 * Checks how the best-lap table is turned into a grid: column titles, cell texts and colours,
 * column widths and the sort field behind each title. The helper fill runs the whole chain in the
 * order the steps need: compute fills the table, the titles are built from it, the rows are sorted
 * by rank, and the cells are written using that layout. The layout stays in the fixture, and the
 * width and sort tests read it afterwards, so they call fill first and again whenever the number
 * of sections changes.
 */
#include "analysis/splitanalysis/bestlapsgrid.h"
#include "bestlapsfixture.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace vantrel::testing_splits {
namespace {

// Columns of the section layout on the fixture's track: S1, S2 and the trap T1 in triples from
// column 6, then Engine to TOD.
constexpr int S1 = 6;
// Each section takes three columns, time, delta and rank, so section k counted from 0 starts at 6
// + 3k. Adding 1 or 2 to these constants reaches the delta or the rank.
constexpr int S2 = 9;
constexpr int T1 = 12;

class BestLapsGridTest : public BestLapsFixture
{
protected:
    void SetUp() override
    {
        BestLapsFixture::SetUp();
        // The expected texts use a decimal point, so the result must not depend on the machine's
        // locale. The default locale is process-wide and stays set after the test.
        QLocale::setDefault(QLocale::c());
        // Keeps times in plain seconds, such as 80.000, so that the expected texts need no minutes
        // part.
        options.ShowMinutes = false;
        options.Engine = true;
    }

    BestLapGrid fill(bool rebuild = true)
    {
        const BestLapRun run = compute(rebuild);
        layout
            = BestLapColumnTitles(model, bestTable, bestChecks.ShowSpeed, options.DeltaPercentage);
        // OrderBestLaps gives nothing for an unknown field; the empty order would then produce a
        // grid without rows instead of reading an empty optional.
        const std::vector<int32_t> order
            = OrderBestLaps(bestTable, u"Rank"_s).value_or(std::vector<int32_t> {});
        return BestLapCells(model, bestTable, order, layout, run.ReferenceLap, options);
    }

    static QString text(const BestLapGrid &grid, int row, int column)
    {
        return grid.Cells.at(row, column).Text;
    }

    BestLapGridOptions options;
    BestLapLayout layout;
};

TEST_F(BestLapsGridTest, TitlesBySectionCount)
{
    // The new sections come after the trap: S12 fills the fourth triple, at column 15, and the pit
    // section that follows must not push Engine away from column 18.
    model.TrackData.SectionList.append(section(u"S12"_s, u"S"_s));
    model.TrackData.SectionList.append(section(u"PIT"_s, u"SP"_s));
    compute();
    const BestLapLayout sections = BestLapColumnTitles(model, bestTable, false, false);
    EXPECT_EQ(sections.Header.mid(0, 9),
        (QStringList {QString(), u"P"_s, u"No"_s, u"Driver"_s, u"BestTime"_s, u"Delta"_s, u"S1"_s,
            u"Delta"_s, u"R1"_s}));
    EXPECT_EQ(sections.Header.mid(15, 3), (QStringList {u"S12"_s, u"Delta"_s, u"R12"_s}));
    EXPECT_EQ(sections.Header.mid(18),
        (QStringList {u"Engine"_s, u"Tire"_s, u"P2P"_s, u"Track"_s, u"Ambient"_s, u"Humidity"_s,
            u"Pressure"_s, u"WindSpeed"_s, u"WindDirection"_s, u"FL"_s, u"Tow"_s, u"ElapsedTime"_s,
            u"TOD"_s}))
        << "the pit section gets no columns";
    ASSERT_EQ(sections.Triples.size(), 4u);
    EXPECT_EQ(sections.Triples[3].TableSection, 3);

    // One standard section is not enough for the section layout, so the plain one with 16 columns
    // is used. The titles follow the model's current count, without another compute.
    model.TrackData.SSections = 1;
    const BestLapLayout plain = BestLapColumnTitles(model, bestTable, true, true);
    EXPECT_EQ(plain.Header.size(), 16);
    EXPECT_EQ(plain.Header.mid(4, 3), (QStringList {u"BestSpeed"_s, u"Delta %"_s, u"FL"_s}));
    EXPECT_EQ(plain.Header.last(), u"Average"_s);

    BestLapLayout retitled = sections;
    EXPECT_TRUE(RetitleBestLapDeltas(retitled, true));
    // Five titles change: the car's own delta and one for each of the four triples. The second
    // call finds nothing left to change and returns false.
    EXPECT_EQ(retitled.Header.count(u"Delta %"_s), 5);
    EXPECT_FALSE(RetitleBestLapDeltas(retitled, true));
}

TEST_F(BestLapsGridTest, CellsShowTimesAndLeaveEmptyWhatHasNone)
{
    TLapTimes leader = timedLap(1, 80000, {39000, 41000, 9000});
    leader.MinGapOnStraights = 1500;
    addLaps(u"7"_s, {leader});
    TCompetitorInfo &eight = addLaps(u"8"_s, {timedLap(1, 80500, {39500, 0, 9500})});
    eight.PracticeTime = 90000; // the last lap was faster: a negative "± PT"
    // At a thousand units to the second, 36,000,000 is ten hours, the first value that is left
    // out.
    addLaps(u"9"_s, {timedLap(1, 36000000, {39000, 41000, 9000})});
    const BestLapGrid grid = fill();

    ASSERT_EQ(grid.Cells.rowCount(), 2) << "a best time of 36,000,000 never shows";
    EXPECT_EQ(text(grid, 0, 2), u"  7"_s);
    EXPECT_EQ(text(grid, 0, 4), u"80.000"_s);
    EXPECT_EQ(text(grid, 0, 5), QString()) << "the leader's delta";
    EXPECT_EQ(text(grid, 1, 5), u"0.500"_s);
    EXPECT_EQ(text(grid, 0, S1), u"39.000"_s);
    // A section delta of zero is written out, unlike the leader's overall delta, which stays
    // empty.
    EXPECT_EQ(text(grid, 0, S1 + 1), u"0.000"_s);
    EXPECT_EQ(text(grid, 0, S1 + 2), u"1"_s);
    EXPECT_EQ(text(grid, 1, S1 + 1), u"0.500"_s);
    for (int c = S2; c < S2 + 3; ++c)
        EXPECT_EQ(text(grid, 1, c), QString()) << "no S2 time: column " << c;
    // The speed falls as the time rises: 1,800,000 / 9500 = 189.474, where car 7's 9000 would give
    // 200.000.
    EXPECT_EQ(text(grid, 1, T1), u"189.474"_s) << "the trap shows a speed";
    EXPECT_EQ(text(grid, 0, layout.Header.indexOf(u"Tow"_s)), u"1.500"_s);
    EXPECT_EQ(text(grid, 0, layout.Header.indexOf(u"Engine"_s)), u"V8"_s);

    // The whole triple of a section's fastest car takes the session-best colour.
    EXPECT_EQ(grid.Cells.at(0, S1 + 1).Style.Background, options.SessionBestColor);
    EXPECT_NE(grid.Cells.at(1, S1 + 1).Style.Background, options.SessionBestColor);
    EXPECT_EQ(grid.Cells.at(0, S1).Style.Align, CellAlign::Right);
    EXPECT_EQ(grid.Cells.at(0, S1 + 1).Style.Align, CellAlign::Centre);
    EXPECT_EQ(grid.Cells.at(0, 3).Style.Align, CellAlign::Left);

    // Without sections: one below the limit shows its row, though a time that long is no lap
    // time to show; negative car deltas stay empty.
    model.TrackData.SSections = 0;
    // The time is changed in the lap list as well as in the best lap, so that both agree on
    // 35,999,999, one below the limit. Index 1 is the car's first lap.
    model.LiveCompetitors[2].LapList[1].LapTime = 35999999;
    model.LiveCompetitors[2].BestLap.LapTime = 35999999;
    // Ten units now make a millisecond, so the practice time of 90000 reads 9.000 instead of
    // 90.000.
    model.LiveSessionInfo.TimeUnit = 10;
    const BestLapGrid plain = fill();
    ASSERT_EQ(plain.Cells.rowCount(), 3);
    EXPECT_EQ(text(plain, 2, 2), u"  9"_s);
    EXPECT_EQ(text(plain, 2, 4), QString());
    // The last lap of 80500 less the practice time of 90000 is -9500, and a negative difference
    // leaves the cell empty.
    EXPECT_EQ(text(plain, 1, layout.Header.indexOf(u"\u00b1 PT"_s)), QString());
    EXPECT_EQ(text(plain, 1, layout.Header.indexOf(u"PTime"_s)), u"9.000"_s);
}

TEST_F(BestLapsGridTest, AFillAfterANewSectionAsksForARebuild)
{
    addLaps(u"7"_s, {timedLap(1, 80000, {39000, 41000, 9000})});
    fill();
    model.TrackData.SectionList.append(section(u"S3"_s, u"S"_s));
    const std::vector<int32_t> order {0};
    // The table and layout still date from before S3 was added, and the call reports that instead
    // of filling cells for a section they do not hold. A full run afterwards clears the flag.
    EXPECT_TRUE(
        BestLapCells(model, bestTable, order, layout, TLapTimes {}, options).SectionMissing);
    EXPECT_FALSE(fill(true).SectionMissing);
}

TEST_F(BestLapsGridTest, WidthsFollowTheHideAndSectionOptions)
{
    addLaps(u"7"_s, {timedLap(1, 80000, {39000, 41000, 9000})});
    fill();
    // All ten sample widths differ, so each expected number shows which sample a column took: 30
    // is the first, 40 the second, 80 the ninth and 70 the tenth.
    BestLapSampleWidths w {30, 40, 50, 160, 100, 45, 41, 120, 80, 70};
    std::vector<int> widths = BestLapColumnWidths(layout, options, w);
    EXPECT_EQ(widths[0], 0);
    EXPECT_EQ(widths[2], 30);
    EXPECT_EQ(widths[S1], 80);
    EXPECT_EQ(widths[S1 + 1], 70);
    EXPECT_EQ(widths[S1 + 2], 30);
    EXPECT_EQ(widths[T1], 0) << "trap sections only with Trap Speed Sections";

    options.HideDeltas = true;
    options.HideSectionRank = true;
    options.TrapSpeedSections = true;
    options.Engine = false;
    widths = BestLapColumnWidths(layout, options, w);
    // Hiding deltas covers the car's overall delta as well as those of the sections.
    EXPECT_EQ(widths[5], 0);
    EXPECT_EQ(widths[S1 + 1], 0);
    EXPECT_EQ(widths[S1 + 2], 0);
    EXPECT_EQ(widths[T1], 80);
    EXPECT_EQ(widths[size_t(layout.Header.indexOf(u"Engine"_s))], 0);

    // Show By Drivers without sections hides the car's own columns.
    model.TrackData.SSections = 1;
    fill();
    // Starts again from the default options, which drops the hide switches set above along with
    // the values from SetUp.
    options = BestLapGridOptions {};
    options.ShowByDrivers = true;
    widths = BestLapColumnWidths(layout, options, w);
    for (const QString &title : {u"Laps"_s, u"LapTime"_s, u"PTime"_s, u"\u00b1 FLT"_s,
             u"\u00b1 PT"_s, u"PTS"_s, u"Average"_s})
        EXPECT_EQ(widths[size_t(layout.Header.indexOf(title))], 0) << title.toStdString();
    EXPECT_EQ(widths[4], 80);
    options.ShowByDrivers = false;
    widths = BestLapColumnWidths(layout, options, w);
    EXPECT_EQ(widths[size_t(layout.Header.indexOf(u"Laps"_s))], 30);
    EXPECT_EQ(widths[size_t(layout.Header.indexOf(u"PTS"_s))], 40);
}

TEST_F(BestLapsGridTest, TitleClicksSortByTheirField)
{
    addLaps(u"7"_s, {timedLap(1, 80000, {39000, 41000, 9000})});
    fill();
    EXPECT_EQ(BestLapSortField(bestTable, layout, 0), QString());
    EXPECT_EQ(BestLapSortField(bestTable, layout, 1), u"Rank"_s);
    // The delta column has no sort field of its own: against one common reference, the best time
    // gives the same order.
    EXPECT_EQ(BestLapSortField(bestTable, layout, 5), u"BestTime"_s);
    // This is the rank column of the second section on screen. Table fields count from 0, hence
    // the name S1.
    EXPECT_EQ(BestLapSortField(bestTable, layout, S2 + 2), u"S1"_s) << "the triple's section";
    EXPECT_EQ(BestLapSortField(bestTable, layout, int(layout.Header.indexOf(u"Tow"_s))), u"Tow"_s);

    model.TrackData.SSections = 1;
    fill();
    EXPECT_EQ(BestLapSortField(bestTable, layout, 1), u"Rank"_s);
    // The same column 6 held a section time in the layout above, so the field has to be found
    // through the current layout, not by a fixed number.
    EXPECT_EQ(BestLapSortField(bestTable, layout, 6), u"FL"_s);
    EXPECT_EQ(BestLapSortField(bestTable, layout, 9), u"\u00b1 FLT"_s);
}

} // namespace
} // namespace vantrel::testing_splits
