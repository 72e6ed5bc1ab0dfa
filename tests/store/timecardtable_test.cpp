/*
 * Checks the rows and columns that BuildTimeCardTable writes to the TimeCard table for a small
 * made-up session. Each test puts cars into the model, runs the build against a database in a
 * temporary folder, then reads the table through a cursor from card(). The model and the database
 * belong to the fixture, which gtest creates anew for each test, so no rows carry over. Order
 * matters: track, units and cars are set before the build, and the cursor is opened after it. The
 * last two tests build twice to tell adding rows from rebuilding the table.
 */
#include "store/timecardtable.h"

#include "model/sessionmodel.h"
#include "store/sessiondatabase.h"
#include "store/tablecursor.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The type decides what a section's column holds: the default S gives a time in seconds, while T
// gives a speed worked out from lengthMiles.
TSectionData section(const QString &name, double lengthMiles, const QString &type = u"S"_s)
{
    TSectionData s;
    s.Name = name;
    s.Length = lengthMiles;
    s.SectionType = type;
    return s;
}

class TimeCardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs against a database
        // without a folder.
        ASSERT_TRUE(m_dir.isValid());
        m_db.setDatabaseFolder(m_dir.path());
        m_db.setDataFolder(m_dir.path());
        OpenSessionDatabase(m_db, u"Card.db"_s, true);
        m_model.LiveSessionInfo.TimeUnit = 1;
        m_model.TrackData.TrackLength = 2.0;
        // Section list: S1, LAP, a zero-length one, a speed trap, a name with a
        // quote and one that is also a fixed column.
        m_model.TrackData.SectionList
            = {section(u"S1"_s, 0.5), section(u"LAP"_s, 2.0), section(u"S0"_s, 0.0),
                section(u"SPD"_s, 0.1, u"T"_s), section(u"S\"1"_s, 0.4), section(u"TOD"_s, 0.3)};
    }

    // A car with a placeholder lap 0 and laps 1..8, lap 7 a pit lap.
    TCompetitorInfo carWithEightLaps()
    {
        // The list index equals the lap number, so entry 0 stays at its defaults. It gets no row,
        // but lap 1 still takes its difference in push-to-pass from it.
        TCompetitorInfo car;
        car.Number = u"7"_s;
        car.FirstName = u"Ann"_s;
        car.LastName = u"Lee"_s;
        car.LapList.setLength(9);
        for (int i = 1; i <= 8; ++i) {
            TLapTimes &lap = car.LapList[i];
            lap.Lap = i;
            lap.Rank = 3;
            lap.LapTime = 60000;
            lap.ElapsedTime = i * 60000;
            lap.LapStatus = i == 7 ? u"P"_s : u"T"_s;
            lap.TrackStatus = u"G"_s;
            // Falls by one each lap, from 19 on lap 1 to 12 on lap 8, so from lap 2 on the use per
            // lap is 1.
            lap.PushToPass = 20 - i;
            lap.TrackTemp = 100.0;
            lap.AmbTemp = 77.0;
            lap.Humidity = 0.456;
            lap.Pressure = 29.9;
            lap.WindSpeed = 10.0;
            // One entry per section of SetUp's list, in the same order: index 3 is SPD and index 4
            // is S"1. Reordering that list means changing these indexes too.
            lap.SectionTimes.setLength(6);
            lap.SectionTimes[0].SectionTime = i == 2 ? 3600000 : 30000; // S1; an hour on lap 2
            lap.SectionTimes[0].PushToPassUsed = i == 1;
            lap.SectionTimes[3].SectionTime = 3000; // SPD: 0.1 mile in 3 s
            lap.SectionTimes[4].SectionTime = 12345; // S"1
        }
        // The other laps name no driver, and their rows fall back to the car's first and last
        // name.
        car.LapList[8].Driver = u"Bo Day"_s;
        return car;
    }

    // Call after BuildTimeCardTable. The index is chosen before first() so that the walk starts at
    // the lowest lap and goes up; with several cars their laps mix, so a row must be located by
    // car as well.
    TableCursor card()
    {
        TableCursor cursor(m_db.connection(), u"TimeCard"_s);
        cursor.setIndexName(u"Lap"_s);
        cursor.first();
        return cursor;
    }

    // Declared before the database because members are destroyed in reverse order: the database
    // object goes first, then the folder holding its file is removed.
    QTemporaryDir m_dir;
    SessionDatabase m_db {u"vantrel"_s};
    SessionModel m_model;
};

TEST_F(TimeCardTest, LapsSincePitCountFromTheLastPitLap)
{
    m_model.LiveCompetitors = {carWithEightLaps()};
    BuildTimeCardTable(m_model, m_db.connection());
    TableCursor rows = card();
    QList<int> lsp;
    QList<int> laps;
    for (; !rows.eof(); rows.next()) {
        laps.append(rows.value(u"Lap"_s).toInt());
        lsp.append(rows.value(u"LSP"_s).toInt());
    }
    // The parentheses around the list keep its commas from splitting the macro's arguments.
    EXPECT_EQ(laps, (QList<int> {1, 2, 3, 4, 5, 6, 7, 8}));
    // The pit lap still counts in the run it ends, so lap 7 reads 7 and the count restarts at 1 on
    // lap 8.
    EXPECT_EQ(lsp, (QList<int> {1, 2, 3, 4, 5, 6, 7, 1}));
}

TEST_F(TimeCardTest, RowHoldsLapValuesInDisplayUnits)
{
    m_model.LiveCompetitors = {carWithEightLaps()};
    BuildTimeCardTable(m_model, m_db.connection());
    TableCursor rows = card();
    ASSERT_TRUE(rows.locate(u"Lap"_s, {1}));
    EXPECT_EQ(rows.value(u"P"_s).toString(), u"3"_s);
    EXPECT_EQ(rows.value(u"Car"_s).toString(), u"7"_s);
    EXPECT_EQ(rows.value(u"Driver"_s).toString(), u"Ann Lee"_s);
    EXPECT_DOUBLE_EQ(rows.value(u"LapTime"_s).toDouble(), 60.0);
    EXPECT_DOUBLE_EQ(rows.value(u"ElapsedTime"_s).toDouble(), 60.0);
    // 2 miles in 60 s is 120 mph.
    EXPECT_DOUBLE_EQ(rows.value(u"Speed"_s).toDouble(), 120.0);
    EXPECT_EQ(rows.value(u"Track"_s).toInt(), 100);
    // The fraction 0.456 is stored as a whole percentage, rounded up from 45.6.
    EXPECT_EQ(rows.value(u"Humidity"_s).toInt(), 46);
    EXPECT_EQ(rows.value(u"OT_Remain"_s).toInt(), 19);
    EXPECT_EQ(rows.value(u"OT_Used"_s).toInt(), -19); // lap 0 left 0 uses
    EXPECT_DOUBLE_EQ(rows.value(u"S1"_s).toDouble(), 30.0);
    EXPECT_TRUE(rows.value(u"S1_OT"_s).toBool());
    EXPECT_DOUBLE_EQ(rows.value(u"SPD"_s).toDouble(), 120.0); // trap: speed, not time
    EXPECT_DOUBLE_EQ(rows.value(u"S\"1"_s).toDouble(), 12.345);

    ASSERT_TRUE(rows.locate(u"Lap"_s, {2}));
    EXPECT_TRUE(rows.value(u"S1"_s).isNull()); // an hour or more
    // 19 left after lap 1 minus 18 left after lap 2.
    EXPECT_EQ(rows.value(u"OT_Used"_s).toInt(), 1);
    ASSERT_TRUE(rows.locate(u"Lap"_s, {8}));
    EXPECT_EQ(rows.value(u"Driver"_s).toString(), u"Bo Day"_s);
}

TEST_F(TimeCardTest, OnlyTimedSectionsGetColumns)
{
    m_model.LiveCompetitors = {carWithEightLaps()};
    BuildTimeCardTable(m_model, m_db.connection());
    TableCursor rows = card();
    QStringList columns;
    for (const FieldDef &field : rows.definition().fields)
        columns.append(field.name);
    // Section columns stand between Flag and ElapsedTime in section list order, each followed by
    // its _OT partner. LAP, S0 and the section TOD add none; the one TOD here is the fixed column.
    // The comparison covers order as well as names.
    const QStringList expected = {u"P"_s, u"Car"_s, u"Driver"_s, u"Lap"_s, u"LapTime"_s, u"Diff"_s,
        u"Gap"_s, u"Status"_s, u"Speed"_s, u"LSP"_s, u"Flag"_s, u"S1"_s, u"S1_OT"_s, u"SPD"_s,
        u"SPD_OT"_s, u"S\"1"_s, u"S\"1_OT"_s, u"ElapsedTime"_s, u"GapOnTrack"_s, u"LeaderLap"_s,
        u"TOD"_s, u"MinimumGap"_s, u"MinGapOnStraight"_s, u"Tire"_s, u"OT_Remain"_s, u"OT_Used"_s,
        u"Track"_s, u"Ambient"_s, u"Humidity"_s, u"Pressure"_s, u"WindSpeed"_s, u"WindDirection"_s,
        u"WindChill"_s};
    EXPECT_EQ(columns, expected);
    ASSERT_TRUE(rows.locate(u"Lap"_s, {3}));
    EXPECT_DOUBLE_EQ(rows.value(u"TOD"_s).toDouble(), 0.0); // the lap's time of day, not a section
}

TEST_F(TimeCardTest, MetricConvertsTemperaturesSpeedsAndPressure)
{
    m_model.LiveSessionInfo.Metric = true;
    m_model.LiveCompetitors = {carWithEightLaps()};
    BuildTimeCardTable(m_model, m_db.connection());
    TableCursor rows = card();
    ASSERT_TRUE(rows.locate(u"Lap"_s, {1}));
    EXPECT_EQ(rows.value(u"Track"_s).toInt(), 38); // 100 F = 37.8 C
    EXPECT_EQ(rows.value(u"Ambient"_s).toInt(), 25); // 77 F
    // 120 mph times 1.609344; the trap speed below converts the same way.
    EXPECT_NEAR(rows.value(u"Speed"_s).toDouble(), 193.12128, 1e-9);
    EXPECT_NEAR(rows.value(u"SPD"_s).toDouble(), 193.12128, 1e-9);
    // 29.9 times 3.386389, inches of mercury to kilopascals.
    EXPECT_NEAR(rows.value(u"Pressure"_s).toDouble(), 101.2530311, 1e-6);
    EXPECT_NEAR(rows.value(u"WindSpeed"_s).toDouble(), 16.09344, 1e-9);
}

TEST_F(TimeCardTest, WithoutSectionsASecondBuildAddsOnlyNewLaps)
{
    // An empty section list is what makes the second build keep existing rows; with sections the
    // table is rebuilt, as the next test shows.
    m_model.TrackData.SectionList = {};
    TCompetitorInfo car = carWithEightLaps();
    car.LapList.setLength(4); // laps 1..3 so far
    // A car whose lap list starts with a real lap: that entry has no OT_Used.
    TCompetitorInfo other;
    other.Number = u"12"_s;
    other.LapList.setLength(1);
    other.LapList[0].Lap = 1;
    other.LapList[0].ElapsedTime = 61000;
    m_model.LiveCompetitors = {car, other};
    BuildTimeCardTable(m_model, m_db.connection());
    // Three laps of car 7 plus one of car 12; the placeholder lap 0 is not counted.
    EXPECT_EQ(card().recordCount(), 4);

    TableCursor rows = card();
    ASSERT_TRUE(rows.locate(u"Car"_s, {u"12"_s}));
    EXPECT_TRUE(rows.value(u"OT_Used"_s).isNull());

    TCompetitorInfo &live = m_model.LiveCompetitors[0];
    live.LapList = carWithEightLaps().LapList;
    // Alters a lap that already has a row, so a build that rewrote old rows would show the new
    // name.
    live.LapList[1].Driver = u"Changed"_s;
    BuildTimeCardTable(m_model, m_db.connection());
    rows = card();
    EXPECT_EQ(rows.recordCount(), 9);
    // Both cars have a lap 1, so the car number is needed to find the right row.
    ASSERT_TRUE(rows.locate(u"Car;Lap"_s, {u"7"_s, 1}));
    EXPECT_EQ(rows.value(u"Driver"_s).toString(), u"Ann Lee"_s); // kept from the first build
    ASSERT_TRUE(rows.locate(u"Car;Lap"_s, {u"7"_s, 8}));
    // Lap 7 is itself new in this build, so the count must take in laps added in the same run.
    EXPECT_EQ(rows.value(u"LSP"_s).toInt(), 1); // counted from the pit lap 7
}

TEST_F(TimeCardTest, TrackWithSectionsRebuildsTheTable)
{
    m_model.LiveCompetitors = {carWithEightLaps()};
    BuildTimeCardTable(m_model, m_db.connection());
    m_model.LiveCompetitors[0].LapList[1].Driver = u"Changed"_s;
    BuildTimeCardTable(m_model, m_db.connection());
    TableCursor rows = card();
    EXPECT_EQ(rows.recordCount(), 8);
    ASSERT_TRUE(rows.locate(u"Lap"_s, {1}));
    // The same change that the test without sections expects to be ignored shows up here, and the
    // count stays at 8 because the old rows are replaced, not added to.
    EXPECT_EQ(rows.value(u"Driver"_s).toString(), u"Changed"_s);
}

} // namespace
} // namespace vantrel
