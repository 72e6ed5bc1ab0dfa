/*
 * Reads single results cells as finished text and compares them with the expected string. A test
 * adds cars to the fixture's s, writes car fields, options or session values, and asks cell() for
 * one column code and one car index. The car and the session keep what was written, so later
 * checks in a test build on earlier ones, and table-driven tests write their inputs again for each
 * row. Unless a test changes the time unit, car times are in milliseconds, while the session clock
 * set through ElapsedSeconds is in seconds.
 */
#include "analysis/results/columndispatch.h"
#include "analysis/results/identitycolumns.h"
#include "resultsfixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_results::caseText;

// Adds nothing to the shared fixture. TEST_F takes the suite name from the class, so this gives
// the column tests a suite of their own.
class IdentityColumns : public testing_results::ResultsColumnsTest
{
protected:
};

TEST_F(IdentityColumns, PositionMarksLastOneLapAfterTheCrossingThatMovedTheCar)
{
    // Fifth to third at the crossing 100 s into the session, on a 90 s lap.
    const int32_t gained = s.addCar(u"7"_s, 3);
    // A previous rank of 5 against 3 now means places gained, marked with a star in both P and PR.
    // The second car goes from 3 to 5 and gets a minus.
    s.car(gained).PrevRank = 5;
    s.car(gained).ElapsedTime = 100000;
    s.car(gained).LapTime = 90000;
    const int32_t lost = s.addCar(u"8"_s, 5);
    s.car(lost).PrevRank = 3;
    s.car(lost).ElapsedTime = 100000;
    s.car(lost).LapTime = 90000;
    const int32_t unknown = s.addCar(u"9"_s, 4);
    s.car(unknown).ElapsedTime = 100000;
    s.car(unknown).LapTime = 90000;

    struct Case
    {
        double now;
        const char16_t *gainedP, *gainedPR, *lostP, *lostPR;
    };
    // The window excludes both of its ends: it runs from 100 s to 100 + 90 = 190 s, and neither
    // 100.0 nor 190.0 shows a mark.
    const Case cases[] = {
        {150.0, u"*3", u"*5", u"-5", u"-3"},
        {100.0, u"3", u"5", u"5", u"3"}, // the window opens only after the crossing
        {190.0, u"3", u"5", u"5", u"3"}, // a lap later the marks are gone
    };
    for (const Case &c : cases) {
        setSession([&](TSessionInfo &info) { info.ElapsedSeconds = c.now; });
        EXPECT_EQ(cell(u"P"_s, gained), QString::fromUtf16(c.gainedP)) << c.now;
        EXPECT_EQ(cell(u"PR"_s, gained), QString::fromUtf16(c.gainedPR)) << c.now;
        EXPECT_EQ(cell(u"P"_s, lost), QString::fromUtf16(c.lostP)) << c.now;
        EXPECT_EQ(cell(u"PR"_s, lost), QString::fromUtf16(c.lostPR)) << c.now;
        // No previous rank: no mark either way.
        EXPECT_EQ(cell(u"P"_s, unknown), u"4"_s) << c.now;
        EXPECT_EQ(cell(u"PR"_s, unknown), u"0"_s) << c.now;
    }
}

TEST_F(IdentityColumns, NumberCarriesTheCautionLetterOnlyUnderACaution)
{
    const int32_t car = s.addCar(u"12"_s, 1);
    struct Case
    {
        const char16_t *session, *car, *text;
    };
    // Session and car must both be under a caution; green or an empty status on either side leaves
    // the bare number. The U/K row shows that the letter is the car's own, not the session's.
    const Case cases[] = {
        {u"K", u"K", u"K12"},
        {u"C", u"C", u"C12"},
        {u"U", u"K", u"K12"},
        {u"G", u"K", u"12"},
        {u"K", u"G", u"12"},
        {u"", u"K", u"12"},
        {u"K", u"", u"12"},
    };
    for (const Case &c : cases) {
        setSession([&](TSessionInfo &info) { info.TrackStatus = QString::fromUtf16(c.session); });
        s.car(car).TrackStatus = QString::fromUtf16(c.car);
        EXPECT_EQ(cell(u"Nr"_s, car), QString::fromUtf16(c.text))
            << caseText(c.session) << "/" << caseText(c.car);
    }
}

TEST_F(IdentityColumns, NameTakesTheDriverForFullNamesAndSharedCars)
{
    struct Case
    {
        bool fullName;
        const char16_t *driver, *first, *last, *text;
    };
    // With FullName off the name is the first initial and the last name. A slash in the last name
    // means a shared car, and then the current driver is shown even so. When one part is blank the
    // other stands alone, trimmed: " Anna " gives "Anna".
    const Case cases[] = {
        {false, u"", u"Anna", u"Berg", u"A Berg"},
        {true, u"", u"Anna", u"Berg", u"A Berg"}, // no current driver to show
        {true, u"Anna Berg", u"Anna", u"Berg", u"Anna Berg"},
        {false, u"Anna Berg", u"Anna", u"Berg", u"A Berg"},
        {false, u"C. Dahl", u"Anna", u"Berg/Dahl", u"C. Dahl"}, // two drivers share the car
        {false, u"", u" Anna ", u"", u"Anna"},
        {false, u"", u"", u" Berg ", u"Berg"},
    };
    const int32_t car = s.addCar(u"3"_s, 1);
    for (const Case &c : cases) {
        s.options.FullName = c.fullName;
        s.car(car).Driver = QString::fromUtf16(c.driver);
        s.car(car).FirstName = QString::fromUtf16(c.first);
        s.car(car).LastName = QString::fromUtf16(c.last);
        EXPECT_EQ(cell(u"Name"_s, car), QString::fromUtf16(c.text)) << caseText(c.last);
    }
}

TEST_F(IdentityColumns, TimesAtOrAboveOneHourOfTheLiveUnitAreNotShown)
{
    // Tenths of milliseconds: one hour less a second is 35,990,000 units.
    setSession([](TSessionInfo &info) {
        // Ten units make a millisecond, so 10,000 make a second and the limit of 3599 s is
        // 35,990,000.
        info.TimeUnit = 10;
        info.Decimals = 4;
    });
    // Four digits are needed to see the last unit below the limit: 35,989,999 reads 59:58.9999.
    s.options.ResultsDigits = 4;
    const int32_t car = s.addCar(u"1"_s, 1);
    // A last lap of 90 s is present, so the blank difference below comes from the fast time's
    // limit and not from a missing lap.
    s.car(car).LapTime = 900000;

    s.car(car).FastTime = 35990000;
    EXPECT_EQ(cell(u"FastTime"_s, car), QString());
    EXPECT_EQ(cell(u"\u00b1 FLT"_s, car), QString());

    s.car(car).FastTime = 35989999;
    EXPECT_EQ(cell(u"FastTime"_s, car), u"59:58.9999"_s);
    EXPECT_FALSE(cell(u"\u00b1 FLT"_s, car).isEmpty());
}

TEST_F(IdentityColumns, LapTimeColumnsAsTimeTextOrSeconds)
{
    const int32_t car = s.addCar(u"1"_s, 1);
    s.car(car).LapTime = 83456;
    s.car(car).FastTime = 82000;
    s.car(car).PracticeTime = 84000;
    s.car(car).OverallBestTime = 81500;
    s.car(car).OptimalLap.LapTime = 80250;

    struct Case
    {
        const char16_t *code;
        const char16_t *minutes, *seconds;
    };
    // Differences are the last lap less the reference: 83456 - 82000 = 1456 gives 1.456, and 83456
    // - 84000 = -544 gives -0.544. Both are under a minute, so ShowMinutes does not change them.
    const Case cases[] = {
        {u"LapTime", u"1:23.456", u"83.456"},
        {u"LastTime", u"1:23.456", u"83.456"},
        {u"FastTime", u"1:22.000", u"82.000"},
        {u"\u00b1 FLT", u"1.456", u"1.456"},
        {u"PTime", u"1:24.000", u"84.000"},
        {u"\u00b1 PT", u"-0.544", u"-0.544"},
        {u"BestTime", u"1:21.500", u"81.500"},
        {u"Optimal", u"1:20.250", u"80.250"},
    };
    for (const Case &c : cases) {
        s.model.ShowMinutes = true;
        EXPECT_EQ(cell(QString::fromUtf16(c.code), car), QString::fromUtf16(c.minutes))
            << caseText(c.code);
        s.model.ShowMinutes = false;
        EXPECT_EQ(cell(QString::fromUtf16(c.code), car), QString::fromUtf16(c.seconds))
            << caseText(c.code);
    }
}

TEST_F(IdentityColumns, DifferencesNeedTheirReferenceLap)
{
    const int32_t car = s.addCar(u"1"_s, 1);
    s.car(car).FastTime = 82000;
    s.car(car).LapTime = 0;
    s.car(car).PracticeTime = 0;
    // No last lap: no difference to the fast lap; the lap time itself shows zero.
    EXPECT_EQ(cell(u"\u00b1 FLT"_s, car), QString());
    // Zero blanks a difference but not the time column it refers to; PTime below behaves the same
    // way.
    EXPECT_EQ(cell(u"LapTime"_s, car), u"0.000"_s);
    // No previous best: no difference to it.
    s.car(car).LapTime = 83000;
    EXPECT_EQ(cell(u"\u00b1 PT"_s, car), QString());
    EXPECT_EQ(cell(u"PTime"_s, car), u"0.000"_s);
}

TEST_F(IdentityColumns, BestRollingLapAsSpeedInMilesOrKilometres)
{
    // 2.5 miles in 40 s.
    setSession([](TSessionInfo &info) { info.TrackLength = 2.5; });
    const int32_t car = s.addCar(u"1"_s, 1);
    s.car(car).BestRollingLap.LapTime = 40000;

    s.options.ShowAsSpeed = true;
    // 2.5 miles * 3600 / 40 s = 225 mph. Metric multiplies by 1.609344, which gives 362.1024
    // before rounding to the chosen digits.
    EXPECT_EQ(cell(u"BRollLap"_s, car), u"225.000"_s);
    setSession([](TSessionInfo &info) { info.Metric = true; });
    EXPECT_EQ(cell(u"BRollLap"_s, car), u"362.102"_s);
    s.options.ResultsDigits = 1;
    EXPECT_EQ(cell(u"BRollLap"_s, car), u"362.1"_s);

    s.options.ShowAsSpeed = false;
    s.options.ResultsDigits = 3;
    EXPECT_EQ(cell(u"BRollLap"_s, car), u"40.000"_s);
    // A rolling lap of zero leaves the cell empty, unlike LapTime, which shows 0.000.
    s.car(car).BestRollingLap.LapTime = 0;
    EXPECT_EQ(cell(u"BRollLap"_s, car), QString());
}

TEST_F(IdentityColumns, StoredSpeedsConvertForMetric)
{
    const int32_t car = s.addCar(u"1"_s, 1);
    // Stored speeds are in miles per hour: 200 * 1.609344 = 321.8688, shown as 321.869. A speed of
    // zero is still printed.
    s.car(car).BestLapSpeed = 200.0;
    s.car(car).LastLapSpeed = 0.0;
    EXPECT_EQ(cell(u"BestSpeed"_s, car), u"200.000"_s);
    EXPECT_EQ(cell(u"LastSpeed"_s, car), u"0.000"_s);
    setSession([](TSessionInfo &info) { info.Metric = true; });
    EXPECT_EQ(cell(u"BestSpeed"_s, car), u"321.869"_s);
}

TEST_F(IdentityColumns, ClockColumnsAreAlwaysCompactAndWaitForTheFirstCrossing)
{
    setSession([](TSessionInfo &info) {
        info.StartTime = 36000000; // 10:00:00
        info.TODOffset = 1000;
    });
    // With minutes off a lap time column would read 125.500; the clock columns keep the minutes
    // all the same.
    s.model.ShowMinutes = false;
    const int32_t car = s.addCar(u"1"_s, 1);
    EXPECT_EQ(cell(u"TOD"_s, car), QString());
    EXPECT_EQ(cell(u"ElapsedTime"_s, car), QString());

    s.car(car).ElapsedTime = 125500;
    EXPECT_EQ(cell(u"ElapsedTime"_s, car), u"2:05.500"_s);
    // Start, offset and elapsed time add up: 36,000,000 + 1,000 + 125,500 ms is 10:02:06.500.
    EXPECT_EQ(cell(u"TOD"_s, car), u"10:02:06.500"_s);
}

TEST_F(IdentityColumns, SelectionBestPositionAndCounts)
{
    const int32_t car = s.addCar(u"1"_s, 2);
    s.car(car).BestPosition = 2;
    s.car(car).FastLap = 7;
    s.car(car).Laps = 0;
    EXPECT_EQ(cell(u"CK"_s, car), QString());
    s.car(car).Selected = true;
    EXPECT_EQ(cell(u"CK"_s, car), u"X"_s);
    // The star means that the car holds its best position now. It goes once the rank drops to 3
    // while the best stays 2.
    EXPECT_EQ(cell(u"BP"_s, car), u"*2"_s);
    s.car(car).Rank = 3;
    EXPECT_EQ(cell(u"BP"_s, car), u"2"_s);
    EXPECT_EQ(cell(u"FL"_s, car), u"7"_s);
    EXPECT_EQ(cell(u"Laps"_s, car), u"0"_s);
}

TEST_F(IdentityColumns, OverflowingArithmeticFailsTheCell)
{
    const int32_t car = s.addCar(u"1"_s, 1);
    // Adding the start time of 100 to a value 10 below the maximum no longer fits in 64 bits. The
    // cell must throw instead of showing a wrapped time.
    s.car(car).ElapsedTime = std::numeric_limits<int64_t>::max() - 10;
    setSession([](TSessionInfo &info) { info.StartTime = 100; });
    EXPECT_THROW(cell(u"TOD"_s, car), std::exception);
    setSession([](TSessionInfo &info) { info.TimeUnit = 0; });
    // Back to a small value, so that the next failure is due to the zero time unit and not to the
    // overflow above.
    s.car(car).ElapsedTime = 1000;
    EXPECT_THROW(cell(u"LapTime"_s, car), std::exception);
}

} // namespace
} // namespace vantrel
