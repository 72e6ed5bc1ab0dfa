/*
 * Checks how line crossings become the line chart. Crossings enter either one at a time through
 * cross(), or as rows of an in-memory SQLite table that LoadCrossings reads above the last IDX it
 * has handled. Both ways fill the model's LapDetailList: groups, each with one list of crossings
 * per timing line. The chart shows these as columns, column 0 first and then the lines of group
 * after group, so line l of group g is column 1 + g * lines + l; rows 0 and 1 are titles and cars
 * start at row 2. The later tests take cell styles, the selection details and the scrolling from
 * that chart.
 */
#include "analysis/linechart/linechart.h"
#include "analysis/linechart/linechartcells.h"

#include "model/linechartcounters.h"
#include "model/sessionmodel.h"
#include "store/sessionschema.h"
#include "store/tabledefinition.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// A session in milliseconds with the timing lines SF, L1 and L2 (more may be added), cars
// given by number, and a chart whose clock stands still.
class LineChartTest : public testing::Test
{
protected:
    LineChartTest()
    {
        model.LiveSessionInfo.TimeUnit = 1;
        model.LiveSessionInfo.Decimals = 3;
        model.LiveSessionInfo.RunType = u"P"_s;
        // The order fixes the line indexes: SF is 0, L1 is 1 and L2 is 2. A line added by a test
        // comes after them.
        for (const QString &name : {u"SF"_s, u"L1"_s, u"L2"_s})
            addLine(name);
        // The clock gives the same value every time, so group keys that rise cannot come from time
        // passing.
        chart.clock = [] { return 46000.5; };
        // Kept in a list so that a test can count the messages and look into them.
        chart.log = [this](const QString &text) { logged << text; };
    }

    void addLine(const QString &name, const QString &trackLine = {}, double distance = 100)
    {
        TTimeLine line;
        line.Name = name;
        // A line normally stands for itself. Naming another line here makes its crossings show in
        // that line's column.
        line.TrackLine = trackLine.isEmpty() ? name : trackLine;
        line.LapDistance = distance;
        model.TrackData.TimeLines.append(line);
    }

    // Returns the car's index in LiveCompetitors, which the scoreboard entries use. Cars that only
    // appear in cross() have no record, and the chart has to place them without one.
    int32_t addCar(const QString &number, int32_t rank = 0)
    {
        TCompetitorInfo car;
        car.Number = number;
        car.Rank = rank;
        car.FirstName = u"Ann"_s;
        car.LastName = u"Driver"_s + number;
        return int32_t(model.LiveCompetitors.append(car));
    }

    void cross(const QString &number, const QString &line, int64_t elapsed, int32_t lap = 1,
        int32_t leaderLap = -1, const QString &status = u"G"_s, const QString &crossing = u"T"_s,
        std::optional<int64_t> tod = std::nullopt)
    {
        chart.AddCrossing(model,
            {line, number, elapsed, lap, status, crossing, tod.value_or(elapsed + 36000000),
                leaderLap});
    }

    // The car numbers of group g's list at line l.
    QStringList list(int32_t g, int32_t l) const
    {
        QStringList numbers;
        for (const TCrossingInfo &c : model.LapDetailList[g].Lines[l].Crossings)
            numbers << c.Number;
        return numbers;
    }

    SessionModel model;
    LineChart chart;
    QStringList logged;
};

TEST_F(LineChartTest, GroupsSpanTheirLinesColumnsAndACarSeenTwiceOpensAGroup)
{
    // Practice, no car records: a car already in the newest SF list opens group 1; the still
    // clock does not stop it.
    cross(u"5"_s, u"SF"_s, 1000);
    cross(u"5"_s, u"L1"_s, 2000);
    cross(u"5"_s, u"L2"_s, 3000);
    cross(u"5"_s, u"SF"_s, 4000, 2);
    cross(u"5"_s, u"L1"_s, 5000, 2);
    cross(u"5"_s, u"L2"_s, 6000, 2);
    ASSERT_EQ(model.LapDetailList.length(), 2);
    EXPECT_LT(model.LapDetailList[0].Key, model.LapDetailList[1].Key);
    // The index column plus two groups of three lines.
    EXPECT_EQ(chart.columnCount(), 7);
    for (int c = 1; c <= 6; ++c) {
        EXPECT_EQ(chart.cell(c, 2).number, u"5"_s) << c;
        // Columns 1 to 3 are group 0 and 4 to 6 are group 1, so the line titles repeat every three
        // columns.
        EXPECT_EQ(chart.cell(c, 1).text, (QStringList {u"SF"_s, u"L1"_s, u"L2"_s}[(c - 1) % 3]));
    }
    EXPECT_TRUE(chart.cell(4, 0).text.startsWith(u"2 L ("_s)) << chart.cell(4, 0).text.toStdString();
    // The lap is padded with blanks to three characters.
    EXPECT_EQ(chart.indexRows().at(2).lap, u"  2"_s);
}

// With a record in the model, the car carries its own place in the chart, and each crossing moves
// it on.
TEST_F(LineChartTest, CarWithRecordFollowsItsPosition)
{
    addCar(u"5"_s);
    for (int lap = 1; lap <= 2; ++lap) {
        // All three names have two letters, so the crossings of one lap share one elapsed time,
        // 10002 and then 20002. Line name and lap tell them apart.
        for (const QString &line : {u"SF"_s, u"L1"_s, u"L2"_s})
            cross(u"5"_s, line, lap * 10000 + line.size(), lap);
    }
    EXPECT_EQ(list(1, 2), QStringList {u"5"_s});
    EXPECT_EQ(chart.cell(6, 2).text, u"5"_s);
    EXPECT_EQ(model.LiveCompetitors[0].Int4249, 5);
}

TEST_F(LineChartTest, PitLineShowsInItsTrackLinesColumn)
{
    addLine(u"PL"_s, u"L1"_s);
    cross(u"3"_s, u"SF"_s, 1000);
    cross(u"7"_s, u"PL"_s, 2000, 1, -1, u"G"_s, u"P"_s);
    EXPECT_EQ(chart.cell(2, 2).text, u"7P"_s);
    EXPECT_TRUE(chart.columnHidden(4));
    EXPECT_FALSE(chart.columnHidden(2));
    EXPECT_TRUE(model.LapDetailList[0].Lines[3].Crossings.isEmpty());
}

// The same car at the same line would normally open a new group, as in the first test. An
// identical elapsed time marks it as the same crossing read again, and it is dropped.
TEST_F(LineChartTest, RowReadTwiceStaysOneEntry)
{
    cross(u"3"_s, u"SF"_s, 1000);
    cross(u"3"_s, u"SF"_s, 1000);
    EXPECT_EQ(list(0, 0), QStringList {u"3"_s});
}

struct LineChartOrderCase
{
    int32_t lap;
    const char *first;
};
class LineChartOrder : public LineChartTest, public testing::WithParamInterface<LineChartOrderCase>
{
};

// Covers both orders with the same two crossings, changing only the lap. The list in the model and
// the cell in the chart have to agree on who is first.
TEST_P(LineChartOrder, FirstLapByTimeOfDayLaterByElapsed)
{
    const LineChartOrderCase c = GetParam();
    // A crossed earlier by elapsed time, B earlier by time of day.
    cross(u"A"_s, u"L1"_s, 1000, c.lap, -1, u"G"_s, u"T"_s, 900);
    cross(u"B"_s, u"L1"_s, 2000, c.lap, -1, u"G"_s, u"T"_s, 500);
    // value(0) gives an empty string on an empty list, so a lost crossing fails the comparison and
    // does not run past the end.
    EXPECT_EQ(list(0, 1).value(0), QString::fromLatin1(c.first));
    EXPECT_EQ(chart.cell(2, 2).number, QString::fromLatin1(c.first));
}

INSTANTIATE_TEST_SUITE_P(Laps, LineChartOrder,
    testing::Values(LineChartOrderCase {1, "B"}, LineChartOrderCase {2, "A"}));

TEST_F(LineChartTest, LappedCarBeforeTheLeaderGoesToThePreviousGroup)
{
    model.LiveSessionInfo.RunType = u"R"_s;
    addCar(u"1"_s, 1);
    addCar(u"9"_s, 2);
    cross(u"1"_s, u"L1"_s, 1000, 2, 1);
    cross(u"1"_s, u"SF"_s, 2000, 2, 2);
    // The leader has already opened group 2 at SF but has not reached L1 in it. Car 9, a lap down,
    // therefore goes behind the leader's last L1 crossing in group 1, and its text gets a minus.
    cross(u"9"_s, u"L1"_s, 2500, 1, 2);
    EXPECT_EQ(list(1, 1), (QStringList {u"1"_s, u"9"_s}));
    EXPECT_TRUE(list(2, 1).isEmpty());
    EXPECT_EQ(chart.cell(5, 3).text, u"9-"_s);
}

TEST_F(LineChartTest, LineOfUnknownDistanceHiddenInLaterGroups)
{
    cross(u"5"_s, u"SF"_s, 1000);
    // Changed between the two crossings, so group 0 already exists and group 1 is opened with the
    // distance unknown. Column 3 is L2 in group 0, column 6 is L2 in group 1.
    model.TrackData.TimeLines[2].LapDistance = -1;
    cross(u"5"_s, u"SF"_s, 4000, 2);
    EXPECT_FALSE(chart.columnHidden(3));
    EXPECT_TRUE(chart.columnHidden(6));
}

TEST_F(LineChartTest, LeaderLapsAppendGroupsOnAStillClock)
{
    model.LiveSessionInfo.RunType = u"R"_s;
    addCar(u"1"_s, 1);
    // The very first crossing already carries leader lap 3, so groups 0 to 3 have to be made in
    // one go. The clock does not move between them, yet their keys must keep rising. The car then
    // stands in column 1 + 3 * 3 = 10.
    cross(u"1"_s, u"SF"_s, 1000, 3, 3);
    ASSERT_EQ(model.LapDetailList.length(), 4);
    for (int g = 1; g < 4; ++g)
        EXPECT_LT(model.LapDetailList[g - 1].Key, model.LapDetailList[g].Key);
    EXPECT_EQ(chart.cell(10, 2).text, u"1"_s);
}

// --- Loading ---

class LineChartLoad : public LineChartTest
{
protected:
    void SetUp() override
    {
        // Qt keeps connections in one list for the whole program, so each test takes a name of its
        // own.
        m_name = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        // SQLite drops an in-memory database when its connection closes; every test starts with an
        // empty table.
        db.setDatabaseName(u":memory:"_s);
        ASSERT_TRUE(db.open());
        createTable(db, *findTableDef(u"LineCrossingLog"_s));
    }
    void TearDown() override
    {
        // The handle is a temporary that is gone by the end of this statement. removeDatabase
        // needs that: no QSqlDatabase or query on the connection may still be alive when it runs.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // Writes one row of the crossing log. An invalid QVariant is bound as NULL, which is how the
    // tests leave out a leader lap or a crossing status; a negative time of day is replaced as in
    // cross().
    void row(int idx, const QString &number, const QString &line, qint64 elapsed, int lap,
        QVariant leaderLap = QVariant(), qint64 tod = -1, QVariant crossing = u"T"_s)
    {
        QSqlQuery q(db());
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(q.prepare(u"INSERT INTO LineCrossingLog (IDX, Number, TimeLine, ElapsedTime, "
                              u"TOD, Lap, LeaderLap, TrackStatus, CrossingStatus) "
                              u"VALUES (?, ?, ?, ?, ?, ?, ?, 'G', ?)"_s));
        // Bound by position, so the calls must keep the order of the column list above.
        q.addBindValue(idx);
        q.addBindValue(number);
        q.addBindValue(line);
        q.addBindValue(elapsed);
        q.addBindValue(tod < 0 ? elapsed + 36000000 : tod);
        q.addBindValue(lap);
        q.addBindValue(leaderLap);
        q.addBindValue(crossing);
        ASSERT_TRUE(q.exec());
    }

    bool load() { return chart.LoadCrossings(model, db()); }

    QString m_name;
};

TEST_F(LineChartLoad, ReadsRowsAboveTheLastIdxInTimeOrder)
{
    // Its elapsed time of 50 would put X at the top, so its absence shows that IDX 120 was not
    // read. Lap 3 is used because lap 1 is sorted by time of day, which would hide whether equal
    // elapsed times keep their arrival order.
    row(120, u"X"_s, u"SF"_s, 50, 3);
    // Equal elapsed times keep their arrival order: the query's, by time of day.
    row(121, u"A"_s, u"SF"_s, 100, 3, {}, 500);
    row(122, u"B"_s, u"SF"_s, 100, 3, {}, 400);
    model.LiveSessionInfo.Int1121 = 120;
    ASSERT_TRUE(load());
    EXPECT_EQ(list(0, 0), (QStringList {u"B"_s, u"A"_s}));
    EXPECT_EQ(LineChartLastIdx(model), 122);
    const QString text = LineChart::CrossingQueryText(120);
    EXPECT_TRUE(text.contains(u"WHERE IDX>120 ORDER BY TOD, ElapsedTime, [TimeStamp], IDX"_s))
        << text.toStdString();
}

TEST_F(LineChartLoad, RaceWaitsForItsLeader)
{
    model.LiveSessionInfo.RunType = u"R"_s;
    const int32_t car = addCar(u"1"_s, 1);
    row(1, u"1"_s, u"SF"_s, 100, 1);
    // A race without a known leader is not an error: the load succeeds, places nothing and leaves
    // the last IDX at 0. The row therefore comes up again in the next load.
    ASSERT_TRUE(load());
    EXPECT_TRUE(model.LapDetailList.isEmpty());
    EXPECT_EQ(LineChartLastIdx(model), 0);
    // Entry 0 is only a filler; the leader is read from entry 1.
    model.OverallScoreboard = {TScoreboard {}, TScoreboard {car, 0}};
    ASSERT_TRUE(load());
    EXPECT_EQ(list(0, 0), QStringList {u"1"_s});
    EXPECT_EQ(chart.RaceLeader, u"1"_s);
}

struct LineChartRestartCase
{
    const char *before;
    int32_t expected;
};
class LineChartRestart : public LineChartLoad,
                         public testing::WithParamInterface<LineChartRestartCase>
{
};

// Car 4 has no crossings and is put at position 1 by hand; car 6 is at 3, the start of group 1. A
// change from R to G lifts both to 4, while a change from Y to G leaves them at 1 and 3.
TEST_P(LineChartRestart, RedToGreenRaisesEveryPosition)
{
    const LineChartRestartCase c = GetParam();
    const int32_t car = addCar(u"4"_s);
    addCar(u"6"_s);
    row(1, u"6"_s, u"SF"_s, 100, 1);
    row(2, u"6"_s, u"SF"_s, 200, 2);
    model.LiveSessionInfo.TrackStatus = QString::fromLatin1(c.before);
    ASSERT_TRUE(load()); // two groups: ColCount 7
    model.LiveCompetitors[car].Int4249 = 1;
    model.LiveSessionInfo.TrackStatus = u"G"_s;
    // No new rows this time; only the track status differs from the one seen by the first load.
    ASSERT_TRUE(load());
    EXPECT_EQ(model.LiveCompetitors[car].Int4249, c.expected);
    EXPECT_EQ(model.LiveCompetitors[1].Int4249, std::max(3, c.expected));
}

INSTANTIATE_TEST_SUITE_P(Statuses, LineChartRestart,
    testing::Values(LineChartRestartCase {"R", 4}, LineChartRestartCase {"Y", 1}));

TEST_F(LineChartLoad, NullsAndOutOfRangeLaps)
{
    model.LiveSessionInfo.RunType = u"R"_s;
    const int32_t car = addCar(u"1"_s, 1);
    model.OverallScoreboard = {TScoreboard {}, TScoreboard {car, 0}};
    row(1, u"1"_s, u"SF"_s, 100, 1); // null LeaderLap: placed as -1, in the newest group
    row(2, u"1"_s, u"L1"_s, 200, 1, 0, -1, QVariant()); // null CrossingStatus: skipped
    row(3, u"1"_s, u"L2"_s, 300, 1, 99999); // beyond the feed's laps: dropped and logged
    ASSERT_TRUE(load());
    // A leader lap of 99999 must not create groups up to that number.
    ASSERT_EQ(model.LapDetailList.length(), 1);
    EXPECT_EQ(list(0, 0), QStringList {u"1"_s});
    EXPECT_TRUE(list(0, 1).isEmpty());
    EXPECT_TRUE(list(0, 2).isEmpty());
    // Skipped and dropped rows count as read too, so the last IDX moves past them. That is why
    // correcting row 2 below changes nothing.
    EXPECT_EQ(LineChartLastIdx(model), 3);
    // Only the row with the impossible lap writes a message; the one without a crossing status is
    // passed over silently.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().contains(u"99999"_s));

    QSqlQuery fix(db());
    ASSERT_TRUE(fix.exec(u"UPDATE LineCrossingLog SET CrossingStatus = 'T' WHERE IDX = 2"_s));
    ASSERT_TRUE(load());
    EXPECT_TRUE(list(0, 1).isEmpty()); // read once for good
}

// Reset has to undo everything that loading leaves behind, including the last IDX in the model. If
// that stayed, the second load would find no rows and the chart would be empty.
TEST_F(LineChartLoad, RefreshTwiceGivesTheSameChart)
{
    addCar(u"5"_s);
    addCar(u"8"_s);
    int idx = 1;
    for (int lap = 1; lap <= 3; ++lap) {
        for (const QString &line : {u"SF"_s, u"L1"_s, u"L2"_s}) {
            // idx grows with every row, so the times rise along the lap: 10010, 10030, 10050. Car
            // 8 follows 5 ms after car 5 and so stands in row 3.
            const qint64 elapsed = lap * 10000 + idx * 10;
            row(idx, u"5"_s, line, elapsed, lap);
            row(idx + 1, u"8"_s, line, elapsed + 5, lap);
            idx += 2;
        }
    }
    const auto snapshot = [this] {
        QStringList texts;
        for (int c = 0; c < chart.columnCount(); ++c) {
            for (int r = 0; r < chart.rowCount(); ++r)
                texts << chart.cell(c, r).text;
        }
        return texts;
    };
    chart.Reset(model);
    ASSERT_TRUE(load());
    const QStringList first = snapshot();
    chart.Reset(model);
    ASSERT_TRUE(load());
    EXPECT_EQ(snapshot(), first);
    EXPECT_EQ(model.LapDetailList.length(), 3);
    EXPECT_EQ(chart.cell(7, 3).number, u"8"_s);
}

// Loads after every single row and updates the same table each time, then compares it with one
// built from scratch. Any cell that a partial update failed to move or clear shows up as a
// difference.
TEST_F(LineChartLoad, ColumnByColumnCellsMatchAWholeBuild)
{
    addCar(u"5"_s);
    addCar(u"8"_s);
    chart.visibleColumns = 2; // most columns are left to placement alone
    CellTable cells;
    int idx = 1;
    for (int lap = 1; lap <= 3; ++lap) {
        for (const QString &line : {u"SF"_s, u"L1"_s, u"L2"_s}) {
            // Car 8 crosses first, then car 5 a little earlier: the ordering moves cells down.
            row(idx, u"8"_s, line, lap * 10000 + idx * 10 + 5, lap);
            ASSERT_TRUE(load());
            UpdateLineChartCells(cells, chart, model, LineChartColours {}, u"8"_s, false);
            row(idx + 1, u"5"_s, line, lap * 10000 + idx * 10, lap);
            ASSERT_TRUE(load());
            UpdateLineChartCells(cells, chart, model, LineChartColours {}, u"8"_s, false);
            idx += 2;
        }
    }
    // Colours and car number are the same as in the updates; otherwise the styles would differ for
    // a reason that has nothing to do with the updating.
    EXPECT_EQ(cells, LineChartCells(chart, model, LineChartColours {}, u"8"_s));
    // The table is addressed row first, and its row 1 is grid row 2. Column 4 is SF in group 1,
    // where car 5 at 20070 arrived after car 8 at 20075 but has to stand above it.
    EXPECT_EQ(cells.at(1, 4).Text, u"5"_s);
}

// --- Cells and navigation ---

struct LineChartStyleCase
{
    const char *text;
    const char *number;
    int32_t gridRow;
    TColor background;
    TColor font;
    bool outline;
};
class LineChartStyle : public testing::TestWithParam<LineChartStyleCase>
{
};

// The letters after the number choose the colours and are not drawn: the drawn text is the bare
// number in every case.
TEST_P(LineChartStyle, MarkersColourTheCell)
{
    const LineChartStyleCase c = GetParam();
    LineChartColours colours;
    // White and silver differ, so a case can tell a plain cell from a shaded one.
    colours.window = Colors::White;
    colours.shaded = Colors::Silver;
    const CellStyle style = LineChartCrossingStyle(QString::fromLatin1(c.text),
        QString::fromLatin1(c.number), c.gridRow, QString(), false, colours);
    EXPECT_EQ(style.Background, c.background) << c.text;
    EXPECT_EQ(style.Font, c.font) << c.text;
    EXPECT_EQ(style.OutlineWidth > 0, c.outline) << c.text;
    EXPECT_EQ(style.DrawnText, QString::fromLatin1(c.number));
}

INSTANTIATE_TEST_SUITE_P(Markers, LineChartStyle,
    testing::Values(LineChartStyleCase {"12YP-", "12", 2, Colors::Yellow, Colors::Red, true},
        LineChartStyleCase {"7R", "7", 3, Colors::Red, Colors::White, false},
        LineChartStyleCase {"5U", "5", 3, Colors::Aqua, Colors::Black, false},
        LineChartStyleCase {"7K", "7", 2, Colors::White, Colors::Black, false},
        LineChartStyleCase {"7K", "7", 3, Colors::White, Colors::Black, false},
        // A car called R5 is not a red-flag crossing of car 5.
        LineChartStyleCase {"R5Y", "R5", 3, Colors::Yellow, Colors::Black, false},
        LineChartStyleCase {"9", "9", 2, Colors::Silver, Colors::Black, false}));

// Car 3 crossed SF first under Y, so the title is yellow although car 4 followed under G. The
// first car is looked up for each line separately, which makes L1 lime.
TEST_F(LineChartTest, HeaderTakesItsFirstCarsStatusColour)
{
    cross(u"3"_s, u"SF"_s, 1000, 1, -1, u"Y"_s);
    cross(u"4"_s, u"SF"_s, 1100, 1, -1, u"G"_s);
    cross(u"3"_s, u"L1"_s, 2000, 1, -1, u"G"_s);
    const CellTable cells = LineChartCells(chart, model, LineChartColours {}, QString());
    EXPECT_EQ(cells.title(1).Style.Background, Colors::Yellow);
    // The title draws S/F, while the chart's own cell text for that line remains SF.
    EXPECT_EQ(cells.title(1).Style.DrawnText, u"S/F"_s);
    EXPECT_EQ(cells.title(2).Style.Background, Colors::Lime);
    EXPECT_EQ(cells.title(3).Style.Background, LineChartColours {}.title); // nobody crossed L2
    EXPECT_EQ(cells.at(1, 1).Text, u"3Y"_s); // grid row 2
    EXPECT_EQ(cells.at(1, 0).Text, u"1"_s);
}

TEST_F(LineChartTest, SelectionShowsTheCarsAroundIt)
{
    addCar(u"3"_s);
    // The crossing times are 2500, 3000 and 3500, so neighbours are 500 ms apart. Only car 3 has a
    // record and with it a driver name.
    for (const QString &n : {u"3"_s, u"4"_s, u"5"_s})
        cross(n, u"L1"_s, 1000 + n.toInt() * 500, 1);
    LineChartDetails details;
    LineChartSelect(chart, model, 2, 3, details); // L1's second car
    EXPECT_EQ(details.carInFront, u"# 3"_s);
    // Own time less that of the car behind: 3000 - 3500 = -500 ms, shown with the session's three
    // decimals.
    EXPECT_EQ(details.gapBehind, u"-0.500"_s);
    EXPECT_EQ(details.carBehind, u"# 5"_s);
    EXPECT_EQ(details.gapLead, u"+0.500"_s);
    EXPECT_EQ(details.lap, u"1 - L1"_s);
    LineChartSelect(chart, model, 2, 2, details);
    EXPECT_EQ(details.number, u"3"_s);
    EXPECT_EQ(details.driver, u"Ann Driver3"_s);
    // The same details object goes through all three calls. Selecting a title clears the number,
    // but the car behind is still the one from the selection of car 3.
    LineChartSelect(chart, model, 2, 0, details); // a title: the car labels keep their texts
    EXPECT_TRUE(details.number.isEmpty());
    EXPECT_EQ(details.carBehind, u"# 4"_s);
}

TEST_F(LineChartTest, LapIndexAndButtonsScroll)
{
    addCar(u"1"_s);
    for (int lap = 10; lap <= 14; lap += 2)
        cross(u"1"_s, u"SF"_s, lap * 1000, lap);
    // Groups open at laps 10, 12 and 14.
    EXPECT_EQ(LineChartLapColumn(model, 12), 4);
    // No group opens at lap 11, so the next one, at lap 12, is taken. A lap beyond the last group
    // gives the last group's first column, 7.
    EXPECT_EQ(LineChartLapColumn(model, 11), 4);
    EXPECT_EQ(LineChartLapColumn(model, 99), 7);
    EXPECT_EQ(LineChartPageLeft(1, 8), 1);
    // A page moves by one column less than is visible, so one column stays in view: 20 - 7 = 13 to
    // the left and 1 + 7 = 8 to the right. The left stops at column 1. With 10 as the limit the
    // right stops at 3, where the eight columns end exactly at 10.
    EXPECT_EQ(LineChartPageLeft(20, 8), 13);
    EXPECT_EQ(LineChartPageRight(1, 8, 10), 3);
    EXPECT_EQ(LineChartPageRight(1, 8, 40), 8);
    EXPECT_EQ(LineChartCarAt(chart, 4, 2), u"1"_s);
    // Row 1 holds line titles, so there is no car to return.
    EXPECT_TRUE(LineChartCarAt(chart, 4, 1).isEmpty());
}

} // namespace
} // namespace vantrel
