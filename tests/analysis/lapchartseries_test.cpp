// The lap chart graph's data: the Add Car answer, the standing order, the car colours, the
// series read from the lap table and the clipboard text.

#include "analysis/lapchart/lapchartseries.h"

#include "common/dbtools.h"
#include "model/sessionmodel.h"
#include "store/sessiondatabase.h"
#include "tablerows.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

TEST(LapChartSeriesText, AddCarAnswersEndAtTheFirstEmptyField)
{
    // A comma or a blank each ends a field, so "12, 15" holds an empty field between the two and
    // stops after 12. Blanks around the whole answer do not count, while a leading comma makes the
    // first field empty and yields no car.
    const std::vector<std::pair<QString, QStringList>> cases = {
        {u"12 15"_s, {u"12"_s, u"15"_s}},
        {u"12,15"_s, {u"12"_s, u"15"_s}},
        {u"12, 15"_s, {u"12"_s}},
        {u"  7  "_s, {u"7"_s}},
        {QString(), {}},
        {u",12"_s, {}},
    };
    for (const auto &[answer, cars] : cases)
        EXPECT_EQ(LapChartCarsToAdd(answer), cars) << qPrintable(answer);
    // The number is trimmed before the prefix goes on, so blanks typed around it do not change the
    // name.
    EXPECT_EQ(LapChartSeriesName(u" 12 "_s), u"Car_12"_s);
}

TEST(LapChartSeriesText, StandingOrderAndCarColours)
{
    SessionModel model;
    model.DefaultCarColor = 0x008000;
    for (const QString &number : {u"7"_s, u"12"_s, u"3"_s}) {
        TCompetitorInfo car;
        car.Number = number;
        car.CarColor = 0x008000;
        model.LiveCompetitors.append(car);
    }
    model.LiveCompetitors[1].CarColor = 0x0000FF;
    // Entry 0 is the placeholder; an index outside the field is passed over.
    model.OverallScoreboard
        = {TScoreboard {0, 0}, TScoreboard {2, 0}, TScoreboard {0, 0}, TScoreboard {9, 0}};
    // The first value of an entry is an index into LiveCompetitors: 2 gives car 3, 0 gives car 7,
    // and 9 lies past the three cars. The leading {0, 0} is skipped for its place, since the same
    // values further on are a real entry.
    EXPECT_EQ(LapChartStandingCars(model), (QStringList {u"3"_s, u"7"_s}));
    EXPECT_EQ(LapChartCarColor(model, u"12"_s), std::optional<TColor>(0x0000FF));
    // The default colour and an unknown car both give no value, so a caller cannot tell the two
    // apart by this answer.
    EXPECT_EQ(LapChartCarColor(model, u"7"_s), std::nullopt) << "the default colour";
    EXPECT_EQ(LapChartCarColor(model, u"99"_s), std::nullopt) << "not in the field";
}

// A session database holding two sessions' laps.
class LapChartSeriesDatabase : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_database.setDatabaseFolder(m_dir.path());
        m_database.setDataFolder(m_dir.path());
        OpenSessionDatabase(m_database, u"Chart.db"_s, true);
    }

    // A rank or class rank of 0 stands for a missing position.
    void lap(const QString &session, const QString &number, int laps, int rank, int classRank)
    {
        test::InsertTableRow(m_database.connection(), u"SessionLog"_s,
            {{u"SessionCode"_s, session}, {u"Number"_s, number}, {u"Laps"_s, laps},
                {u"Rank"_s, rank}, {u"ClassRank"_s, classRank}});
    }

    // Declared before the database and so destroyed after it: the folder is removed once
    // m_database is gone.
    QTemporaryDir m_dir;
    SessionDatabase m_database {u"vantrel"_s};
};

TEST_F(LapChartSeriesDatabase, OneCarOfOneSessionByLapWithAPosition)
{
    // The laps go in as 3, 1, 2, so the expected points also show that the read sorts by lap.
    lap(u"R1"_s, u"12"_s, 3, 4, 2);
    lap(u"R1"_s, u"12"_s, 1, 6, 3);
    lap(u"R1"_s, u"12"_s, 2, 0, 0); // no position: not on the chart
    lap(u"R1"_s, u"15"_s, 1, 1, 1);
    lap(u"Q1"_s, u"12"_s, 1, 9, 9); // another session
    const QSqlDatabase db = m_database.connection();
    // The last argument chooses the position: false takes Rank, giving 6 and 4, and true takes
    // ClassRank, giving 3 and 2.
    EXPECT_EQ(ReadLapChartSeries(db, u"12"_s, u"R1"_s, false),
        (std::vector<LapChartPoint> {{1, 6}, {3, 4}}));
    EXPECT_EQ(ReadLapChartSeries(db, u" 12 "_s, u"R1"_s, true),
        (std::vector<LapChartPoint> {{1, 3}, {3, 2}}));
    EXPECT_TRUE(ReadLapChartSeries(db, u"99"_s, u"R1"_s, false).empty());
    // A number holding a quote is a value, never part of the statement.
    EXPECT_TRUE(ReadLapChartSeries(db, u"1\" OR \"1\"=\"1"_s, u"R1"_s, false).empty());
    EXPECT_TRUE(ReadLapChartSeries(db, u"1' OR '1'='1"_s, u"R1"_s, false).empty());

    // A default-constructed connection is invalid. The read must throw here, as an empty result
    // would look like a car without laps.
    EXPECT_THROW(ReadLapChartSeries(QSqlDatabase(), u"12"_s, u"R1"_s, false), DatabaseError);
}

TEST_F(LapChartSeriesDatabase, OneReadForAllLinesGivesWhatEachCarsQueryGives)
{
    lap(u"R1"_s, u"12"_s, 3, 4, 2);
    lap(u"R1"_s, u"12"_s, 1, 6, 3);
    lap(u"R1"_s, u"12"_s, 2, 5, 0); // a class position missing: left out of the class line only
    lap(u"R1"_s, u"15"_s, 2, 1, 1);
    lap(u"R1"_s, u"15"_s, 1, 0, 1); // an overall position missing
    lap(u"Q1"_s, u"12"_s, 1, 9, 9); // another session
    const QSqlDatabase db = m_database.connection();
    // Car 12 is asked for twice, once by overall and once by class position, so one table row may
    // feed two lines. Lines answer requests by index, and an unknown car keeps its place with an
    // empty line.
    const std::vector<LapChartSeriesRequest> requests {{u"12"_s, false}, {u" 12 "_s, true},
        {u"15"_s, false}, {u"99"_s, false}, {u"1\" OR \"1\"=\"1"_s, false}};
    const std::vector<std::vector<LapChartPoint>> lines = ReadLapChartSeries(db, requests, u"R1"_s);
    ASSERT_EQ(lines.size(), requests.size());
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(lines[i],
            ReadLapChartSeries(db, requests[i].Number, u"R1"_s, requests[i].ClassPositions))
            << i;
    }
    // Fixed values as well, because the loop above would pass if both reads were wrong in the same
    // way.
    EXPECT_EQ(lines[0], (std::vector<LapChartPoint> {{1, 6}, {2, 5}, {3, 4}}));
    EXPECT_EQ(lines[1], (std::vector<LapChartPoint> {{1, 3}, {3, 2}}));
    EXPECT_TRUE(ReadLapChartSeries(db, {}, u"R1"_s).empty());
    EXPECT_THROW(ReadLapChartSeries(QSqlDatabase(), requests, u"R1"_s), DatabaseError);
}

TEST(LapChartClipboard, EachCellFromItsOwnLap)
{
    LapChartSeriesText ten {u"First"_s, {}};
    LapChartSeriesText eight {QString(), {}};
    // Values climb from 11 to 20 except for the 3 at lap 4, so a cell taken from a neighbouring
    // lap shows up.
    for (int lap = 1; lap <= 10; ++lap)
        ten.Points.push_back({double(lap), double(lap == 4 ? 3 : 10 + lap)});
    for (int lap = 1; lap <= 8; ++lap)
        eight.Points.push_back({double(lap), double(20 + lap)});
    const QStringList lines = LapChartClipboardText({ten, eight}, 3).split(u'\n');
    ASSERT_EQ(lines.size(), 12) << "the titles, laps 1 to 10 and the end of the last line";
    EXPECT_EQ(lines[0], u"#\t\"First\"\t\"\"\t"_s);
    EXPECT_EQ(lines[1], u"1\t11.000\t21.000\t"_s) << "lap 1's own points";
    EXPECT_EQ(lines[4], u"4\t3.000\t24.000\t"_s);
    EXPECT_EQ(lines[8], u"8\t18.000\t28.000\t"_s);
    // A lap without a point gives a single blank before the tab, which keeps later columns in
    // place.
    EXPECT_EQ(lines[9], u"9\t19.000\t \t"_s) << "the second series ends at lap 8";
    EXPECT_EQ(lines[10], u"10\t20.000\t \t"_s);
    EXPECT_TRUE(lines[11].isEmpty());

    // A gap inside a series, four decimals, and a chart without points.
    LapChartSeriesText gap {QString(), {{2, 1}, {4, 2}}};
    // Rows run from the first lap that has a point to the last, so this starts at 2 and lap 3
    // still gets its row.
    EXPECT_EQ(LapChartClipboardText({gap}, 4), u"#\t\"\"\t\n2\t1.0000\t\n3\t \t\n4\t2.0000\t\n"_s);
    EXPECT_EQ(LapChartClipboardText({}, 3), u"#\t\n"_s);
}

} // namespace
} // namespace vantrel
