/*
 * Checks the queries a user can run on a time card: the SQL text of the ready filters, the
 * read-only execution with its limits, the runner that works on another thread, the reading of a
 * lap count and the sorting of result rows. The fixture puts a six-row work table beside the
 * session tables. RunReadOnlyQuery is called directly on the test's connection, while
 * TimeCardQueryRunner answers through a callback that needs the main event loop to turn, so those
 * tests wait for an outcome.
 */
#include "analysis/timecard/timecardquery.h"
#include "analysis/timecard/timecardqueryrunner.h"

#include "timecardfixture.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include "support/eventwait.h"

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_timecard::TimeCardFixture;

// Several tests write this name out in their SQL text, so a change here must be made there too.
const QString CardTable = u"TimeCard_1_1"_s;

// A small work table beside the session tables, as the card has it: cars 12 and 15, three laps
// each, with push-to-pass use, flags and lap times chosen so that each filter keeps other rows.
class TimeCardQuery : public TimeCardFixture
{
protected:
    void SetUp() override
    {
        TimeCardFixture::SetUp();
        QSqlQuery query(db());
        // A temporary table is visible only to the connection that created it, which is why the
        // runner, with a connection of its own, has to work on a copy.
        ASSERT_TRUE(
            query.exec(u"CREATE TEMPORARY TABLE %1 (Car TEXT, Lap INTEGER, "
                       "LapTime REAL, OT_Used INTEGER, Flag TEXT, ElapsedTime REAL)"_s.arg(CardTable)));
        // Car 12 is fastest on lap 2 (79.9), then lap 1 (80.5); car 15 on lap 3 (80.0), then lap 2
        // (80.1). The two fastest laps therefore differ between the cars, so a top-laps query that
        // ignored the car would keep the wrong rows.
        const struct
        {
            const char16_t *car;
            int lap;
            double lapTime;
            int used;
            const char16_t *flag;
        } rows[] = {{u"12", 1, 80.5, 0, u"G"}, {u"12", 2, 79.9, 1, u"G"}, {u"12", 3, 81.0, 2, u"Y"},
            {u"15", 1, 82.0, 0, u"Y"}, {u"15", 2, 80.1, 0, u"G"}, {u"15", 3, 80.0, 1, u"G"}};
        for (const auto &r : rows) {
            ASSERT_TRUE(query.prepare(u"INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?)"_s.arg(CardTable)));
            query.addBindValue(QString::fromUtf16(r.car));
            query.addBindValue(r.lap);
            query.addBindValue(r.lapTime);
            query.addBindValue(r.used);
            query.addBindValue(QString::fromUtf16(r.flag));
            query.addBindValue(r.lap * 80.0);
            ASSERT_TRUE(query.exec());
        }
        // This single log row, car 12 on lap 2, is the only partner for a join on car and lap.
        insertRow(
            u"SessionLog"_s, {{u"Number"_s, u"12"_s}, {u"Laps"_s, 2}, {u"Driver"_s, u"Ann"_s}});
    }

    // "car/lap" of every row a query shows, in its order; "refused" when it does not run.
    QStringList shown(const QString &sql)
    {
        QString error;
        const std::optional<TimeCardShownRows> rows = RunReadOnlyQuery(db(), sql, error);
        // The error text goes into the list, so a failed comparison prints why the query was
        // refused.
        if (!rows)
            return {u"refused"_s, error};
        EXPECT_TRUE(error.isEmpty());
        QStringList keys;
        // Only the first two columns are read, so each query passed in must select the car and the
        // lap first.
        for (const QVariantList &row : rows->Rows)
            keys.append(row.at(0).toString() + u'/' + row.at(1).toString());
        return keys;
    }

    // What a refused statement must not change: the rows of every table and the schema.
    QString databaseState()
    {
        QString state;
        QSqlQuery query(db());
        // The temporary schema is read separately because the work table is listed there and not
        // in sqlite_master. The last column is taken from each row; for database_list that is the
        // file, so an attached database would add an entry.
        for (const QString &sql : {u"SELECT group_concat(sql, ';') FROM sqlite_master"_s,
                 u"SELECT group_concat(sql, ';') FROM sqlite_temp_master"_s,
                 u"SELECT count(*) FROM SessionLog"_s, u"SELECT count(*) FROM %1"_s.arg(CardTable),
                 u"PRAGMA database_list"_s}) {
            EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
            while (query.next())
                state += query.value(query.record().count() - 1).toString() + u'|';
        }
        return state;
    }
};

TEST_F(TimeCardQuery, EachFilterOffersItsTextAndKeepsExactlyItsRows)
{
    struct Case
    {
        QString sql;
        QStringList rows;
    };
    // The last case appends an alias and a condition to the whole-table query, so that text must
    // end right after the table name.
    const std::vector<Case> cases {
        {TimeCardFilterQuery(TimeCardFilter::P2PLaps, CardTable), {u"12/2"_s, u"12/3"_s, u"15/3"_s}},
        {TimeCardFilterQuery(TimeCardFilter::NonP2PLaps, CardTable), {u"12/1"_s, u"15/1"_s, u"15/2"_s}},
        {TimeCardFilterQuery(TimeCardFilter::GreenLaps, CardTable),
            {u"12/1"_s, u"12/2"_s, u"15/2"_s, u"15/3"_s}},
        {TimeCardFilterQuery(TimeCardFilter::NonGreenLaps, CardTable), {u"12/3"_s, u"15/1"_s}},
        {TimeCardTopLapsQuery(CardTable, 2), {u"12/1"_s, u"12/2"_s, u"15/2"_s, u"15/3"_s}},
        {TimeCardTopLapsQuery(CardTable, 1), {u"12/2"_s, u"15/3"_s}},
        {TimeCardWholeTableQuery(CardTable) + u" T1 WHERE Car='15'"_s,
            {u"15/1"_s, u"15/2"_s, u"15/3"_s}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shown(c.sql), c.rows) << c.sql.toStdString();

    // The exact text is compared as well, since a differently worded query could return the same
    // rows.
    EXPECT_EQ(TimeCardFilterQuery(TimeCardFilter::P2PLaps, CardTable),
        u"SELECT * FROM TimeCard_1_1 T1 WHERE OT_Used>0"_s);
    EXPECT_EQ(TimeCardFilterQuery(TimeCardFilter::NonGreenLaps, CardTable),
        u"SELECT * FROM TimeCard_1_1 T1 WHERE Flag<>'G'"_s);
    EXPECT_EQ(TimeCardTopLapsQuery(CardTable, 2),
        u"SELECT * FROM TimeCard_1_1 T1 WHERE Lap IN (SELECT Lap FROM TimeCard_1_1 T2 WHERE "
        "T1.Car=T2.Car ORDER BY LapTime LIMIT 2)"_s);
}

TEST_F(TimeCardQuery, JoinsTheWorkTableWithTheSessionTables)
{
    EXPECT_EQ(shown(u"SELECT T1.Car, T1.Lap, S.Driver FROM TimeCard_1_1 T1 JOIN SessionLog S "
                    "ON S.Number = T1.Car AND S.Laps = T1.Lap"_s),
        (QStringList {u"12/2"_s}));
    // The recursive part yields x = 1 and 2, so lap 3 drops out. A closing semicolon followed by a
    // comment is not a second statement and must be accepted.
    EXPECT_EQ(shown(u"WITH n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2) "
                    "SELECT Car, Lap FROM TimeCard_1_1, n WHERE Lap = x AND Car = '15';  -- ok"_s),
        (QStringList {u"15/1"_s, u"15/2"_s}));
}

TEST_F(TimeCardQuery, StatementsThatWouldChangeAnythingAreRefused)
{
    const QString before = databaseState();
    const QString attached = m_dir.filePath(u"other.db"_s);
    for (const QString &sql : {u"DELETE FROM SessionLog"_s, u"DROP TABLE SessionLog"_s,
             u"DROP TABLE %1"_s.arg(CardTable), u"ATTACH DATABASE '%1' AS other"_s.arg(attached),
             u"SELECT * FROM %1; DELETE FROM SessionLog"_s.arg(CardTable),
             u"SELECT 1;DROP TABLE SessionLog;"_s, u"PRAGMA writable_schema=1"_s,
             u"UPDATE %1 SET Lap = 9"_s.arg(CardTable), u"INSERT INTO SessionLog (Laps) VALUES (1)"_s,
             u"CREATE TABLE Extra (a)"_s, u"BEGIN"_s, u"VACUUM"_s, u"SELECT"_s, u"  "_s}) {
        QString error;
        EXPECT_FALSE(RunReadOnlyQuery(db(), sql, error)) << sql.toStdString();
        EXPECT_FALSE(error.isEmpty()) << sql.toStdString();
        EXPECT_EQ(databaseState(), before) << sql.toStdString();
    }
    EXPECT_FALSE(QFile::exists(attached));

    // The connection writes again as before once the query is done.
    QSqlQuery write(db());
    EXPECT_TRUE(write.exec(u"DELETE FROM %1 WHERE Lap = 3"_s.arg(CardTable)));
    // An empty list means that the query ran and found nothing; a refusal would have put two
    // entries in it.
    EXPECT_EQ(shown(u"SELECT Car, Lap FROM %1 WHERE Lap = 3"_s.arg(CardTable)), QStringList());
}

// Queries that would run or grow without end are stopped at their limit with a message that
// names it; nothing changes, and the connection then runs queries as before.
TEST_F(TimeCardQuery, QueriesStopAtTheirLimitsAndSaySo)
{
    const QString endless = u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) "_s;
    std::atomic<bool> raised {true};
    struct Case
    {
        QString sql;
        TimeCardQueryLimits limits;
        QString message;
    };
    // The limits are milliseconds, rows and a cancel flag. Each query lets one limit act: the
    // first returns rows at once and reaches 5000 long before 60 s; the count never delivers a
    // row, so only the 200 ms can end it; the sort must read everything before its first row, so
    // the flag, already raised, stops it.
    const std::vector<Case> cases {
        {endless + u"SELECT x FROM c"_s, {60000, 5000, nullptr},
            u"The query was stopped: it returned more than 5000 rows."_s},
        {endless + u"SELECT count(*) FROM c"_s, {200, 5000, nullptr},
            u"The query was stopped: it ran longer than 0.2 seconds."_s},
        {endless + u"SELECT x FROM c ORDER BY x"_s, {60000, 5000, &raised},
            u"The query was cancelled."_s},
    };
    const QString before = databaseState();
    for (const Case &c : cases) {
        QString error;
        bool limitHit = false;
        EXPECT_FALSE(RunReadOnlyQuery(db(), c.sql, error, c.limits, &limitHit));
        EXPECT_TRUE(limitHit) << c.sql.toStdString();
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(databaseState(), before);
        // A limit left active on the connection would stop this query too.
        EXPECT_EQ(shown(u"SELECT Car, Lap FROM %1 WHERE Lap = 3"_s.arg(CardTable)),
            (QStringList {u"12/3"_s, u"15/3"_s}));
    }
    // Exactly the most rows is no reason to stop.
    QString error;
    // Starts as true so that the call has to clear it. The table has six rows and the limit is
    // six.
    bool limitHit = true;
    const auto rows = RunReadOnlyQuery(
        db(), u"SELECT * FROM %1"_s.arg(CardTable), error, {60000, 6, nullptr}, &limitHit);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->Rows.size(), 6u);
    EXPECT_FALSE(limitHit);
}

// The runner takes a copy of the work table and queries it beside the session tables on its own
// thread and connection: the main thread's loop goes on while an endless query runs to its
// deadline.
TEST_F(TimeCardQuery, RunnerQueriesACopyOfTheWorkTableOffTheMainThread)
{
    TimeCardQueryRunner runner;
    std::optional<TimeCardQueryOutcome> outcome;
    const auto done = [&outcome](const TimeCardQueryOutcome &o) { outcome = o; };
    runner.start(db(),
        u"SELECT T1.Car, T1.Lap, S.Driver FROM TimeCard_1_1 T1 JOIN SessionLog S "
        "ON S.Number = T1.Car AND S.Laps = T1.Lap"_s,
        done);
    ASSERT_TRUE(test::waitFor([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->rows) << outcome->error.toStdString();
    ASSERT_EQ(outcome->rows->Rows.size(), 1u);
    EXPECT_EQ(outcome->rows->Rows[0].at(2).toString(), u"Ann"_s);

    outcome.reset();
    runner.start(db(),
        u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c"_s,
        done, {500, 1000, nullptr});
    EXPECT_TRUE(runner.running());
    // With a 10 ms timer, 500 ms allow about 50 ticks. Asking for more than 10 leaves room for a
    // slow machine, while a blocked loop would give next to none.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    ASSERT_TRUE(test::waitFor([&] { return outcome.has_value(); }));
    EXPECT_GT(ticks, 10); // the loop ran meanwhile
    EXPECT_TRUE(outcome->limitHit);
    EXPECT_EQ(outcome->error, u"The query was stopped: it ran longer than 0.5 seconds."_s);

    // A query replaced before it ends never reports; the new one does.
    int reports = 0;
    // This count can't finish by itself, so it is still busy when the next start replaces it. Its
    // reports are checked only after the second query has answered.
    runner.start(db(),
        u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c"_s,
        [&reports](const TimeCardQueryOutcome &) { ++reports; });
    outcome.reset();
    runner.start(db(), u"SELECT count(*) FROM TimeCard_1_1"_s, done);
    ASSERT_TRUE(test::waitFor([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->rows);
    EXPECT_EQ(outcome->rows->Rows[0].at(0).toInt(), 6);
    EXPECT_EQ(reports, 0);
}

// The fixture's tables with the session tables in memory.
class TimeCardQueryFixtureInMemory : public TimeCardFixture
{
protected:
    void SetUp() override
    {
        TimeCardFixture::SetUp();
        // The database is opened again, this time in memory, before the work table and log row are
        // made, so that both belong to the database the test queries.
        OpenSessionDatabase(m_database, u"Card.db"_s, true, true);
        QSqlQuery query(db());
        ASSERT_TRUE(query.exec(u"CREATE TEMPORARY TABLE %1 (Car TEXT, Lap INTEGER)"_s.arg(CardTable)));
        ASSERT_TRUE(query.exec(u"INSERT INTO %1 VALUES ('12', 1)"_s.arg(CardTable)));
        insertRow(u"SessionLog"_s, {{u"Number"_s, u"12"_s}, {u"Driver"_s, u"Bea"_s}});
    }
};

// With the session tables in memory ([Database] InMemory) the runner's connection shares them,
// and a write of the parse worker's connection during a query waits for it, never fails.
TEST_F(TimeCardQueryFixtureInMemory, RunnerReadsTheSharedTablesAndAWriteStillSucceeds)
{
    TimeCardQueryRunner runner;
    std::optional<TimeCardQueryOutcome> outcome;
    runner.start(db(),
        u"SELECT T1.Car, S.Driver FROM TimeCard_1_1 T1 JOIN SessionLog S ON S.Number = T1.Car"_s,
        [&outcome](const TimeCardQueryOutcome &o) { outcome = o; });
    ASSERT_TRUE(test::waitFor([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->rows) << outcome->error.toStdString();
    ASSERT_EQ(outcome->rows->Rows.size(), 1u);
    EXPECT_EQ(outcome->rows->Rows[0].at(1).toString(), u"Bea"_s);

    outcome.reset();
    // SessionLog is part of the endless query so that the insert meets a reader of the same table.
    // The count returns no row, so the 1000 ms deadline ends it, not the limit of 10 rows.
    runner.start(db(),
        u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) "
        "SELECT count(*) FROM c, SessionLog"_s,
        [&outcome](const TimeCardQueryOutcome &o) { outcome = o; }, {1000, 10, nullptr});
    bool written = false;
    std::thread worker([this, &written] {
        QThread::msleep(200); // the query is under way by then
        {
            // The inner block destroys the query before the connection is released, as Qt
            // requires. The release runs on this thread because a Qt database connection may be
            // used only by the thread that opened it.
            QSqlQuery insert(m_database.connection());
            written = insert.exec(u"INSERT INTO SessionLog (Number, Laps) VALUES ('16', 1)"_s);
        }
        m_database.releaseThreadConnections();
    });
    // Joining first makes the plain bool readable here without a race. The main loop stands still
    // meanwhile, but the query has its own thread and can reach its deadline, which lets the
    // insert proceed.
    worker.join();
    EXPECT_TRUE(written);
    ASSERT_TRUE(test::waitFor([&] { return outcome.has_value(); }));
    // Shows that the query ran on to its deadline and was not broken off by the write.
    EXPECT_TRUE(outcome->limitHit);
}

TEST(TimeCardTopLaps, CountMustBeAWholeNumberFromOne)
{
    struct Case
    {
        QString answer;
        std::optional<int32_t> laps;
    };
    // The count ends up in the LIMIT of the SQL text, so the whole answer has to be a number: "2
    // OR 1=1" is rejected, not read as 2. Spaces around it are allowed.
    for (const Case &c : {Case {u"2"_s, 2}, Case {u" 3 "_s, 3}, Case {u"abc"_s, std::nullopt},
             Case {u"0"_s, std::nullopt}, Case {u"-1"_s, std::nullopt},
             Case {u"2.5"_s, std::nullopt}, Case {u"2 OR 1=1"_s, std::nullopt},
             Case {QString(), std::nullopt}})
        EXPECT_EQ(ReadTopLapsCount(c.answer), c.laps) << c.answer.toStdString();
}

TEST(TimeCardQuerySort, TitleClickOrderOfQueryRows)
{
    TimeCardShownRows rows;
    rows.Fields = {{u"Car"_s, TimeCardFieldType::Text, u"Car"_s},
        {u"LapTime"_s, TimeCardFieldType::Float, u"LapTime"_s}};
    rows.Rows = {{u"b"_s, 81.0}, {u"A"_s, QVariant()}, {u"c"_s, 79.5}, {u"a"_s, 79.5}};
    const auto order = [&rows] {
        QStringList cars;
        for (const QVariantList &row : rows.Rows)
            cars.append(row.at(0).toString());
        return cars.join(u',');
    };
    // Each sort starts from the order the last one left. Here c and a tie at 79.5 and c stays
    // first. The descending sort on Car then treats A and a as equal, ignoring case, and keeps A
    // ahead. An unknown field changes nothing.
    SortTimeCardShownRows(rows, u"LapTime"_s);
    EXPECT_EQ(order(), u"A,c,a,b"_s) << "empty first, equal times keep their order";
    SortTimeCardShownRows(rows, u"Car DESC"_s);
    EXPECT_EQ(order(), u"c,b,A,a"_s);
    SortTimeCardShownRows(rows, u"Nothing"_s);
    EXPECT_EQ(order(), u"c,b,A,a"_s);
}

} // namespace
} // namespace vantrel
