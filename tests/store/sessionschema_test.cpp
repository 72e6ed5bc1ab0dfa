/*
 * Compares the tables of a newly created session database with a schema written out by hand. Each
 * entry of kSchema is parsed into a TableDef, the same form readTableDef gives for the real table,
 * and the two are compared column by column and index by index. Those cases share one database,
 * opened once for the suite and only read. A separate test opens its own database and checks which
 * index a cursor stands on when a table is opened without naming one. A deliberate schema change
 * therefore needs the matching edit in kSchema.
 */
#include "store/sessiondatabase.h"
#include "store/sessionschema.h"
#include "store/tabledefinition.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The schema as the table definitions give it, written out by hand: one string
// per table, "Name: column Type, ... | index(fields, desc field-), ...", the
// primary index marked "!".
struct SchemaCase
{
    // Also becomes the last part of the test name, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char *table;
    // Listed in column order, because the comparison goes by position. Items are cut at a comma
    // followed by one blank, so that spacing has to be kept even where a literal runs over several
    // lines.
    const char *fields;
    // The order of the indexes counts, and so does the order of fields inside one. Competitors has
    // no entry marked as primary.
    const char *indexes;
};

// clang-format off
const SchemaCase kSchema[] = {
    {"Competitors",
     "IDX AutoInc, SessionCode String4, Number String4, TransponderID Integer, ShortName "
     "String80, StartPosition Integer, Class String20, ClassNr Integer, HomeTown String40, "
     "Nation String3, Sponsor String80, Chassis String20, Engine String20, Tires String20, "
     "Points Integer, Group String10, PrevBestTime Integer, FullName String80, FirstName "
     "String80, LastName String80, TeamName String80, AbreviatedName String4, QualifyingPosition "
     "Integer, FuelEconomy_G Float, FuelEconomy_Y Float",
     "Number(Number)"},
    {"Session",
     "IDX AutoInc, SessionCode String4, Number String4, TransponderID Integer, Class String20, "
     "Rank Integer, ClassRank Integer, Laps Integer, ElapsedTime Integer, TOD Largeint, LapTime "
     "Integer, LapStatus String1, FastTime Integer, FastLap Integer, TimeBLeader Integer, "
     "LapsBLeader Integer, TimeBPrec Integer, LapsBPrec Integer, OverallRank Integer, "
     "OverallBestTime Integer, Status String20, TrackStatus String1, PitStops Integer, "
     "LastPitLap Integer, StartPosition Integer, LapsLed Integer, GreenFlagStops Integer, "
     "PushToPass Integer, TireType String3, LeaderLap Integer, TimeStamp DateTime, QRank "
     "Integer, WUTime Integer, L1Time Integer, L2Time Integer, L3Time Integer, L4Time Integer, "
     "QTime Integer, QStatus Integer, QLaps Integer, TrackTemp Float, AmbTemp Float, Humidity "
     "Float, Pressure Float, WindSpeed Float, WindDirection String10, DewPoint Float, HeatIndex "
     "Float, WindChill Float, RainToday Float, RainYesterday Float",
     "Primary!(IDX), Rank(Rank), CRank(OverallRank), Number(Number), Laps(Laps), RRank(Laps, "
     "ElapsedTime-)"},
    {"SessionLog",
     "IDX AutoInc, SessionCode String4, Number String4, TransponderID Integer, Class String20, "
     "Driver String50, Rank Integer, ClassRank Integer, Laps Integer, ElapsedTime Integer, TOD "
     "Largeint, LapTime Integer, LapStatus String1, FastTime Integer, FastLap Integer, "
     "TimeBLeader Integer, LapsBLeader Integer, TimeBPrec Integer, LapsBPrec Integer, "
     "OverallRank Integer, OverallBestTime Integer, Status String20, TrackStatus String1, "
     "PitStops Integer, LastPitLap Integer, StartPosition Integer, LapsLed Integer, GapOnTrack "
     "Integer, PriorCar String4, MinimumGap Integer, MinGapOnStraights Integer, LeaderLap "
     "Integer, ClassLeaderLap Integer, TimeStamp DateTime, TireType String3, GreenFlagStops "
     "Integer, PushToPass Integer, DP2P Integer, TireSensors String100, TrackTemp Float, AmbTemp "
     "Float, Humidity Float, Pressure Float, WindSpeed Float, WindDirection String10, WindChill "
     "Float, DewPoint Float, HeatIndex Float, RainToday Float, RainYesterday Float",
     "Primary!(IDX), Rank(Rank), CRank(OverallRank), RRank(Laps, ElapsedTime-), "
     "CarDriver(Number, Driver, Laps), CarLaps(Number, Laps)"},
    {"SessionInfo",
     "IDX AutoInc, SessionCode String4, EventName String80, EventShortName String20, RunName "
     "String80, Series String50, RunType String1, RunNr Integer, StartDate Largeint, StartTime "
     "Largeint, StartDateTime DateTime, QLaps Integer, PitLaps Integer, TrackName String80, "
     "Venue String20, TrackLength Float, Sections Integer",
     "Primary!(IDX)"},
    {"SectionInfo",
     "IDX AutoInc, SessionCode String4, ID Integer, Name String4, Length Integer, Start String6, "
     "End String6",
     "Primary!(IDX), ID(ID)"},
    {"SectionLog",
     "IDX AutoInc, SessionCode String4, Number String4, Driver String50, TransponderID Integer, "
     "Section String5, ElapsedTime Integer, TOD Largeint, SectionTime Integer, Lap Integer, "
     "TrackStatus String1, Status String10, GapOnTrack Integer, PriorCar String4, LapStatus "
     "String1, TireType String3, OT_Status Boolean",
     "Primary!(IDX), Number(Number), LastSection(ElapsedTime-), FastSection(SectionTime), "
     "Lap(Lap), Section(Section), CarLap(Number, Lap, Section), SectionTimes(Section, "
     "SectionTime), CarSection(Number, Section, TrackStatus, SectionTime)"},
    {"LineCrossingLog",
     "IDX AutoInc, SessionCode String4, Number String4, TransponderID Integer, TimeLine String6, "
     "Source String1, ElapsedTime Integer, TOD Largeint, TrackStatus String1, CrossingStatus "
     "String1, Driver String50, Lap Integer, LeaderLap Integer, GapOnTrack Integer, PriorCar "
     "String4, TimeStamp DateTime, TimeToLine Integer, OT_Event Integer, OT_Remain Integer, "
     "QTimeToLine Integer",
     "Primary!(IDX), Number(Number), LastLine(ElapsedTime-), ElapsedTime(ElapsedTime), "
     "TimeLine(TimeLine), LineRank(TimeLine, Lap, TrackStatus, QTimeToLine)"},
    {"Stints",
     "IDX AutoInc, SessionCode String4, Number String4, Class String20, TransponderID Integer, "
     "DriverName String50, StartTime Integer, EndTime Integer, StartLap Integer, EndLap Integer, "
     "Status String10, StartTOD DateTime, EndTOD DateTime, StartRank Integer, EndRank Integer",
     "Primary!(IDX), Number(Number), Car(Number, StartTime, EndTime)"},
    {"FlagTimes",
     "IDX AutoInc, SessionCode String4, TrackStatus String10, TOD DateTime, ElapsedTime Float, "
     "Leader String4, LeaderLap Integer, GreenTime Integer, GreenLaps Integer, YellowTime "
     "Integer, YellowLaps Integer, RedTime Integer, NumYellows Integer, LeadChanges Integer, "
     "AverageSpeed Float, Duration Float, Comment String80",
     "Primary!(IDX), Flag(TrackStatus), TOD(TOD)"},
    {"Weather",
     "IDX AutoInc, TrackStatus String10, TOD DateTime, ElapsedTime Integer, TrackTemp Float, "
     "AmbientTemp Float, Pressure Float, Humidity Float, DewPoint Float, HeatIndex Float, "
     "WindSpeed Integer, WindDirection String3",
     "Primary!(IDX), TOD(TOD)"},
};
// clang-format on

void PrintTo(const SchemaCase &c, std::ostream *os)
{
    *os << c.table;
}

// Builds the expected definition from the text. It returns a value, so it can't use ASSERT, which
// needs a void function; a mistyped item is reported by EXPECT and still appended, with an empty
// name, so the column comparison fails as well.
TableDef parseExpected(const SchemaCase &c)
{
    TableDef def;
    def.name = QString::fromLatin1(c.table);
    // Anchored at both ends, so an unknown type or stray text makes the item fail instead of
    // matching in part. "Number String4" gives "Number", "String4" and "4"; the third group is
    // filled for strings alone. Being static, the pattern is built once and reused for later
    // tables.
    static const QRegularExpression fieldPattern(
        u"^(\\S+) (AutoInc|String(\\d+)|Integer|Largeint|Float|DateTime|Boolean)$"_s);
    for (const QString &item : QString::fromLatin1(c.fields).split(u", "_s)) {
        const auto m = fieldPattern.match(item);
        EXPECT_TRUE(m.hasMatch()) << qPrintable(item);
        const QString type = m.captured(2);
        // Integer is the one type without a branch below, so this starting value covers it. Size
        // stays 0 for everything but strings, whose length replaces it: "String80" gives 80.
        FieldDef field {m.captured(1), FieldType::Integer, 0};
        if (type == "AutoInc"_L1)
            field.type = FieldType::AutoInc;
        else if (type.startsWith("String"_L1))
            field = {field.name, FieldType::String, m.captured(3).toInt()};
        else if (type == "Largeint"_L1)
            field.type = FieldType::Largeint;
        else if (type == "Float"_L1)
            field.type = FieldType::Float;
        else if (type == "DateTime"_L1)
            field.type = FieldType::DateTime;
        else if (type == "Boolean"_L1)
            field.type = FieldType::Boolean;
        def.fields.append(field);
    }
    // Not anchored, so globalMatch can step from one index to the next over the separators. The
    // list can't simply be split at commas as the fields are, because commas also stand inside the
    // parentheses.
    static const QRegularExpression indexPattern(u"(\\w+)(!?)\\(([^)]*)\\)"_s);
    auto it = indexPattern.globalMatch(QString::fromLatin1(c.indexes));
    while (it.hasNext()) {
        const auto m = it.next();
        // The second group is either "!" or empty, and that alone decides whether the index is
        // primary.
        IndexDef index {m.captured(1), {}, {}, !m.captured(2).isEmpty()};
        // Taken by value because the minus sign is cut off the copy below.
        for (QString field : m.captured(3).split(u", "_s)) {
            // A descending field goes into both lists, with the sign removed first so that the
            // names agree. "RRank(Laps, ElapsedTime-)" ends with fields Laps and ElapsedTime, and
            // descFields holding ElapsedTime.
            if (field.endsWith(u'-')) {
                field.chop(1);
                index.descFields.append(field);
            }
            index.fields.append(field);
        }
        def.indexes.append(index);
    }
    return def;
}

// The folder and database are static because one pair serves all the table cases. That works while
// the cases just read; a case that wrote to the database would change what later ones see.
class SchemaTest : public testing::TestWithParam<SchemaCase>
{
protected:
    // Runs once before the first case, so the file is created a single time and not once per
    // table.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_db = new SessionDatabase(u"vantrel"_s);
        s_db->setDatabaseFolder(s_dir->path());
        s_db->setDataFolder(s_dir->path());
        OpenSessionDatabase(*s_db, u"Fresh.db"_s, true);
    }
    // The database goes first, so that its files are no longer in use when the QTemporaryDir
    // destructor removes the folder.
    static void TearDownTestSuite()
    {
        delete s_db;
        delete s_dir;
    }
    // Plain pointers, because the objects are to exist from SetUpTestSuite to TearDownTestSuite,
    // not from program start to program exit.
    static QTemporaryDir *s_dir;
    static SessionDatabase *s_db;
};

QTemporaryDir *SchemaTest::s_dir = nullptr;
SessionDatabase *SchemaTest::s_db = nullptr;

// Runs once per kSchema entry. Differences in columns are collected, so one run shows them all,
// while a wrong number of indexes ends the case.
TEST_P(SchemaTest, FreshFileHoldsTheTableAsSpecified)
{
    const SchemaCase &c = GetParam();
    const TableDef expected = parseExpected(c);
    // Stops the case here if opening failed, since the checks that follow need a working
    // connection.
    ASSERT_TRUE(s_db->isOpen());
    EXPECT_TRUE(QFileInfo(QDir(s_dir->path()).filePath(u"Fresh.db"_s)).isFile());
    // One open call creates two files: the named one, and a weather file whose name starts with
    // the "vantrel" given to the constructor.
    EXPECT_TRUE(QFileInfo(QDir(s_dir->path()).filePath(u"vantrel_Weather.db"_s)).isFile());

    // Weather lives in that second file, so its definition has to be read through the weather
    // connection; the other tables are in the main one.
    const bool weather = expected.name == "Weather"_L1;
    const TableDef actual
        = readTableDef(weather ? s_db->weatherConnection() : s_db->connection(), expected.name);
    // Not an ASSERT, so the loop still runs and points to the place where the lists part. Its
    // bound is the shorter of the two, which keeps both lookups in range. A missing column shifts
    // the ones after it, so the first reported name is the one to look at.
    EXPECT_EQ(actual.fields.size(), expected.fields.size());
    for (qsizetype i = 0; i < std::min(actual.fields.size(), expected.fields.size()); ++i) {
        EXPECT_EQ(actual.fields[i].name, expected.fields[i].name) << "column " << i + 1;
        // Compared as int so that a failure prints plain numbers.
        EXPECT_EQ(int(actual.fields[i].type), int(expected.fields[i].type))
            << qPrintable(expected.fields[i].name);
        EXPECT_EQ(actual.fields[i].size, expected.fields[i].size)
            << qPrintable(expected.fields[i].name);
    }
    // Must be an ASSERT: the loop runs to the expected count and would read past the end of a
    // shorter actual list.
    ASSERT_EQ(actual.indexes.size(), expected.indexes.size());
    for (qsizetype i = 0; i < expected.indexes.size(); ++i) {
        EXPECT_EQ(actual.indexes[i].name, expected.indexes[i].name);
        // The list comparison takes order into account, so (Number, Lap) and (Lap, Number) count
        // as different indexes.
        EXPECT_EQ(actual.indexes[i].fields, expected.indexes[i].fields)
            << qPrintable(expected.indexes[i].name);
        EXPECT_EQ(actual.indexes[i].descFields, expected.indexes[i].descFields)
            << qPrintable(expected.indexes[i].name);
        EXPECT_EQ(actual.indexes[i].primary, expected.indexes[i].primary);
    }
}

// Names each case after its table in place of a running number, so a failure or a test filter
// shows, for instance, "Stints".
INSTANTIATE_TEST_SUITE_P(Tables, SchemaTest, testing::ValuesIn(kSchema),
    [](const testing::TestParamInfo<SchemaCase> &info) { return std::string(info.param.table); });

// Opening a table without choosing an index must leave the cursor on a set one, and that decides
// the order in which callers walk the rows. Most tables here stand on their primary index, but
// Session and SessionLog stand on Rank, and FlagTimes and Weather on TOD.
TEST(SessionSchema, TablesAreLeftOnTheirIndex)
{
    QTemporaryDir dir;
    SessionDatabase db(u"vantrel"_s);
    db.setDatabaseFolder(dir.path());
    db.setDataFolder(dir.path());
    OpenSessionDatabase(db, u"Index.db"_s, true);
    const std::pair<const char *, const char *> expected[] = {{"Competitors", "Number"},
        {"Session", "Rank"}, {"SessionLog", "Rank"}, {"SessionInfo", "Primary"},
        {"SectionInfo", "Primary"}, {"SectionLog", "Primary"}, {"LineCrossingLog", "Primary"},
        {"Stints", "Primary"}, {"FlagTimes", "TOD"}, {"Weather", "TOD"}};
    for (const auto &[table, index] : expected) {
        // The same call serves Weather, although its table is in the other file.
        const TableCursor cursor = db.openTable(QString::fromLatin1(table));
        EXPECT_EQ(cursor.indexName(), QString::fromLatin1(index)) << table;
        // Nothing has been written to the new file, so a cursor is at the end as soon as it opens.
        EXPECT_TRUE(cursor.eof()) << table;
    }
}

} // namespace
} // namespace vantrel
