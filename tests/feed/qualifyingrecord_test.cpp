/*
 * Checks how ProcessQualifying turns one $Q record into a car, its places in the standing orders
 * and a database row. The record text is built from numbered fields and sent through a decoder
 * with a live model; the tests then compare the model, the returned result and the rows the fake
 * table kept. The result is 100 plus the car's index, 0 for a record the run type shuts out and -1
 * for one that is too short. Calls within one test share the model, so later expectations depend
 * on cars that earlier records added.
 */
#include "feed/qualifyingrecord.h"

#include "feed/timegear.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// Stands in for the session database. A write that fails throws before the row is kept, so rows
// holds only successful writes.
class FakeQualifyingRows : public QualifyingRows
{
public:
    bool sessionTableExists() override { return open; }
    void writeQualifyingRow(const QualifyingSessionRow &row) override
    {
        if (failing)
            throw std::runtime_error("disk full");
        rows.push_back(row);
    }

    bool open = true;
    bool failing = false;
    std::vector<QualifyingSessionRow> rows;
};

using Fields = std::map<int, QByteArray>;

// A standard-layout $Q record of car 7 (transponder 64, qualifying id 2, day 1)
// in position 3; `changes` replaces fields by number, and `last` cuts the
// record after that field.
QByteArray qualifyingRecord(const Fields &changes = {}, int last = 55)
{
    // Times and points are hexadecimal: EA60 is 60000 and 14 is 20. The status code 100 in field
    // 22 is decimal under the fixture's protocol version.
    Fields f {{1, "$Q"}, {2, "N"}, {3, "1"}, {4, "Q1"}, {5, "64"}, {8, "3"}, {9, "2"}, {10, "4"},
        {11, "EA60"}, {12, "2"}, {13, "EB28"}, {14, "3"}, {15, "2BF20"}, {16, "F230"}, {17, "EA60"},
        {18, "EB28"}, {19, ""}, {20, ""}, {21, "1D4C0"}, {22, "100"}, {23, "1.234"}, {24, "0.500"},
        {26, "1"}, {27, "2"}, {30, "7"}, {31, "Ann"}, {32, "Arbor"}, {33, "IC"}, {34, "D-H-F"},
        {35, "Rookie"}, {36, "Team A"}, {37, "A"}, {38, "14"}, {40, "5"}, {41, "6"}, {42, "0"},
        {43, "x"}, {44, "x"}, {45, "x"}, {46, "x"}, {47, "9"}, {50, "1"}, {51, "1"}, {52, "2"},
        {53, "1"}};
    // Overrides go in before the fields are joined, so a change to a field beyond last has no
    // effect.
    for (const auto &[n, value] : changes)
        f[n] = value;
    QByteArray text = f[1];
    // A missing field still gets its separator, which keeps the later fields at their numbers.
    // count() is asked first because f[n] would insert an entry.
    for (int n = 2; n <= last; ++n)
        text += '\xA6' + (f.count(n) ? f[n] : QByteArray());
    return text;
}

class QualifyingRecordTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gear.Settings.load(IniFile());
        gear.setProgramLog([this](const QString &line) { log << line; });
        gear.setProtocolVersion("1.5.3"); // decimal status codes
        model.LiveSessionInfo.SessionCode = u"Q1"_s;
        // Run type Q lets the record through; RunTypeGatesTheRecord varies it.
        model.LiveSessionInfo.RunType = u"Q"_s;
        model.LiveSessionInfo.Decimals = 3;
        hooks.rows = &rows;
        hooks.carSettingsFolders = [] { return CarSettingsFolders {}; };
        // Read at each call, so a test can change digits after SetUp.
        hooks.displayDigits = [this] { return digits; };
    }

    int32_t process(const QByteArray &record) { return ProcessQualifying(gear, record, hooks); }
    TCompetitorInfo &car(int index = 0) { return model.LiveCompetitors[index]; }

    SessionModel model;
    TTimeGear gear {model};
    FakeQualifyingRows rows;
    StandingRecordHooks hooks;
    int32_t digits = 3;
    QStringList log;
};

TEST_F(QualifyingRecordTest, StandardLayoutFillsTheCarTheOrdersAndTheRow)
{
    // The model starts without cars, so this one gets index 0 and the result is 100.
    ASSERT_EQ(process(qualifyingRecord()), 100);
    const TCompetitorInfo &c = car();
    EXPECT_EQ(c.Number, u"7"_s);
    EXPECT_EQ(c.TransponderID, 0x64);
    EXPECT_EQ(c.Rank, 3);
    EXPECT_EQ(c.QualifyingPosition, 2);
    EXPECT_EQ(c.StartPosition, 4);
    EXPECT_EQ(c.BestPosition, 4);
    EXPECT_EQ(c.WorstPosition, 4);
    EXPECT_EQ(c.FastTime, 60000);
    EXPECT_EQ(c.LapTime, 60200);
    EXPECT_EQ(c.QLaps, 3);
    // Fields 16 to 20 are the five lap slots: F230 is 62000, EA60 is 60000, EB28 is 60200, and the
    // two empty ones read as 0.
    ASSERT_EQ(c.QLapTimes.length(), 5);
    EXPECT_EQ(c.QLapTimes[0].LapTime, 62000);
    EXPECT_EQ(c.QLapTimes[2].LapTime, 60200);
    EXPECT_EQ(c.QLapTimes[3].LapTime, 0);
    EXPECT_EQ(c.QTotalTime, 120000);
    EXPECT_EQ(c.QStatus, u"Qualifying"_s);
    EXPECT_EQ(model.CurrentQualifier, 0);
    EXPECT_EQ(c.Diff, u"1.234"_s);
    EXPECT_EQ(c.ElapsedTime, 180000);
    EXPECT_EQ(c.PitStops, 1);
    EXPECT_EQ(c.LastPitLap, 2);
    EXPECT_EQ(c.ClassName, u"IC"_s);
    EXPECT_EQ(c.Make, u"D-H-F"_s);
    EXPECT_EQ(c.Chassis, u"Dallara"_s);
    EXPECT_EQ(c.Engine, u"Honda"_s);
    EXPECT_TRUE(c.Rookie);
    EXPECT_EQ(c.TeamName, u"Team A"_s);
    EXPECT_EQ(c.Points, 20);
    EXPECT_EQ(c.DriverPoints, 20);
    EXPECT_EQ(c.EntrantPoints, 10);
    EXPECT_EQ(c.EnginePoints, 6);
    EXPECT_EQ(c.Driver, u"Ann Arbor"_s);
    EXPECT_EQ(c.QAttempt, 1);
    EXPECT_EQ(c.QFlag, 1);
    EXPECT_EQ(c.QualId, 2);
    EXPECT_EQ(c.QDay, 1);
    EXPECT_EQ(c.TimesPassed, 9);
    // The only car of the field: its stated places are the first of each order, with no
    // blank place before them.
    ASSERT_EQ(model.OverallScoreboard.length(), 2);
    EXPECT_EQ(model.OverallScoreboard[1].CompetitorIndex, 0);
    ASSERT_EQ(model.QualifyingScoreboard.length(), 2);
    EXPECT_EQ(model.QualifyingScoreboard[1].Value, 3);

    ASSERT_EQ(rows.rows.size(), 1u);
    const QualifyingSessionRow &row = rows.rows[0];
    EXPECT_EQ(row.SessionCode, u"Q1"_s);
    EXPECT_EQ(row.TransponderID, 0x64);
    EXPECT_EQ(row.QRank, 2);
    EXPECT_EQ(row.WUTime, 62000);
    EXPECT_EQ(row.L2Time, 60200);
    // The row holds the numeric code, while the car holds its text.
    EXPECT_EQ(row.QStatus, 100);
}

TEST_F(QualifyingRecordTest, RunTypeGatesTheRecord)
{
    // Run type R stops the record before a car is added, whereas an empty run type lets it
    // through.
    model.LiveSessionInfo.RunType = u"R"_s;
    EXPECT_EQ(process(qualifyingRecord()), 0);
    EXPECT_EQ(model.LiveCompetitors.length(), 0);
    model.LiveSessionInfo.RunType.clear();
    EXPECT_EQ(process(qualifyingRecord()), 100);
}

// Layouts: what the attempt block, the roster index and the status become.
struct LayoutCase
{
    // Only for the reader; the generated test names use the index.
    const char *label;
    Fields changes;
    int last;
    // A negative result means the record is dropped, and the attempt, roster and status
    // expectations are then not compared.
    int32_t result;
    int32_t attempt, qualId, day, rosterIndex;
    bool bubble, offTrack;
    const char16_t *status;
};

class QualifyingLayouts : public QualifyingRecordTest,
                          public testing::WithParamInterface<LayoutCase>
{
};

TEST_P(QualifyingLayouts, BringTheRecordIntoTheStandardLayout)
{
    const LayoutCase &c = GetParam();
    // The car exists beforehand with roster index -1, so a layout without a roster index leaves -1
    // and one with it shows the record's value. Being the first car, it also fixes the expected
    // result at 100.
    car(FindOrAddCompetitor(model, u"7"_s, -1, true, -1, -1, false, {})).CurrentDriverIndex = -1;
    ASSERT_EQ(process(qualifyingRecord(c.changes, c.last)), c.result);
    if (c.result < 0) {
        EXPECT_TRUE(car().QStatus.isEmpty());
        EXPECT_TRUE(rows.rows.empty());
        return;
    }
    EXPECT_EQ(car().QAttempt, c.attempt);
    EXPECT_EQ(car().QualId, c.qualId);
    EXPECT_EQ(car().QDay, c.day);
    EXPECT_EQ(car().CurrentDriverIndex, c.rosterIndex);
    EXPECT_EQ(car().QFlag != 0, c.bubble);
    EXPECT_EQ(car().OffTrack, c.offTrack);
    EXPECT_EQ(car().QStatus, QString::fromUtf16(c.status));
}

// The layout decides which fields hold attempt, flag, id and day. The standard one uses 50 to 53;
// the short one, ending at field 45, uses 42 to 45, where 1A is id 26. In the extended case they
// stand in 52 to 55, giving attempt 3, id 5 and day 2, with roster index 2 from field 50. With a
// raw status, field 51 is the roster index and the id is -1. Id 2 with day 9 comes out as id 9 and
// day 2, whereas id 5 with day 7 stays.
INSTANTIATE_TEST_SUITE_P(Layouts, QualifyingLayouts,
    testing::Values(LayoutCase {"41 fields: dropped", {}, 41, -1, 0, 0, 0, -1, false, false, u""},
        LayoutCase {"short", {{42, "2"}, {43, "0"}, {44, "1A"}, {45, "3"}}, 45, 100, 2, 26, 3, -1,
            false, false, u"Qualifying"},
        LayoutCase {"raw status", {{22, "Qual1"}, {51, "4"}, {52, ""}}, 55, 100, 0, -1, 1, 4, false,
            false, u"Qual1"},
        LayoutCase {
            "raw status, empty", {{22, ""}, {52, ""}}, 55, 100, 0, -1, 1, 1, false, false, u""},
        LayoutCase {"extended",
            {{50, "2"}, {51, "171.2"}, {52, "3"}, {53, "1"}, {54, "5"}, {55, "2"}}, 55, 100, 3, 5,
            2, 2, true, false, u"Qualifying"},
        LayoutCase {"day and id exchanged", {{52, "2"}, {53, "9"}}, 55, 100, 1, 9, 2, -1, true,
            false, u"Qualifying"},
        LayoutCase {"day 7, id 5: kept", {{52, "5"}, {53, "7"}}, 55, 100, 1, 5, 7, -1, true, false,
            u"Qualifying"},
        LayoutCase {"off track", {{42, "1"}}, 55, 100, 1, 2, 1, -1, true, true, u"Qualifying"}),
    [](const testing::TestParamInfo<LayoutCase> &info) {
        // Test names may hold only letters, digits and underscores, so the labels with their
        // spaces and colons cannot serve.
        return "Case" + std::to_string(info.index);
    });

TEST_F(QualifyingRecordTest, KeepsWhatTheCarAlreadyHas)
{
    TCompetitorInfo &known = car(FindOrAddCompetitor(model, u"7"_s, -1, true, -1, -1, false, {}));
    known.FirstName = u"Ben"_s;
    known.ElapsedTime = 200000;
    known.BestPosition = 3;
    known.WorstPosition = 8;
    known.Rank = 6;
    known.Status = u"Active"_s;
    // Field 10 is 5, which lies between the known best 3 and worst 8, so neither moves. The
    // record's name Ann Arbor and elapsed time 180000 do not replace Ben and 200000.
    process(qualifyingRecord({{9, ""}, {10, "5"}, {42, "1"}}));
    EXPECT_EQ(car().FirstName, u"Ben"_s);
    EXPECT_TRUE(car().LastName.isEmpty());
    EXPECT_EQ(car().ElapsedTime, 200000);
    EXPECT_EQ(car().BestPosition, 3);
    EXPECT_EQ(car().WorstPosition, 8);
    EXPECT_EQ(car().QualifyingPosition, 0); // a road course keeps 0
    EXPECT_EQ(car().Status, u"Off-Track"_s);

    // On an oval an unknown qualifying position is the rank the car had.
    model.TrackData.IsOval = true;
    process(qualifyingRecord({{9, ""}, {10, "2"}, {8, "4"}}));
    // 3 is the rank the previous record set, not the 4 that this one brings. Field 10 is now 2,
    // which betters the best position of 3.
    EXPECT_EQ(car().QualifyingPosition, 3);
    EXPECT_EQ(car().BestPosition, 2);
}

TEST_F(QualifyingRecordTest, FailuresEndTheRecordWhereTheyHappen)
{
    // An empty pit-stop field is no "0": it is read and fails.
    EXPECT_THROW(process(qualifyingRecord({{26, ""}, {30, "8"}})), FeedConversionError);
    EXPECT_EQ(car().Rank, 3); // set before the failing step
    EXPECT_TRUE(car().ClassName.isEmpty());
    EXPECT_TRUE(rows.rows.empty());

    // A position beyond the feed limits fails before the car is placed.
    EXPECT_ANY_THROW(process(qualifyingRecord({{8, "FFFF"}})));
    // Length 1 is the placeholder at place 0 alone: neither failed record placed its car.
    EXPECT_EQ(model.OverallScoreboard.length(), 1);

    // A row that cannot be written leaves the result standing.
    rows.failing = true;
    // 101, not 100: car 8 took index 0 in the first record, and the record with position FFFF had
    // added car 7 at index 1 before it failed.
    EXPECT_EQ(process(qualifyingRecord()), 101);
    EXPECT_EQ(log.size(), 1);

    // Without a database, and while database writing is off, the car is still updated;
    // the row goes in whenever a database is open.
    rows.failing = false;
    rows.open = false;
    EXPECT_EQ(process(qualifyingRecord()), 101);
    rows.open = true;
    gear.session().DatabaseLogging = false;
    process(qualifyingRecord());
    // The one row comes from the last call; the failed write and the closed database left none.
    EXPECT_EQ(rows.rows.size(), 1u);
}

} // namespace
