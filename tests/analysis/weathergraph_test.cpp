// The weather curves laid over graphs against the time of day, read from a weather database
// that holds readings of this session and of an earlier one.

#include "graphfixture.h"

#include "analysis/graphs/graphrefresh.h"
#include "analysis/graphs/weathergraph.h"
#include "model/sessionmodel.h"
#include "store/sessionschema.h"
#include "store/tabledefinition.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace vantrel {
namespace {

using namespace Qt::StringLiterals;

// Each test starts from a fresh SQLite file with three readings and a model with one car, sets
// flags in the options and runs the chart refresh, mostly through passWeather. The chart belongs
// to the fixture and outlives a pass, so a second call within a test works on series and axis
// titles that are already there. Car series come first in chart.series and weather curves follow
// them, which is why the tests find a curve by its index.
constexpr double Today = 46000; // the session's day, days since 1899-12-30

// The clock time becomes a fraction of a day: 14:05 is 845 minutes, so the result is day + 845 /
// 1440.0, about day + 0.5868. The divisor must stay floating point, as integer division would give
// 0 for every time before midnight.
double at(double day, int hours, int minutes)
{
    return day + (hours * 60 + minutes) / 1440.0;
}

class WeatherGraphTest : public GraphTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        weather = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"weather_graph"_s);
        weather.setDatabaseName(dir.filePath(u"_Weather.db"_s));
        ASSERT_TRUE(weather.open());
        createTable(weather, weatherTableDef());
        // 14:30 lies between the 13:00 start and the 15:00 heartbeat set below, so a filter that
        // compared clock times and ignored the day would let this reading in.
        reading(at(Today - 1, 14, 30), 11); // yesterday's session
        reading(at(Today, 14, 5), 20);
        reading(at(Today, 14, 10), 21);
        model.LiveSessionInfo.StartDateTime = at(Today, 13, 0);
        model.LiveSessionInfo.TimeOfDay = at(Today, 15, 0); // the latest heartbeat
        addCar(u"7"_s, {300000, 300000}); // laps end at 14:05 and 14:10
        options.xAxis = GraphXAxis::TimeOfDay;
    }

    void TearDown() override
    {
        weather.close();
        // The member must let go of the connection before removeDatabase, since Qt warns of a
        // connection still in use while a QSqlDatabase refers to it.
        weather = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"weather_graph"_s);
    }

    // The track temperature is derived, so an ambient 20 is stored with a track value of 35; the
    // other columns are the same in every row. A failed ASSERT leaves only this helper, and SetUp
    // goes on.
    void reading(double tod, double ambient)
    {
        QSqlQuery insert(weather);
        insert.prepare(u"INSERT INTO Weather (TOD, AmbientTemp, TrackTemp, Pressure, Humidity, "
                       "WindSpeed) VALUES (?, ?, ?, ?, ?, ?)"_s);
        for (const QVariant &value : {QVariant(tod), QVariant(ambient), QVariant(ambient + 15),
                 QVariant(29.9), QVariant(0.45), QVariant(7)})
            insert.addBindValue(value);
        ASSERT_TRUE(insert.exec());
    }

    // The car rule is set to Custom on every call, so a test that needs another rule has to call
    // RefreshChartPass itself.
    GraphPassResult passWeather(const QStringList &cars = {u"7"_s})
    {
        list = cars;
        options.carRule = GraphCarRule::Custom;
        return RefreshChartPass(model, options, list, chart, {}, {}, weather);
    }

    QTemporaryDir dir;
    QSqlDatabase weather;
};

TEST_F(WeatherGraphTest, ReadingsOfThisSessionSitAtTheirTimeOfDayBesideTheLaps)
{
    options.AmbientTemp = true;
    passWeather();
    ASSERT_EQ(chart.series.size(), 2u);
    const GraphSeries &curve = chart.series[1];
    EXPECT_EQ(curve.title, u"Ambient Temp"_s);
    EXPECT_EQ(curve.kind, GraphSeriesKind::Line);
    EXPECT_FALSE(curve.rightAxis);
    EXPECT_FALSE(curve.pointsVisible);
    EXPECT_TRUE(curve.dateTimeX);
    ASSERT_EQ(curve.points.size(), 2u) << "yesterday's reading is not drawn";
    EXPECT_DOUBLE_EQ(curve.points[0].y, 20);
    EXPECT_NEAR(curve.points[0].x, chart.series[0].points[1].x, 1e-9); // lap 1 at 14:05
    // The x value keeps only the fraction of the day, about 0.5868 rather than 46000.5868. The
    // tolerance of 1e-9 days is under a tenth of a millisecond.
    EXPECT_NEAR(curve.points[0].x, 14.0 / 24 + 5.0 / 1440, 1e-9);
    EXPECT_EQ(chart.axes.leftTitle, u"Lap Time (s) (Ambient Temperature)"_s);

    // Before the session's start is known every reading is drawn.
    model.LiveSessionInfo.StartDateTime = 0;
    passWeather();
    EXPECT_EQ(chart.series[1].points.size(), 3u);
}

TEST_F(WeatherGraphTest, RefreshesRefillTheCurvesAndMarkTheAxesOnce)
{
    options.TrackTemp = options.Pressure = options.Humidity = true;
    // The second turn meets filled curves and marked titles: appending instead of refilling would
    // give 4 points, and the title checks below would find each mark twice.
    for (int refresh = 0; refresh < 2; ++refresh) {
        passWeather();
        ASSERT_EQ(chart.series.size(), 4u);
        for (size_t i = 1; i < 4; ++i)
            EXPECT_EQ(chart.series[i].points.size(), 2u) << refresh;
    }
    EXPECT_EQ(chart.series[1].title, u"Track Temp"_s);
    EXPECT_EQ(chart.series[2].title, u"Barometric Pressure"_s);
    EXPECT_EQ(chart.series[3].title, u"Humidity"_s);
    EXPECT_DOUBLE_EQ(chart.series[3].points[0].y, 45); // stored as 0.45
    EXPECT_TRUE(chart.series[2].rightAxis);
    EXPECT_EQ(chart.axes.rightTitle, u"Weather (Atmospheric Pressure) (Humidity %)"_s);
    EXPECT_EQ(chart.axes.leftTitle, u"Lap Time (s) (Track Temperature)"_s);
    // One palette entry for every curve of a redraw.
    EXPECT_EQ(chart.series[1].color, chart.series[3].color);

    // A right title that is already set is kept and gets the mark appended, where the empty one
    // above began with "Weather". Two passes must still add the mark only once.
    options.TrackTemp = options.Humidity = false;
    chart.axes.rightTitle = u"Old"_s;
    passWeather();
    passWeather();
    EXPECT_EQ(chart.axes.rightTitle, u"Old (Atmospheric Pressure)"_s);
}

// A count of 1 means that only the car's own line is there. The last case goes back to the time of
// day, so the missing curve is down to the wind direction option and not to the axis.
TEST_F(WeatherGraphTest, OnlyTheTimeOfDayDrawsWeatherAndWindDirectionNever)
{
    options.AmbientTemp = options.WindSpeed = true;
    options.xAxis = GraphXAxis::Lap;
    passWeather();
    EXPECT_EQ(chart.series.size(), 1u);
    options.xAxis = GraphXAxis::ElapsedTime;
    passWeather();
    EXPECT_EQ(chart.series.size(), 1u);

    options.xAxis = GraphXAxis::TimeOfDay;
    options.AmbientTemp = options.WindSpeed = false;
    options.WindDirection = true;
    passWeather();
    EXPECT_EQ(chart.series.size(), 1u);
}

TEST_F(WeatherGraphTest, WithoutCarsTheCurvesStartAtTheFirstPlace)
{
    // This leaves a car's line at index 0, the place the wind curve has to take over once the list
    // is empty.
    passWeather(); // a car's line first
    options.WindSpeed = true;
    options.carRule = GraphCarRule::Synchronize;
    list.clear();
    RefreshChartPass(model, options, list, chart, {}, {}, weather);
    ASSERT_EQ(chart.series.size(), 1u);
    EXPECT_EQ(chart.series[0].title, u"Wind Speed"_s);
    EXPECT_DOUBLE_EQ(chart.series[0].points[0].y, 7);
    EXPECT_EQ(chart.axes.chartTitle, u"Lap Time Analysis - no cars selected."_s);

    // With the Weather type an empty car list no longer puts the "no cars selected" text in the
    // title.
    options.type = GraphType::Weather;
    RefreshChartPass(model, options, list, chart, {}, {}, weather);
    EXPECT_EQ(chart.axes.chartTitle, u"Weather"_s);
    EXPECT_EQ(chart.series.size(), 1u);
}

// Car 8's series stands at index 1 after the first pass. Dropping that car and switching humidity
// on puts the curve at the same index, and the changed id shows that the series was replaced, not
// refilled.
TEST_F(WeatherGraphTest, ABarAtTheCurvesPlaceGivesWayToALine)
{
    model.ViewCompetitors[0].LapList[0].PushToPass = 100;
    options.type = GraphType::P2PUsed;
    addCar(u"8"_s, {60000});
    passWeather({u"7"_s, u"8"_s});
    ASSERT_EQ(chart.series.size(), 2u);
    const int64_t bar = chart.series[1].id;
    options.Humidity = true;
    passWeather({u"7"_s});
    ASSERT_EQ(chart.series.size(), 2u);
    EXPECT_EQ(chart.series[1].kind, GraphSeriesKind::Line);
    EXPECT_NE(chart.series[1].id, bar);
    EXPECT_EQ(chart.series[1].points.size(), 2u);
}

TEST_F(WeatherGraphTest, WithoutAWeatherTableNoCurveIsLeft)
{
    options.AmbientTemp = true;
    passWeather();
    ASSERT_EQ(chart.series.size(), 2u);
    list = {u"7"_s};
    // Leaving out the database argument must drop the curve without reporting an error. The left
    // title keeps its temperature mark, as the option is still on.
    const GraphPassResult result = RefreshChartPass(model, options, list, chart);
    EXPECT_EQ(result.error, QString());
    EXPECT_EQ(chart.series.size(), 1u);
    EXPECT_EQ(chart.axes.leftTitle, u"Lap Time (s) (Ambient Temperature)"_s);
    EXPECT_FALSE(ReadSessionWeather(QSqlDatabase(), model.LiveSessionInfo).has_value());
}

TEST_F(WeatherGraphTest, TheModelIsLeftAsItWas)
{
    const QByteArray before = digest();
    options.AmbientTemp = options.TrackTemp = options.Pressure = options.Humidity
        = options.WindSpeed = true;
    EXPECT_EQ(passWeather().error, QString());
    // The car's line and five curves make six, so the unchanged digest covers a pass that drew
    // every curve asked for.
    EXPECT_EQ(chart.series.size(), 6u);
    EXPECT_EQ(digest(), before);
}

} // namespace
} // namespace vantrel
