// The start-audit lanes: an order split into lanes with the pit-lane gaps, and the lane grids'
// texts with crossing times and intervals.

#include "analysis/runningorder/startauditlanes.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Builds an order whose entry 0 is a blank one, so the cars start at index 1. An empty list of
// numbers therefore still gives an order of length 1, unlike the default-constructed array used
// for the empty case further down.
TRunningOrderArray orderOf(const QStringList &numbers, const QString &pitCar = {})
{
    TRunningOrderArray order;
    order.append(TRunningOrderDetail {});
    for (const QString &number : numbers) {
        TRunningOrderDetail row;
        row.Number = number;
        // Only the line name marks the pit car; its number and lap are filled like those of the
        // others.
        row.LineName = number == pitCar ? u"SFP"_s : u"SF"_s;
        row.Lap = 3;
        order.append(row);
    }
    return order;
}

// A gap comes out as an empty string, which lets a test compare positions as well as numbers.
QStringList laneNumbers(const TRunningOrderArray &lane)
{
    QStringList list;
    for (int64_t i = 0; i < lane.length(); ++i)
        list << lane[i].Number;
    return list;
}

TEST(StartAuditLanes, TwoLanesTakeTurnsAndAPitCarLeavesAGap)
{
    StartAuditLanes lanes;
    // A freshly made object gives two lanes. Five cars need three rows, so the shorter second lane
    // is filled up with a blank entry.
    SplitFreezeOrder(&lanes, orderOf({u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s}));
    ASSERT_EQ(lanes.Lanes.size(), 2u);
    EXPECT_EQ(laneNumbers(lanes.Lanes[0]), (QStringList {u"A"_s, u"C"_s, u"E"_s}));
    EXPECT_EQ(laneNumbers(lanes.Lanes[1]), (QStringList {u"B"_s, u"D"_s, QString()}));
    EXPECT_EQ(lanes.Lanes[0][1].Lap, 3);
    EXPECT_EQ(lanes.CrossingLanes.size(), 2u);
    // The crossing lanes get the same length as the order lanes, here 3, although lane 1 holds
    // only two cars.
    EXPECT_EQ(lanes.CrossingLanes[1].length(), 3);

    const std::vector<CellTable> grids = FillFreezeOrderGrids(lanes, 2, 1, 3);
    ASSERT_EQ(grids.size(), 2u);
    for (const CellTable &grid : grids) {
        ASSERT_EQ(grid.rowCount(), 3) << "4 grid rows with the titles";
        EXPECT_EQ(grid.at(2, 0).Text, u"3"_s);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(grid.at(r, 2).Text, QString()) << "crossing lanes hold no car yet";
            EXPECT_EQ(grid.at(r, 3).Text, QString());
            EXPECT_EQ(grid.at(r, 4).Text, u"---"_s);
        }
    }
    // Grid rows count from 0 without the titles: D is the second car of lane 1 and so stands in
    // row 1.
    EXPECT_EQ(grids[1].at(1, 1).Text, u"D"_s);

    // The pit car keeps its turn and leaves its place blank. E stays in the third row of lane 0
    // and D stays in lane 1; nobody moves up.
    SplitFreezeOrder(&lanes, orderOf({u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s}, u"C"_s));
    EXPECT_EQ(laneNumbers(lanes.Lanes[0]), (QStringList {u"A"_s, QString(), u"E"_s}));
    EXPECT_EQ(laneNumbers(lanes.Lanes[1]), (QStringList {u"B"_s, u"D"_s, QString()}));

    SplitFreezeOrder(nullptr, orderOf({u"A"_s})); // no lanes to split into: nothing happens
}

TEST(StartAuditLanes, LaneCountIsKeptAndEveryLaneHasRoom)
{
    StartAuditLanes lanes;
    // A lane count set before the split is kept. With three lanes, car n goes to lane (n - 1) % 3,
    // and ten cars need four rows, so lanes 1 and 2 end in a blank.
    lanes.Lanes.resize(3);
    QStringList cars;
    for (int i = 1; i <= 10; ++i)
        cars << QString::number(i);
    SplitFreezeOrder(&lanes, orderOf(cars));
    ASSERT_EQ(lanes.Lanes.size(), 3u);
    EXPECT_EQ(laneNumbers(lanes.Lanes[0]), (QStringList {u"1"_s, u"4"_s, u"7"_s, u"10"_s}));
    EXPECT_EQ(laneNumbers(lanes.Lanes[1]), (QStringList {u"2"_s, u"5"_s, u"8"_s, QString()}));
    EXPECT_EQ(laneNumbers(lanes.Lanes[2]), (QStringList {u"3"_s, u"6"_s, u"9"_s, QString()}));

    // An empty order: lanes without rows, grids of one empty data row.
    SplitFreezeOrder(&lanes, TRunningOrderArray {});
    EXPECT_EQ(lanes.Lanes[2].length(), 0);
    const std::vector<CellTable> grids = FillFreezeOrderGrids(lanes, 5, 1, 3);
    ASSERT_EQ(grids.size(), 3u) << "one grid per lane at most";
    EXPECT_EQ(grids[0].rowCount(), 1);
    EXPECT_EQ(grids[0].at(0, 0).Text, QString());
}

TEST(StartAuditLanes, CrossingTimesAndIntervalsToTheCarAbove)
{
    StartAuditLanes lanes;
    SplitFreezeOrder(&lanes, orderOf({u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s}));
    // Times are in milliseconds: 100000 reads 1:40.000, and 101500 - 100000 gives the interval
    // 1.500. A time of 0 means no crossing, so that row shows no time and a dashed interval.
    const int64_t times[] = {100000, 101500, 0};
    for (int i = 0; i < 3; ++i) {
        // The crossings are written after the split, because the split is what gives the crossing
        // lanes their rows.
        lanes.CrossingLanes[0][i].Number = QString::number(i + 20);
        lanes.CrossingLanes[0][i].LineTime = times[i];
    }
    // The second car has the smaller time: 101000 - 103000 is -2000, shown as -2.000. The interval
    // needs only the times, as no number is set in this lane.
    lanes.CrossingLanes[1][0].LineTime = 103000;
    lanes.CrossingLanes[1][1].LineTime = 101000;
    const std::vector<CellTable> grids = FillFreezeOrderGrids(lanes, 2, 1, 3);
    const CellTable &lane = grids[0];
    EXPECT_EQ(lane.at(0, 2).Text, u"20"_s);
    EXPECT_EQ(lane.at(0, 3).Text, u"1:40.000"_s);
    EXPECT_EQ(lane.at(2, 3).Text, QString());
    EXPECT_EQ(lane.at(0, 4).Text, u"---"_s);
    EXPECT_EQ(lane.at(1, 4).Text, u"1.500"_s);
    EXPECT_EQ(lane.at(2, 4).Text, u"---"_s);
    EXPECT_EQ(grids[1].at(1, 4).Text, u"-2.000"_s) << "a car that crossed earlier keeps the sign";
}

} // namespace
} // namespace vantrel
