/*
 * Sends Weather, TrackTemperature and HeartBeat objects as bridge text and checks what reaches the
 * stored rows, the live session header, the error reports and the progress counts. Some tests hand
 * over a single object, while others append text to the worker's input stream, wake it and wait,
 * once with the worker on its own thread and once on the main thread. The live model is shared
 * with that worker, so the tests read and change the header under InputLock. The longest test
 * follows readings through a reconnect into the laps that standings complete.
 */
#include "tavrinobjecttest.h"

#include "bridge/bridgeworker.h"
#include "bridge/tavrinweatherobjects.h"
#include "common/daynumber.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace Qt::StringLiterals;
using namespace vantrel;

// Weather, TrackTemperature and HeartBeat objects through the program's handler table.

namespace {

// The destructor stops the worker before the base class is torn down. A failed ASSERT leaves a
// test before its own stop() call, and the worker must not go on using the module and model while
// they are destroyed.
class TavrinWeatherTest : public test::TavrinObjectTest
{
protected:
    ~TavrinWeatherTest() override { module.worker().stop(); }

    // Hands back a copy made while the lock is held, so a test can compare fields at leisure
    // without racing the worker.
    TSessionInfo header()
    {
        const QMutexLocker lock(&rig.input.InputLock);
        return rig.model.LiveSessionInfo;
    }
    // The change runs with InputLock held, so it must not call header(), which takes the same
    // lock.
    void setHeader(const std::function<void(TSessionInfo &)> &change)
    {
        const QMutexLocker lock(&rig.input.InputLock);
        change(rig.model.LiveSessionInfo);
    }
};

// An absent member leaves the header's earlier value alone: the first object carries only a wind
// speed, so the temperature, humidity, direction and time set beforehand all survive it.
TEST_F(TavrinWeatherTest, AWeatherObjectSetsOnlyTheFieldsItSends)
{
    setHeader([](TSessionInfo &info) {
        info.AmbTemp = 70;
        info.Humidity = 0.4;
        info.WindDirection = u"NE"_s;
        info.WeatherTime = 45000;
    });
    line(u"Weather"_s, uR"({"Id":1,"WindSpeed":12})"_s);
    TSessionInfo info = header();
    EXPECT_EQ(info.WindSpeed, 12.0);
    EXPECT_EQ(info.AmbTemp, 70.0);
    EXPECT_EQ(info.Humidity, 0.4);
    EXPECT_EQ(info.WindDirection, u"NE"_s);
    EXPECT_EQ(info.WeatherTime, 45000.0);
    // The row lists just the members that were sent; AmbientTemperature is asked for but missing,
    // although the header still holds 70.
    EXPECT_EQ(rows(u"Weather"_s, {u"Id"_s, u"WindSpeed"_s, u"AmbientTemperature"_s}),
        QStringList {u"Id=1 WindSpeed=12"_s});

    // Values go in as sent, save the humidity: a percentage in the row, a fraction in the header.
    line(u"Weather"_s,
        uR"({"Id":2,"MessageTime":"2024-06-15T13:30:00-05:00","AmbientTemperature":81,)"
        uR"("RelativeHumidity":45,"BarometricPressure":29.92,"WindDirection":"SSW","RainToday":0.1})"_s);
    info = header();
    EXPECT_DOUBLE_EQ(info.Humidity, 0.45);
    EXPECT_EQ(rows(u"Weather"_s, {u"Id"_s, u"RelativeHumidity"_s}),
        (QStringList {u"Id=1"_s, u"Id=2 RelativeHumidity=45"_s}));
    EXPECT_EQ(info.AmbTemp, 81.0);
    EXPECT_EQ(info.Pressure, 29.92);
    EXPECT_EQ(info.WindDirection, u"SSW"_s);
    EXPECT_EQ(info.RainToday, 0.1);
    // The time is taken as written and the -05:00 is not applied: 13:30 is 13.5 / 24 = 0.5625 of
    // day 45458.
    EXPECT_DOUBLE_EQ(info.WeatherTime, 45458.5625);
    EXPECT_EQ(module.progress.WeatherCount, 2);
    EXPECT_EQ(reports(), QStringList());
}

// One unreadable member drops the whole object: no row is stored and the count stays at 0. The
// report is two lines, the failing member with its value and then the object as received. The
// number in brackets matches the member's place counted from 0, here 1 because Id comes first.
TEST_F(TavrinWeatherTest, AMessageTimeThatIsNoTextIsReportedAndNotPosted)
{
    line(u"Weather"_s, uR"({"Id":3,"MessageTime":45458.5,"WindSpeed":9})"_s);
    EXPECT_EQ(rows(u"Weather"_s, {u"Id"_s}), QStringList());
    EXPECT_EQ(reports(),
        (QStringList {
            u"*** ERROR Posting Weather MessageTime (1) =45458.5) @2024-05-01 12:00:00 ***"_s,
            uR"(> {"Id":3,"MessageTime":45458.5,"WindSpeed":9} <)"_s}));
    EXPECT_EQ(header().WindSpeed, 0.0); // read after the failing member
    EXPECT_EQ(module.progress.WeatherCount, 0);
}

// The count keeps growing over both rounds, so each is measured from its own starting value. The
// second round sends the same ids 0 to 9, which update the existing rows and leave ten, not
// twenty.
TEST_F(TavrinWeatherTest, TenWeatherObjectsCountTenInBothForms)
{
    for (const bool mainThread : {false, true}) {
        SCOPED_TRACE(mainThread ? "main thread" : "worker");
        const int32_t before = module.progress.WeatherCount;
        QString text;
        for (int i = 0; i < 10; ++i)
            text += u"*a.b.Weather:{\"Id\":%1,\"AmbientTemperature\":%2}\r\n"_s.arg(i).arg(60 + i);
        module.worker().start(mainThread);
        {
            // The worker reads instream too, so text is appended under its lock. The lock is
            // released before wake(), so that the worker can take it at once.
            const QMutexLocker lock(&module.streamcriticalsection);
            module.instream += text;
        }
        module.worker().wake();
        ASSERT_TRUE(test::waitFor([&] { return module.progress.WeatherCount == before + 10; }));
        module.worker().stop();
        // The objects are applied in order, so the last one decides: 60 + 9 = 69.
        EXPECT_EQ(header().AmbTemp, 69.0);
    }
    EXPECT_EQ(rows(u"Weather"_s, {u"Id"_s}).size(), 10);
}

// The fraction is cut towards zero and not rounded down: 88.9 becomes 88 and -3.7 becomes -3,
// where rounding down would give -4.
TEST_F(TavrinWeatherTest, TrackTemperatureCutsTheFraction)
{
    line(u"TrackTemperature"_s,
        uR"({"Id":4,"LoopId":2,"LoopName":"T1","Temperature":88.9,"TempFahrenheit":-3.7})"_s);
    EXPECT_EQ(rows(u"TrackTemperature"_s, {u"Id"_s, u"Temperature"_s, u"TempFahrenheit"_s}),
        QStringList {u"Id=4 Temperature=88 TempFahrenheit=-3"_s});
    EXPECT_EQ(header().TrackTemp, 0.0);
}

// The map keeps its picture of the track, with the lines' readings, until something asks for it
// to be drawn again: a reading asks, as a feed's weather record does, in both thread forms.
TEST_F(TavrinWeatherTest, ATrackTemperatureRedrawsTheMap)
{
    for (const bool mainThread : {false, true}) {
        SCOPED_TRACE(mainThread ? "main thread" : "worker");
        // The calls add up over both rounds, so the wait is for more than this earlier count and
        // not for a fixed number.
        const int before = rig.events.calls[u"requestTrackMapRedraw"_s];
        module.worker().start(mainThread);
        {
            const QMutexLocker lock(&module.streamcriticalsection);
            module.instream += u"+a.b.TrackTemperature:{\"Id\":%1,\"LoopName\":\"SF\","
                               u"\"Temperature\":38.1}\r\n"_s.arg(mainThread ? 2 : 1);
        }
        module.worker().wake();
        ASSERT_TRUE(
            test::waitFor([&] { return rig.events.calls[u"requestTrackMapRedraw"_s] > before; }));
        module.worker().stop();
    }
    EXPECT_EQ(rows(u"TrackTemperature"_s, {u"Id"_s}).size(), 2);
}

// A reconnect's refresh brings the readings so far ahead of the run's standings and laps: each
// lap completed during the drop takes the track temperature and the weather of the last reading
// before it ended (one of the same moment included, as the bridge sends that first), not the
// newest reading of the refresh.
TEST_F(TavrinWeatherTest, AReconnectsRefreshedReadingsReachTheLapsCompletedAfterThem)
{
    module.activeRunId = 7;
    setHeader([](TSessionInfo &info) {
        info.StartDateTime = toDayNumber(QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC));
        info.TimeUnit = 1;
    });
    {
        const QMutexLocker lock(&rig.input.InputLock);
        // The timing line is made beforehand so that the readings, which name the loop SF, have a
        // line to belong to.
        FindOrAddTimeLine(rig.model, u"SF"_s, true);
    }
    module.progress.RunLapsDue = true;
    const QString track
        = uR"({"LoopName":"SF","Id":%1,"LastTemperatureTime":"%2","Temperature":%3})"_s;
    const QString weather
        = uR"({"Id":%1,"MessageTime":"%2","AmbientTemperature":%3,"RelativeHumidity":%4})"_s;
    const QString standing = uR"({"Id":1,"RunId":7,"CarNo":"12","Laps":%1,"TotalTime":%2})"_s;
    for (const QString &text : {u"#Comment Sending 2 Weather."_s,
             u"*a.b.Weather:"_s + weather.arg(1).arg(u"2024-05-01T12:00:00Z"_s).arg(80).arg(40),
             u"*a.b.Weather:"_s + weather.arg(2).arg(u"2024-05-01T12:05:00Z"_s).arg(75).arg(55),
             u"#Comment 2 Weather sent."_s, u"#Comment Sending 2 TrackTemperature objects."_s,
             u"*a.b.TrackTemperature:"_s + track.arg(1).arg(u"2024-05-01T12:00:00Z"_s).arg(40),
             u"*a.b.TrackTemperature:"_s + track.arg(2).arg(u"2024-05-01T12:05:00Z"_s).arg(35),
             u"#Comment 2 TrackTemperature objects sent."_s,
             u"#Comment Sending 3 Results objects."_s,
             u"*a.b.Results:"_s + standing.arg(1).arg(150000000),
             u"*a.b.Results:"_s + standing.arg(2).arg(299999000),
             u"*a.b.Results:"_s + standing.arg(3).arg(300000000),
             u"#Comment 3 Results objects sent."_s, u"#Comment Sending 0 Laps."_s,
             u"#Comment 0 Laps sent."_s})
        send(text);

    // Held to the end of the test, because car and lap refer straight into the live model.
    const QMutexLocker lock(&rig.input.InputLock);
    ASSERT_EQ(rig.model.LiveCompetitors.length(), 1);
    const TCompetitorInfo &car = rig.model.LiveCompetitors[0];
    // An ASSERT, since the loop below reads LapList up to index 3; the list is indexed by lap
    // number.
    ASSERT_EQ(car.Laps, 3);
    struct Expected
    {
        int lap;
        double trackTemp; // Fahrenheit, the session's unit
        double ambTemp;
        double humidity;
    };
    // Readings of 40 and 35 degrees Celsius come out as 104 and 95 Fahrenheit, and humidity
    // percentages as fractions.
    for (const Expected &e :
        {Expected {1, 104, 80, 0.40}, Expected {2, 104, 80, 0.40}, Expected {3, 95, 75, 0.55}}) {
        const TLapTimes &lap = car.LapList[e.lap];
        EXPECT_DOUBLE_EQ(lap.TrackTemp, e.trackTemp) << "lap " << e.lap;
        EXPECT_DOUBLE_EQ(lap.AmbTemp, e.ambTemp) << "lap " << e.lap;
        EXPECT_DOUBLE_EQ(lap.Humidity, e.humidity) << "lap " << e.lap;
    }
    EXPECT_DOUBLE_EQ(rig.model.LiveSessionInfo.TrackTemp, 95);
}

// The clock value is 54000000000 ticks after midnight, which is 5400 s; at time unit 10 that makes
// 5400000 ms * 10 = 54000000.
TEST_F(TavrinWeatherTest, AHeartBeatSetsTheClock)
{
    setHeader([](TSessionInfo &info) {
        info.TimeUnit = 10;
        info.StartDateTime = 45458.0;
    });
    // 2024-06-15 01:30:00 in ticks.
    line(u"HeartBeat"_s, uR"({"Id":1,"TimeOfDay":17184150000000000})"_s);
    TSessionInfo info = header();
    EXPECT_DOUBLE_EQ(info.TimeOfDay, 45458.0625);
    EXPECT_EQ(info.FeedTOD, 54000000);
    EXPECT_EQ(info.TimeOfDayText, u"1:30:00"_s);
    EXPECT_NEAR(info.ElapsedSeconds, 5400.0, 1e-3);

    // Without its clock nothing changes and nothing is logged.
    line(u"HeartBeat"_s, uR"({"Id":2})"_s);
    EXPECT_EQ(header().FeedTOD, 54000000);
    EXPECT_TRUE(reports().isEmpty());

    // A clock sent as text is reported, and the time set by the first heartbeat stays.
    line(u"HeartBeat"_s, uR"({"TimeOfDay":"01:30"})"_s);
    EXPECT_EQ(header().FeedTOD, 54000000);
    EXPECT_EQ(reports(),
        (QStringList {
            u"*** ERROR processing Heartbeat TimeOfDay (0) =\"01:30\") @2024-05-01 12:00:00 ***"_s,
            uR"(> {"TimeOfDay":"01:30"} <)"_s}));
}

} // namespace
