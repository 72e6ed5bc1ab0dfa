/*
 * Checks the driver performance statistics from the typed lap count through to the displayed
 * cells. The first tests call the calculation directly on hand-built laps; the two fixtures then
 * supply a session model and an SQLite database held in memory. The last test joins the later
 * stages: rows are written by driver and car, read back as a work table and turned into cells.
 * Comparison counts follow one rule throughout: a value up to 1 is a share of the laps, a larger
 * one a number of laps.
 */
#include "analysis/monitors/driverperformance.h"

#include "analysis/worktable/worktablerows.h"
#include "model/sessionmodel.h"
#include "store/tabledefinition.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

TLapTimes lap(int64_t ms, const QString &driver, const QString &status = u"G"_s)
{
    TLapTimes l;
    l.LapTime = ms;
    l.Driver = driver;
    l.TrackStatus = status;
    return l;
}

// A car whose sorted laps are given fastest first.
TCompetitorInfo car(const QString &number, std::initializer_list<TLapTimes> laps)
{
    TCompetitorInfo c;
    c.Number = number;
    for (const TLapTimes &l : laps)
        c.SortedLaps.append(l);
    return c;
}

TEST(DriverPerformance, LapCountsFromCountsAndFractions)
{
    struct Case
    {
        double count;
        int32_t laps;
        int32_t expected;
    };
    // Halves round to the even number: 0.25 of 10 laps is 2.5 and gives 2, 0.35 gives 3.5 and so
    // 4, 0.15 gives 1.5 and so 2. A count above 1 ignores the laps driven, so 3 stays 3 with two
    // laps and 2.5 becomes 2 with none.
    const Case cases[]
        = {{3, 2, 3}, {0.25, 10, 2}, {1, 7, 7}, {0.35, 10, 4}, {2.5, 0, 2}, {0.15, 10, 2}};
    for (const Case &c : cases)
        EXPECT_EQ(ComparisonLapCount(c.count, c.laps), c.expected) << c.count << " " << c.laps;
}

TEST(DriverPerformance, AnswersAndTitles)
{
    EXPECT_EQ(ParseComparisonCount(u"1"_s), 1.0) << "1 means every lap";
    EXPECT_EQ(ParseComparisonCount(u"150%"_s), 1.5);
    // 1.5 is above 1 and therefore a lap count, rounded to 2; it does not mean 15 of the 10 laps.
    EXPECT_EQ(ComparisonLapCount(*ParseComparisonCount(u"150%"_s), 10), 2);
    EXPECT_EQ(ParseComparisonCount(u"25%"_s), 0.25);
    EXPECT_EQ(ParseComparisonCount(u"0.5"_s), 0.5);
    EXPECT_EQ(ParseComparisonCount(u"5"_s), 5.0);
    EXPECT_EQ(ParseComparisonCount(u"five"_s), std::nullopt);
    EXPECT_EQ(ComparisonTitle(3), u"Top 3"_s);
    EXPECT_EQ(ComparisonTitle(0.25), u"Top 25%"_s);
    EXPECT_EQ(ComparisonText(10), u"10"_s);
}

TEST(DriverPerformance, RowOfADriver)
{
    const TCompetitorInfo c = car(u"7"_s,
        {lap(0, u"Ann"_s), lap(60000, u"Ann"_s), lap(61000, u"Bob"_s), lap(62000, u"Ann"_s, u"Y"_s),
            lap(-1, u"Ann"_s, u"Y"_s)});
    // Three laps asked of two timed ones: Top_A stays 0; the untimed laps count in Laps and GL.
    const auto ann = DriverPerformanceOf(c, u"Ann"_s, 3, 2, 1);
    ASSERT_TRUE(ann);
    EXPECT_EQ(ann->Laps, 4);
    EXPECT_EQ(ann->GL, 2);
    // The laps of 0 and -1 come first in the sorted list but are no times, so the fastest is 60000
    // ms.
    EXPECT_DOUBLE_EQ(ann->FastTime, 60.0);
    EXPECT_DOUBLE_EQ(ann->Top_A, 0.0);
    // The mean of Ann's two timed laps, (60000 + 62000) / 2; the yellow lap counts here although
    // GL leaves it out.
    EXPECT_DOUBLE_EQ(ann->Top_B, 61.0);
    // A count of 1 or less is a fraction: 100 % of Ann's 4 laps.
    EXPECT_DOUBLE_EQ(DriverPerformanceOf(c, u"Ann"_s, 1, 0.25, 1)->Top_B, 60.0);
    // A driver without a lap in this car gives no result at all, not a row of zeros.
    EXPECT_FALSE(DriverPerformanceOf(c, u"Cy"_s, 3, 10, 1));
    // Time units of 10 per millisecond.
    EXPECT_DOUBLE_EQ(DriverPerformanceOf(c, u"Bob"_s, 1, 1, 10)->FastTime, 6.1);
    // The sum of many long laps does not overflow.
    TCompetitorInfo endurance;
    endurance.Number = u"1"_s;
    // 400 laps of 10,000,000 add up to 4,000,000,000, beyond a signed 32-bit integer, while their
    // mean is still 10,000 s.
    for (int i = 0; i < 400; ++i)
        endurance.SortedLaps.append(lap(int64_t(10'000'000), u"Ann"_s));
    EXPECT_DOUBLE_EQ(DriverPerformanceOf(endurance, u"Ann"_s, 400, 10, 1)->Top_A, 10000.0);
}

class DriverPerformanceModel : public testing::Test
{
protected:
    void add(TCompetitorInfo c, int32_t classIndex = 0, const QString &className = u"GT"_s,
        bool selected = false)
    {
        c.ClassIndex = classIndex;
        c.ClassName = className;
        c.Selected = selected;
        model.LiveCompetitors.append(c);
        // Refreshed after each car so that both lists hold the same field in the same order.
        model.ViewCompetitors = model.LiveCompetitors;
    }
    SessionModel model;
};

TEST_F(DriverPerformanceModel, RowsPerDriverAndCar)
{
    add(car(u"7"_s, {lap(60000, u"Ann"_s), lap(61000, u"Bob"_s)}));
    add(car(u"1234"_s, {lap(59000, u"Ann"_s)}));
    // Rows follow the order of the requested pairs; the fourth pair asks for car 99 and is left
    // out.
    const auto rows = DriverPerformanceRows(model,
        {{u"Ann"_s, u"7"_s}, {u"Bob"_s, u"7"_s}, {u"Ann"_s, u"1234"_s}, {u"Ann"_s, u"99"_s}}, 3,
        10);
    ASSERT_EQ(rows.size(), 3u) << "a car not in the field gives no row";
    EXPECT_EQ(rows[0].Car, u"7"_s);
    EXPECT_EQ(rows[1].Driver, u"Bob"_s);
    EXPECT_EQ(rows[2].Car, u"1234"_s) << "four characters kept";
}

TEST_F(DriverPerformanceModel, CarListRule)
{
    // Car 2 is the only selected one and car 4 becomes the team car, both in class P. The GT cars
    // 1 and 3 can therefore get in only through the class rules.
    add(car(u"1"_s, {}), 0, u"GT"_s);
    add(car(u"2"_s, {}), 1, u"P"_s, true);
    add(car(u"3"_s, {}), 0, u"GT"_s);
    add(car(u"4"_s, {}), 1, u"P"_s);

    CarListChoice choice;
    choice.TeamCars = u"4"_s;
    choice.ShowAll = true;
    choice.ExcludeOtherClasses = true;
    // No own car: only team and selected cars.
    EXPECT_EQ(DriverPerformanceCars(model, choice), (QStringList {u"2"_s, u"4"_s}));
    // With GT as the own class, cars 1 and 3 join; 2 and 4 stay although they belong to another
    // class.
    model.TeamCarInfo.ClassName = u"GT"_s;
    model.TeamCarInfo.ClassIndex = 0;
    EXPECT_EQ(DriverPerformanceCars(model, choice), (QStringList {u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    choice.ExcludeOtherClasses = false;
    choice.CheckedClasses = {u"P"_s};
    EXPECT_EQ(DriverPerformanceCars(model, choice), (QStringList {u"2"_s, u"4"_s}));
    // Nothing qualifies: Show All Cars becomes checked.
    CarListChoice none;
    // The choice is changed by the call: an empty result switches its ShowAll on, which the last
    // line reads back.
    none.ShowAll = false;
    model.ViewCompetitors[1].Selected = false;
    EXPECT_TRUE(DriverPerformanceCars(model, none).isEmpty());
    EXPECT_TRUE(none.ShowAll);
}

// A private in-memory database with a Stints table.
class DriverPerformanceDatabase : public testing::Test
{
protected:
    void SetUp() override
    {
        // The unique connection name keeps each test's database apart from other connections in
        // the process.
        db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(u":memory:"_s);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(u"CREATE TABLE Stints (Number TEXT, DriverName TEXT)"_s));
        // Covers a repeated driver, a missing driver name, a number that looks like a class filter
        // and a number containing a quote.
        for (const auto &[number, driver] : std::vector<std::pair<QString, QString>> {
                 {u"7"_s, u"Ann"_s}, {u"7"_s, u"Ann"_s}, {u"7"_s, u"Bob"_s}, {u"7"_s, QString()},
                 {u"CLASS=GT"_s, u"Eve"_s}, {u"12\"3"_s, u"Quo"_s}, {u"1234"_s, u"Ann"_s}}) {
            q.prepare(u"INSERT INTO Stints VALUES (?, ?)"_s);
            q.addBindValue(number);
            q.addBindValue(driver);
            ASSERT_TRUE(q.exec());
        }
    }
    void TearDown() override
    {
        db.close();
        // The handle has to let go of the connection before removeDatabase, or Qt warns that it is
        // still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    const QString m_name = QUuid::createUuid().toString();
    QSqlDatabase db;
};

TEST_F(DriverPerformanceDatabase, DriversOfCarsAreBoundNumbers)
{
    // Ann's two stints in car 7 give one entry; the stint without a driver and the empty car
    // number give none.
    const auto drivers = ReadDriversOfCars(
        db, u"Stints"_s, {u"7"_s, u"CLASS=GT"_s, u"12\"3"_s, u"1234"_s, QString()});
    QStringList seen;
    for (const DriverOfCar &d : drivers)
        seen.append(d.Car + u':' + d.Driver);
    // Sorted so that the check does not depend on the order in which the database returns rows.
    seen.sort();
    EXPECT_EQ(seen,
        (QStringList {u"12\"3:Quo"_s, u"1234:Ann"_s, u"7:Ann"_s, u"7:Bob"_s, u"CLASS=GT:Eve"_s}));
    EXPECT_TRUE(ReadDriversOfCars(db, u"Stints"_s, {u"\" OR 1=1 --"_s}).empty());
}

TEST_F(DriverPerformanceDatabase, TableKeepsRowsAndUpdatesByDriverAndCar)
{
    const QString table = DriverPerformanceTableName(1);
    WriteDriverPerformanceTable(
        db, table, {{u"7"_s, u"Ann"_s, 3, 2, 60, 61, 0}, {u"1234"_s, u"Ann"_s, 1, 1, 59, 0, 0}});
    // The second write replaces the values of Ann in car 7 and leaves her row for car 1234 in
    // place, hence two rows and not three or one.
    WriteDriverPerformanceTable(db, table, {{u"7"_s, u"Ann"_s, 4, 3, 59.5, 60, 0}});
    // Car sorts as text, which puts "1234" before "7".
    const WorkTableRows rows = ReadWorkTable(db, table, {u"Car"_s, QString()});
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0].value(rows.fieldIndex(u"Car"_s)).toString(), u"1234"_s);
    EXPECT_EQ(rows.rows[1].value(rows.fieldIndex(u"Laps"_s)).toInt(), 4);

    // P numbers the rows in the order shown; the Top titles follow the counts.
    CellTable cells = WorkTableCells(rows);
    DriverCellOptions options;
    options.CountA = 0.25;
    DriverPerformanceCells(SessionModel(), rows, cells, options);
    EXPECT_EQ(cells.at(0, 0).Text, u"1"_s);
    EXPECT_EQ(cells.at(1, 0).Text, u"2"_s);
    EXPECT_EQ(cells.title(rows.fieldIndex(u"Top_A"_s)).Text, u"Top 25%"_s);
    EXPECT_EQ(cells.title(rows.fieldIndex(u"Top_B"_s)).Text, u"Top 10"_s);
    EXPECT_EQ(cells.at(0, rows.fieldIndex(u"Top_A"_s)).Text, QString()) << "0 shows empty";
    EXPECT_EQ(cells.at(0, rows.fieldIndex(u"FastTime"_s)).Text, u"59.000"_s);
}

} // namespace
} // namespace vantrel
