#include "analysis/results/columndispatch.h"
#include "resultsfixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_results::caseText;

class GreenLapColumns : public testing_results::ResultsColumnsTest
{
protected:
    GreenLapColumns() { car = s.addCar(u"5"_s, 1); }

    QString cell(const QString &code) { return ResultsColumnsTest::cell(code, car); }

    // The car's laps from lap 0 on: its track status and the leader lap it
    // belongs to (0: none, so the car's own laps decide).
    void setLaps(const std::vector<std::pair<const char16_t *, int32_t>> &laps)
    {
        TLapTimesArray list;
        for (const auto &[status, leaderLap] : laps) {
            TLapTimes lap;
            lap.TrackStatus = QString::fromUtf16(status);
            lap.LeaderLap = leaderLap;
            list.append(lap);
        }
        s.car(car).LapList = list;
    }

    // The leader's track status at the end of each lap from lap 0 on; an
    // empty text leaves that lap's list without a position-1 entry.
    void setLapChart(const std::vector<const char16_t *> &leaders)
    {
        TLapChartPositions chart;
        for (const char16_t *status : leaders) {
            DynArray<TLapInfo> row;
            row.append(TLapInfo {});
            if (*status != u'\0') {
                TLapInfo leader;
                leader.CarNumber = u"1"_s;
                leader.TrackStatus = QString::fromUtf16(status);
                row.append(leader);
            }
            chart.append(row);
        }
        s.model.LapChartPositions = chart;
    }

    void addStint(int32_t startLap, int32_t endLap)
    {
        TStint stint;
        stint.StartLap = startLap;
        stint.EndLap = endLap;
        s.car(car).Stints.append(stint);
    }

    int32_t car = 0;
};

TEST_F(GreenLapColumns, LapsSincePitAndStintLengths)
{
    TCompetitorInfo &c = s.car(car);
    c.Laps = 10;
    c.LastPitLap = 12; // a stop booked ahead of the lap count
    EXPECT_EQ(cell(u"LSP"_s), u"0"_s);
    c.LastPitLap = 4;
    EXPECT_EQ(cell(u"LSP"_s), u"6"_s);
    // Without a stint record the stint columns have nothing to compare.
    EXPECT_EQ(cell(u"LSP_MAX"_s), QString());
    EXPECT_EQ(cell(u"LSP_MAXG"_s), QString());
    EXPECT_EQ(cell(u"LSP_LAST"_s), QString());

    addStint(1, 0); // open
    EXPECT_EQ(cell(u"LSP_LAST"_s), QString());
    EXPECT_EQ(cell(u"LSP_MAX"_s), u"6"_s);

    c.Stints = {};
    addStint(1, 15);
    addStint(16, 0);
    c.Laps = 20;
    c.LastPitLap = 15;
    EXPECT_EQ(cell(u"LSP_LAST"_s), u"15"_s); // the stint before the open one
    EXPECT_EQ(cell(u"LSP_MAX"_s), u"15"_s);
    c.Laps = 40;
    EXPECT_EQ(cell(u"LSP_MAX"_s), u"25"_s); // the current stint is the longest

    c.Stints[1].EndLap = 35;
    EXPECT_EQ(cell(u"LSP_LAST"_s), u"20"_s); // the last stint once it ended
}

TEST_F(GreenLapColumns, LapChartDecidesWhetherALapWasGreen)
{
    // Each lap of the car belongs to the leader lap of the same number.
    struct Case
    {
        const char16_t *start, *end; // the leader's status at the lap's start and end
        int green;
    };
    const Case cases[] = {
        {u"G", u"G", 1},
        {u"U", u"G", 1}, // nothing known before the start counts as green
        {u"Y", u"G", 0}, // the lap started under yellow
        {u"G", u"Y", 0},
        {u"G", u"K", 1}, // ended under the chequered flag
        {u"K", u"G", 0},
        {u"G", u"U", 0},
    };
    s.car(car).Laps = 1;
    for (const Case &c : cases) {
        // The car's own laps would say yellow: only the chart decides.
        setLaps({{u"Y", 0}, {u"Y", 1}});
        setLapChart({c.start, c.end});
        EXPECT_EQ(cell(u"GLSP"_s), QString::number(c.green))
            << caseText(c.start) << caseText(c.end);
        EXPECT_EQ(cell(u"LST"_s), QString::number(c.green)) << caseText(c.start) << caseText(c.end);
    }
}

TEST_F(GreenLapColumns, OwnLapsDecideWithoutALeaderAtBothEnds)
{
    TCompetitorInfo &c = s.car(car);
    c.Laps = 4;
    // "GLSP" wants the lap and the one before green, "LST" only the one before.
    setLaps({{u"G", 0}, {u"G", 0}, {u"Y", 0}, {u"G", 0}, {u"G", 0}});
    EXPECT_EQ(cell(u"GLSP"_s), u"2"_s); // laps 1 and 4
    EXPECT_EQ(cell(u"LST"_s), u"3"_s); // laps 1, 2 and 4

    // The leader's first lap: list 0 of the chart has no leader, so the car's
    // own laps count instead of failing the row.
    setLaps({{u"G", 0}, {u"G", 1}, {u"G", 2}, {u"Y", 3}, {u"G", 4}});
    setLapChart({u"", u"Y", u"Y", u"Y", u"Y"});
    EXPECT_EQ(cell(u"GLSP"_s), u"1"_s); // lap 1 by its own laps; 2 to 4 by the chart
    c.LastPitLap = 1;
    EXPECT_EQ(cell(u"GLSP"_s), u"0"_s);

    // Laps the car's list does not hold yet are not green.
    setLaps({{u"G", 0}, {u"G", 0}, {u"G", 0}});
    c.LastPitLap = 0;
    c.Laps = 30;
    EXPECT_EQ(cell(u"GLSP"_s), u"2"_s);
}

TEST_F(GreenLapColumns, LapsSinceTiresInParenthesesWithoutAKnownChange)
{
    TCompetitorInfo &c = s.car(car);
    setLaps({{u"G", 0}, {u"G", 0}, {u"G", 0}, {u"G", 0}, {u"G", 0}});
    c.Laps = 4;
    struct Case
    {
        int32_t tireChangeLap;
        int64_t lastPitLap;
        const char16_t *text;
    };
    const Case cases[] = {
        {0, 2, u"(4)"}, // a pit stop but no tyre change recorded
        {0, 0, u"4"}, // neither: the whole race on one set
        {2, 2, u"2"},
        {3, 2, u"1"},
    };
    for (const Case &k : cases) {
        c.TireChangeLap = k.tireChangeLap;
        c.LastPitLap = k.lastPitLap;
        EXPECT_EQ(cell(u"LST"_s), QString::fromUtf16(k.text)) << k.tireChangeLap;
    }

    // A range that would read the lap before lap 0 fails the cell.
    c.TireChangeLap = -1;
    c.LastPitLap = -1;
    EXPECT_ANY_THROW(cell(u"LST"_s));
}

TEST_F(GreenLapColumns, MostGreenLapsCountsStintsAndTheCurrentRun)
{
    TCompetitorInfo &c = s.car(car);
    // Laps 0 to 7: green except lap 3.
    setLaps(
        {{u"G", 0}, {u"G", 0}, {u"G", 0}, {u"Y", 0}, {u"G", 0}, {u"G", 0}, {u"G", 0}, {u"G", 0}});
    addStint(1, 3); // laps 1 and 2 green; 3 yellow
    addStint(4, 0); // open
    c.LastPitLap = 3;
    c.CurrentLap = 5; // lap 4 follows the yellow lap 3; only lap 5 counts
    EXPECT_EQ(cell(u"LSP_MAXG"_s), u"2"_s);
    c.CurrentLap = 7;
    EXPECT_EQ(cell(u"LSP_MAXG"_s), u"3"_s);
    // A stint past the car's laps counts only the laps it has.
    c.Stints[1].EndLap = 400;
    c.CurrentLap = 0;
    EXPECT_EQ(cell(u"LSP_MAXG"_s), u"3"_s);
}

} // namespace
} // namespace vantrel
