// The lap chart grid: the cell texts and their marks, the rows and columns it keeps, the cell
// styles, and the detail panel of a selected cell.

#include "analysis/lapchart/lapchartgrid.h"

#include "common/colorutils.h"
#include "model/lapchart.h"
#include "model/sessionmodel.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// A race in milliseconds with three decimals; cars get laps 0..n with elapsed times 60 s a lap
// plus their own offset, green and on track; the chart's rows are written by hand.
class LapChartGridTest : public testing::Test
{
protected:
    // The run type is required: outside a race the grid is not built at all.
    LapChartGridTest()
    {
        TSessionInfo &s = model.LiveSessionInfo;
        s.RunType = u"R"_s;
        s.TimeUnit = 1;
        s.Decimals = 3;
    }

    // Returns the car's index in the field, which leader() takes. Add cars before charting a lap,
    // because chartLap() copies their elapsed times.
    int32_t addCar(const QString &number, int32_t laps, int32_t offsetMs)
    {
        TCompetitorInfo car;
        car.Number = number;
        car.Laps = laps;
        // One more entry than laps, since lap 0 has its own, with no lap time and the car's offset
        // as its elapsed time.
        car.LapList.setLength(laps + 1);
        for (int32_t k = 0; k <= laps; ++k) {
            TLapTimes &lap = car.LapList[k];
            lap.Lap = k;
            // Equal to the car's own lap, so the car is on the lead lap; a test raises it to get
            // the lapped mark.
            lap.LeaderLap = k;
            lap.LapStatus = u"T"_s;
            lap.TrackStatus = u"G"_s;
            lap.LapTime = k == 0 ? 0 : 60000;
            lap.ElapsedTime = int64_t(k) * 60000 + offsetMs;
            lap.Driver = number + u"-Driver"_s;
        }
        return int32_t(model.LiveCompetitors.append(car));
    }

    // Lap k's positions: the numbers from position 1, with each entry's track status.
    void chartLap(int32_t k, const QStringList &numbers, const QString &status = u"G"_s)
    {
        // The list only grows here, so laps can be charted in any order and a later lap leaves the
        // earlier ones in place.
        if (model.LapChartPositions.length() <= k)
            model.LapChartPositions.setLength(k + 1);
        DynArray<TLapInfo> row;
        // Positions count from 1, so entry 0 is a filler and the first number lands at index 1.
        row.append(TLapInfo {});
        for (const QString &number : numbers) {
            TLapInfo entry;
            entry.CarNumber = number;
            entry.TrackStatus = status;
            // A number that is not in the field, or a car without lap k, keeps the default elapsed
            // time.
            for (const TCompetitorInfo &car : model.LiveCompetitors) {
                if (car.Number == number && car.LapList.length() > k)
                    entry.ElapsedTime = int32_t(car.LapList[k].ElapsedTime);
            }
            row.append(entry);
        }
        model.LapChartPositions[k] = row;
    }

    // Puts the car in first place, behind the filler entry, and then updates the session's lap
    // from it. The number of columns follows from that lap, so this comes before build().
    void leader(int32_t index)
    {
        model.OverallScoreboard = {TScoreboard {}, TScoreboard {index, 0}};
        UpdateSessionLap(model);
    }

    bool build(const LapChartMarkOptions &options = {})
    {
        // The car index is made anew for each build, so cars added or changed since the last one
        // are seen.
        return BuildLapChartGrid(model, options, LapChartCars(model), grid);
    }

    SessionModel model;
    LapChartGridText grid;
};

TEST_F(LapChartGridTest, ColumnsFromLapZeroToTheLeadersLapAndRowsForTheField)
{
    const int32_t a = addCar(u"7"_s, 2, 0);
    addCar(u"12"_s, 2, 500);
    leader(a);
    EXPECT_EQ(model.LiveSessionInfo.LeaderCurrentLap, 3) << "the lap the leader is on";
    chartLap(0, {u"12"_s, u"7"_s});
    chartLap(1, {u"7"_s, u"12"_s});
    chartLap(2, {u"7"_s, u"99"_s, u"12"_s}); // 99 is not in the field: 12 moves up

    ASSERT_TRUE(build());
    EXPECT_EQ(grid.columnCount(), 5) << "P and laps 0 to 3";
    // One title row and five position rows, although the field fills only two of them.
    EXPECT_EQ(grid.rowCount(), 6) << "the deepest row starts at 5";
    EXPECT_EQ(grid.cell(0, 0), u"P"_s);
    for (int32_t k = 0; k <= 3; ++k)
        EXPECT_EQ(grid.cell(k + 1, 0), QString::number(k));
    EXPECT_EQ(grid.cell(1, 1), u"12"_s);
    EXPECT_EQ(grid.cell(1, 2), u"7"_s);
    EXPECT_EQ(grid.cell(3, 1), u"7"_s);
    EXPECT_EQ(grid.cell(3, 2), u"12"_s);
    EXPECT_EQ(grid.cell(3, 3), QString());
    EXPECT_EQ(grid.cell(4, 1), QString()) << "lap 3 has no positions yet";
    for (int32_t r = 1; r < grid.rowCount(); ++r)
        EXPECT_EQ(grid.cell(0, r), QString::number(r));

    // A car listed for a lap it does not have shows an empty cell in its row.
    model.LiveCompetitors[a].LapList.setLength(2);
    // Unlike the unknown 99, car 7 is still in the field, so its place is kept blank and car 12
    // stays in the second row instead of moving up.
    ASSERT_TRUE(build());
    EXPECT_EQ(grid.cell(3, 1), QString());
    EXPECT_EQ(grid.cell(3, 2), u"12"_s);

    // A deeper field adds rows; Refresh's emptying goes back to five, and the next build to
    // what the chart needs.
    QStringList many;
    // Eight cars, 20 to 27, make lap 1 the deepest: eight positions and the title row give 9 rows,
    // with car 27 in the last.
    for (int i = 20; i < 28; ++i) {
        addCar(QString::number(i), 2, 1000 + i);
        many << QString::number(i);
    }
    chartLap(1, many);
    ASSERT_TRUE(build());
    EXPECT_EQ(grid.rowCount(), 9);
    EXPECT_EQ(grid.cell(2, 8), u"27"_s);
    grid.clearRows();
    EXPECT_EQ(grid.rowCount(), LapChartGridText::MinRows);
    EXPECT_EQ(grid.cell(2, 1), QString());
    EXPECT_EQ(grid.cell(2, 0), u"1"_s) << "the titles stay";
}

TEST_F(LapChartGridTest, OutsideRacesTheGridStaysAsItIs)
{
    const int32_t a = addCar(u"7"_s, 1, 0);
    leader(a);
    chartLap(0, {u"7"_s});
    ASSERT_TRUE(build());
    const LapChartGridText before = grid;
    for (const QString &type : {u"P"_s, u"Q"_s, u"T"_s, QString()}) {
        model.LiveSessionInfo.RunType = type;
        // Changes the chart at lap 0, position 1, where the grid shows 7. A build that went ahead
        // would change that cell.
        model.LapChartPositions[0][1].CarNumber = u"8"_s;
        EXPECT_FALSE(build());
        EXPECT_EQ(grid.cell(1, 1), before.cell(1, 1)) << qPrintable(type);
        EXPECT_EQ(grid.rowCount(), before.rowCount());
        EXPECT_EQ(grid.columnCount(), before.columnCount());
    }
}

TEST_F(LapChartGridTest, MarksFollowTheLapAndTheOptions)
{
    struct Case
    {
        const char16_t *name;
        QString status; // the position entry's track status
        std::function<void(TCompetitorInfo &car)> lap; // changes lap 2 (or lap 1 for "O")
        // The first flag switches on the tyre marks and the second the push to pass mark. Status,
        // pit and lapped marks need no option.
        LapChartMarkOptions options;
        QString text;
    };
    const auto none = [](TCompetitorInfo &) {};
    // The marks have a fixed order after the number: track status, P, A, W, O and the minus. C is
    // shown as K. The O appears when the push to pass count falls from the previous lap, as from
    // 10 to 8; a rise from 8 to 10 gives none.
    const std::vector<Case> cases = {
        {u"green", u"G"_s, none, {}, u"7"_s},
        {u"yellow", u"Y"_s, none, {}, u"7Y"_s},
        {u"red", u"R"_s, none, {}, u"7R"_s},
        {u"checkered", u"K"_s, none, {}, u"7K"_s},
        {u"caution code C", u"C"_s, none, {}, u"7K"_s},
        {u"pit lap", u"G"_s, [](TCompetitorInfo &c) { c.LapList[2].LapStatus = u"P"_s; }, {},
            u"7P"_s},
        {u"alternate tyre unchecked", u"G"_s,
            [](TCompetitorInfo &c) { c.LapList[2].TireType = u"A"_s; }, {}, u"7"_s},
        {u"alternate tyre", u"G"_s, [](TCompetitorInfo &c) { c.LapList[2].TireType = u"A"_s; },
            {true, false}, u"7A"_s},
        {u"wet tyre", u"G"_s, [](TCompetitorInfo &c) { c.LapList[2].TireType = u"W"_s; },
            {true, false}, u"7W"_s},
        {u"push to pass used", u"G"_s,
            [](TCompetitorInfo &c) {
                c.LapList[1].PushToPass = 10;
                c.LapList[2].PushToPass = 8;
            },
            {false, true}, u"7O"_s},
        {u"push to pass unchecked", u"G"_s,
            [](TCompetitorInfo &c) {
                c.LapList[1].PushToPass = 10;
                c.LapList[2].PushToPass = 8;
            },
            {}, u"7"_s},
        {u"push to pass gained", u"G"_s,
            [](TCompetitorInfo &c) {
                c.LapList[1].PushToPass = 8;
                c.LapList[2].PushToPass = 10;
            },
            {false, true}, u"7"_s},
        {u"lapped", u"G"_s, [](TCompetitorInfo &c) { c.LapList[2].LeaderLap = 3; }, {}, u"7-"_s},
        {u"all in order", u"Y"_s,
            [](TCompetitorInfo &c) {
                c.LapList[2].LapStatus = u"P"_s;
                c.LapList[2].TireType = u"AW"_s;
                c.LapList[1].PushToPass = 3;
                c.LapList[2].PushToPass = 2;
                c.LapList[2].LeaderLap = 4;
            },
            {true, true}, u"7YPAWO-"_s},
    };
    for (const Case &c : cases) {
        // Each case changes laps of the car, so model and grid start afresh. That clears the run
        // type too, and without it build() would return false.
        model = SessionModel();
        model.LiveSessionInfo.RunType = u"R"_s;
        grid = LapChartGridText();
        const int32_t a = addCar(u"7"_s, 2, 0);
        c.lap(model.LiveCompetitors[a]);
        leader(a);
        // Lap 2 is in column 3, because column 0 holds the positions and column 1 lap 0.
        chartLap(2, {u"7"_s}, c.status);
        ASSERT_TRUE(build(c.options));
        EXPECT_EQ(grid.cell(3, 1), c.text) << QString::fromUtf16(c.name).toStdString();
        // Reading the car back must drop the marks: "7YPAWO-" still means car 7.
        EXPECT_EQ(LapChartCellCar(grid.cell(3, 1)), u"7"_s);
    }
}

TEST_F(LapChartGridTest, CellStylesFollowTheMarksAndTheHighlights)
{
    LapChartDrawOptions o;
    o.Window = Colors::White;
    o.Shaded = 0xDDDDDD;
    // Rows 1 and 2 keep the window colour and row 3 opens the shaded band.
    o.RowsToShade = 2;
    o.HighlightColor = 0x00A5FF;
    o.TeamCarColor = 0xFF8080;
    o.PitColor = 0x123456;
    o.AlternateTireColor = 0x0000FF;
    o.DefaultCarColor = 0x008000;

    // Shading bands of two rows.
    EXPECT_EQ(LapChartCellStyle(u"7"_s, 1, {}, o).Background, Colors::White);
    EXPECT_EQ(LapChartCellStyle(u"7"_s, 3, {}, o).Background, 0xDDDDDDu);
    // Flags, with readable text on them.
    CellStyle s = LapChartCellStyle(u"7Y"_s, 1, {}, o);
    EXPECT_EQ(s.Background, Colors::Yellow);
    // The flag letter turns into the background and is not drawn; the same goes for the minus,
    // which becomes a line at the top.
    EXPECT_EQ(s.DrawnText, u"7"_s);
    s = LapChartCellStyle(u"7K"_s, 1, {}, o);
    EXPECT_EQ(s.Background, Colors::Black);
    EXPECT_EQ(s.Font, ContrastingTextColor(Colors::Black, Colors::Black));
    EXPECT_NE(s.Font, Colors::Black);
    s = LapChartCellStyle(u"7R"_s, 1, {}, o);
    EXPECT_EQ(s.Background, Colors::Red);
    // The lapped car's line, and the frames drawn one over the other: the pit frame on top.
    s = LapChartCellStyle(u"7-"_s, 1, {}, o);
    EXPECT_TRUE(s.TopLine);
    EXPECT_EQ(s.DrawnText, u"7"_s);
    EXPECT_EQ(s.OutlineWidth, 0);
    s = LapChartCellStyle(u"7A"_s, 1, {}, o);
    EXPECT_EQ(s.OutlineWidth, 1);
    EXPECT_EQ(s.Outline, 0x0000FFu);
    s = LapChartCellStyle(u"7W"_s, 1, {}, o);
    // The wet frame has a fixed colour, while the alternate tyre and pit frames take theirs from
    // the options.
    EXPECT_EQ(s.Outline, 0xFFFF00u);
    s = LapChartCellStyle(u"7PAW"_s, 1, {}, o);
    EXPECT_EQ(s.Outline, 0x123456u);
    EXPECT_FALSE(s.TopLine);
    // Push to pass on an ordinary car.
    EXPECT_EQ(LapChartCellStyle(u"7O"_s, 1, {}, o).Background, Colors::Lime);

    // Team cars bold; the selected car, the team car and listed team cars highlighted.
    o.TeamCars = u"3,7"_s;
    o.TeamCarNumber = u"3"_s;
    EXPECT_TRUE(LapChartCellStyle(u"7"_s, 1, {}, o).Bold);
    // The list is compared by whole numbers, so 17 does not match the 7 in "3,7".
    EXPECT_FALSE(LapChartCellStyle(u"17"_s, 1, {}, o).Bold);
    EXPECT_EQ(LapChartCellStyle(u"3"_s, 1, {}, o).Background, 0xFF8080u);
    // A flag on the team's own car is a darker yellow, so that both facts can still be seen. Push
    // to pass is likewise green here and lime on an ordinary car.
    EXPECT_EQ(LapChartCellStyle(u"3Y"_s, 1, {}, o).Background, DarkenColor(Colors::Yellow, 50));
    EXPECT_EQ(LapChartCellStyle(u"3O"_s, 1, {}, o).Background, Colors::Green);
    EXPECT_EQ(LapChartCellStyle(u"7"_s, 1, {}, o).Background, Colors::White)
        << "Highlight Team Cars is off";
    o.HighlightTeamCars = true;
    EXPECT_EQ(LapChartCellStyle(u"7"_s, 1, {}, o).Background, 0x00A5FFu);
    o.SelectedCar = u"12"_s;
    EXPECT_EQ(LapChartCellStyle(u"12"_s, 1, {}, o).Background, 0x00A5FFu);
    // On the selected car a flag lightens the highlight colour instead of replacing it with
    // yellow.
    EXPECT_EQ(LapChartCellStyle(u"12Y"_s, 1, {}, o).Background, LightenColorFlat(0x00A5FF, 25));
    EXPECT_EQ(LapChartCellStyle(u"12O"_s, 1, {}, o).Background, Colors::Green);
    o.SelectedCar = u"3"_s;
    EXPECT_EQ(LapChartCellStyle(u"3"_s, 1, {}, o).Background, 0x00A5FFu)
        << "the selected car comes before the team car";

    // Car colours: the car's own where it has one, else black.
    o.CarColors = true;
    EXPECT_EQ(LapChartCellStyle(u"12"_s, 1, TColor(0x0000C0), o).Font, 0x0000C0u);
    // This is DefaultCarColor, which counts as having no colour of its own, so the text is black
    // just as with no colour at all.
    EXPECT_EQ(LapChartCellStyle(u"12"_s, 1, TColor(0x008000), o).Font, Colors::Black);
    EXPECT_EQ(LapChartCellStyle(u"12"_s, 1, std::nullopt, o).Font, Colors::Black);
}

TEST_F(LapChartGridTest, CellTableTitlesAndStyledRows)
{
    const int32_t a = addCar(u"7"_s, 1, 0);
    addCar(u"12"_s, 1, 900);
    leader(a);
    chartLap(1, {u"7"_s, u"12"_s}, u"Y"_s);
    ASSERT_TRUE(build());
    LapChartDrawOptions o;
    o.Title = 0x808080;
    const CellTable cells = LapChartCells(model, LapChartCars(model), grid, o);
    ASSERT_EQ(cells.columnCount(), grid.columnCount());
    // The title row is held apart from the body, so body row 0 is row 1 of the grid.
    ASSERT_EQ(cells.rowCount(), grid.rowCount() - 1);
    EXPECT_EQ(cells.title(0).Text, u"P"_s);
    EXPECT_EQ(cells.title(2).Text, u"1"_s);
    EXPECT_EQ(cells.title(2).Style.Background, 0x808080u);
    EXPECT_EQ(cells.title(2).Style.Align, CellAlign::Centre);
    EXPECT_EQ(cells.at(0, 0).Text, u"1"_s);
    // Here the row comes first, while the grid's cell() takes the column first: at(1, 2) is
    // position 2 in the column of lap 1.
    EXPECT_EQ(cells.at(1, 2).Text, u"12Y"_s) << "copies keep the marks";
    EXPECT_EQ(cells.at(1, 2).Style.DrawnText, u"12"_s);
    EXPECT_EQ(cells.at(1, 2).Style.Background, Colors::Yellow);
}

TEST_F(LapChartGridTest, SelectingACellFillsThePanel)
{
    const int32_t a = addCar(u"7"_s, 2, 0);
    // The offsets alone make the gaps. At lap 2 car 3 has 120,000 + 4,250 ms, which is 4.250 s
    // behind the leader and 4.250 - 1.500 = 2.750 s behind car 12.
    addCar(u"12"_s, 2, 1500);
    addCar(u"3"_s, 2, 4250);
    leader(a);
    chartLap(2, {u"7"_s, u"12"_s, u"3"_s});
    ASSERT_TRUE(build());
    const LapChartCarIndex cars = LapChartCars(model);

    // Column 3 is lap 2 and row 3 the third position.
    std::optional<LapChartDetails> d = LapChartSelectCell(model, cars, grid, 3, 3);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->labNr, u"3"_s);
    EXPECT_EQ(d->labDriver, u"3-Driver"_s);
    EXPECT_EQ(d->labLap, u"2"_s);
    EXPECT_EQ(d->labLapTime, u"1:00.000"_s);
    EXPECT_EQ(d->labElapsedTime, u"2:04.250"_s);
    EXPECT_EQ(d->labLeader, u"7"_s);
    EXPECT_EQ(d->labBehindLeader, u"4.250"_s);
    EXPECT_EQ(d->labCarInFront, u"12"_s);
    // Holds the gap to the car in front, which is why it is empty for the leader further down.
    EXPECT_EQ(d->labGapBehind, u"2.750"_s);

    // The leader's row: no car in front and no gap to it.
    d = LapChartSelectCell(model, cars, grid, 3, 1);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->labNr, u"7"_s);
    EXPECT_EQ(d->labBehindLeader, u"0.000"_s);
    EXPECT_TRUE(d->labCarInFront.isEmpty());
    EXPECT_TRUE(d->labGapBehind.isEmpty());

    // A fixed cell or an empty one: everything empty.
    for (const auto &[column, row] : {std::pair {0, 2}, std::pair {3, 0}, std::pair {2, 1}}) {
        d = LapChartSelectCell(model, cars, grid, column, row);
        ASSERT_TRUE(d);
        EXPECT_EQ(*d, LapChartDetails {}) << column << "," << row;
    }

    // A car gone from the field leaves the panel as it is.
    model.LiveCompetitors.setLength(1);
    // No value means that the panel should not be touched, as opposed to a value with empty
    // labels. The grid still shows car 12 here, but the index made from the shortened field no
    // longer has it.
    EXPECT_FALSE(LapChartSelectCell(model, LapChartCars(model), grid, 3, 2));

    // Cells left from an earlier chart: missing laps and positions empty their labels.
    model.LapChartPositions.setLength(1);
    model.LiveCompetitors[0].LapList.setLength(1);
    // The grid is not rebuilt, so it still shows car 7. The number comes from the cell text and
    // the lap from the column, so both remain; the lap time and the leader need data that was just
    // cut off.
    d = LapChartSelectCell(model, LapChartCars(model), grid, 3, 1);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->labNr, u"7"_s);
    EXPECT_EQ(d->labLap, u"2"_s);
    EXPECT_TRUE(d->labLapTime.isEmpty());
    EXPECT_TRUE(d->labLeader.isEmpty());
    EXPECT_TRUE(d->labBehindLeader.isEmpty());
}

} // namespace
} // namespace vantrel
