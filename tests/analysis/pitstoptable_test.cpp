/*
 * Checks the pit stop table built from a session model: which rows it holds, how their cells
 * follow from laps and sections, and how filters and an SQLite work table use them. The base
 * fixture keeps a model and options; a test adds cars, records stops on them, adjusts the model or
 * options and builds the table afresh, so a change counts from the next build. Derived fixtures
 * add parameters, a lap chart with a leader, or a database connection. Numeric cells are mostly
 * read as optionals, which keeps an empty cell distinct from zero.
 */
#include "analysis/pitstops/pitstopfilter.h"
#include "analysis/pitstops/pitstoptable.h"
#include "analysis/pitstops/pitstopworktable.h"
#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <optional>
#include <vector>

using namespace vantrel;
using namespace Qt::StringLiterals;
namespace F = PitStopField;

namespace {

// A session at TimeUnit 1 (times in ms) on a track of three sections: "S1" (type "S"), the
// in-lap section "PIN" and the out-lap section "POUT" (type "L"). The pit lane shares the
// start/finish line and its pit-in line comes after its pit-out line, so a stop lies on its
// own lap. Car laps run 80 s + n ms; section times of lap n are 40 s, 20 s + n ms and
// 20 s + 2n ms.
class PitStopTableTest : public testing::Test
{
protected:
    PitStopTableTest()
    {
        m.LiveSessionInfo.TimeUnit = 1;
        m.LiveSessionInfo.RunType = u"R"_s;
        m.LiveSessionInfo.TrackStatus = u"G"_s;
        m.LiveSessionInfo.TrackLength = 2.5;
        m.TrackData.ControlLine = u"SF"_s;
        // Equal names for the two control lines select the shared layout; tests that need the pit
        // lane to have its own line give this one a different name before building.
        m.TrackData.PitControlLine = u"SF"_s;
        for (const auto &[name, type] : {std::pair {u"S1"_s, u"S"_s}, {u"PIN"_s, u"L"_s},
                 {u"POUT"_s, u"L"_s}}) {
            TSectionData section;
            section.Name = name;
            section.SectionType = type;
            m.TrackData.SectionList.append(section);
        }
        // Both indexes count from 0 in SectionList, so the in-lap time is SectionTimes[1] of a lap
        // and the out-lap time SectionTimes[2].
        m.TrackData.InLapIndex = 1;
        m.TrackData.OutLapIndex = 2;
        m.PitInLineIndex = 3;
        m.PitOutLineIndex = 1;
        // Without this, rows appear only for selected and team cars, and the cars added here are
        // neither by default.
        options.ShowAll = true;
    }

    // Entry 0 of LapList is a placeholder, so LapList[n] is lap n and the list holds laps + 1
    // entries. The result refers to the element inside the model, so that later edits reach the
    // next build; tests finish with it before adding another car, as growing the list may move its
    // elements.
    TCompetitorInfo &addCar(const QString &number, int32_t laps, int64_t lapTime = 80000)
    {
        TCompetitorInfo car;
        car.Number = number;
        car.LastName = u"Driver "_s + number;
        car.Engine = u"V6"_s;
        car.LapList.setLength(1);
        int64_t elapsed = 0;
        for (int32_t n = 1; n <= laps; ++n) {
            TLapTimes lap;
            lap.Lap = n;
            lap.LapTime = lapTime + n;
            elapsed += lap.LapTime;
            lap.ElapsedTime = elapsed;
            lap.TOD = 50000000 + elapsed;
            // Neighbouring laps get different ranks, so a cell taken from the wrong lap shows:
            // laps 11, 12 and 13 have ranks 2, 3 and 4.
            lap.Rank = n % 5 + 1;
            lap.LapStatus = u"T"_s;
            lap.TrackStatus = u"G"_s;
            // The three times add up to 80 s + 3n ms, not to the lap time, and they stay the same
            // when lapTime is changed.
            for (const int64_t time : {int64_t(40000), 20000 + int64_t(n), 20000 + 2 * int64_t(n)}) {
                TSectionTimes section;
                section.SectionTime = int32_t(time);
                lap.SectionTimes.append(section);
            }
            car.LapList.append(lap);
        }
        car.Laps = laps;
        car.ElapsedTime = elapsed;
        m.LiveCompetitors.append(car);
        return m.LiveCompetitors[m.LiveCompetitors.high()];
    }

    // Appends a passage in call order without sorting or checking for duplicates, which lets tests
    // record one lap twice or a lap the car never drove.
    static void addStop(TCompetitorInfo &car, int32_t lap, int32_t pitLane, QString flag = u"G"_s)
    {
        TSectionTimes record;
        record.Lap = lap;
        record.SectionTime = pitLane;
        // A lap beyond the list has no elapsed time to copy, so the record gets 0 instead of an
        // index out of range.
        record.ElapsedTime = lap < car.LapList.length() ? int32_t(car.LapList[lap].ElapsedTime) : 0;
        record.TrackStatus = std::move(flag);
        car.PitLanePassages.append(record);
    }

    PitStopTable build() { return BuildPitStopTable(m, options); }

    // The pointer goes into table.rows, so the table must outlive it. A temporary table would
    // leave it dangling, which is why rowOf keeps its table in a local and returns a copy.
    static const PitStopRow *find(const PitStopTable &table, const QString &car, int32_t lap)
    {
        for (const PitStopRow &row : table.rows) {
            if (row.at(F::Car).toString() == car && row.at(F::Lap).toInt() == lap)
                return &row;
        }
        return nullptr;
    }

    PitStopRow firstRow() { return build().rows.at(0); }
    // ADD_FAILURE does not end the test, so a missing row is replaced by a blank one with a cell
    // for each field, and the caller's field lookups stay in range.
    PitStopRow rowOf(const QString &car, int32_t lap)
    {
        const PitStopTable table = build();
        if (const PitStopRow *row = find(table, car, lap))
            return *row;
        ADD_FAILURE() << "no row of car " << car.toStdString() << " lap " << lap;
        return PitStopRow(table.columns.fields.size());
    }

    // A null QVariant converts to 0.0, so the null test has to come first. Dereferencing the
    // result is only valid for a cell that is filled.
    static std::optional<double> num(const PitStopRow &row, int field)
    {
        if (row.at(field).isNull())
            return std::nullopt;
        return row.at(field).toDouble();
    }

    SessionModel m;
    PitStopOptions options;
};

// The stint runs from the lap after the previous stop up to the stop's lap: laps 6 to 12 make 7
// laps, of which lap 8 is yellow, so 6 are green. The base lap is lap 11, and the in and out ranks
// are those of laps 11 and 13.
TEST_F(PitStopTableTest, StopRowTakesItsLapsStintAndPitLaneTime)
{
    TCompetitorInfo &car = addCar(u"7"_s, 40);
    car.FuelGreen = 5;
    car.FuelYellow = 10;
    car.LapList[8].TrackStatus = u"Y"_s;
    car.LapList[11].TireType = u"P"_s;
    addStop(car, 5, 30000);
    addStop(car, 12, 31500);
    const PitStopTable table = build();
    ASSERT_EQ(table.rows.size(), 2u);
    const PitStopRow &row = *find(table, u"7"_s, 12);
    EXPECT_EQ(row.at(F::Stop).toInt(), 1);
    EXPECT_EQ(row.at(F::P).toString(), u"3"_s); // lap 12's rank
    EXPECT_EQ(row.at(F::Driver).toString(), u"Driver 7"_s);
    EXPECT_EQ(row.at(F::LSP).toInt(), 7);
    EXPECT_EQ(row.at(F::GL).toInt(), 6);
    EXPECT_EQ(row.at(F::YL).toInt(), 1);
    // Distance divided by the economy under each flag: 6 x 2.5 / 5 = 3.0 plus 1 x 2.5 / 10 = 0.25,
    // so 3.25 in all.
    EXPECT_DOUBLE_EQ(*num(row, F::FuelUsed), 6 * 2.5 / 5 + 1 * 2.5 / 10);
    EXPECT_DOUBLE_EQ(*num(row, F::PitLane), 31.5);
    EXPECT_EQ(row.at(F::Tire).toString(), u"P"_s); // lap 12 has none: lap 11's
    EXPECT_EQ(row.at(table.columns.engine()).toString(), u"V6"_s);
    EXPECT_DOUBLE_EQ(*num(row, F::InLap), 20.012);
    EXPECT_DOUBLE_EQ(*num(row, F::OutLap), 20.024);
    EXPECT_DOUBLE_EQ(*num(row, F::BaseLap), 80.011);
    EXPECT_DOUBLE_EQ(*num(row, F::Total), 20.012 + 31.5 + 20.024);
    EXPECT_EQ(row.at(F::InRank).toInt(), 2);
    EXPECT_EQ(row.at(F::OutRank).toInt(), 4);
    // Rows follow the stops' elapsed times.
    EXPECT_EQ(table.rows.front().at(F::Lap).toInt(), 5);
}

// With no earlier stop the stint is laps 1 to 10. At 2.5 a lap and an economy of 5 that is 5
// gallons, or about 18.93 litres; equal green and yellow figures keep the flags out of the result.
TEST_F(PitStopTableTest, MetricFuelIsInLitres)
{
    TCompetitorInfo &car = addCar(u"7"_s, 20);
    car.FuelGreen = 5;
    car.FuelYellow = 5;
    addStop(car, 10, 30000);
    m.LiveSessionInfo.Metric = true;
    EXPECT_NEAR(*num(firstRow(), F::FuelUsed), 10 * 2.5 / 5 * 3.7854118, 1e-9);
}

// One layout and base lap with the cells expected from a stop whose parts are 20 s in, 30 s in the
// pit lane and 10 s out. An empty optional stands for an empty cell.
struct TotalsCase
{
    bool ownLine;
    std::optional<double> baseLapSeconds; // the lap before the stop's time; none: stop on lap 1
    std::optional<double> total, average, timeLost;
};

class PitStopTotals : public PitStopTableTest, public testing::WithParamInterface<TotalsCase>
{
};

TEST_P(PitStopTotals, FollowTheLayout)
{
    const TotalsCase &c = GetParam();
    if (c.ownLine)
        m.TrackData.PitControlLine = u"SFP"_s; // the out-lap then lies on the next lap
    TCompetitorInfo &car = addCar(u"7"_s, 10);
    // The base lap is the one before the stop, here lap 4; a stop on lap 1 has none.
    const int32_t lap = c.baseLapSeconds ? 5 : 1;
    if (c.baseLapSeconds)
        car.LapList[lap - 1].LapTime = int64_t(*c.baseLapSeconds * 1000);
    car.LapList[lap].SectionTimes[1].SectionTime = 20000;
    car.LapList[lap].SectionTimes[2].SectionTime = 10000;
    // The next lap gets the same out-lap time as the stop's lap, so the total is 60 s whichever of
    // the two the layout reads.
    car.LapList[lap + 1].SectionTimes[2].SectionTime = 10000;
    addStop(car, lap, 30000);
    const PitStopRow row = firstRow();
    EXPECT_EQ(num(row, F::Total), c.total);
    EXPECT_EQ(num(row, F::Average), c.average);
    EXPECT_EQ(num(row, F::TimeLost), c.timeLost);
}

// On a shared line the stop counts as one lap: average 60, time lost 60 - 80 = -20. On its own
// line it counts as two: average 60 / 2 = 30, time lost 60 - 2 x 25 = 10. A base lap of 0 or a
// missing one leaves the time lost empty, while total and average are still filled.
INSTANTIATE_TEST_SUITE_P(Layouts, PitStopTotals,
    testing::Values(TotalsCase {false, 80.0, 60.0, 60.0, -20.0},
        TotalsCase {true, 25.0, 60.0, 30.0, 10.0}, TotalsCase {false, 0.0, 60.0, 60.0, {}},
        TotalsCase {true, std::nullopt, 60.0, 30.0, {}}));

TEST_F(PitStopTableTest, BaseLapOfMinusOneAndMissingPartsLeaveTotalsEmpty)
{
    // A base lap of -1 marks a search that found no usable lap; used as a time it would give a
    // false loss, so the result is a null QVariant, as for a missing base lap.
    EXPECT_EQ(PitStopTimeLost(60.0, -1.0, true), QVariant());
    EXPECT_EQ(PitStopTimeLost(60.0, QVariant(), false), QVariant());
    TCompetitorInfo &car = addCar(u"7"_s, 10);
    car.LapList[4].SectionTimes[1].SectionTime = 0; // no in-lap time
    // Pit-lane time, out-lap and base lap are all present, yet the missing in-lap alone empties
    // the total, and with it the time lost.
    addStop(car, 4, 30000);
    const PitStopRow row = firstRow();
    EXPECT_FALSE(num(row, F::InLap));
    EXPECT_FALSE(num(row, F::Total));
    EXPECT_FALSE(num(row, F::TimeLost));
}

// Cars with track status C or K get one more row on their last lap once the session shows C. Its
// stop number is the count of passages plus 2: 5 after three stops, 2 after none. The stint is 120
// - 95 = 25 laps for car 7, and 0 for car 12, which never stopped.
TEST_F(PitStopTableTest, CheckerRowEndsTheLastStintOnEveryBuild)
{
    m.LiveSessionInfo.TrackStatus = u"C"_s;
    TCompetitorInfo &seven = addCar(u"7"_s, 120);
    seven.TrackStatus = u"C"_s;
    seven.Rank = 4;
    seven.LastCrossingTOD = 60000000;
    for (const int32_t lap : {30, 62, 95})
        addStop(seven, lap, 30000);
    TCompetitorInfo &twelve = addCar(u"12"_s, 118);
    twelve.TrackStatus = u"K"_s;
    // The second pass shows that building leaves no trace in the model: were the closing row
    // stored as a passage, the next build would count it, and the stop numbers and the 5 rows
    // would change.
    for (int pass = 0; pass < 2; ++pass) {
        const PitStopTable table = build();
        const PitStopRow *checker = find(table, u"7"_s, 120);
        ASSERT_NE(checker, nullptr);
        EXPECT_EQ(checker->at(F::Stop).toInt(), 5);
        EXPECT_EQ(checker->at(F::LSP).toInt(), 25);
        // The position comes from the car's own Rank; lap 120 itself has rank 1.
        EXPECT_EQ(checker->at(F::P).toString(), u"4"_s);
        EXPECT_DOUBLE_EQ(*num(*checker, F::TOD), 60000.0);
        EXPECT_EQ(checker->at(F::Flag).toString(), u"C"_s);
        EXPECT_DOUBLE_EQ(*num(*checker, F::PitMinus1), 80.119);
        EXPECT_FALSE(num(*checker, F::Total));
        const PitStopRow *alone = find(table, u"12"_s, 118);
        ASSERT_NE(alone, nullptr);
        EXPECT_EQ(alone->at(F::Stop).toInt(), 2);
        EXPECT_EQ(alone->at(F::LSP).toInt(), 0);
        EXPECT_EQ(table.rows.size(), 5u);
    }
    EXPECT_TRUE(m.LiveCompetitors[1].PitLanePassages.isEmpty());

    // In a practice session the closing row is still made, but the timing cells listed below stay
    // empty.
    m.LiveSessionInfo.RunType = u"P"_s;
    const PitStopRow practice = rowOf(u"7"_s, 120);
    for (const int field : {F::BaseLap, F::PitLane, F::TOD, F::Flag, F::InRank, F::OutRank,
             F::PitMinus1, F::InLap, F::OutLap, F::GapOnTrack})
        EXPECT_TRUE(practice.at(field).isNull()) << field;
}

// The stop covers laps 30 and 31, so Pit+1 is lap 32 and Pit+4 is lap 35. Car 8 ends with lap 33,
// which fills Pit+2 and leaves Pit+3 and Pit+4 empty.
TEST_F(PitStopTableTest, OwnLineLayoutTakesTheOutLapAndTheLapsAfterIt)
{
    m.TrackData.PitControlLine = u"SFP"_s;
    m.PitInLineIndex = 3; // pit-out before pit-in: the stop spans two laps
    m.PitOutLineIndex = 1;
    TCompetitorInfo &car = addCar(u"7"_s, 35); // 36 laps in the list
    addStop(car, 30, 30000);
    TCompetitorInfo &short_ = addCar(u"8"_s, 33); // 34 laps in the list
    addStop(short_, 30, 30000);
    const PitStopTable table = build();
    const PitStopRow &row = *find(table, u"7"_s, 30);
    EXPECT_DOUBLE_EQ(*num(row, F::InLap), 20.030);
    EXPECT_DOUBLE_EQ(*num(row, F::OutLap), 20.062); // lap 31's out-lap section
    EXPECT_DOUBLE_EQ(*num(row, table.columns.inSection(2)), 20.060);
    EXPECT_DOUBLE_EQ(*num(row, table.columns.outSection(2)), 20.062);
    EXPECT_DOUBLE_EQ(*num(row, F::PitPlus1), 80.032);
    EXPECT_DOUBLE_EQ(*num(row, F::PitPlus4), 80.035);
    const PitStopRow &shortRow = *find(table, u"8"_s, 30);
    EXPECT_DOUBLE_EQ(*num(shortRow, F::PitPlus2), 80.033);
    EXPECT_FALSE(num(shortRow, F::PitPlus3));
    EXPECT_FALSE(num(shortRow, F::PitPlus4));

    // In this layout the two options do blank the laps before and after the stop; the shared
    // layout ignores them.
    options.ShowPrePitLaptimes = false;
    options.ShowPostPitLaptimes = false;
    const PitStopRow hidden = rowOf(u"7"_s, 30);
    EXPECT_FALSE(num(hidden, F::PitMinus1));
    EXPECT_FALSE(num(hidden, F::PitPlus1));

    // Without an out-lap section the cell is empty here, whereas the shared layout writes 0.
    m.TrackData.OutLapIndex = -1;
    EXPECT_FALSE(num(rowOf(u"7"_s, 30), F::OutLap));
}

// Here the stop lies on lap 20 alone, so Pit-4 is lap 16 and Pit+1 is lap 21, and both the in and
// out section columns read lap 20. The section time of an hour is left out, not shown.
TEST_F(PitStopTableTest, SharedLayoutFillsLapsAroundTheStopWhateverTheMenu)
{
    options.ShowPrePitLaptimes = false;
    options.ShowPostPitLaptimes = false;
    TCompetitorInfo &car = addCar(u"7"_s, 40);
    car.LapList[20].SectionTimes[0].SectionTime = 3600000; // an hour
    addStop(car, 20, 30000);
    const PitStopTable table = build();
    const PitStopRow &row = table.rows.at(0);
    EXPECT_DOUBLE_EQ(*num(row, F::PitMinus4), 80.016);
    EXPECT_DOUBLE_EQ(*num(row, F::PitPlus1), 80.021);
    EXPECT_FALSE(num(row, table.columns.inSection(0)));
    EXPECT_DOUBLE_EQ(*num(row, table.columns.inSection(1)), 20.020);
    EXPECT_DOUBLE_EQ(*num(row, table.columns.outSection(1)), 20.020); // from the stop lap too

    m.TrackData.OutLapIndex = -1;
    m.TrackData.InLapIndex = -1;
    const PitStopRow none = firstRow();
    EXPECT_FALSE(num(none, F::InLap));
    // The out-lap is a filled cell holding 0, not an empty one, but the total still stays empty
    // because the in-lap is missing.
    EXPECT_EQ(num(none, F::OutLap), 0.0);
    EXPECT_FALSE(num(none, F::Total));
}

// Only the in-lap and out-lap cells depend on the pit line positions, even though both section
// indexes are valid. Ranks, section columns and surrounding laps are still filled: the in rank is
// lap 9's, 9 % 5 + 1 = 5, and Pit+4 is lap 14.
TEST_F(PitStopTableTest, PitLinesNotFoundOnASharedLine)
{
    m.PitInLineIndex = -1;
    m.PitOutLineIndex = -1;
    TCompetitorInfo &car = addCar(u"7"_s, 30);
    addStop(car, 10, 30000);
    const PitStopTable table = build();
    const PitStopRow &row = table.rows.at(0);
    EXPECT_FALSE(num(row, F::InLap));
    EXPECT_EQ(num(row, F::OutLap), 0.0);
    EXPECT_EQ(row.at(F::InRank).toInt(), 5);
    EXPECT_DOUBLE_EQ(*num(row, table.columns.inSection(0)), 40.0);
    EXPECT_DOUBLE_EQ(*num(row, F::PitPlus4), 80.014);
}

// With the pit-in line before the pit-out line, the in-lap is read from lap 11. The out-lap is
// looked up on lap 10 first, and a section time of 0 counts as missing, so lap 11 supplies it.
TEST_F(PitStopTableTest, ForwardLayoutTakesTheInLapFromTheNextLap)
{
    m.PitInLineIndex = 1;
    m.PitOutLineIndex = 3;
    TCompetitorInfo &car = addCar(u"7"_s, 30);
    car.LapList[10].SectionTimes[2].SectionTime = 0;
    addStop(car, 10, 30000);
    const PitStopRow row = firstRow();
    EXPECT_DOUBLE_EQ(*num(row, F::InLap), 20.011);
    EXPECT_DOUBLE_EQ(*num(row, F::OutLap), 20.022); // lap 10 has none: lap 11's
}

// The placeholder at index 0 must not serve as a base lap, so a stop on lap 1 has none, while a
// stop on lap 2 takes lap 1.
TEST_F(PitStopTableTest, OwnLapBaseLap)
{
    TCompetitorInfo &car = addCar(u"7"_s, 10);
    addStop(car, 1, 30000);
    addStop(car, 2, 30000);
    const PitStopTable table = build();
    EXPECT_FALSE(num(*find(table, u"7"_s, 1), F::BaseLap));
    EXPECT_DOUBLE_EQ(*num(*find(table, u"7"_s, 2), F::BaseLap), 80.001);
}

// A race with the lap chart of cars 1 (the leader, 70 s laps) and 7 (80 s laps).
class LeaderBaseLap : public PitStopTableTest
{
protected:
    // The order of the two addCar calls fixes the indexes that leader() and car() use. Chart rows
    // are indexed by lap, and entry 0 of each is a placeholder, so the leader stands at entry 1.
    LeaderBaseLap()
    {
        options.TimeLostVsLeader = true;
        addCar(u"1"_s, 40, 70000);
        addCar(u"7"_s, 34, 80000);
        for (int32_t lap = 0; lap <= 40; ++lap) {
            DynArray<TLapInfo> row;
            row.setLength(1);
            for (const QString &number : {u"1"_s, u"7"_s}) {
                TLapInfo entry;
                entry.CarNumber = number;
                row.append(entry);
            }
            m.LapChartPositions.append(row);
        }
    }
    TCompetitorInfo &leader() { return m.LiveCompetitors[0]; }
    TCompetitorInfo &car() { return m.LiveCompetitors[1]; }
};

TEST_F(LeaderBaseLap, LappedCarTakesTheLeadersLapEndedJustBefore)
{
    // Car 7's lap 10 ends at 800.055 s; the leader's lap 11 ends at 770.066 s, lap 12 at
    // 840.078 s: the search stops after lap 11, the leader's lap completed just before.
    addStop(car(), 10, 30000);
    EXPECT_DOUBLE_EQ(*num(firstRow(), F::BaseLap), 70.011);
    // A leader's lap with status P is not used as a base lap; the search falls back to the one
    // before, lap 10.
    leader().LapList[11].LapStatus = u"P"_s;
    EXPECT_DOUBLE_EQ(*num(firstRow(), F::BaseLap), 70.010);
}

TEST_F(LeaderBaseLap, LeadersOwnLapWhenTheCarEndsItLater)
{
    // The leader's lap 11 ends after car 7's lap 10: the leader's lap 10 is the base lap.
    leader().LapList[11].ElapsedTime = 900000;
    addStop(car(), 10, 30000);
    EXPECT_DOUBLE_EQ(*num(firstRow(), F::BaseLap), 70.010);
    leader().LapList[10].LapStatus = u"P"_s;
    EXPECT_DOUBLE_EQ(*num(firstRow(), F::BaseLap), 70.009);
}

// The chart names car 1 as leader of lap 10 although its lap ends after car 7's, so no lap fits.
// The base lap becomes -1, and the time lost stays empty.
TEST_F(LeaderBaseLap, InconsistentChartAndMissingLeader)
{
    leader().LapList[10].ElapsedTime = 10000000; // after car 7's lap 10
    addStop(car(), 10, 30000);
    EXPECT_EQ(num(firstRow(), F::BaseLap), -1.0);
    EXPECT_FALSE(num(firstRow(), F::TimeLost));

    // The unknown leader is reported in problems and costs the row only its base lap; looking it
    // up must not add a competitor to the model.
    m.LapChartPositions[10][1].CarNumber = u"99"_s; // not in the field
    const PitStopTable table = build();
    EXPECT_FALSE(num(table.rows.at(0), F::BaseLap));
    EXPECT_FALSE(table.problems.isEmpty());
    EXPECT_EQ(m.LiveCompetitors.length(), 2); // no car added
    EXPECT_TRUE(num(table.rows.at(0), F::Total)); // the rest of the row is built
}

// The stop number is the record's position in PitLanePassages, counted from 0 and including
// records that give no row. The kept record of lap 10 is therefore 1, and the one that overwrites
// lap 28 is 4. Six records leave three rows.
TEST_F(PitStopTableTest, RowsByCarAndLap)
{
    TCompetitorInfo &car = addCar(u"7"_s, 30);
    addStop(car, 0, 30000); // lap 0: no row
    addStop(car, 10, 30000); // Pit+4 filled: a later record of the lap leaves the row
    addStop(car, 10, 33000);
    addStop(car, 28, 30000); // no lap 32 yet: the later record overwrites
    addStop(car, 28, 33000);
    addStop(car, 45, 30000); // not in the lap list: what needs the lap stays empty
    const PitStopTable table = build();
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_DOUBLE_EQ(*num(*find(table, u"7"_s, 10), F::PitLane), 30.0);
    EXPECT_EQ(find(table, u"7"_s, 10)->at(F::Stop).toInt(), 1);
    EXPECT_DOUBLE_EQ(*num(*find(table, u"7"_s, 28), F::PitLane), 33.0);
    EXPECT_EQ(find(table, u"7"_s, 28)->at(F::Stop).toInt(), 4);
    const PitStopRow *missing = find(table, u"7"_s, 45);
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->at(F::P).isNull());
    EXPECT_DOUBLE_EQ(*num(*missing, F::PitLane), 30.0);
    EXPECT_FALSE(table.problems.isEmpty());
}

// Car 12 qualifies by its Selected flag and car 7 by the team list; car 3 of that list is not in
// the field and adds nothing. The floating caption names the cars shown, and none when no car
// qualifies.
TEST_F(PitStopTableTest, OnlySelectedAndTeamCarsWithoutShowAll)
{
    options.ShowAll = false;
    options.Floating = true;
    addStop(addCar(u"7"_s, 20), 10, 30000);
    addStop(addCar(u"12"_s, 20), 10, 30000);
    PitStopTable table = build();
    EXPECT_TRUE(table.rows.empty());
    EXPECT_EQ(table.caption, u"Pit Stops "_s);

    m.LiveCompetitors[1].Selected = true;
    options.TeamCars = u"3,7"_s;
    table = build();
    EXPECT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.caption, u"Pit Stops 7 12 "_s);
}

TEST_F(PitStopTableTest, FiltersOverTheRows)
{
    m.LiveSessionInfo.TrackStatus = u"C"_s;
    TCompetitorInfo &seven = addCar(u"7"_s, 30);
    seven.TrackStatus = u"C"_s;
    addStop(seven, 10, 35000);
    addStop(seven, 20, 25000, u"Y"_s);
    TCompetitorInfo &twelve = addCar(u"12"_s, 30);
    addStop(twelve, 10, 40000);
    const PitStopTable table = build();
    ASSERT_EQ(table.rows.size(), 4u); // car 7's checker row included
    const auto count = [&table](const PitStopFilter &filter) {
        int n = 0;
        for (const PitStopRow &row : table.rows)
            n += filter.matches(row) ? 1 : 0;
        return n;
    };
    // The yellow stop drops out, and so does the closing row, whose flag is C.
    EXPECT_EQ(count(PitStopFilter::greenOnly(table.columns)), 2);
    struct FilterCase
    {
        QString text;
        int rows;
        bool valid;
    };
    // Field names ignore case, bracketed names can be column titles, and a number compares with a
    // car number held as text. Stop <> 4 drops car 7's closing row, numbered 2 + 2. Pit+1 is empty
    // on that row, so the comparison fails there. Text that cannot be parsed gives an invalid
    // filter that lets all 4 rows through, just as empty text does.
    const FilterCase cases[] = {{u"PitLane > 30 AND Car = '7'"_s, 1, true},
        {u"pitlane>30 or (Car='12' and not Flag='G')"_s, 2, true},
        {u"NOT (Car = 7) AND Lap <= 10"_s, 1, true}, {u"[IN-PIN] > 20.015"_s, 1, true},
        {u"Pit+1 >= 80"_s, 3, true}, {u"Stop <> 4"_s, 3, true}, {u""_s, 4, true},
        {u"Wing > 3"_s, 4, false}, {u"PitLane > 30; DROP TABLE x"_s, 4, false},
        {u"Car IN ('7')"_s, 4, false}, {u"(PitLane > 30"_s, 4, false},
        {u"Car = '7"_s, 4, false}};
    for (const FilterCase &c : cases) {
        const PitStopFilter filter = PitStopFilter::parse(c.text, table.columns);
        EXPECT_EQ(filter.valid(), c.valid) << c.text.toStdString();
        EXPECT_EQ(count(filter), c.rows) << c.text.toStdString();
    }
    EXPECT_EQ(PitStopFilter::parse(u"Wing > 3"_s, table.columns).error(), u"unknown field Wing"_s);
}

// Names cannot identify a section when two share one, so the field names carry the section's
// index, while the titles show the alias or else the name. The in columns come first, then the out
// columns, then the engine.
TEST_F(PitStopTableTest, SectionColumnsAreAddressedByIndex)
{
    m.TrackData.SectionList[2].Name = u"PIN"_s; // two sections of one name
    m.TrackData.SectionList[1].Alias = u"Pit In"_s;
    const PitStopColumns columns = PitStopTableColumns(m, true);
    EXPECT_EQ(columns.fields.mid(F::SectionsStart),
        (QStringList {u"IN-0"_s, u"IN-1"_s, u"IN-2"_s, u"OUT-0"_s, u"OUT-1"_s, u"OUT-2"_s,
            u"Engine"_s}));
    EXPECT_EQ(columns.titles.mid(F::SectionsStart, 3),
        (QStringList {u"IN-S1"_s, u"IN-Pit In"_s, u"IN-PIN"_s}));
}

// The work table on a connection of its own.
class PitStopWorkTable : public PitStopTableTest
{
protected:
    // An in-memory database lives as long as its connection, so each test starts with an empty
    // one.
    void SetUp() override
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"pitstops"_s);
        db.setDatabaseName(u":memory:"_s);
        ASSERT_TRUE(db.open());
    }
    // Qt expects no handle to be in use when a connection is removed. The fixture stores none and
    // fetches one by name when needed, so the temporary used for closing is gone by then.
    void TearDown() override
    {
        QSqlDatabase::database(u"pitstops"_s).close();
        QSqlDatabase::removeDatabase(u"pitstops"_s);
    }
    static QSqlDatabase db() { return QSqlDatabase::database(u"pitstops"_s); }
    // Reads exactly three columns, so queries that need fewer pad the list with zeros.
    static std::vector<QVariantList> select(const QString &sql)
    {
        QSqlQuery q(db());
        EXPECT_TRUE(q.exec(sql));
        std::vector<QVariantList> rows;
        while (q.next())
            rows.push_back({q.value(0), q.value(1), q.value(2)});
        return rows;
    }
};

TEST_F(PitStopWorkTable, WritesTheFilteredRowsAndSetsTheBaseLapOfALap)
{
    m.TrackData.PitControlLine = u"SFP"_s; // own line: two base laps
    addStop(addCar(u"7"_s, 30), 10, 30000);
    addStop(addCar(u"12"_s, 30), 10, 45000);
    addStop(m.LiveCompetitors[0], 20, 30000);
    const PitStopTable table = build();
    const QString name = PitStopTableName(4242, 1);
    EXPECT_EQ(name, u"4242_PitStop_1"_s);
    WritePitStopWorkTable(db(), name, table, PitStopFilter::parse(u"Lap = 10"_s, table.columns));
    // Writing under the same name again replaces the rows instead of adding to them: the count
    // stays at 2, the stops on lap 10 of both cars.
    WritePitStopWorkTable(db(), name, table, PitStopFilter::parse(u"Lap = 10"_s, table.columns));
    EXPECT_EQ(select(u"SELECT Car, 0, 0 FROM \"4242_PitStop_1\""_s).size(), 2u);

    // On its own line a stop is measured against two base laps, so the time lost must become Total
    // - 2 x 85.5 = Total - 171; the query returns the difference from that, which should be 0.
    SetPitStopBaseLap(db(), name, 10, 85.5, false);
    const auto rows
        = select(u"SELECT Car, BaseLap, TimeLost - (Total - 171) FROM \"4242_PitStop_1\" ORDER BY Car"_s);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows[0][1].toDouble(), 85.5);
    EXPECT_NEAR(rows[0][2].toDouble(), 0, 1e-9);
    // With the last argument true the base lap is cleared, not set to 0, so the time lost becomes
    // NULL.
    SetPitStopBaseLap(db(), name, 10, 0, true);
    EXPECT_TRUE(select(u"SELECT TimeLost, 0, 0 FROM \"4242_PitStop_1\""_s)[0][0].isNull());
}

// The minutes form is read with a point in both locales, while a plain number follows the locale:
// 85.5 is written 85,5 in German. Text that is neither gives no value.
TEST(PitStopBaseLapText, ReadsTimesAndNumbersInTheLocale)
{
    const QLocale before;
    for (const QLocale &locale : {QLocale(QLocale::English), QLocale(QLocale::German)}) {
        QLocale::setDefault(locale);
        EXPECT_EQ(ReadBaseLapText(u"1:25.5"_s), 85.5) << locale.name().toStdString();
        EXPECT_EQ(ReadBaseLapText(locale.toString(85.5)), 85.5);
        EXPECT_EQ(ReadBaseLapText(u"abc"_s), std::nullopt);
    }
    // The default locale belongs to the whole process, so it is put back for the tests that run
    // later; the checks above do not end the test on failure, so this line is still reached.
    QLocale::setDefault(before);
}

} // namespace
