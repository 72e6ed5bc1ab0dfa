/*
 * Runs whole refreshes of the results grid on a small session and checks the rows, the car behind
 * each row, the pit-lane and announcement texts, and what is written back to the model. A test
 * fills the field and one or more orders, adjusts the refresh input and reads the returned result,
 * with column 1, the car number, telling which car stands in which row. Session and input last for
 * the whole test, so a second refresh starts from what the first one left, such as repaired order
 * entries or new qualifying positions. The feed warning and the row of a single car are also
 * tested by direct calls.
 */
#include "analysis/results/resultsrefresh.h"
#include "resultsfixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_results::ResultsSession;

class ResultsRefreshTest : public testing::Test
{
protected:
    ResultsRefreshTest()
    {
        input.Codes = {u"P"_s, u"Nr"_s, u"Laps"_s};
        input.Options = s.options;
    }

    // Cars "1".."n" ranked in field order, in the overall order.
    void addRankedCars(int32_t count)
    {
        std::vector<int32_t> indices;
        for (int32_t i = 1; i <= count; ++i)
            indices.push_back(s.addCar(QString::number(i), i));
        // The placeholder takes entry 0, so the car of rank i stands at entry i. The order is
        // replaced, not extended: it lists only the cars of this call.
        s.model.OverallScoreboard = ResultsSession::order(indices);
    }

    ResultsRefresh refresh() { return RefreshSessionResults(s.model, input); }

    // The texts of one column, data row by data row.
    static QStringList column(const ResultsRefresh &r, int32_t c)
    {
        QStringList texts;
        for (int32_t row = 0; row < r.Cells.rowCount(); ++row)
            texts << r.Cells.at(row, c).Text;
        return texts;
    }

    ResultsSession s;
    ResultsRefreshInput input;
};

TEST_F(ResultsRefreshTest, RowCountKeepsFourCarRowsAndDropsRowsPastTheLastCar)
{
    struct Case
    {
        int32_t cars, rows;
    };
    for (const Case c : {Case {0, 4}, Case {3, 4}, Case {30, 30}}) {
        // The fixture lasts through all three cases, so the field is emptied first; otherwise the
        // three cars of the second case would stay in the field beside the thirty of the third.
        s.model.LiveCompetitors = {};
        s.model.OverallScoreboard = ResultsSession::order({});
        addRankedCars(c.cars);
        const ResultsRefresh r = refresh();
        // The grid adds its title row: 5, 5 and 31 rows.
        EXPECT_EQ(r.Cells.rowCount(), c.rows) << c.cars;
        EXPECT_EQ(r.RowCars.size(), size_t(c.rows)) << c.cars;
        EXPECT_EQ(r.Caption, QString());
    }
}

TEST_F(ResultsRefreshTest, TitlesHoldTheCodesAndRowsTheirCars)
{
    addRankedCars(3);
    const ResultsRefresh r = refresh();
    ASSERT_EQ(r.Cells.columnCount(), 3);
    EXPECT_EQ(r.Cells.title(0).Text, u"P"_s);
    EXPECT_EQ(r.Cells.title(1).Text, u"Nr"_s);
    EXPECT_EQ(column(r, 1), (QStringList {u"1"_s, u"2"_s, u"3"_s, QString()}));
    // These are field indices, not ranks or numbers; -1 marks the filler row.
    EXPECT_EQ(r.RowCars, (std::vector<int32_t> {0, 1, 2, -1}));
    EXPECT_EQ(r.Cells.at(3, 0), GridCell {});
}

TEST_F(ResultsRefreshTest, UncheckedClassLosesItsRowsButStillCountsOnTrack)
{
    addRankedCars(4);
    s.car(0).ClassName = u"GTP"_s;
    s.car(1).ClassName = u"GTD"_s;
    s.car(2).ClassName = u"GTP"_s;
    s.car(3).ClassName = u"LMP2"_s; // no menu item: always shown
    s.addClass(u"GTP"_s);
    s.addClass(u"GTD"_s);
    // The item gtd hides car "2" of class GTD, so names match without regard to case. The
    // unchecked My Class and All hide nobody here.
    input.ClassItems
        = {{u"My Class"_s, false}, {u"All"_s, false}, {u"&GTP"_s, true}, {u"gtd"_s, false}};

    const ResultsRefresh r = refresh();
    EXPECT_EQ(column(r, 1), (QStringList {u"1"_s, u"3"_s, u"4"_s, QString()}));
    EXPECT_EQ(r.CarsOnTrack, 4);
    EXPECT_EQ(r.CarsInPit.Text, u"IN PIT:  [4 cars on track]"_s);
}

TEST_F(ResultsRefreshTest, OneClassNeverFilters)
{
    addRankedCars(2);
    s.car(1).ClassName = u"GTD"_s;
    s.addClass(u"GTD"_s);
    input.ClassItems = {{u"GTD"_s, false}};
    EXPECT_EQ(column(refresh(), 1), (QStringList {u"1"_s, u"2"_s, QString(), QString()}));
}

TEST_F(ResultsRefreshTest, OverallOrderBlanksPaceCarsAndRepairsMisplacedEntries)
{
    addRankedCars(3);
    s.car(1).Number = u"PC"_s;
    // Entry 3 names the car ranked 1 although car "3" holds rank 3.
    s.model.OverallScoreboard[3].CompetitorIndex = 0;

    const ResultsRefresh r = refresh();
    EXPECT_EQ(column(r, 1), (QStringList {u"1"_s, QString(), QString(), QString()}));
    // Row 1 is blank for the pace car, row 2 because the car named there holds rank 1, not 3.
    EXPECT_EQ(r.RowCars, (std::vector<int32_t> {0, -1, -1, -1}));
    // The entry now names the car that holds the rank; the next refresh shows it.
    EXPECT_EQ(s.model.OverallScoreboard[3].CompetitorIndex, 2);
    EXPECT_EQ(column(refresh(), 1), (QStringList {u"1"_s, QString(), u"3"_s, QString()}));
}

TEST_F(ResultsRefreshTest, PitLaneLineListsShortNumbersThatStartWithADigit)
{
    const int32_t a = s.addCar(u"5"_s, 1);
    const int32_t b = s.addCar(u"12"_s, 2);
    const int32_t pace = s.addCar(u"PC"_s, 3, u"IN PIT"_s);
    const int32_t longNumber = s.addCar(u"10001"_s, 4, u"IN PIT"_s);
    s.model.OverallScoreboard = ResultsSession::order({a, b, pace, longNumber});
    // Index 99 lies past the field of four and must be skipped. PC fails on its first letter and
    // 10001 on its five characters, which leaves 5 and 12. The count of 2 is the active cars,
    // without the two whose status is IN PIT.
    s.model.PitLaneScoreboard = ResultsSession::order({a, b, pace, longNumber, 99});
    EXPECT_EQ(refresh().CarsInPit.Text, u"IN PIT: 5,12 [2 cars on track]"_s);
}

TEST_F(ResultsRefreshTest, ConnectionWarningsCoverBothTextsUntilTheBridgeFeeds)
{
    addRankedCars(1);
    input.Connection.ReplayRemoteHidden = true;
    input.Connection.InputSocketExists = true;
    input.Connection.SocketConnected = false;
    input.CarsInPit = {u"IN PIT:  [1 cars on track]"_s, Colors::SysBtnFace, Colors::Black};
    input.Announcements = {u"Yellow flag"_s, Colors::SysBtnFace, Colors::Black};

    // The warning colour follows the clock: the odd second 7 gives yellow, the even second 8 red.
    input.ClockSecond = 7;
    ResultsRefresh r = refresh();
    EXPECT_EQ(r.CarsInPit.Text, u"NOT CONNECTED"_s); // the pit-lane line waits
    EXPECT_EQ(r.Announcements.Text, u"NOT CONNECTED"_s);
    EXPECT_EQ(r.CarsInPit.Color, Colors::Yellow);
    input.ClockSecond = 8;
    EXPECT_EQ(refresh().CarsInPit.Color, Colors::Red);

    // Connected but silent for three seconds.
    input.Connection.SocketConnected = true;
    input.Connection.IdleSeconds = 3;
    input.Connection.Address = u"10.0.0.2"_s;
    input.Connection.Port = 50000;
    r = refresh();
    EXPECT_EQ(r.CarsInPit.Text, u"NO DATA FEED (10.0.0.2:50000)"_s);
    EXPECT_EQ(r.Announcements.Text, u"NO DATA FEED (10.0.0.2:50000)"_s);

    // The bridge connects: the next refresh clears both warnings.
    input.Connection.SocketConnected = false;
    input.Connection.BridgeConnected = true;
    // The warnings go back in as the texts on display. Once the bridge is connected, the pit-lane
    // line is built from the field again, while the announcement ends up empty.
    input.CarsInPit = r.CarsInPit;
    input.Announcements = {u"NOT CONNECTED"_s, Colors::Yellow, Colors::Yellow};
    r = refresh();
    EXPECT_EQ(r.CarsInPit.Text, u"IN PIT:  [1 cars on track]"_s);
    EXPECT_EQ(r.CarsInPit.Color, Colors::SysBtnFace);
    EXPECT_EQ(r.Announcements.Text, QString());
    EXPECT_EQ(r.Announcements.Color, Colors::SysBtnFace);
}

TEST_F(ResultsRefreshTest, NoWarningWhileAReplayCanPlayOrTheSocketIsFresh)
{
    FeedConnectionState state;
    // A hidden replay remote with an unconnected input socket warns. Play being enabled, a
    // connection idle for just two seconds, or no input socket at all each end the warning;
    // without the socket even nine idle seconds do not count.
    state.ReplayRemoteHidden = true;
    state.InputSocketExists = true;
    EXPECT_TRUE(FeedWarningActive(state));
    state.PlayEnabled = true;
    EXPECT_FALSE(FeedWarningActive(state));
    state.PlayEnabled = false;
    state.SocketConnected = true;
    state.IdleSeconds = 2;
    EXPECT_FALSE(FeedWarningActive(state));
    state.InputSocketExists = false;
    state.IdleSeconds = 9;
    EXPECT_FALSE(FeedWarningActive(state));
}

TEST_F(ResultsRefreshTest, FailingFormatterEmptiesItsCellAndTheRestOfTheRow)
{
    // Laps stands on both sides of the failing TOD column: index 2 shows that earlier cells keep
    // their text, index 6 that later ones stay empty.
    input.Codes = {u"CK"_s, u"Nr"_s, u"Laps"_s, u"FL"_s, u"LapTime"_s, u"TOD"_s, u"Laps"_s};
    addRankedCars(2);
    for (int32_t i = 0; i < 2; ++i) {
        s.car(i).Laps = 4;
        s.car(i).FastLap = 2;
        s.car(i).ElapsedTime = 1000;
    }
    // The time of day of car "1" leaves 64 bits.
    s.car(0).ElapsedTime = std::numeric_limits<int64_t>::max() - 5;
    // The time of day adds the start to the elapsed time: max - 5 + 10 does not fit in 64 bits,
    // while car "2" gets 1000 + 10 = 1010 ms, shown as 1.010.
    s.model.LiveSessionInfo.StartTime = 10;
    const ResultsRefresh r = refresh();
    // 5:1 is the column index and the grid row; data row 0 sits below the title row.
    EXPECT_EQ(r.Caption, u"Error UpdateResultLine for each column - 5:1 - TOD column"_s);
    EXPECT_EQ(r.Cells.at(0, 5).Text, QString());
    EXPECT_EQ(r.Cells.at(0, 6).Text, QString());
    EXPECT_EQ(r.Cells.at(0, 2).Text, u"4"_s);
    EXPECT_EQ(r.Cells.at(0, 4).Text, u"0.000"_s);
    // The next row fills normally.
    EXPECT_EQ(r.Cells.at(1, 5).Text, u"1.010"_s);
    EXPECT_EQ(r.Cells.at(1, 6).Text, u"4"_s);
    EXPECT_EQ(r.RowCars[0], 0);
}

TEST_F(ResultsRefreshTest, NonTowRankListsValidLapOrderThenRankedCarsWithoutOne)
{
    input.SortByNonTowRank = true;
    addRankedCars(4);
    s.car(2).NonTowRank = 1;
    s.car(0).NonTowRank = 2;
    s.car(3).Rank = 0; // no rank: not listed
    // Car "3" leads this order and car "1" follows. Car "2" is not in it but holds rank 2, so it
    // comes after them.
    s.model.BestValidLapScoreboard = ResultsSession::order({2, 0});
    const ResultsRefresh r = refresh();
    EXPECT_EQ(column(r, 1), (QStringList {u"3"_s, u"1"_s, u"2"_s, QString()}));
}

TEST_F(ResultsRefreshTest, QRankPlacesCarsAtTheirQualifyingPositions)
{
    input.SortByQRank = true;
    addRankedCars(3);
    s.model.BestTimeScoreboard = ResultsSession::order({1, 0});
    // First refresh: no car has a qualifying position; the rows stay blank and
    // the positions are handed out. The car without a time follows.
    ResultsRefresh r = refresh();
    EXPECT_EQ(column(r, 1), (QStringList {QString(), QString(), u"3"_s, QString()}));
    EXPECT_EQ(s.car(1).QualifyingPosition, 1);
    EXPECT_EQ(s.car(0).QualifyingPosition, 2);
    EXPECT_EQ(s.car(2).QualifyingPosition, 0);
    // The positions from the first refresh now put cars "2" and "1" in rows 0 and 1; car "3" keeps
    // the row after the timed cars.
    r = refresh();
    EXPECT_EQ(column(r, 1), (QStringList {u"2"_s, u"1"_s, u"3"_s, QString()}));
}

TEST_F(ResultsRefreshTest, FilteredQRankListsTheShownCarsInOrder)
{
    input.SortByQRank = true;
    addRankedCars(4);
    const QString classes[] = {u"A"_s, u"B"_s, u"A"_s, u"B"_s};
    for (int32_t i = 0; i < 4; ++i) {
        s.car(i).ClassName = classes[i];
        s.car(i).QualifyingPosition = i + 1;
    }
    s.addClass(u"A"_s);
    s.addClass(u"B"_s);
    input.ClassItems = {{u"A"_s, false}, {u"B"_s, true}};
    s.model.BestTimeScoreboard = ResultsSession::order({0, 1, 2, 3});

    const ResultsRefresh r = refresh();
    // The shown cars close up: positions 2 and 4 land in rows 0 and 1, not in rows 1 and 3.
    EXPECT_EQ(column(r, 1), (QStringList {u"2"_s, u"4"_s, QString(), QString()}));
    EXPECT_EQ(r.RowCars, (std::vector<int32_t> {1, 3, -1, -1}));
    EXPECT_EQ(r.CarsOnTrack, 4);
    // Filtering hands out no positions of its own.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(s.car(i).QualifyingPosition, i + 1);
}

TEST_F(ResultsRefreshTest, QRankPlusWritesEachCarAtItsRankAfterTheChosenLap)
{
    input.SortByQRankPlus = true;
    // The lap is an index into QLapTimes, whose entry 0 is a blank lap here. Rank 2 puts car "1"
    // in row 1, rank 1 puts car "3" in row 0, and rank 0 leaves car "2" out.
    input.QRankLap = 1;
    addRankedCars(3);
    const int32_t ranks[] = {2, 0, 1};
    for (int32_t i = 0; i < 3; ++i) {
        TLapTimes lap;
        lap.Rank = ranks[i];
        s.car(i).QLapTimes = {TLapTimes {}, lap};
    }
    // This order keeps the row count of the previous grid, hence six rows for three cars. The
    // input holds only a pointer, so the table must outlive the refresh.
    const CellTable previous(6, 3);
    input.Previous = &previous;
    ResultsRefresh r = refresh();
    EXPECT_EQ(
        column(r, 1), (QStringList {u"3"_s, u"1"_s, QString(), QString(), QString(), QString()}));
    EXPECT_EQ(r.CarsOnTrack, 0);
    EXPECT_FALSE(r.UncheckSortByQRankPlus);

    // Without a lap the item goes off and the grid stays as it was.
    input.QRankLap = -1;
    input.Previous = &r.Cells;
    // The result needs its own variable: input.Previous points into r, and assigning to r would
    // overwrite the grid it is compared with.
    const ResultsRefresh unchanged = refresh();
    EXPECT_TRUE(unchanged.UncheckSortByQRankPlus);
    EXPECT_EQ(unchanged.Cells, r.Cells);
}

TEST_F(ResultsRefreshTest, PositionGainsOnlyWithAnImpColumn)
{
    addRankedCars(3);
    s.car(0).StartPosition = 3; // +2
    s.car(1).StartPosition = 1; // -1
    s.car(2).StartPosition = 3; // 0
    EXPECT_TRUE(refresh().PositionGains.empty());
    input.Codes << u"imp"_s;
    // A gain is the starting position less the rank, as in 3 - 1 = 2. The list runs from the
    // smallest up, not in row order, which would be 2, -1, 0.
    EXPECT_EQ(refresh().PositionGains, (std::vector<int32_t> {-1, 0, 2}));
}

TEST_F(ResultsRefreshTest, ReplayViewIsWhatTheRowsShow)
{
    addRankedCars(2);
    TReplayState &replay = s.model.ReplayState;
    replay.Active = 1;
    replay.SessionInfo = s.model.LiveSessionInfo;
    TCompetitorInfo old;
    old.Number = u"77"_s;
    old.Rank = 1;
    replay.Competitors = {old};
    // Index 0 now means the replay's own field, so the row shows 77 and not live car "1".
    replay.OverallScoreboard = ResultsSession::order({0});
    EXPECT_EQ(column(refresh(), 1), (QStringList {u"77"_s, QString(), QString(), QString()}));
}

TEST(ResultsRowForCarTest, QualifyingOrderPicksTheQualifyingPosition)
{
    ResultsSession s;
    TCompetitorInfo car;
    car.Rank = 6;
    car.QualifyingPosition = 2;
    EXPECT_EQ(ResultsRowForCar(s.model, car, true), 6); // only the placeholder entry
    s.model.BestTimeScoreboard = ResultsSession::order({0, 1, 2});
    EXPECT_EQ(ResultsRowForCar(s.model, car, true), 2);
    // Without a position the car goes after the three listed ones, to row 3 + 1 = 4.
    car.QualifyingPosition = 0;
    EXPECT_EQ(ResultsRowForCar(s.model, car, true), 4);
    EXPECT_EQ(ResultsRowForCar(s.model, car, false), 6);
}

} // namespace
} // namespace vantrel
