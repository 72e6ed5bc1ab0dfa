#include "analysis/results/columndispatch.h"
#include "resultsfixture.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_results::caseText;

class PitColumns : public testing_results::ResultsColumnsTest
{
protected:
    PitColumns() { car = s.addCar(u"5"_s, 1); }

    QString cell(const QString &code) { return ResultsColumnsTest::cell(code, car); }

    void addStop(int32_t sectionTime, int32_t startElapsed = 0, double startDateTime = 0)
    {
        TSectionTimes stop;
        stop.SectionTime = sectionTime;
        stop.StartTOD = startElapsed;
        stop.StartDateTime = startDateTime;
        s.car(car).PitLanePassages.append(stop);
    }

    int32_t car = 0;
};

TEST_F(PitColumns, PlainValuesAndPushToPass)
{
    TCompetitorInfo &c = s.car(car);
    c.PitStops = 3;
    c.LastPitLap = 41;
    c.TireChangeLap = 27;
    c.Tire = u"A"_s;
    EXPECT_EQ(cell(u"Pits"_s), u"3"_s);
    EXPECT_EQ(cell(u"LPit"_s), u"41"_s);
    EXPECT_EQ(cell(u"TCL"_s), u"27"_s);
    EXPECT_EQ(cell(u"Tire"_s), u"A"_s);

    struct Case
    {
        bool active;
        int32_t current;
        const char16_t *text;
    };
    const Case cases[] = {
        {false, 4, u"150"}, // not in use: the remaining seconds only
        {true, 0, u"*150"}, // in use without a second value
        {true, -2, u"*150"},
        {true, 4, u"*4/150"},
    };
    c.PushToPassRemaining = 150;
    for (const Case &k : cases) {
        c.OTStatus = k.active;
        c.OTEvent = k.current;
        EXPECT_EQ(cell(u"P2P"_s), QString::fromUtf16(k.text)) << caseText(k.text);
    }
}

TEST_F(PitColumns, OutingLapsAndDistanceSinceThePitStop)
{
    setSession([](TSessionInfo &info) { info.TrackLength = 2.5; });
    struct Case
    {
        int32_t laps;
        int64_t lastPitLap;
        int32_t lapFactor;
        bool metric;
        const char16_t *bars, *distance;
    };
    const Case cases[] = {
        {12, 0, 5, false, u"||", u"30.000"}, // never pitted
        {12, 0, 5, true, u"||", u"48.280"},
        {14, 0, 5, false, u"||", u"35.000"}, // 2.8 bars cut toward zero
        {15, 0, 5, false, u"|||", u"37.500"},
        {12, 3, 0, false, u"|||||||||", u"22.500"}, // a factor below 1 counts as 1
        {12, 3, -4, false, u"|||||||||", u"22.500"}, {4, 0, 5, false, u"", u"10.000"},
        {10, 12, 5, false, u"", u"-5.000"}, // a stop booked ahead of the lap count
    };
    for (const Case &c : cases) {
        s.car(car).Laps = c.laps;
        s.car(car).LastPitLap = c.lastPitLap;
        s.options.LapFactor = c.lapFactor;
        setSession([&](TSessionInfo &info) { info.Metric = c.metric; });
        EXPECT_EQ(cell(u"Outing Laps"_s), QString::fromUtf16(c.bars))
            << c.laps << "/" << c.lapFactor;
        EXPECT_EQ(cell(u"MSP"_s), QString::fromUtf16(c.distance)) << c.laps << "/" << c.metric;
    }
}

TEST_F(PitColumns, StintShowsWholeSecondsAndMarksLongStintsOfRunningCars)
{
    // 12,000 s into the session; a running car crossed the line 10 s ago on
    // a 90 s lap, a parked one 400 s ago (more than four lap times).
    setSession([](TSessionInfo &info) { info.ElapsedSeconds = 12000.0; });
    struct Case
    {
        int32_t stintStart; // ms
        bool running;
        const char16_t *text;
    };
    const Case cases[] = {
        {1'700'000, true, u"/2:51:40"}, // 10,300 s: near the three-hour limit
        {1'700'000, false, u"2:51:40"},
        {1'100'000, true, u"*3:01:40"}, // 10,900 s: over it
        {1'100'000, false, u"3:01:40"},
        {1'200'000, true, u"3:00:00"}, // exactly the limit
        {1'740'000, true, u"2:51:00"}, // exactly 95 %
        {1'739'000, true, u"/2:51:01"},
        {869'600, false, u"3:05:30"}, // 3:05:30.4
        {869'500, false, u"3:05:30"}, // halves go to the even second
        {868'500, false, u"3:05:32"},
        {11'955'000, true, u"45"},
    };
    s.car(car).LapTime = 90000;
    for (const Case &c : cases) {
        s.car(car).CurrentStint = c.stintStart;
        s.car(car).ElapsedTime = c.running ? 11'990'000 : 11'600'000;
        EXPECT_EQ(cell(u"STINT"_s), QString::fromUtf16(c.text)) << caseText(c.text);
    }

    // No crossing yet: nothing to show.
    s.car(car).ElapsedTime = 0;
    EXPECT_EQ(cell(u"STINT"_s), QString());
}

TEST_F(PitColumns, StintKeepsTheZerosUnderACommaLocale)
{
    setSession([](TSessionInfo &info) { info.ElapsedSeconds = 12000.0; });
    s.car(car).ElapsedTime = 11'600'000;
    s.car(car).CurrentStint = 869'600;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = cell(u"STINT"_s);
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(text, u"3:05:30,000"_s);
}

TEST_F(PitColumns, TimeSincePitUsesTheLiveClock)
{
    setSession([](TSessionInfo &info) {
        info.ElapsedSeconds = 5000.4;
        info.TimeUnit = 10;
    });
    // The replay view's copy is behind; the column still counts live time.
    s.model.ViewSessionInfo.ElapsedSeconds = 2000.0;
    s.model.ViewSessionInfo.TimeUnit = 1;
    s.car(car).CurrentStint = 14'000'000; // 1,400 s in tenths of milliseconds
    EXPECT_EQ(cell(u"TSP"_s), u"1:00:00"_s);
}

TEST_F(PitColumns, ThisPitTimesAStopInProgressAgainstTheMinimum)
{
    const double day = 46000.5;
    struct Case
    {
        double heartbeat; // date-time, 0 none
        double entered; // date-time of the entry, 0 none
        int32_t minimum;
        bool showMinutes;
        const char16_t *text;
    };
    // The session clock says 40 s since the entry at 960 s.
    const Case cases[] = {
        {0, 0, 30000, true, u"40"},
        {0, 0, 45000, true, u"-40"},
        {0, day, 45000, true, u"-40"}, // no heartbeat: the session clock
        {day + 25.0 / 86400, 0, 45000, true, u"-40"}, // no entry date-time: the session clock
        {day + 25.0 / 86400, day, 30000, true, u"-25"}, // the heartbeat's wall clock wins
        {day + 25.0 / 86400, day, 0, true, u"25"},
        {day + 75.0 / 86400, day, 0, true, u"1:15"},
        {day + 75.0 / 86400, day, 0, false, u"75"},
    };
    setSession([](TSessionInfo &info) { info.ElapsedSeconds = 1000.0; });
    s.car(car).Status = u"In Pit"_s;
    for (const Case &c : cases) {
        s.car(car).PitLanePassages = {};
        addStop(0, 960'000, c.entered);
        s.model.LiveSessionInfo.TimeOfDay = c.heartbeat;
        s.options.MinimumRequiredPitTime = c.minimum;
        s.model.ShowMinutes = c.showMinutes;
        EXPECT_EQ(cell(u"ThisPit"_s), QString::fromUtf16(c.text)) << caseText(c.text);
    }

    // In the pit lane without a recorded entry: the stop's section time.
    s.car(car).PitLanePassages = {};
    addStop(28000);
    s.options.MinimumRequiredPitTime = 0;
    EXPECT_EQ(cell(u"ThisPit"_s), u"28.000"_s);
}

TEST_F(PitColumns, FinishedStopsShowTheirPitLaneTimes)
{
    EXPECT_EQ(cell(u"ThisPit"_s), u"-.---"_s);
    EXPECT_EQ(cell(u"LastPit"_s), u"-.---"_s);

    addStop(75000);
    addStop(28000);
    struct Case
    {
        int32_t minimum;
        bool showMinutes;
        const char16_t *thisPit, *lastPit;
    };
    const Case cases[] = {
        {30000, true, u"-28.000-", u"1:15.000"}, // shorter than required
        {28000, true, u"28.000", u"1:15.000"}, {0, true, u"28.000", u"1:15.000"},
        {0, false, u"28.000", u"75.000"}, // only the previous stop follows ShowMinutes
    };
    for (const Case &c : cases) {
        s.options.MinimumRequiredPitTime = c.minimum;
        s.model.ShowMinutes = c.showMinutes;
        EXPECT_EQ(cell(u"ThisPit"_s), QString::fromUtf16(c.thisPit)) << c.minimum;
        EXPECT_EQ(cell(u"LastPit"_s), QString::fromUtf16(c.lastPit)) << c.minimum;
    }

    // The latest stop as it was timed, even while the car is back in the pit
    // lane but its entry has no time yet.
    s.car(car).Status = u"In Pit"_s;
    s.model.ShowMinutes = true;
    s.car(car).PitLanePassages = {};
    addStop(75000);
    EXPECT_EQ(cell(u"ThisPit"_s), u"1:15.000"_s);
    EXPECT_EQ(cell(u"LastPit"_s), u"-.---"_s);
}

} // namespace
} // namespace vantrel
