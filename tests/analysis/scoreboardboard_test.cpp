// The scoreboard's board: which cars get rows and by which key, the stored values, the order
// and filter, where the split boards put their rows, the cell texts and the panel values.

#include "analysis/clocks/clockrender.h"
#include "analysis/scoreboard/scoreboardboard.h"
#include "model/sessionclock.h"
#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// A session in milliseconds, times as plain seconds with three decimals.
class ScoreboardBoardTest : public testing::Test
{
protected:
    // Starts every test in a green practice session. Tests that need another one change it through
    // session() or directly in the live data.
    ScoreboardBoardTest()
    {
        TSessionInfo &s = model.LiveSessionInfo;
        s.TimeUnit = 1;
        s.Decimals = 3;
        s.RunType = u"P"_s;
        s.TrackStatus = u"G"_s;
        model.ShowMinutes = false;
        sync();
    }

    // Returns the index in the live list, by which tests reach the car later. A car with rank 0
    // exists in the model but gets no new row.
    int32_t addCar(const QString &number, int32_t rank, int32_t transponder = 0)
    {
        TCompetitorInfo car;
        car.Number = number;
        car.Rank = rank;
        car.TransponderID = transponder;
        car.Status = u"Active"_s;
        const auto index = int32_t(model.LiveCompetitors.append(car));
        sync();
        return index;
    }
    // Refers to the live car, so a change reaches the view only with the next sync().
    TCompetitorInfo &car(int32_t index) { return model.LiveCompetitors[index]; }
    // Sets all three fields each time: a code or series left out is cleared, not kept.
    void session(const QString &runType, const QString &code = QString(),
        const QString &series = QString())
    {
        model.LiveSessionInfo.RunType = runType;
        model.LiveSessionInfo.SessionCode = code;
        model.LiveSessionInfo.Series = series;
        sync();
    }
    // Overwrites the view's cars and session with the live ones. Anything written straight to
    // those two view fields is lost here, while the view scoreboard is left alone.
    void sync()
    {
        model.ViewCompetitors = model.LiveCompetitors;
        model.ViewSessionInfo = model.LiveSessionInfo;
    }
    // Brings the view up to date first. Tests that need the return value call the board directly
    // and have to see to the sync themselves.
    void rebuild()
    {
        sync();
        board.rebuild(model, options);
    }
    // Lays out the rows as the last rebuild stored them, so changes to a car need a rebuild before
    // this.
    ScoreboardCells fill(const QStringList &columns, bool split = false)
    {
        return board.fill(model, columns, split, options);
    }
    // The board's values of one field in board order.
    QStringList column(const QString &field)
    {
        QStringList values;
        // Gives row numbers in display order, already sorted and cut at the top row. The values
        // read from them are the stored ones, before any formatting.
        for (const int32_t row : board.order(options.TopRow))
            values.append(board.value(row, field).toString());
        return values;
    }
    // Reads the formatted texts, in contrast to column(). The title row is not among them.
    static QStringList gridColumn(const CellTable &grid, int32_t column)
    {
        QStringList texts;
        for (int32_t r = 0; r < grid.rowCount(); ++r)
            texts.append(grid.at(r, column).Text);
        return texts;
    }

    SessionModel model;
    ScoreboardBoard board;
    ScoreboardOptions options;
};

// Each of the three cars is refused for a different reason, and the grid still keeps one blank
// data row below the titles.
TEST_F(ScoreboardBoardTest, NoCarGivesTwoGridRowsWithABlankFirstRow)
{
    addCar(u"P1"_s, 1);
    addCar(u"UN4"_s, 2);
    addCar(u"7"_s, 0);
    rebuild();
    EXPECT_EQ(board.rowCount(), 0) << "pace cars, unknown numbers and rank 0 are never shown";
    const ScoreboardCells cells = fill({u"P"_s, u"Nr"_s});
    ASSERT_EQ(cells.Grid1.rowCount(), 1); // grid rows: the title row and one blank row
    EXPECT_EQ(gridColumn(cells.Grid1, 1), QStringList {QString()});
    EXPECT_EQ(cells.Grid1.title(1).Text, u"Nr"_s);
}

// A missing time is stored as 3599999 and a missing rank as 99999. These large values sort behind
// real ones without a special case, and the cells turn them into empty text.
TEST_F(ScoreboardBoardTest, MissingTimesAndRanksSortLastAndShowEmpty)
{
    const int32_t fast = addCar(u"7"_s, 2);
    car(fast).FastTime = 61000;
    addCar(u"8"_s, 1); // no best time, no qualifying rank
    const int32_t ranked = addCar(u"9"_s, 3);
    car(ranked).FastTime = 60000;
    car(ranked).QualifyingPosition = 4;
    rebuild();
    // Set after the rebuild, which can choose a sort field itself.
    board.SortIndexName = u"FastTime"_s;
    // Numbers are stored padded to three characters, so that shorter ones line up.
    EXPECT_EQ(column(u"Nr"_s), (QStringList {u"  9"_s, u"  7"_s, u"  8"_s}));
    EXPECT_EQ(column(u"FastTime"_s), (QStringList {u"60000"_s, u"61000"_s, u"3599999"_s}));
    EXPECT_EQ(column(u"QRank"_s), (QStringList {u"4"_s, u"99999"_s, u"99999"_s}));
    const ScoreboardCells cells = fill({u"Nr"_s, u"FastTime"_s, u"QRank"_s});
    EXPECT_EQ(gridColumn(cells.Grid1, 1), (QStringList {u"60.000"_s, u"61.000"_s, QString()}));
    EXPECT_EQ(gridColumn(cells.Grid1, 2), (QStringList {u"4"_s, QString(), QString()}));
}

// Number and transponder together make the key, so both cars with number 5 get a row. The second
// rebuild finds the same keys and adds nothing.
TEST_F(ScoreboardBoardTest, RowsAreKeyedByPaddedNumberAndTransponder)
{
    addCar(u"123"_s, 1, 10);
    addCar(u"1234"_s, 2, 11); // never cut to 123
    addCar(u"5"_s, 3, 20);
    addCar(u"5"_s, 4, 21); // the same number, another transponder
    rebuild();
    EXPECT_EQ(column(u"Nr"_s), (QStringList {u"123"_s, u"1234"_s, u"  5"_s, u"  5"_s}));
    rebuild();
    EXPECT_EQ(board.rowCount(), 4) << "a second rebuild updates the rows in place";

    // Group qualifying's later rounds key by number alone.
    ScoreboardBoard second;
    session(u"Q"_s, u"CQ03"_s);
    second.rebuild(model, options);
    // The two cars with number 5 now share a row, leaving 123, 1234 and 5.
    EXPECT_EQ(second.rowCount(), 3);
}

// Rank 0 keeps a car from getting a row but does not take an existing one away. Only after clear()
// does the rebuild leave car 2 out.
TEST_F(ScoreboardBoardTest, ACarDroppingOutKeepsItsRowUntilCleared)
{
    addCar(u"1"_s, 1);
    const int32_t gone = addCar(u"2"_s, 2);
    rebuild();
    car(gone).Rank = 0;
    rebuild();
    EXPECT_EQ(board.rowCount(), 2);
    board.clear();
    rebuild();
    EXPECT_EQ(board.rowCount(), 1);
}

// Eight cars from position 5 on leave four rows, and the other two of the six visible rows are
// blank.
TEST_F(ScoreboardBoardTest, TopRowFiltersAndNumbersFromIt)
{
    for (int32_t p = 1; p <= 8; ++p)
        addCar(QString::number(p * 10), p);
    options.TopRow = 5;
    options.VisibleRows = 6;
    rebuild();
    const ScoreboardCells cells = fill({u"POS"_s, u"Nr"_s});
    EXPECT_EQ(cells.Grid1.rowCount(), 6) << "as many rows as fit";
    EXPECT_EQ(gridColumn(cells.Grid1, 0),
        (QStringList {u"5"_s, u"6"_s, u"7"_s, u"8"_s, QString(), QString()}));
    EXPECT_EQ(cells.Grid1.at(0, 1).Text, u" 50"_s);
}

// A star marks a car whose rank is better than its previous one, here 4 to 1. Car 4 has no
// previous rank set and gets none.
TEST_F(ScoreboardBoardTest, GainedPlacesStarThePosition)
{
    const int32_t up = addCar(u"3"_s, 1);
    car(up).PrevRank = 4;
    addCar(u"4"_s, 2);
    rebuild();
    const ScoreboardCells cells = fill({u"POS"_s, u"P"_s});
    EXPECT_EQ(cells.Grid1.at(0, 0).Text, u"*1"_s);
    EXPECT_EQ(cells.Grid1.at(0, 1).Text, u"*1"_s);
    EXPECT_EQ(cells.Grid1.at(1, 0).Text, u"2"_s);
}

TEST_F(ScoreboardBoardTest, CellsTakeTheLookOfTheirCar)
{
    // A race: the leader crossed at 100 s; car 9 is over two of its laps behind.
    session(u"R"_s);
    model.LiveSessionInfo.ElapsedSeconds = 250;
    const int32_t leader = addCar(u"3"_s, 1);
    car(leader).ElapsedTime = 100000;
    car(leader).LapTime = 50000;
    const int32_t late = addCar(u"9"_s, 2);
    car(late).ElapsedTime = 90000;
    car(late).LapTime = 50000;
    car(late).Status = u"In Pit"_s;
    // The leader's colour equals the default, so its cells keep the window background; car 9 has a
    // different one and shows it.
    model.DefaultCarColor = int32_t(Colors::Green);
    car(leader).CarColor = int32_t(Colors::Green);
    car(late).CarColor = int32_t(Colors::Blue);
    car(late).PenColor = int32_t(Colors::Yellow);
    // Row shading would change the backgrounds that are compared below.
    options.ShadeRows = false;
    rebuild();
    // Three elements for two cars: element 0 is unused, and the leader stands at 1.
    model.ViewScoreboard.setLength(3);
    model.ViewScoreboard[1].CompetitorIndex = leader;
    model.ViewScoreboard[2].CompetitorIndex = late;
    board.SortIndexName = u"P"_s;
    const ScoreboardCells cells = fill({u"POS"_s, u"Nr"_s, u"Status"_s});
    // The title "POS" belongs to the field "P", so sorting by "P" puts the arrow there.
    EXPECT_EQ(cells.Grid1.title(0).Style.Symbol, CellSymbol::SortAscending);
    const CellStyle &first = cells.Grid1.at(0, 0).Style;
    EXPECT_EQ(first.Symbol, CellSymbol::Circle);
    EXPECT_EQ(first.Background, options.Window);
    const CellStyle &second = cells.Grid1.at(1, 0).Style;
    EXPECT_EQ(second.Symbol, CellSymbol::Square);
    EXPECT_EQ(second.SymbolFill, Colors::Black);
    EXPECT_TRUE(second.PitCircle);
    EXPECT_EQ(second.Background, Colors::Blue) << "the car's own colour";
    EXPECT_EQ(cells.Grid1.at(1, 1).Style.Font, Colors::Yellow);
    // The status colour takes precedence over the blue of the car in this cell.
    EXPECT_EQ(cells.Grid1.at(1, 2).Style.Background, Colors::Red) << "In Pit: white on red";

    // Without "Nr" the data rows show nothing.
    const ScoreboardCells bare = fill({u"POS"_s, u"Status"_s});
    EXPECT_TRUE(bare.Grid1.at(0, 0).Style.DrawnText.isEmpty());
    EXPECT_EQ(bare.Grid1.at(1, 1).Style.Background, options.Window);
    EXPECT_EQ(bare.Grid1.title(1).Style.DrawnText, u"Status"_s);
}

// A repeated click on a column switches between ascending and descending. A click on another
// column sorts by that one and makes the former sort field the tie-break, which further clicks on
// the same column leave alone. An unknown title returns false and changes nothing.
TEST(ScoreboardBoardSort, HeaderDoubleClicksCycleWithTheOldOrderAsTieBreak)
{
    ScoreboardBoard board;
    board.SortIndexName = u"P"_s;
    ASSERT_TRUE(board.sortByHeader(u"POS"_s));
    EXPECT_EQ(board.SortIndexName, u"P DESC"_s);
    ASSERT_TRUE(board.sortByHeader(u"POS"_s));
    EXPECT_EQ(board.SortIndexName, u"P"_s);
    ASSERT_TRUE(board.sortByHeader(u"Laps"_s));
    EXPECT_EQ(board.SortIndexName, u"Laps"_s);
    EXPECT_EQ(board.TieBreakName, u"P"_s);
    ASSERT_TRUE(board.sortByHeader(u"Laps"_s));
    EXPECT_EQ(board.SortIndexName, u"Laps DESC"_s);
    EXPECT_EQ(board.TieBreakName, u"P"_s);
    EXPECT_FALSE(board.sortByHeader(u"NoSuchField"_s));
    EXPECT_EQ(board.SortIndexName, u"Laps DESC"_s);
}

TEST_F(ScoreboardBoardTest, GroupTwoQualifyingPairsRowsByRank)
{
    session(u"Q"_s, u"CQ02"_s, u"CORVO"_s);
    // All cars have rank 1, so only the qualifying positions can separate them. Position r belongs
    // in row (r + 1) / 2: 1 goes to row 1, 3 and 4 both to row 2, where 4 is shown, and 5 to row
    // 3. Position 6 comes to row 4, past the end of the grid.
    for (const int32_t rank : {1, 3, 5, 4, 6}) {
        const int32_t index = addCar(QString::number(rank * 11), 1);
        car(index).QualifyingPosition = rank;
    }
    rebuild();
    const ScoreboardCells cells = fill({u"QRank"_s, u"Nr"_s}, true);
    // 2.5 rounds to 2 and 3.5 to 4, halves to even.
    EXPECT_EQ(gridColumn(cells.Grid1, 0),
        (QStringList {u"1"_s, u"4"_s, u"5"_s, u"6"_s}).mid(0, cells.Grid1.rowCount()));
    // That is 4 with the title row, which rowCount() does not include.
    EXPECT_EQ(cells.Grid1.rowCount(), 3) << "(5 + 1) div 2 + 1 grid rows";
}

TEST_F(ScoreboardBoardTest, RoundOneCarsGoToTheSecondGrid)
{
    session(u"Q"_s, u"CQ03"_s, u"CORVO"_s);
    for (int32_t p = 1; p <= 15; ++p) {
        const int32_t index = addCar(QString::number(p + 20), p);
        car(index).QualifyingPosition = p;
        // Positions 13 to 15 are the cars still in round 1.
        car(index).QStatus = p > 12 ? u"Round 1"_s : u"Round 2"_s;
    }
    board.SortIndexName = u"QRank"_s;
    rebuild();
    const ScoreboardCells cells = fill({u"QRank"_s, u"Nr"_s}, true);
    EXPECT_EQ(cells.Grid1.rowCount(), 12);
    ASSERT_GE(cells.Grid2.rowCount(), 3);
    // The second grid counts from its own first row: 13, 14, then 15 at index 2, with number 15 +
    // 20 = 35.
    EXPECT_EQ(cells.Grid2.at(2, 0).Text, u"15"_s);
    EXPECT_EQ(cells.Grid2.at(2, 1).Text, u" 35"_s);
    EXPECT_EQ(cells.Grid1.at(11, 0).Text, u"12"_s);
}

// The two cars have opposite places in rank and qualifying rank, so the order of the numbers shows
// which field was used. The rebuild moves from "P" to "QRank" when the session becomes a
// qualifying one.
TEST_F(ScoreboardBoardTest, AutoModeOrdersByRankOrQualifyingRank)
{
    const int32_t a = addCar(u"1"_s, 2);
    car(a).QualifyingPosition = 1;
    const int32_t b = addCar(u"2"_s, 1);
    car(b).QualifyingPosition = 2;
    rebuild();
    EXPECT_EQ(board.SortIndexName, u"P"_s);
    EXPECT_EQ(column(u"Nr"_s), (QStringList {u"  2"_s, u"  1"_s}));
    session(u"Q"_s);
    rebuild();
    EXPECT_EQ(board.SortIndexName, u"QRank"_s);
    EXPECT_EQ(column(u"Nr"_s), (QStringList {u"  1"_s, u"  2"_s}));
    board.SortIndexName = u"P DESC"_s;
    // Rank 2 comes first in descending order, and that is car 1.
    EXPECT_EQ(column(u"Nr"_s), (QStringList {u"  1"_s, u"  2"_s}));
}

// With Show All off only selected cars get rows. A rebuild that ends with none returns false, so
// the caller can react to an empty board.
TEST_F(ScoreboardBoardTest, ShowAllOffKeepsSelectedCarsOnly)
{
    options.ShowAll = false;
    addCar(u"1"_s, 1);
    EXPECT_FALSE(board.rebuild(model, options)) << "empty: the window shows all cars";
    const int32_t picked = addCar(u"2"_s, 2);
    car(picked).Selected = true;
    // Needed because the next line calls the board directly and not through rebuild().
    sync();
    EXPECT_TRUE(board.rebuild(model, options));
    EXPECT_EQ(column(u"CK"_s), QStringList {u"X"_s});
}

// Laps 1-5 of a car whose own laps are green except lap 3 (yellow): greens where both ends
// of the lap are green.
TEST_F(ScoreboardBoardTest, GreenLapsSincePitAndTyreChange)
{
    const int32_t index = addCar(u"4"_s, 1);
    TCompetitorInfo &c = car(index);
    c.Laps = 5;
    // Six entries for five laps: entry 0 is the state at the start, and entry n the state at the
    // end of lap n. Lap 4 therefore runs from the yellow entry 3 to the green entry 4 and does not
    // count as green.
    for (const char *status : {"G", "G", "G", "Y", "G", "G"}) {
        TLapTimes lap;
        lap.TrackStatus = QString::fromLatin1(status);
        c.LapList.append(lap);
    }
    c.LastPitLap = 1; // laps 2-5: 2 green, 3 and 4 touch the yellow, 5 green
    c.TireChangeLap = 4;
    rebuild();
    EXPECT_EQ(board.value(0, u"GLSP").toInt(), 2);
    // Only lap 5 comes after the tyre change in lap 4.
    EXPECT_EQ(board.value(0, u"LST").toInt(), 1);
    // 5 laps minus the stop in lap 1.
    EXPECT_EQ(board.value(0, u"LSP").toInt(), 4);
}

// The target stands in the row of the car to be matched: car 5 needed 162000 for four laps, and
// the current qualifier has used 40500 for one. The qualifier's own row has the target 0.
TEST_F(ScoreboardBoardTest, QualifyingTargetIsWhatTheQualifierMustAverage)
{
    session(u"Q"_s);
    const int32_t done = addCar(u"5"_s, 1);
    car(done).QLaps = 4;
    car(done).QTotalTime = 162000;
    const int32_t running = addCar(u"6"_s, 2);
    car(running).QLaps = 1;
    car(running).QTotalTime = 40500;
    model.CurrentQualifier = running;
    rebuild();
    // (162000 - 40500) div 3 = 40500 for the three laps left.
    EXPECT_EQ(board.value(0, u"QTarget").toInt(), 40500);
    EXPECT_EQ(board.value(1, u"QTarget").toInt(), 0);
    // The total divided by the laps, 162000 / 4.
    EXPECT_EQ(board.value(0, u"QLTime").toInt(), 40500);
}

// Blank values go into the row of the car without a time, while the car in the model keeps its
// own.
TEST_F(ScoreboardBoardTest, OvalQualifyingWithoutATimeBlanksTheAverageOfTheRowOnly)
{
    session(u"Q"_s);
    model.TrackData.IsOval = true;
    model.LiveSessionInfo.TrackLength = 2.5;
    const int32_t timed = addCar(u"1"_s, 1);
    car(timed).QLaps = 2;
    car(timed).QTotalTime = 80000;
    const int32_t untimed = addCar(u"2"_s, 2);
    car(untimed).AvgLapTime = 41000;
    TArrayOfScoreboard best;
    best.append(TScoreboard {});
    // Only the car with a time is entered, at index 1 behind a blank element.
    best.append(TScoreboard {timed, 0});
    model.BestTimeScoreboard = best;
    model.ViewScoreboard = best;
    rebuild();
    EXPECT_EQ(board.value(1, u"Diff SPD").toString(), QString());
    EXPECT_EQ(board.value(1, u"Average").toInt(), 0);
    EXPECT_EQ(car(untimed).AvgLapTime, 41000) << "the car keeps its average";
    // Dashes stand for a difference that cannot be given, as opposed to the real zero of the best
    // car.
    EXPECT_EQ(board.value(1, u"Diff").toString(), u"---"_s);
    EXPECT_EQ(board.value(0, u"Diff").toString(), u"0.000"_s);
    const ScoreboardCells cells = fill({u"Diff"_s, u"Average"_s});
    EXPECT_EQ(cells.Grid1.at(0, 0).Text, QString()) << "a zero difference shows empty";
    EXPECT_EQ(cells.Grid1.at(1, 1).Text, QString());
}

struct CellCase
{
    const char *code;
    bool showMinutes;
    bool showSpeed;
    const char *text;
};

// Joins the shared fixture with the case values, so each case gets a fresh model and board.
class ScoreboardCellText : public ScoreboardBoardTest, public testing::WithParamInterface<CellCase>
{};

// The car is the same in all cases; only the column and the two display options vary.
TEST_P(ScoreboardCellText, FormatsByCode)
{
    const CellCase &c = GetParam();
    const int32_t index = addCar(u"12"_s, 1);
    TCompetitorInfo &x = car(index);
    x.LapTime = 83456;
    x.FastTime = 82000;
    x.ElapsedTime = 3723000;
    x.Gap = u"0,000"_s;
    x.Diff = u"1.250"_s;
    x.QLaps = 2;
    x.QTotalTime = 80000;
    x.LapsDown = 2;
    x.BestLapSpeed = 187.5;
    x.Driver = u"A. Driver"_s;
    x.LastName = u"Driver"_s;
    x.FirstName = u"A/B"_s;
    model.LiveSessionInfo.TrackLength = 2.0;
    model.LiveSessionInfo.RunType = u"R"_s;
    model.ShowMinutes = c.showMinutes;
    options.ShowSpeed = c.showSpeed;
    rebuild();
    // Read as UTF-8 because one column code contains the plus-minus sign as two bytes.
    const QString code = QString::fromUtf8(c.code);
    const ScoreboardCells cells = fill({code});
    EXPECT_EQ(cells.Grid1.at(0, 0).Text, QString::fromUtf8(c.text)) << c.code;
}

// The last lap of 83456 against the best of 82000 gives 1.456. An elapsed time of 3723000 is one
// hour, two minutes and three seconds, and is written with hours even when minutes are off for lap
// times. The speed for QTotal is 4 miles in 80 seconds, 4 * 3600 / 80 = 180.
INSTANTIATE_TEST_SUITE_P(Codes, ScoreboardCellText,
    testing::Values(CellCase {"LapTime", false, false, "83.456"},
        CellCase {"LastTime", true, false, ""}, // not a field: the cell stays as it is
        CellCase {"LapTime", true, false, "1:23.456"},
        CellCase {"\xc2\xb1 FLT", false, false, "1.456"},
        CellCase {"ElapsedTime", false, false, "1:02:03.000"},
        CellCase {"Gap", false, false, ""}, // zero, whatever the separator
        CellCase {"Diff", false, false, "1.250"},
        CellCase {"QTotal", false, false, "80.000"},
        CellCase {"QTotal", false, true, "180.000"}, // 2 mi x 2 laps in 80 s
        CellCase {"LD", false, false, "2"},
        CellCase {"BestSpeed", false, false, "187.500"},
        CellCase {"Name", false, false, "A. Driver"}, // a "/" in the names: the driver text
        CellCase {"OR", false, false, ""},
        CellCase {"HybridG", false, false, ""}));

// The panel values depend on the model alone, so no board is built. The same session is changed
// step by step, and each step keeps what the earlier ones set.
TEST(ScoreboardPanel, ValuesBySessionKind)
{
    SessionModel model;
    TSessionInfo &s = model.ViewSessionInfo;
    s.RunType = u"R"_s;
    s.RunName = u"Race"_s;
    s.TrackStatus = u"G"_s;
    s.ElapsedSeconds = 600;
    s.FlagStartTime = 500;
    s.GreenTime = 100;
    s.GreenLaps = 3;
    s.YellowTime = 60;
    s.YellowLaps = 1;
    s.TimeToGoText = u"0"_s;
    s.LapsToGo = 12;
    ScoreboardPanelValues v = ScoreboardBoard::panel(model);
    EXPECT_EQ(v.FlagFile, u"images/flag_green.png"_s);
    EXPECT_EQ(v.GreenTime, u"3/3:20"_s); // 100 s and the 100 s of the running period
    EXPECT_EQ(v.YellowTime, u"1/1:00"_s);
    // A time to go of "0" counts as none, so the laps stand alone.
    EXPECT_EQ(v.TimeToGo, u"12"_s);
    EXPECT_EQ(v.TotalLaps, QString());
    s.TimeToGoText = u"0:10:00"_s;
    EXPECT_EQ(ScoreboardBoard::panel(model).TimeToGo, u"12/0:10:00"_s);
    // So large a lap count is treated as no lap limit, and only the time is shown.
    s.LapsToGo = 90000;
    EXPECT_EQ(ScoreboardBoard::panel(model).TimeToGo, u"0:10:00"_s);

    s.RunType = u"P"_s;
    s.TrackStatus.clear();
    s.RaceLaps = 44;
    v = ScoreboardBoard::panel(model);
    EXPECT_EQ(v.FlagFile, u"images/flag_unflagged.png"_s);
    // Outside a race the laps are left out. With no flag set, the running period is not added, so
    // the stored 100 seconds remain.
    EXPECT_EQ(v.GreenTime, u"1:40"_s);
    EXPECT_EQ(v.TotalLaps, u"44"_s);

    s.RunType = u"Q"_s;
    model.TrackData.IsOval = true;
    v = ScoreboardBoard::panel(model);
    // Qualifying on an oval shows neither flag time.
    EXPECT_TRUE(v.GreenTime.isEmpty() && v.YellowTime.isEmpty());
}

// The white flag came under green as the leader began lap 5, which it has completed since: the
// panel and the clocks count that lap green, as they run the green time on.
TEST(ScoreboardPanel, WhiteFlagLapCountsWithTheFlagItCameUnderAsOnTheClocks)
{
    SessionModel model;
    TSessionInfo &s = model.ViewSessionInfo;
    s.RunType = u"R"_s;
    s.TrackStatus = u"W"_s;
    s.PrevTrackStatus = u"G"_s;
    s.ElapsedSeconds = 600;
    s.FlagStartTime = 500;
    s.GreenTime = 100;
    // Four laps are already counted; the white-flag lap makes the fifth. The time is 100 seconds
    // plus the 100 since the flag began, 3:20.
    s.GreenLaps = 4;
    s.YellowTime = 60;
    s.YellowLaps = 1;
    TFlagInfo white;
    white.TrackStatus = u"W"_s;
    white.LeaderLap = 5;
    model.FlagPeriods.append(white);
    // Six elements, so that a lap number can be used directly as the index.
    model.LapChartPositions.setLength(6);
    for (int64_t lap = 1; lap <= 5; ++lap) {
        DynArray<TLapInfo> positions;
        positions.setLength(2);
        // Element 1 is the leader. Lap 5 itself is marked white, so its colour has to come from
        // the flag shown before.
        positions[1].TrackStatus = lap == 5 ? u"W"_s : u"G"_s;
        model.LapChartPositions[lap] = positions;
    }
    const ScoreboardPanelValues v = ScoreboardBoard::panel(model);
    EXPECT_EQ(v.GreenTime, u"5/3:20"_s);
    EXPECT_EQ(v.YellowTime, u"1/1:00"_s);
    const ClockSnapshot clocks = TakeClockSnapshot(model, QString(), 0, 0, 3);
    EXPECT_EQ(clocks.View.GreenLaps, 5);
    EXPECT_EQ(clocks.View.YellowLaps, 1);
}

// A system that writes decimals with a comma: the yellow total reads as the Yellow clock's.
TEST(ScoreboardPanel, YellowTotalUnderACommaLocaleHasNoEmptyDecimals)
{
    // The default locale applies to the whole program, so it has to be set back before other tests
    // run.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    SessionModel model;
    TSessionInfo &s = model.ViewSessionInfo;
    s.RunType = u"R"_s;
    s.TrackStatus = u"Y"_s;
    s.ElapsedSeconds = 1000;
    // Equal to the elapsed time, so the running yellow adds nothing and 232 seconds stay 3:52.
    s.FlagStartTime = 1000;
    s.YellowTime = 232;
    s.YellowLaps = 2;
    const QString yellow = ScoreboardBoard::panel(model).YellowTime;
    const QString clock = FlagTimeText(FlagSecondsNow(s, u'Y'));
    // Reset before the checks; both texts were already made under the comma locale.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(yellow, u"2/3:52"_s);
    EXPECT_EQ(clock, u"3:52"_s);
}

} // namespace
} // namespace vantrel
