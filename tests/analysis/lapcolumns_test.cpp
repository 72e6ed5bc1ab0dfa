/*
 * Checks the text that lap-related result columns show for a car, asking for each cell by its
 * column code. Each test sets fields or laps on a fixture car, adjusts the session and options
 * where units, decimals or speeds matter, and compares the cell text. Tests that need whole laps
 * go through giveLaps, which keeps the lap list, its time-sorted copy and the fastest time in
 * step. Some tests change the live session and the copy on view separately, to show that the live
 * one decides.
 */
#include "analysis/results/columndispatch.h"
#include "model/listsorting.h"
#include "resultsfixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_results::caseText;

class LapColumns : public testing_results::ResultsColumnsTest
{
protected:
    // Gives the car the completed laps `times` (lap 1 first), an empty lap 0
    // and the lap in progress, as the feed keeps them, with the time-sorted
    // copy and the fastest lap.
    void giveLaps(int32_t index, const std::vector<int64_t> &times)
    {
        TCompetitorInfo &car = s.car(index);
        car.Laps = int32_t(times.size());
        // Index equals lap number: two times make four entries, with the laps at 1 and 2 and the
        // lap in progress at 3.
        car.LapList.setLength(int64_t(times.size()) + 2);
        // Cleared first because a test may call this again for the same car, and a faster time
        // from the earlier laps would otherwise stay.
        car.FastTime = 0;
        for (size_t k = 0; k < times.size(); ++k) {
            TLapTimes &lap = car.LapList[int64_t(k) + 1];
            lap.Lap = int32_t(k) + 1;
            lap.LapTime = times[k];
            if (times[k] > 0 && (car.FastTime == 0 || times[k] < car.FastTime))
                car.FastTime = times[k];
        }
        // Has to come after the loop, as it sorts the times that LapList holds at this moment.
        SortLapsByTimeInto(car.SortedLaps, car.LapList);
    }
};

TEST_F(LapColumns, NonTowColumnsWithAndWithoutAValidLap)
{
    setSession([](TSessionInfo &info) { info.TrackLength = 2.5; });
    const int32_t car = s.addCar(u"3"_s, 1);
    s.car(car).NonTowRank = 4; // a rank left from before the lap was found invalid
    // Without a non-tow lap each column has its own empty form: a zero time, dashes for the speed,
    // and a single dash for the lap and for the rank, even though a rank of 4 is stored.
    EXPECT_EQ(cell(u"NTFTime"_s, car), u"0.000"_s);
    EXPECT_EQ(cell(u"NTFSpeed"_s, car), u"---.---"_s);
    EXPECT_EQ(cell(u"NTFLap"_s, car), u"-"_s);
    EXPECT_EQ(cell(u"NTR"_s, car), u"-"_s);

    s.car(car).NonTowFastLap = 7;
    s.car(car).NonTowFastTime = 90000;
    s.car(car).NonTowRank = 2;
    EXPECT_EQ(cell(u"NTFTime"_s, car), u"1:30.000"_s);
    // 2.5 miles in 90 s is 2.5 * 3600 / 90 = 100 miles per hour.
    EXPECT_EQ(cell(u"NTFSpeed"_s, car), u"100.000"_s);
    EXPECT_EQ(cell(u"NTFLap"_s, car), u"7"_s);
    EXPECT_EQ(cell(u"NTR"_s, car), u"2"_s);
}

TEST_F(LapColumns, CountersAndRanks)
{
    const int32_t car = s.addCar(u"3"_s, 4);
    struct Case
    {
        const char16_t *code;
        std::function<void(TCompetitorInfo &)> set;
        const char16_t *text;
    };
    // The car runs in position 4, so a start from 10 is a gain of 6 and a start from 2 a loss of
    // 2. Markers 4 and 5 show as symbols and 0 as nothing, while -1 and 2 appear as plain numbers.
    const Case cases[] = {
        {u"LLR", [](TCompetitorInfo &c) { c.LastLapRank = 3; }, u"3"},
        {u"LLR", [](TCompetitorInfo &c) { c.LastLapRank = 0; }, u"-"},
        {u"Imp", [](TCompetitorInfo &c) { c.StartPosition = 10; }, u"6"},
        {u"Imp", [](TCompetitorInfo &c) { c.StartPosition = 2; }, u"-2"},
        {u"Passes", [](TCompetitorInfo &c) { c.Passes = 12; }, u"12"},
        {u"L2G", [](TCompetitorInfo &c) { c.LapsToGo = 60; }, u"60"},
        {u"MKR", [](TCompetitorInfo &c) { c.Marker = -1; }, u"-1"}, // never marked
        {u"MKR", [](TCompetitorInfo &c) { c.Marker = 0; }, u""},
        {u"MKR", [](TCompetitorInfo &c) { c.Marker = 4; }, u"*\u2B9D"},
        {u"MKR", [](TCompetitorInfo &c) { c.Marker = 5; }, u"-\u2B9F"},
        {u"MKR", [](TCompetitorInfo &c) { c.Marker = 2; }, u"2"},
    };
    for (const Case &c : cases) {
        c.set(s.car(car));
        EXPECT_EQ(cell(QString::fromUtf16(c.code), car), QString::fromUtf16(c.text))
            << caseText(c.code) << " " << caseText(c.text);
    }
    // A gain beyond 32 bits fails the cell.
    s.car(car).StartPosition = int64_t(1) << 40;
    EXPECT_THROW(cell(u"Imp"_s, car), std::exception);
}

TEST_F(LapColumns, MaximumLapsStopsAtTheRaceDistance)
{
    const int32_t car = s.addCar(u"3"_s, 4);
    s.car(car).Laps = 150;
    struct Case
    {
        const char16_t *runType;
        int32_t raceLaps, lapsToGo;
        const char16_t *text;
    };
    // The estimate is laps done plus laps to go, capped at the distance: 150 + 60 = 210 becomes
    // 200, but 150 + 40 = 190 stays.
    const Case cases[] = {
        {u"R", 200, 60, u"200"}, {u"R", 200, 40, u"190"},
        {u"R", 0, 60, u"210"}, // no distance known
        {u"P", 200, 60, u"210"}, // only races have a distance
    };
    for (const Case &c : cases) {
        setSession([&](TSessionInfo &info) {
            info.RunType = QString::fromUtf16(c.runType);
            info.RaceLaps = c.raceLaps;
        });
        s.car(car).LapsToGo = c.lapsToGo;
        EXPECT_EQ(cell(u"MaxL"_s, car), QString::fromUtf16(c.text)) << caseText(c.text);
    }
    // The distance is the live session's, also while another copy is on view.
    s.model.LiveSessionInfo.RunType = u"R"_s;
    s.car(car).LapsToGo = 60;
    // The last case left the run type at P and the distance at 200. Turning just the live run type
    // back to R is enough to cap 210 again.
    EXPECT_EQ(cell(u"MaxL"_s, car), u"200"_s);
}

TEST_F(LapColumns, RollingAverageAsTimeOrSpeed)
{
    setSession([](TSessionInfo &info) { info.TrackLength = 2.5; });
    const int32_t car = s.addCar(u"3"_s, 1);
    s.car(car).RollingAverage = 90000;
    EXPECT_EQ(cell(u"RollAvg"_s, car), u"1:30.000"_s);
    s.options.ShowAsSpeed = true;
    EXPECT_EQ(cell(u"RollAvg"_s, car), u"100.000"_s);
    // Still in speed mode: a zero average has to show as 0.000 and not be divided by.
    s.car(car).RollingAverage = 0;
    EXPECT_EQ(cell(u"RollAvg"_s, car), u"0.000"_s);
}

TEST_F(LapColumns, NthFastestLapCountsFromTheFastestAndMayTakeTheSlowest)
{
    setSession([](TSessionInfo &info) { info.TrackLength = 2.5; });
    const int32_t two = s.addCar(u"2"_s, 1);
    giveLaps(two, {92000, 90000});
    const int32_t four = s.addCar(u"4"_s, 2);
    giveLaps(four, {95000, 91000, 93000, 94000});
    const int32_t none = s.addCar(u"0"_s, 3);

    struct Case
    {
        const char16_t *code;
        int32_t car;
        const char16_t *text;
    };
    // The leading number is the place in order of time. Car 4 sorts to 91, 93, 94 and 95 s, so its
    // 2nd is 1:33.000. A place without a lap shows 0.000, but a code without a number gives an
    // empty text.
    const Case cases[] = {
        {u"2ndFTime", two, u"1:32.000"}, // the slowest completed lap is the last entry
        {u"1stFTime", two, u"1:30.000"}, {u"3rdFTime", two, u"0.000"},
        {u"2ndFTime", four, u"1:33.000"}, {u"3rdFTime", four, u"1:34.000"},
        {u"4thFTime", four, u"1:35.000"}, {u"5thFTime", four, u"0.000"},
        {u"0thFTime", four, u"0.000"}, // before the fastest lap lies a lap without a time
        {u"2ndFTime", none, u"0.000"}, {u"1stFTime", none, u"0.000"},
        {u"FTime", four, u""}, // no number
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cell(QString::fromUtf16(c.code), c.car), QString::fromUtf16(c.text))
            << caseText(c.code) << " car " << c.car;
    }

    s.options.ShowAsSpeed = true;
    EXPECT_EQ(cell(u"2ndFTime"_s, two), u"97.826"_s); // 2.5 miles in 92 s
    EXPECT_EQ(cell(u"3rdFTime"_s, four), u"95.745"_s);
    EXPECT_EQ(cell(u"3rdFTime"_s, two), u"0.000"_s);
}

TEST_F(LapColumns, LapAndRankOfLapNLeaveOutTheLapInProgress)
{
    const int32_t car = s.addCar(u"5"_s, 1);
    giveLaps(car, {90000, 92000});
    s.car(car).LapList[1].Rank = 5;
    s.car(car).LapList[2].Rank = 3;
    // The lap in progress gets a time and a rank on purpose, so LAP_3 and LRank_3 can come out
    // empty only because the lap is not completed, not because its fields are blank.
    s.car(car).LapList[3].LapTime = 45000; // the lap in progress
    s.car(car).LapList[3].Rank = 2;

    struct Case
    {
        const char16_t *code, *text;
    };
    // A missing lap reads differently in the two columns: 0.000 for the time, an empty text for
    // the rank.
    const Case cases[] = {
        {u"LAP_0", u"0.000"}, // lap 0 carries no time
        {u"LAP_1", u"1:30.000"},
        {u"LAP_2", u"1:32.000"},
        {u"LAP_3", u"0.000"},
        {u"LAP_9", u"0.000"},
        {u"LAP_-1", u"0.000"},
        {u"LAP_x", u""}, // no number: no column
        {u"LRank_0", u""},
        {u"LRank_1", u"5"},
        {u"LRank_2", u"3"},
        {u"LRank_3", u""},
        {u"LRank_-1", u""},
        {u"LRank_", u""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cell(QString::fromUtf16(c.code), car), QString::fromUtf16(c.text))
            << caseText(c.code);

    setSession([](TSessionInfo &info) { info.TrackLength = 2.5; });
    s.options.ShowAsSpeed = true;
    EXPECT_EQ(cell(u"LAP_1"_s, car), u"100.000"_s);
    EXPECT_EQ(cell(u"LAP_0"_s, car), u"0.000"_s);
}

TEST_F(LapColumns, QualifyingRankOfEveryQualifyingLap)
{
    const int32_t car = s.addCar(u"5"_s, 1);
    s.car(car).QLapTimes.setLength(5);
    const int32_t ranks[] = {6, 0, 4, 3, 2};
    for (int64_t n = 0; n < 5; ++n)
        s.car(car).QLapTimes[n].Rank = ranks[n];
    struct Case
    {
        const char16_t *code, *text;
    };
    // The number is a direct index into QLapTimes, so unlike LRank_0 the 0 is a real entry. A rank
    // of 0 shows as empty, and 5 is just past the end.
    const Case cases[] = {
        {u"QRank_0", u"6"},
        {u"QRank_1", u""},
        {u"QRank_2", u"4"},
        {u"QRank_4", u"2"}, // the last qualifying lap counts
        {u"QRank_5", u""},
        {u"QRank_-1", u""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cell(QString::fromUtf16(c.code), car), QString::fromUtf16(c.text))
            << caseText(c.code);
}

TEST_F(LapColumns, TopLapsAverageNeedsEnoughTimedLaps)
{
    const int32_t car = s.addCar(u"5"_s, 1);
    giveLaps(car, {92000, 90000, 91000, 93000});
    struct Case
    {
        const char16_t *code, *text;
    };
    // TOP_2 averages 90 and 91 s to 1:30.500. With four laps TOP_5 has too few and stays empty
    // rather than averaging what there is, while 50% of four gives the same two laps as TOP_2.
    const Case cases[] = {
        {u"TOP_1", u"1:30.000"},
        {u"TOP_2", u"1:30.500"},
        {u"TOP_4", u"1:31.500"},
        {u"TOP_5", u""},
        {u"TOP_0", u""},
        {u"TOP_50%", u"1:30.500"},
        {u"TOP_10%", u"1:30.000"}, // 0.4 laps rounds to 0 and is raised to 1
        {u"TOP_x", u""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cell(QString::fromUtf16(c.code), car), QString::fromUtf16(c.text))
            << caseText(c.code);

    setSession([](TSessionInfo &info) { info.TrackLength = 2.5; });
    s.options.ShowAsSpeed = true;
    EXPECT_EQ(cell(u"TOP_2"_s, car), u"99.448"_s); // 2.5 miles in 90.5 s
}

TEST_F(LapColumns, TopLapsShareRoundsHalfToEven)
{
    const int32_t car = s.addCar(u"5"_s, 1);
    struct Case
    {
        std::vector<int64_t> laps;
        const char16_t *code, *text;
    };
    std::vector<int64_t> twentyFive;
    for (int64_t k = 0; k < 25; ++k)
        twentyFive.push_back(100000 - 1000 * k); // fastest 76 s, then 77 s
    // Halves go to the even count: 1.5 and 2.5 both give 2. Rounding 2.5 up would take a third lap
    // and turn 1:16.500 into 1:17.000.
    const Case cases[] = {
        {twentyFive, u"TOP_10%", u"1:16.500"}, // 2.5 laps: the 2 fastest
        {{90000, 91000, 92000}, u"TOP_10%", u"1:30.000"}, // 0.3 laps: at least 1
        {{90000, 91000, 92000}, u"TOP_50%", u"1:30.500"}, // 1.5 laps: 2
        {{90000, 91000, 92000, 93000, 94000}, u"TOP_50%", u"1:30.500"}, // 2.5 laps: 2
        {{90000}, u"TOP_50%", u"1:30.000"}, // 0.5 laps: at least 1
    };
    for (const Case &c : cases) {
        giveLaps(car, c.laps);
        EXPECT_EQ(cell(QString::fromUtf16(c.code), car), QString::fromUtf16(c.text))
            << caseText(c.code) << " of " << c.laps.size() << " laps";
    }
}

TEST_F(LapColumns, TopLapsAverageKeepsItsFractionAndTheLiveSessionsDecimals)
{
    // The live session shows four decimals; the copy on view three.
    setSession([](TSessionInfo &info) { info.Decimals = 4; });
    s.model.ViewSessionInfo.Decimals = 3;
    s.options.ResultsDigits = 4;
    const int32_t car = s.addCar(u"5"_s, 1);
    giveLaps(car, {90001, 90000, 90001});
    // The mean is 90000.67 ms. Cutting it to whole milliseconds would lose the 7, and the three
    // decimals of the copy on view could not show it.
    EXPECT_EQ(cell(u"TOP_3"_s, car), u"1:30.0007"_s);
}

TEST_F(LapColumns, TopLapsBoundIsInRawUnits)
{
    // Tenths of milliseconds: 3,599,999 units are only six minutes, yet the
    // bound stays.
    setSession([](TSessionInfo &info) {
        info.TimeUnit = 10;
        info.Decimals = 4;
    });
    s.options.ResultsDigits = 4;
    const int32_t car = s.addCar(u"5"_s, 1);
    giveLaps(car, {900000, 3599999});
    // The lap of 3,599,999 units is left out, so one lap remains and TOP_2 needs two. One unit
    // less and it counts: (900000 + 3599998) / 2 = 2249999 units, or 224.9999 s.
    EXPECT_EQ(cell(u"TOP_2"_s, car), QString());
    giveLaps(car, {900000, 3599998});
    EXPECT_EQ(cell(u"TOP_2"_s, car), u"3:44.9999"_s);

    // A sum beyond 32 bits fails the cell.
    giveLaps(car, std::vector<int64_t>(600, 3599998));
    // 600 laps of 3,599,998 units add up to 2,159,998,800, above the 32-bit limit of
    // 2,147,483,647.
    EXPECT_THROW(cell(u"TOP_600"_s, car), std::exception);
}

TEST_F(LapColumns, FastestLapUnderAConditionUsesTheLiveSessionHour)
{
    const int32_t car = s.addCar(u"5"_s, 1);
    giveLaps(car, {90000, 91000, 89000, 92000, 89000, 3600000});
    struct LapExtra
    {
        const char16_t *tyre;
        int32_t pushToPass;
    };
    const LapExtra extras[]
        = {{u"Alternate", 0}, {u"Primary", 1}, {u"A", 3}, {u"Primary", 0}, {u"Wets", 2}, {u"", 0}};
    for (int64_t k = 0; k < 6; ++k) {
        s.car(car).LapList[k + 1].TireType = QString::fromUtf16(extras[k].tyre);
        s.car(car).LapList[k + 1].DP2P = extras[k].pushToPass;
    }
    EXPECT_EQ(cell(u"FTwoA"_s, car), u"1:29.000"_s); // lap 5 on wets; "Primary" has no capital A
    // Laps 3 and 5 tie at 89 s. The 3 in brackets matches lap 3 both by number and by its DP2P,
    // where lap 5 has 5 and 2.
    EXPECT_EQ(cell(u"FTwOT"_s, car), u"1:29.000(3)"_s); // lap 3, the first of the equal laps
    EXPECT_EQ(cell(u"FTwoOT"_s, car), u"1:30.000"_s); // lap 6 is an hour long

    s.car(car).LapList[5].TireType = u"Alternate"_s;
    // With lap 5 on a tyre with a capital A too, laps 2, 4 and 6 are left, and lap 2 is the
    // fastest of them.
    EXPECT_EQ(cell(u"FTwoA"_s, car), u"1:31.000"_s);

    // Only the hour-long lap 6 is left without push-to-pass: too long in
    // milliseconds, six minutes in tenths of milliseconds. The hour and the
    // text take the live session's unit, not that of the copy on view.
    s.car(car).LapList[1].DP2P = 1;
    s.car(car).LapList[4].DP2P = 1;
    EXPECT_EQ(cell(u"FTwoOT"_s, car), QString());
    setSession([](TSessionInfo &info) { info.TimeUnit = 10; });
    s.model.ViewSessionInfo.TimeUnit = 1;
    EXPECT_EQ(cell(u"FTwoOT"_s, car), u"6:00.000"_s);
}

TEST_F(LapColumns, FastestLapUnderAConditionWithoutSuchALap)
{
    const int32_t car = s.addCar(u"5"_s, 1);
    // A car without laps gives an empty text here, not the 0.000 of the time columns.
    EXPECT_EQ(cell(u"FTwoA"_s, car), QString());
    giveLaps(car, {90000, 91000});
    for (int64_t k = 1; k <= 2; ++k) {
        s.car(car).LapList[k].TireType = u"Alternate"_s;
        s.car(car).LapList[k].DP2P = 0;
    }
    // Both laps have a capital A in the tyre and no push-to-pass, so the first two columns find no
    // lap and the third finds the faster one.
    EXPECT_EQ(cell(u"FTwoA"_s, car), QString());
    EXPECT_EQ(cell(u"FTwOT"_s, car), QString());
    EXPECT_EQ(cell(u"FTwoOT"_s, car), u"1:30.000"_s);
}

} // namespace
} // namespace vantrel
