#include "analysis/timecard/timecardcompare.h"
#include "model/competitor.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

constexpr int64_t Open = TimeCardOpenEnd;

// Lap 0 and four laps of a car, ending every 60 units.
const std::vector<int64_t> FourLaps {0, 60, 120, 180, 240};

TEST(TimeCardCarWindow, TheLapEndingAtOrAfterTheMomentAndTheNextOne)
{
    struct Case
    {
        std::vector<int64_t> ends;
        int64_t t;
        TimeCardElapsedSpan window;
    };
    const std::vector<Case> cases {
        {FourLaps, 0, {240, Open}}, // before the first lap: from the last lap on
        {FourLaps, 60, {60, 120}}, // on a lap's end
        {FourLaps, 61, {120, 180}},
        {FourLaps, 180, {180, 240}}, // the last pair that has a next lap
        {FourLaps, 200, {240, Open}}, // on the last lap
        {FourLaps, 1000, {240, Open}}, // after every lap
        {{0}, 50, {0, Open}},
        // Elapsed times beyond 32 bits keep their value.
        {{0, 3000000000, 6000000000, 9000000000}, 3000000000, {3000000000, 6000000000}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TimeCardCarWindow(c.ends, c.t), c.window) << "t = " << c.t;
}

TEST(TimeCardCompareWindow, TheEarlierStartAndTheLaterEnd)
{
    const std::vector<int64_t> other {0, 70, 140, 210};
    EXPECT_EQ(TimeCardCompareWindow(FourLaps, other, 100), (TimeCardElapsedSpan {120, 210}));
    // No moment: from the earlier of the two last laps to the end.
    EXPECT_EQ(TimeCardCompareWindow(FourLaps, other, 0), (TimeCardElapsedSpan {210, Open}));
    // One car inside its laps, the other past its last: the open end wins.
    EXPECT_EQ(TimeCardCompareWindow(FourLaps, other, 150), (TimeCardElapsedSpan {180, Open}));
}

TEST(TimeCardCompareWindow, FilterInSecondsByTimeUnit)
{
    EXPECT_EQ(TimeCardElapsedFilterOf({3600000, Open}, 1),
        (TimeCardElapsedFilter {3600.0, std::nullopt}));
    EXPECT_EQ(TimeCardElapsedFilterOf({36000000, 36600000}, 10),
        (TimeCardElapsedFilter {3600.0, 3660.0}));
}

TEST(TimeCardCompareAnswers, DefaultAnswerAndReading)
{
    const auto list = [](std::initializer_list<QString> cars) { return QStringList(cars); };
    EXPECT_EQ(TimeCardCompareDefault(list({u"12"_s, u"15"_s})), u"12,15,"_s);
    EXPECT_EQ(TimeCardCompareDefault(list({u"X"_s, u"12"_s, u"15"_s})), u"12,"_s);
    EXPECT_EQ(TimeCardCompareDefault(list({u"12"_s})), u"12,"_s);
    EXPECT_EQ(TimeCardCompareDefault({}), QString());

    struct Case
    {
        QString answer, car1, car2, elapsed;
    };
    for (const Case &c : {Case {u"12,15"_s, u"12"_s, u"15"_s, {}}, Case {u"12"_s, u"12"_s, {}, {}},
             Case {u"12,"_s, u"12"_s, {}, {}}, Case {u"12,15,"_s, u"12"_s, u"15"_s, {}},
             Case {u" 12 , 15 , 1:00:00 "_s, u"12"_s, u"15"_s, u"1:00:00"_s}}) {
        const TimeCardCompareAnswer read = ReadTimeCardCompareAnswer(c.answer);
        EXPECT_EQ(read.Car1, c.car1) << c.answer.toStdString();
        EXPECT_EQ(read.Car2, c.car2) << c.answer.toStdString();
        EXPECT_EQ(read.Elapsed, c.elapsed) << c.answer.toStdString();
    }
}

TEST(TimeCardCompareAnswers, MomentInTimeUnits)
{
    struct Case
    {
        QString text;
        double timeUnit;
        std::optional<int64_t> moment;
    };
    for (const Case &c : {Case {QString(), 1, 0}, Case {u"abc"_s, 1, 0},
             Case {u"1:00:00"_s, 1, 3600000}, Case {u" 1:00:00 "_s, 10, 36000000},
             Case {u"59.5"_s, 1, 59500}, Case {u"596:31:23.647"_s, 1, 2147483647},
             Case {u"600:00:00"_s, 1, std::nullopt}, Case {u"60:00:00"_s, 10, std::nullopt}})
        EXPECT_EQ(TimeCardCompareMoment(c.text, c.timeUnit), c.moment) << c.text.toStdString();
}

TEST(TimeCardCompareAnswers, LapEndsLeaveTheLapInProgressOut)
{
    TCompetitorInfo car;
    car.LapList.setLength(5);
    for (int lap = 1; lap < 5; ++lap)
        car.LapList[lap].ElapsedTime = lap * 60;
    car.Laps = 3;
    EXPECT_EQ(TimeCardLapEndTimes(car), (std::vector<int64_t> {0, 60, 120, 180}));
    car.Laps = 0;
    EXPECT_EQ(TimeCardLapEndTimes(car), (std::vector<int64_t> {0}));
}

} // namespace
} // namespace vantrel
