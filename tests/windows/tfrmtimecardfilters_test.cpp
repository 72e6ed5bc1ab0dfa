#include "timecardwindowfixture.h"

#include <QFile>
#include <QSqlQuery>

#include <deque>
#include <thread>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using test_timecard::cellText;
using test_timecard::queryDone;
using test_timecard::TimeCardWindow;

// The field of the fixture (car 12: laps ending at 80, 160, 240, 320 s; car 15: 81, 162,
// 243 s), with lap 4 of car 12 under yellow. The input boxes answer from a script (an
// exhausted script cancels) and every box and message is recorded.
class TimeCardFilters : public TimeCardWindow
{
protected:
    void SetUp() override
    {
        TimeCardWindow::SetUp();
        addField();
        {
            const QMutexLocker locked(&lock());
            model().LiveCompetitors[0].LapList[4].TrackStatus = u"Y"_s;
        }
        SetTextPromptHandler([this](const TextPrompt &prompt) -> std::optional<QString> {
            prompts.append(prompt.prompt);
            offered.append(prompt.value);
            if (answers.empty())
                return std::nullopt;
            const QString answer = answers.front();
            answers.pop_front();
            return answer;
        });
        SetUserMessageHandler(
            [this](UserMessageKind, const QString &text) { messages.append(text); });
    }

    void TearDown() override
    {
        SetTextPromptHandler({});
        TimeCardWindow::TearDown();
    }

    int count(const QString &sql)
    {
        const QMutexLocker locked(&lock());
        QSqlQuery query(m_window->session().database().connection());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        return query.next() ? query.value(0).toInt() : -1;
    }

    // "car/lap" of every row the grid shows, in its order.
    QStringList shown(const TfrmTimeCard &card)
    {
        QStringList rows;
        for (int row = 0; row < card.gridModel()->rowCount(); ++row)
            rows.append(cellText(card, row, u"Car"_s) + u'/' + cellText(card, row, u"Lap"_s));
        return rows;
    }

    std::deque<QString> answers;
    QStringList prompts;
    QStringList offered;
    QStringList messages;
};

TEST_F(TimeCardFilters, CustomQueryShowsReadOnlyQueriesAndEmptyReturnsToTheTable)
{
    TfrmTimeCard *card = m_cards->ShowTimeCard(u"12,15"_s);
    const QString table = card->data().WorkTable;
    QAbstractItemModelTester tester(
        card->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    {
        const QMutexLocker locked(&lock());
        QSqlQuery insert(m_window->session().database().connection());
        ASSERT_TRUE(insert.exec(
            u"INSERT INTO SessionLog (Number, Laps, Driver) VALUES ('15', 2, 'Bo Ek')"_s));
    }

    answers = {u"SELECT T1.Car, T1.Lap, S.Driver FROM "_s + table
        + u" T1 JOIN SessionLog S ON S.Number = T1.Car AND S.Laps = T1.Lap"_s};
    card->item(u"mnuCustomQuery"_s)->trigger();
    ASSERT_TRUE(queryDone(*card));
    EXPECT_EQ(offered.value(0), u"SELECT * FROM "_s + table);
    EXPECT_EQ(prompts.value(0), u"Enter Query String, clear to disable Custom Query"_s);
    EXPECT_TRUE(card->item(u"mnuCustomQuery"_s)->isChecked());
    EXPECT_EQ(shown(*card), (QStringList {u"15/2"_s}));
    EXPECT_EQ(cellText(*card, 0, u"Driver"_s), u"Bo Ek"_s);

    // Refresh runs the query again in place of a fill.
    card->refresh();
    ASSERT_TRUE(queryDone(*card));
    EXPECT_EQ(shown(*card), (QStringList {u"15/2"_s}));

    // A print shows the query's rows, not the work table's.
    QPdfWriter pdf(m_dir.filePath(u"query.pdf"_s));
    QPainter painter(&pdf);
    PrintCanvas canvas(pdf, painter);
    canvas.setRecording(true);
    card->printPages(canvas, 0, QDateTime::currentDateTime());
    painter.end();
    QStringList printed;
    for (const PrintCanvas::Item &item : canvas.items())
        printed.append(item.text);
    EXPECT_TRUE(printed.contains(u"Bo Ek"_s));
    EXPECT_FALSE(printed.contains(u"Ann Lee"_s));

    // Refused: a message, and the grid, the rows and the schema stay as they were.
    const QString schema = u"SELECT count(*) FROM sqlite_master"_s;
    const int logRows = count(u"SELECT count(*) FROM SessionLog"_s);
    const int tables = count(schema);
    for (const QString &sql : {u"DELETE FROM SessionLog"_s, u"DROP TABLE "_s + table,
             u"ATTACH DATABASE '"_s + m_dir.filePath(u"x.db"_s) + u"' AS x"_s,
             u"SELECT * FROM "_s + table + u"; DELETE FROM SessionLog"_s,
             u"PRAGMA writable_schema=1"_s}) {
        messages.clear();
        answers = {sql};
        card->item(u"mnuCustomQuery"_s)->trigger();
        ASSERT_TRUE(queryDone(*card));
        EXPECT_EQ(messages.size(), 1) << sql.toStdString();
        EXPECT_EQ(shown(*card), (QStringList {u"15/2"_s})) << sql.toStdString();
        EXPECT_TRUE(card->item(u"mnuCustomQuery"_s)->isChecked());
        EXPECT_EQ(count(u"SELECT count(*) FROM SessionLog"_s), logRows);
        EXPECT_EQ(count(u"SELECT count(*) FROM "_s + table), 7);
        EXPECT_EQ(count(schema), tables);
    }

    // An empty answer: the work table again, and its whole-table query offered next time.
    answers = {QString()};
    card->item(u"mnuCustomQuery"_s)->trigger();
    EXPECT_FALSE(card->item(u"mnuCustomQuery"_s)->isChecked());
    EXPECT_FALSE(card->queryShown());
    EXPECT_EQ(card->queryText(), u"SELECT * FROM "_s + table);
    EXPECT_EQ(card->gridModel()->rowCount(), 7);
}

// A query without end is stopped at its limit with a message naming it while the feed may take
// the model lock; the card keeps the rows it showed, and the refresh does not run that text
// again until the user gives another.
TEST_F(TimeCardFilters, EndlessQueryIsStoppedAndTheCardKeepsItsRows)
{
    TfrmTimeCard *card = m_cards->ShowTimeCard(u"12,15"_s);
    const QString table = card->data().WorkTable;
    const QString endless = u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) "_s;
    const QString car15 = u"SELECT * FROM "_s + table + u" T1 WHERE Car='15'"_s;
    const QStringList rows15 {u"15/1"_s, u"15/2"_s, u"15/3"_s};
    const QString tooLong = u"The query was stopped: it ran longer than 3 seconds."_s;
    struct Case
    {
        QString sql;
        QStringList messages; // the limit met first depends on the machine's speed and load
    };
    const std::vector<Case> cases {
        {endless + u"SELECT x FROM c"_s,
            {u"The query was stopped: it returned more than 200000 rows."_s, tooLong}},
        {endless + u"SELECT count(*) FROM c"_s, {tooLong}},
    };
    for (const Case &c : cases) {
        answers = {car15};
        card->item(u"mnuCustomQuery"_s)->trigger();
        ASSERT_TRUE(queryDone(*card));
        ASSERT_EQ(shown(*card), rows15);

        messages.clear();
        answers = {c.sql};
        card->item(u"mnuCustomQuery"_s)->trigger();
        EXPECT_TRUE(card->queryRunning());
        bool taken = false;
        std::thread feed([this, &taken] {
            taken = lock().tryLock(2000);
            if (taken)
                lock().unlock();
        });
        feed.join();
        EXPECT_TRUE(taken) << "the model lock is free while the query runs";
        ASSERT_TRUE(queryDone(*card));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(c.messages.contains(messages.first())) << messages.first().toStdString();
        EXPECT_EQ(shown(*card), rows15);
        EXPECT_TRUE(card->item(u"mnuCustomQuery"_s)->isChecked());
        EXPECT_EQ(card->queryText(), c.sql);

        card->refresh();
        EXPECT_FALSE(card->queryRunning()) << "a stopped text is not run again by the refresh";
        EXPECT_EQ(shown(*card), rows15);
        EXPECT_EQ(messages.size(), 1);
    }
}

TEST_F(TimeCardFilters, FiltersOfferTheirTextAndShowTheirRows)
{
    TfrmTimeCard *card = m_cards->ShowTimeCard(u"12,15"_s);
    const QString table = card->data().WorkTable;
    struct Case
    {
        const char16_t *item;
        QString text;
        QStringList rows;
    };
    const std::vector<Case> cases {
        {u"mnuNonGreenLaps", u"SELECT * FROM "_s + table + u" T1 WHERE Flag<>'G'"_s, {u"12/4"_s}},
        {u"mnuGreenLaps", u"SELECT * FROM "_s + table + u" T1 WHERE Flag='G'"_s,
            {u"12/1"_s, u"12/2"_s, u"12/3"_s, u"15/1"_s, u"15/2"_s, u"15/3"_s}},
        {u"mnuP2PLaps", u"SELECT * FROM "_s + table + u" T1 WHERE OT_Used>0"_s, {}},
        {u"mnuNonP2PLaps", u"SELECT * FROM "_s + table + u" T1 WHERE OT_Used=0"_s,
            {u"12/1"_s, u"12/2"_s, u"12/3"_s, u"12/4"_s, u"15/1"_s, u"15/2"_s, u"15/3"_s}},
    };
    // A query's rows come in the order it gives: here the order the cars were filled in.
    for (const Case &c : cases) {
        offered.clear();
        card->item(QString::fromUtf16(c.item))->trigger(); // the box cancelled: runs as offered
        ASSERT_TRUE(queryDone(*card));
        EXPECT_EQ(offered, QStringList {c.text});
        EXPECT_EQ(shown(*card), c.rows) << c.text.toStdString();
    }

    // Top Laps: each car's two fastest laps (lap 2 and one more of each car).
    answers = {u"2"_s};
    card->item(u"mnuTopLapsFilter"_s)->trigger();
    ASSERT_TRUE(queryDone(*card));
    EXPECT_EQ(prompts.value(prompts.size() - 2), u"Enter Number of Fast Laps to Include"_s);
    EXPECT_TRUE(offered.last().endsWith(u"ORDER BY LapTime LIMIT 2)"_s));
    const QStringList top = shown(*card);
    EXPECT_EQ(top.size(), 4);
    EXPECT_EQ(top.filter(u"12/"_s).size(), 2);
    EXPECT_TRUE(top.contains(u"12/2"_s));

    const QString before = card->queryText();
    prompts.clear();
    answers = {u"abc"_s};
    card->item(u"mnuTopLapsFilter"_s)->trigger();
    EXPECT_EQ(messages, QStringList {u"Invalid Number of Laps abc. Please try again."_s});
    EXPECT_EQ(prompts.size(), 1) << "no query is offered";
    EXPECT_EQ(card->queryText(), before);
    EXPECT_EQ(shown(*card), top);
}

TEST_F(TimeCardFilters, CompareTwoCarsAroundAMoment)
{
    TfrmTimeCard *card = m_cards->ShowTimeCard(u"12,15"_s);
    int32_t competitors = 0;
    {
        const QMutexLocker locked(&lock());
        model().LiveCompetitors
            = {model().LiveCompetitors[0], model().LiveCompetitors[1], car(u"7"_s, 0, 80000)};
        competitors = int32_t(model().LiveCompetitors.length());
    }
    struct Case
    {
        std::deque<QString> answers;
        QStringList prompts;
        QStringList rows; // empty with a message: the card as it was
        QString message;
    };
    const QString first = u"Car 1[,Car 2[,ElapsedTime]]:"_s;
    const std::vector<Case> cases {
        // No moment: from the earlier of the two last laps on, both last laps included.
        {{u"12,15"_s, QString()}, {first, u"ElapsedTime"_s}, {u"15/3"_s, u"12/4"_s}, {}},
        // At 2:00 each car's lap ending at or after it and the one after.
        {{u"12,15,0:02:00"_s}, {first}, {u"12/2"_s, u"15/2"_s, u"12/3"_s, u"15/3"_s}, {}},
        {{u"12"_s, u"15"_s, u"2:00"_s}, {first, u"Car 2:"_s, u"ElapsedTime"_s},
            {u"12/2"_s, u"15/2"_s, u"12/3"_s, u"15/3"_s}, {}},
        {{u"99,15"_s}, {first}, {}, u"Could not find Car 99"_s},
        {{u"12,7,"_s}, {first}, {}, u"Car 7 has no lap data."_s},
    };
    for (const Case &c : cases) {
        const QStringList before = shown(*card);
        answers = c.answers;
        prompts.clear();
        messages.clear();
        card->item(u"mnuCompare2Laps"_s)->trigger();
        EXPECT_EQ(prompts, c.prompts) << c.answers.front().toStdString();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.isEmpty());
            EXPECT_EQ(shown(*card), c.rows) << c.answers.front().toStdString();
            EXPECT_EQ(card->data().CarList, (QStringList {u"12"_s, u"15"_s}));
        } else {
            EXPECT_EQ(messages, QStringList {c.message});
            EXPECT_EQ(shown(*card), before);
        }
    }
    EXPECT_EQ(offered.value(0), u"12,15,"_s);
    {
        const QMutexLocker locked(&lock());
        EXPECT_EQ(model().LiveCompetitors.length(), competitors) << "no car is added";
    }
    answers = {u"12,15,999:00:00"_s};
    messages.clear();
    card->item(u"mnuCompare2Laps"_s)->trigger();
    EXPECT_EQ(messages, QStringList {u"Could not calculate ElapsedTime:999:00:00"_s});
    EXPECT_EQ(card->gridModel()->rowCount(), 7) << "the two cars, unfiltered";
}

TEST_F(TimeCardFilters, ComparisonFilterHoldsForCsvAndLaterFills)
{
    TfrmTimeCard *card = m_cards->ShowTimeCard(u"12,15"_s);
    answers = {u"12,15,"_s, QString()};
    card->compare2Laps();
    ASSERT_EQ(shown(*card), (QStringList {u"15/3"_s, u"12/4"_s}));

    const QString csv = m_dir.filePath(u"compare.csv"_s);
    card->saveCsv(csv);
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().count('\n'), 3) << "the header and the two rows inside";

    // A new lap of car 12 ends after the window's start: the next fill shows it, filtered.
    {
        const QMutexLocker locked(&lock());
        TCompetitorInfo &twelve = model().LiveCompetitors[0];
        twelve.LapList.setLength(6);
        twelve.LapList[5] = twelve.LapList[4];
        twelve.LapList[5].Lap = 5;
        twelve.LapList[5].ElapsedTime = 400000;
        twelve.Laps = 5;
    }
    card->refresh();
    EXPECT_EQ(shown(*card), (QStringList {u"15/3"_s, u"12/4"_s, u"12/5"_s}));
    EXPECT_TRUE(card->data().CompareFilter.has_value());
}

// The start-up card has no work table: the comparison runs on the card "X" it opens.
TEST_F(TimeCardFilters, CompareWithoutATableOpensCardX)
{
    auto *startup = qobject_cast<TfrmTimeCard *>(m_window->startupWindow(u"frmTimeCard"_s));
    ASSERT_NE(startup, nullptr);
    answers = {u"12,15,0:02:00"_s};
    startup->compare2Laps();
    ASSERT_EQ(m_cards->cards().size(), 1u);
    TfrmTimeCard *x = m_cards->cards().back();
    EXPECT_EQ(x->CarListText, u"X"_s);
    EXPECT_EQ(x->data().CarList, (QStringList {u"12"_s, u"15"_s}));
    EXPECT_EQ(x->gridModel()->rowCount(), 4);
    EXPECT_TRUE(startup->data().WorkTable.isEmpty());
}

// The main window's Compare 2 Laps runs on the newest card, with its Live Update off.
TEST_F(TimeCardFilters, MainWindowCommandComparesOnTheNewestCard)
{
    TfrmTimeCard *older = m_cards->ShowTimeCard(u"12"_s);
    TfrmTimeCard *newest = m_cards->ShowTimeCard(u"15"_s);
    answers = {u"12,15,0:02:00"_s};
    m_window->menus().item(u"mnuCompare2Laps"_s)->trigger();
    EXPECT_EQ(shown(*newest), (QStringList {u"12/2"_s, u"15/2"_s, u"12/3"_s, u"15/3"_s}));
    EXPECT_FALSE(newest->item(u"mnuLiveUpdate"_s)->isChecked());
    EXPECT_EQ(older->gridModel()->rowCount(), 4);
    EXPECT_TRUE(older->item(u"mnuLiveUpdate"_s)->isChecked());
}

// The demo race's two leading cars around the middle of the leader's race, as a user sees it.
TEST_F(TimeCardWindow, DemoSessionComparisonIsFilled)
{
    const QStringList order = restoreDemoSession();
    ASSERT_GE(order.size(), 2);
    double middle = 0;
    double timeUnit = 1;
    {
        const QMutexLocker locked(&lock());
        for (const TCompetitorInfo &car : model().LiveCompetitors) {
            if (car.Number == order.at(0) && car.Laps > 2)
                middle = double(car.LapList[car.Laps / 2].ElapsedTime);
        }
        timeUnit = model().LiveSessionInfo.TimeUnit > 0 ? model().LiveSessionInfo.TimeUnit : 1;
    }
    ASSERT_GT(middle, 0);
    const double seconds = middle / 1000.0 / timeUnit;
    SetTextPromptHandler([&](const TextPrompt &) {
        return std::optional<QString>(
            order.at(0) + u',' + order.at(1) + u',' + QString::number(seconds - 1, 'f', 3));
    });
    TfrmTimeCard *card = m_cards->ShowTimeCard(order.at(0));
    QAbstractItemModelTester tester(
        card->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    card->resize(1100, 300);
    card->compare2Laps();
    SetTextPromptHandler({});
    const int rows = card->gridModel()->rowCount();
    EXPECT_GE(rows, 4) << "each car's lap at the moment and the one after";
    EXPECT_LE(rows, 8);
    QStringList cars;
    for (int row = 0; row < rows; ++row)
        cars.append(cellText(*card, row, u"Car"_s));
    EXPECT_EQ(cars.count(order.at(0)) + cars.count(order.at(1)), rows);
    EXPECT_GE(cars.count(order.at(1)), 2);
    const QImage shot = card->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(test::SaveImageToLookAt(shot, u"timecard-compare-demo.png"_s));
}

} // namespace
} // namespace vantrel
