/*
 * Checks the texts of the results columns for gaps, differences, speeds, pace, laps down and the
 * team car. The tests add cars to the session `s`, write raw times, speeds, ranks and statuses
 * straight into them, and compare what `cell` returns for a column code and a car index.
 * Scoreboards are set by hand, because several columns need an order to find P1 or the car ahead.
 * A test usually alters one input and reads again, so its later expectations rest on the earlier
 * edits and the order of the statements matters. The derived fixtures put a ready field in place
 * in their constructors.
 */
#include "analysis/results/columndispatch.h"
#include "resultsfixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_results::caseText;
using testing_results::ResultsSession;

// Adds nothing to its base. It gives these tests their suite name and is the common base of the
// two fixtures below.
class GapColumns : public testing_results::ResultsColumnsTest
{
protected:
};

TEST_F(GapColumns, UnusualStatusTakesThePlaceOfTheDifferenceTexts)
{
    // The four stored texts all differ, so a column that reads its neighbour's field fails the
    // comparison.
    const int32_t car = s.addCar(u"5"_s, 4);
    s.car(car).Diff = u"12.345"_s;
    s.car(car).ClassDiff = u"2.000"_s;
    s.car(car).Gap = u"0.500"_s;
    s.car(car).ClassGap = u"0.700"_s;

    struct Case
    {
        // The inputs come first, then the text expected in each of the four columns.
        const char16_t *runType, *state, *status;
        const char16_t *diff, *classDiff, *gap, *classGap;
    };
    const Case cases[] = {
        {u"R", u"In Progress", u"Mechanical", u"Mechanical", u"Mechanical", u"Mechanical",
            u"Mechanical"},
        // After the race "Diff" goes back to the stored text; the others keep the status.
        {u"R", u"Finished", u"Mechanical", u"12.345", u"Mechanical", u"Mechanical", u"Mechanical"},
        // Outside races only the gaps show the status.
        {u"P", u"In Progress", u"Mechanical", u"12.345", u"2.000", u"Mechanical", u"Mechanical"},
        {u"Q", u"In Progress", u"Off-Track", u"12.345", u"2.000", u"Off-Track", u"Off-Track"},
        {u"R", u"In Progress", u"In Pit", u"12.345", u"2.000", u"0.500", u"0.700"},
        {u"R", u"In Progress", u"Classified", u"12.345", u"2.000", u"0.500", u"0.700"},
        {u"R", u"In Progress", u"Finished", u"12.345", u"2.000", u"0.500", u"0.700"},
        {u"R", u"In Progress", u"Active", u"12.345", u"2.000", u"0.500", u"0.700"},
        // The usual statuses are matched exactly.
        {u"R", u"In Progress", u"IN PIT", u"IN PIT", u"IN PIT", u"IN PIT", u"IN PIT"},
    };
    for (const Case &c : cases) {
        // Run type and state are both written for each case, so nothing carries over from the case
        // before.
        setSession([&](TSessionInfo &info) {
            info.RunType = QString::fromUtf16(c.runType);
            info.StateText = QString::fromUtf16(c.state);
        });
        s.car(car).Status = QString::fromUtf16(c.status);
        // Joins the inputs, such as "R/Finished/Mechanical", so a failure names its case.
        const std::string name
            = caseText(c.runType) + "/" + caseText(c.state) + "/" + caseText(c.status);
        EXPECT_EQ(cell(u"Diff"_s, car), QString::fromUtf16(c.diff)) << name;
        EXPECT_EQ(cell(u"CLSDiff"_s, car), QString::fromUtf16(c.classDiff)) << name;
        EXPECT_EQ(cell(u"Gap"_s, car), QString::fromUtf16(c.gap)) << name;
        EXPECT_EQ(cell(u"CLSGap"_s, car), QString::fromUtf16(c.classGap)) << name;
    }
}

// P1 "1" at 90 s (100 mph), car "2" at 100 s (90 mph) on a 2.5 mile track.
class SpeedDifferences : public GapColumns
{
protected:
    SpeedDifferences()
    {
        // Speeds follow from length and time: 2.5 miles in 90 s is 2.5 * 3600 / 90 = 100 mph, and
        // in 100 s it is 90 mph.
        setSession([](TSessionInfo &info) {
            info.RunType = u"P"_s;
            info.TrackLength = 2.5;
        });
        p1 = s.addCar(u"1"_s, 1);
        car = s.addCar(u"2"_s, 2);
        // Must come after both addCar calls, because it writes through the indices they return.
        setLaps();
    }

    // Writes all the fields that the cases of the last test on this fixture change, so calling it
    // again undoes any of them.
    void setLaps()
    {
        s.car(p1).FastTime = 90000;
        s.car(p1).BestLapSpeed = 100.0;
        s.car(car).FastTime = 100000;
        s.car(car).BestLapSpeed = 90.0;
        s.car(car).Rank = 2;
        s.model.OverallScoreboard = ResultsSession::order({p1, car});
    }

    int32_t p1 = -1;
    int32_t car = -1;
};

TEST_F(SpeedDifferences, ShowHowMuchFasterTheReferenceIsWithThreeDecimals)
{
    s.options.ResultsDigits = 1; // the speed differences ignore the grid's digits
    EXPECT_EQ(cell(u"Diff SPD"_s, car), u"10.000"_s);
    EXPECT_EQ(cell(u"Gap SPD"_s, car), u"10.000"_s);
    // P1 has no car ahead but compares with itself.
    EXPECT_EQ(cell(u"Diff SPD"_s, p1), u"0.000"_s);
    // Gap SPD compares with the car ahead in the order, which P1 lacks, so the cell is blank and
    // not zero.
    EXPECT_EQ(cell(u"Gap SPD"_s, p1), QString());

    setSession([](TSessionInfo &info) { info.Metric = true; });
    // 10 mph * 1.609344 = 16.093 km/h.
    EXPECT_EQ(cell(u"Diff SPD"_s, car), u"16.093"_s);
    EXPECT_EQ(cell(u"Gap SPD"_s, car), u"16.093"_s);

    // Tenths of milliseconds: the same laps give the same speeds.
    setSession([](TSessionInfo &info) {
        info.Metric = false;
        info.TimeUnit = 10;
    });
    // At TimeUnit 10 the value 900000 is 90000 ms, the same 90 s lap as before.
    s.car(p1).FastTime = 900000;
    s.car(car).FastTime = 1000000;
    EXPECT_EQ(cell(u"Diff SPD"_s, car), u"10.000"_s);

    // The laps and the order are still in place, so the run type alone blanks both columns.
    setSession([](TSessionInfo &info) { info.RunType = u"R"_s; });
    EXPECT_EQ(cell(u"Diff SPD"_s, car), QString());
    EXPECT_EQ(cell(u"Gap SPD"_s, car), QString());
}

TEST_F(SpeedDifferences, EmptyWithoutAUsableReferenceOrLap)
{
    struct Case
    {
        const char *name;
        std::function<void()> change;
        // True means that the cell must be empty after the change.
        bool diffEmpty, gapEmpty;
    };
    const Case cases[] = {
        {"no fast lap of the car",
            [&] {
                s.car(car).FastTime = 0;
                s.car(car).BestLapSpeed = 0;
            },
            true, true},
        {"no fast lap of P1",
            [&] {
                s.car(p1).FastTime = 0;
                s.car(p1).BestLapSpeed = 0;
            },
            true, true},
        {"P1's entry names no car", [&] { s.model.OverallScoreboard[1].CompetitorIndex = 7; }, true,
            true},
        {"rank beyond the order", [&] { s.car(car).Rank = 3; }, false, true},
    };
    for (const Case &c : cases) {
        // The changes stay in the session, so the good laps, rank and order are put back before
        // the next one is made.
        setLaps();
        c.change();
        // With rank 3 in an order of two, Diff SPD still finds P1, while Gap SPD depends on the
        // car's own rank and goes blank.
        EXPECT_EQ(cell(u"Diff SPD"_s, car).isEmpty(), c.diffEmpty) << c.name;
        EXPECT_EQ(cell(u"Gap SPD"_s, car).isEmpty(), c.gapEmpty) << c.name;
    }
}

TEST_F(GapColumns, OvalQualifyingComparesTheAverageSpeedsOfTheRuns)
{
    setSession([](TSessionInfo &info) {
        info.RunType = u"Q"_s;
        info.TrackLength = 2.5;
    });
    s.model.TrackData.IsOval = true;
    // P1: 4 laps in 160 s, 225 mph; the car: 2 laps in 81 s, 222.222 mph. The
    // overall order is left empty: the qualifying order alone counts.
    const int32_t p1 = s.addCar(u"1"_s, 1);
    const int32_t car = s.addCar(u"2"_s, 2);
    s.car(p1).QLaps = 4;
    s.car(p1).QTotalTime = 160000;
    s.car(car).QLaps = 2;
    s.car(car).QTotalTime = 81000;
    s.car(car).QualifyingPosition = 2;
    s.model.BestTimeScoreboard = ResultsSession::order({p1, car});

    // 4 laps are 10 miles in 160 s, or 225 mph; 2 laps are 5 miles in 81 s, or 222.222 mph. The
    // difference is 2.778.
    EXPECT_EQ(cell(u"Diff SPD"_s, car), u"2.778"_s);
    EXPECT_EQ(cell(u"Gap SPD"_s, car), u"2.778"_s);

    // Not started its run yet.
    s.car(car).QLaps = 0;
    EXPECT_EQ(cell(u"Diff SPD"_s, car), QString());
    // The laps are restored first, so the blank gap comes from position 1, which has no car ahead.
    s.car(car).QLaps = 2;
    s.car(car).QualifyingPosition = 1;
    EXPECT_EQ(cell(u"Gap SPD"_s, car), QString());

    // A road course qualifies on fast laps.
    s.model.TrackData.IsOval = false;
    // Position 2 is restored so that the track type is what blanks the cells: this test gives
    // neither car a fast lap.
    s.car(car).QualifyingPosition = 2;
    EXPECT_EQ(cell(u"Diff SPD"_s, car), QString());
    EXPECT_EQ(cell(u"Gap SPD"_s, car), QString());
}

TEST_F(GapColumns, PaceComparesTheLastLapWithP1sOrShowsTheStoredSpeed)
{
    const int32_t p1 = s.addCar(u"1"_s, 1);
    const int32_t car = s.addCar(u"2"_s, 2);
    s.car(p1).LapTime = 90000;
    s.car(p1).LastLapSpeed = 200.5;
    s.car(car).LapTime = 91234;
    s.car(car).Double348 = 198.25;
    s.car(car).LastLapSpeed = 150.0; // not what the column shows for a car behind P1

    // An empty overall order leaves nothing to compare with.
    EXPECT_EQ(cell(u"Pace"_s, p1), u"-.---"_s);
    EXPECT_EQ(cell(u"Pace"_s, car), u"-.---"_s);
    s.options.ShowAsSpeed = true;
    EXPECT_EQ(cell(u"Pace"_s, car), u"-.---"_s);

    s.model.OverallScoreboard = ResultsSession::order({p1, car});
    s.options.ShowAsSpeed = false;
    // P1 shows its own last lap, the others their difference from it: 91234 - 90000 = 1234 ms, so
    // 1.234. A quicker lap of 89000 gives -1.000.
    EXPECT_EQ(cell(u"Pace"_s, p1), u"1:30.000"_s);
    EXPECT_EQ(cell(u"Pace"_s, car), u"1.234"_s);
    s.car(car).LapTime = 89000;
    EXPECT_EQ(cell(u"Pace"_s, car), u"-1.000"_s);

    s.options.ShowAsSpeed = true;
    EXPECT_EQ(cell(u"Pace"_s, p1), u"200.500"_s);
    // A car behind P1 shows Double348, here 198.25, and not its LastLapSpeed of 150.
    EXPECT_EQ(cell(u"Pace"_s, car), u"198.250"_s);
    setSession([](TSessionInfo &info) { info.Metric = true; });
    // 200.5 mph * 1.609344 = 322.673 km/h.
    EXPECT_EQ(cell(u"Pace"_s, p1), u"322.673"_s);
}

TEST_F(GapColumns, LapsDownOnlyInRacesWithALeader)
{
    const int32_t p1 = s.addCar(u"1"_s, 1);
    const int32_t car = s.addCar(u"2"_s, 2);
    // The two counts differ so that the texts show which one is read: LapsDown normally, Int360
    // when ExcludeOtherClasses is set.
    s.car(car).LapsDown = 2;
    s.car(car).Int360 = 1;
    setSession([](TSessionInfo &info) { info.RunType = u"R"_s; });

    EXPECT_EQ(cell(u"LapsDown"_s, car), u"---"_s);
    s.model.OverallScoreboard = ResultsSession::order({p1, car});
    s.options.ExcludeOtherClasses = false;
    EXPECT_EQ(cell(u"LapsDown"_s, car), u"2"_s);
    EXPECT_EQ(cell(u"LD"_s, car), u"2"_s);
    EXPECT_EQ(cell(u"LapsDown"_s, p1), u"0"_s);
    s.options.ExcludeOtherClasses = true;
    EXPECT_EQ(cell(u"LD"_s, car), u"1"_s);

    // The leader is still in the order, so the dashes come from the run type alone.
    setSession([](TSessionInfo &info) { info.RunType = u"P"_s; });
    EXPECT_EQ(cell(u"LapsDown"_s, car), u"---"_s);
}

// A running order of five cars, 1 s, 2 s and 3 s apart on track at positions
// 3 to 5; the team car runs fifth.
class TeamCarColumns : public GapColumns
{
protected:
    TeamCarColumns()
    {
        setSession([](TSessionInfo &info) { info.RunType = u"P"_s; });
        std::vector<int32_t> order;
        for (int32_t p = 1; p <= 5; ++p) {
            const int32_t index = s.addCar(QString::number(10 + p), p);
            s.car(index).DisplayNumber = s.car(index).Number;
            s.car(index).RunningPosition = p;
            s.car(index).Laps = 5;
            s.car(index).LapTime = 90000;
            // Fast laps run from 89 s for the first car to 93 s for the fifth.
            s.car(index).FastTime = 88000 + 1000 * p;
            order.push_back(index);
        }
        // The literal indices count from 0, so 2 to 4 are the cars at positions 3 to 5.
        s.car(2).GapOnTrack = 1000;
        s.car(3).GapOnTrack = 2000;
        s.car(4).GapOnTrack = 3000;
        s.model.RunningOrderScoreboard = ResultsSession::order(order);
        // Assigned after the gaps are set, so the view list starts from the finished cars.
        s.model.ViewCompetitors = s.model.LiveCompetitors;
        s.model.TeamCarIndex = 4;
    }
};

TEST_F(TeamCarColumns, ShowTheModelsTextsWhileATeamCarIsSet)
{
    const int32_t car = 1; // second on the road, 6 s ahead of the team car
    // Fast laps are compared here: 90 s against the team car's 93 s gives -3.000.
    EXPECT_EQ(cell(u"Gap2Us"_s, car), u"-3.000"_s);
    EXPECT_EQ(cell(u"AheadUs"_s, car), u"6.000"_s);
    // The rest of a 90 s lap after the 6 s between the cars: 84 s, shown as 1:24.000.
    EXPECT_EQ(cell(u"BehindUs"_s, car), u"1:24.000"_s);
    s.options.LiveGapOnTrack = true;
    EXPECT_EQ(cell(u"TrackGap2Us"_s, car), u"-6.000"_s);
    // The team car's own row.
    EXPECT_EQ(cell(u"TrackGap2Us"_s, 4), u"-"_s);

    s.model.TeamCarIndex = -1;
    for (const QString &code : {u"Gap2Us"_s, u"TrackGap2Us"_s, u"BehindUs"_s, u"AheadUs"_s})
        EXPECT_EQ(cell(code, car), QString()) << qPrintable(code);
}

TEST_F(TeamCarColumns, LiveGapOnTrackLeavesTheFieldAsItWas)
{
    s.options.LiveGapOnTrack = true;
    // Shows first that the live gap was worked out; otherwise the zeros below would prove nothing.
    ASSERT_EQ(cell(u"TrackGap2Us"_s, 1), u"-6.000"_s);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(s.model.ViewCompetitors[i].TrackGapToTeamCar, 0) << i;
}

} // namespace
} // namespace vantrel
