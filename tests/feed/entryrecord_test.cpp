/*
 * Sends $E entry records, built byte by byte, through ProcessEntry and checks what they leave
 * behind. A record's number and transponder pick or add a car in the session model; its name,
 * start position and extra fields then update that car, after which a row goes to the table and a
 * changed driver is passed to a hook. The fixture replaces the table, the hook and the program log
 * with recorders, so a test reads the result from the model, rows, changes and log. Later records
 * in a test build on the cars left by earlier ones.
 */
#include "feed/entryrecord.h"

#include "feed/timegear.h"
#include "model/classes.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

class FakeEntryRows : public EntryRows
{
public:
    bool competitorsTableExists() override { return open; }
    void writeCompetitorRow(const CompetitorEntryRow &row) override
    {
        // The row is kept before the throw, so a failing write still counts in rows.
        rows.push_back(row);
        if (failing)
            throw std::runtime_error("disk full");
    }

    bool open = true;
    bool failing = false;
    std::vector<CompetitorEntryRow> rows;
};

// "$E", operation, head, session code, then the given fields from 5 on.
QByteArray entryRecord(const QList<QByteArray> &fields)
{
    // The literal is split because a hex escape takes in as many hex digits as follow: written in
    // one piece, the separator and the "1" would be read as a single, too large character.
    QByteArray text = "$E\xA6N\xA6"
                      "1\xA6R1";
    // Each field brings its own leading separator, so an empty string still takes up a position.
    // The first element is the car number, then come transponder, name, start position, count and
    // the extra texts.
    for (const QByteArray &field : fields)
        text += '\xA6' + field;
    return text;
}

class EntryRecordTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Loads from an empty ini object, so the tests do not depend on a settings file on the
        // machine.
        gear.Settings.load(IniFile());
        gear.setProgramLog([this](const QString &line) { log << line; });
        hooks.rows = &rows;
        hooks.carSettingsFolders = [] { return CarSettingsFolders {}; };
        // Notes the car's index instead of applying the change, which lets tests count driver
        // changes and see which car they were for.
        hooks.applyDriverChange
            = [this](SessionModel &, int32_t index) { changes.push_back(index); };
    }

    int32_t process(const QList<QByteArray> &fields)
    {
        return ProcessEntry(gear, entryRecord(fields), hooks);
    }

    TCompetitorInfo &car(int index = 0) { return model.LiveCompetitors[index]; }

    // Names in roster order; comparing the whole list catches duplicates as well as missing
    // drivers.
    QStringList rosterNames(int index = 0)
    {
        QStringList names;
        for (const TTeamDriver &d : car(index).Drivers)
            names << d.DisplayName;
        return names;
    }

    SessionModel model;
    TTimeGear gear {model};
    FakeEntryRows rows;
    EntryRecordHooks hooks;
    std::vector<int32_t> changes;
    QStringList log;
};

struct EntryNameCase
{
    const char *name;
    const char16_t *first;
    const char16_t *last;
    const char16_t *shortName;
    const char16_t *driver;
};

class EntryNames : public EntryRecordTest, public testing::WithParamInterface<EntryNameCase>
{
};

TEST_P(EntryNames, SplitsTheNameAtItsFirstBlank)
{
    const EntryNameCase &c = GetParam();
    // The count field "0" keeps the extra fields out of play, so the row depends on the name
    // alone.
    EXPECT_EQ(process({"7", "64", c.name, "", "0"}), TTimeGear::ResultEntry);
    ASSERT_EQ(model.LiveCompetitors.length(), 1);
    EXPECT_EQ(car().FirstName, QString::fromUtf16(c.first));
    EXPECT_EQ(car().LastName, QString::fromUtf16(c.last));
    EXPECT_EQ(car().Driver, QString::fromUtf16(c.driver));
    // A row is written even for the empty name.
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0].ShortName, QString::fromUtf16(c.shortName));
    EXPECT_EQ(rows.rows[0].FullName, QString::fromUtf16(c.driver));
    // A car without a driver that gets none has no driver change.
    EXPECT_EQ(changes.size(), QString::fromUtf16(c.driver).isEmpty() ? 0u : 1u);
}

// A name without a blank is all first name. With two blanks, as in "Ann  Marie Lee", the split is
// at the first one: the row's short name keeps the second blank in front, while LastName is
// trimmed and Driver is joined again with a single blank.
INSTANTIATE_TEST_SUITE_P(Names, EntryNames,
    testing::Values(EntryNameCase {"Smith", u"Smith", u"", u"", u"Smith"},
        EntryNameCase {"Ann  Marie Lee", u"Ann", u"Marie Lee", u" Marie Lee", u"Ann Marie Lee"},
        // Bytes of the feed's 8-bit code page.
        EntryNameCase {"Jos\xE9 P\xE9rez", u"Jos\u00e9", u"P\u00e9rez", u"P\u00e9rez",
            u"Jos\u00e9 P\u00e9rez"},
        EntryNameCase {"A/B", u"A/B", u"", u"", u"A/B"}, // a car without a driver takes a shared name
        EntryNameCase {"", u"", u"", u"", u""}));

TEST_F(EntryRecordTest, SharedNameNeverReplacesAKnownDriver)
{
    process({"7", "64", "Ann Arbor", "", "0"});
    // Drops the change caused by the first record, so the check below sees only the shared name.
    changes.clear();
    process({"7", "64", "Ann Arbor/Ben Brook", "", "0"});
    // The name parts do follow the record, split at the blank; only Driver and the roster hold on
    // to the known person.
    EXPECT_EQ(car().FirstName, u"Ann"_s);
    EXPECT_EQ(car().LastName, u"Arbor/Ben Brook"_s);
    EXPECT_EQ(car().Driver, u"Ann Arbor"_s);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(rosterNames(), QStringList {u"Ann Arbor"_s});
}

TEST_F(EntryRecordTest, RosterGainsNewDriversOnceAndDriverChangesFollowTheRow)
{
    process({"7", "64", "Ann Arbor", "", "0"});
    process({"7", "64", "Ann Arbor", "", "0"});
    EXPECT_EQ(changes, std::vector<int32_t> {0}); // the same driver again is no change
    EXPECT_EQ(rosterNames(), QStringList {u"Ann Arbor"_s});
    process({"7", "64", "Ben Brook", "", "0"});
    process({"7", "64", "Cy Crane", "", "0"});
    process({"7", "64", "Dee Dale", "", "0"});
    EXPECT_EQ(rosterNames(),
        (QStringList {u"Ann Arbor"_s, u"Ben Brook"_s, u"Cy Crane"_s, u"Dee Dale"_s}));
    EXPECT_EQ(changes.size(), 4u);
    // Five records give five rows but four changes: the repeated driver writes a row without
    // counting as a change.
    EXPECT_EQ(rows.rows.size(), 5u);
}

// Count field, extra fields and the Engine the car had: what the car and its row take.
struct ExtraFieldCase
{
    const char *label;
    QList<QByteArray> extra; // count field first
    // Set on the car before the record arrives, to tell an engine that is kept from one taken out
    // of the code.
    const char16_t *engineBefore;
    QStringList entryFields;
    const char16_t *className;
    const char16_t *chassis, *aero, *engine, *tires, *team;
    // An unset optional means the row leaves that column alone, which is not the same as writing
    // an empty text.
    std::optional<QString> chassisColumn, homeTownColumn, engineColumn, teamColumn;
};

class EntryExtraFields : public EntryRecordTest, public testing::WithParamInterface<ExtraFieldCase>
{
};

TEST_P(EntryExtraFields, KeepsTheListAndTakesWhatTheCountAllows)
{
    const ExtraFieldCase &c = GetParam();
    // The car is added beforehand so that its Engine can be preset. The record must then find this
    // same car, since the checks below read index 0.
    TCompetitorInfo &first = car(FindOrAddCompetitor(model, u"7"_s, -1, true, -1, -1, false, {}));
    first.Engine = QString::fromUtf16(c.engineBefore);
    QList<QByteArray> fields {"7", "64", "Ann Arbor", "3"};
    fields += c.extra;
    process(fields);

    QStringList stored;
    for (const QString &f : car().DriverID)
        stored << f;
    // DriverID holds the extra texts here, and its length is the count plus one: a count of 3
    // stores four texts. A text the record lacks is stored as empty, and blanks around a text are
    // trimmed.
    EXPECT_EQ(stored, c.entryFields);
    EXPECT_EQ(car().ClassName, QString::fromUtf16(c.className));
    EXPECT_EQ(car().Chassis, QString::fromUtf16(c.chassis));
    EXPECT_EQ(car().Aero, QString::fromUtf16(c.aero));
    // The code's letter fills an engine that is still empty, but a preset one stays, as in the
    // count 4 case. With count 9 the eighth extra text wins over the code; with count 7 that text
    // reaches only the row.
    EXPECT_EQ(car().Engine, QString::fromUtf16(c.engine));
    EXPECT_EQ(car().Tires, QString::fromUtf16(c.tires));
    EXPECT_EQ(car().TeamName, QString::fromUtf16(c.team));
    ASSERT_EQ(rows.rows.size(), 1u);
    const CompetitorEntryRow &row = rows.rows[0];
    // The columns open up as the count grows. In these cases the chassis column is unset at 3 and
    // holds the code at 4, engine and team are written at 7, and the home town is unset at 9 and
    // written at A, which is hexadecimal for 10.
    EXPECT_EQ(row.Chassis, c.chassisColumn);
    EXPECT_EQ(row.HomeTown, c.homeTownColumn);
    EXPECT_EQ(row.Engine, c.engineColumn);
    EXPECT_EQ(row.TeamName, c.teamColumn);
    EXPECT_EQ(row.StartPosition, std::optional<int64_t>(3));
    if (!car().ClassName.isEmpty()) {
        // The class list starts empty, so the record's class becomes its first entry.
        EXPECT_EQ(car().ClassIndex, 0);
    }
}

// Ten texts are exactly what a count of 9 stores. Count A stores eleven, hence the empty text
// appended to this list in that case.
const QStringList Ten {u"IC"_s, u"b"_s, u"c"_s, u"D-D-C-B"_s, u"e"_s, u"Team"_s, u"g"_s, u"Ilmor"_s,
    u"i"_s, u"Town"_s};

// The fourth extra text is the code for the makers. Its short form D-H-F stands for chassis,
// engine and tires and leaves Aero empty; the long form D-D-C-B stands for chassis, aero, engine
// and tires. DHF, without dashes, is stored but names no maker.
INSTANTIATE_TEST_SUITE_P(Counts, EntryExtraFields,
    testing::Values(
        ExtraFieldCase {"count 3, short code, four texts", {"3", " IC ", "b", "c", "D-H-F"}, u"",
            {u"IC"_s, u"b"_s, u"c"_s, u"D-H-F"_s}, u"IC", u"Dallara", u"", u"Honda", u"Firestone",
            u"", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        ExtraFieldCase {"count 3 with exactly three texts: the list ends empty",
            {"3", "IC", "b", "c"}, u"", {u"IC"_s, u"b"_s, u"c"_s, u""_s}, u"IC", u"", u"", u"", u"",
            u"", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        ExtraFieldCase {"count 1: class, no makers", {"1", "IC", "X-Y-Z"}, u"",
            {u"IC"_s, u"X-Y-Z"_s}, u"IC", u"", u"", u"", u"", u"", std::nullopt, std::nullopt,
            std::nullopt, std::nullopt},
        ExtraFieldCase {"count 4, long code, engine known", {"4", "IC", "b", "c", "D-D-C-B", "e"},
            u"Honda", {u"IC"_s, u"b"_s, u"c"_s, u"D-D-C-B"_s, u"e"_s}, u"IC", u"Dallara",
            u"Dallara", u"Honda", u"Bridgestone", u"", u"D-D-C-B"_s, std::nullopt, std::nullopt,
            std::nullopt},
        ExtraFieldCase {"count 9: home town read, not written",
            {"9", "IC", "b", "c", "D-D-C-B", "e", "Team", "g", "Ilmor", "i", "Town"}, u"", Ten,
            u"IC", u"Dallara", u"Dallara", u"Ilmor", u"Bridgestone", u"Team", u"D-D-C-B"_s,
            std::nullopt, u"Ilmor"_s, u"Team"_s},
        ExtraFieldCase {"count 7: engine column, engine kept from the code",
            {"7", "IC", "b", "c", "D-D-C-B", "e", "Team", "g", "Ilmor"}, u"",
            {u"IC"_s, u"b"_s, u"c"_s, u"D-D-C-B"_s, u"e"_s, u"Team"_s, u"g"_s, u"Ilmor"_s}, u"IC",
            u"Dallara", u"Dallara", u"Chevy", u"Bridgestone", u"Team", u"D-D-C-B"_s, std::nullopt,
            u"Ilmor"_s, u"Team"_s},
        ExtraFieldCase {"count A: home town column",
            {"A", "IC", "b", "c", "D-D-C-B", "e", "Team", "g", "Ilmor", "i", "Town"}, u"",
            Ten + QStringList {u""_s}, u"IC", u"Dallara", u"Dallara", u"Ilmor", u"Bridgestone",
            u"Team", u"D-D-C-B"_s, u"Town"_s, u"Ilmor"_s, u"Team"_s},
        ExtraFieldCase {"count 3, code of 3 characters", {"3", "IC", "b", "c", "DHF"}, u"",
            {u"IC"_s, u"b"_s, u"c"_s, u"DHF"_s}, u"IC", u"", u"", u"", u"", u"", std::nullopt,
            std::nullopt, std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<ExtraFieldCase> &info) {
        // Test names may hold only letters, digits and underscores, so the label cannot be used.
        // The number is the position in the list above: Case4 is the count 9 entry.
        return "Case" + std::to_string(info.index);
    });

TEST_F(EntryRecordTest, CountThatIsNoNumberEndsTheRecordWithoutARow)
{
    // Both "zz" and the count "X" are not hexadecimal numbers. The first only leaves the
    // transponder at -1, the second stops the record at that point.
    process({"7", "zz", "Ann Arbor", "5", "X", "IC"});
    EXPECT_EQ(car().FirstName, u"Ann"_s);
    EXPECT_EQ(car().Driver, u"Ann Arbor"_s);
    EXPECT_EQ(rosterNames(), QStringList {u"Ann Arbor"_s});
    EXPECT_EQ(car().TransponderID, -1); // and the car was found by its number alone
    EXPECT_EQ(car().StartPosition, 5);
    EXPECT_TRUE(car().ClassName.isEmpty());
    EXPECT_TRUE(rows.rows.empty());
    // The car did get its first driver, yet no change is passed on, because that step comes after
    // the row.
    EXPECT_TRUE(changes.empty());
}

TEST_F(EntryRecordTest, CountBeyondTheLimitFailsAloneAndIsLogged)
{
    // FFFFFF is 16777215 extra fields. The error is caught within the call, which still returns
    // its normal result; what was read before the count stays on the car.
    EXPECT_EQ(process({"7", "64", "Ann Arbor", "1", "FFFFFF", "IC"}), TTimeGear::ResultEntry);
    EXPECT_EQ(car().Driver, u"Ann Arbor"_s);
    EXPECT_EQ(car().DriverID.length(), 0);
    EXPECT_TRUE(rows.rows.empty());
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(u"*** Error in $E record"_s)) << log[0].toStdString();
    // "-1" announces no extra fields at all.
    process({"7", "64", "Ann Arbor", "1", "FFFFFFFF"});
    // As a signed 32-bit number FFFFFFFF is -1, so the record goes through and writes its row.
    EXPECT_EQ(rows.rows.size(), 1u);
}

// A feed of ever new class names: the list stops at its bound, each record past it fails and is
// logged, and a class already known is still found.
TEST_F(EntryRecordTest, ClassesBeyondTheBoundFailTheirRecordAndAreLogged)
{
    constexpr int Extra = 3;
    // Number and transponder differ in each round, so no record falls back on an earlier car.
    // Classes 0 to 254 fill the list of 255; numbers 255, 256 and 257 are refused.
    for (int i = 0; i < MaxClasses + Extra; ++i) {
        process({QByteArray::number(i + 1), QByteArray::number(1000 + i), "Ann Arbor", "1", "1",
            "Class " + QByteArray::number(i)});
    }
    EXPECT_EQ(model.ClassList.length(), MaxClasses);
    EXPECT_EQ(model.ClassList[MaxClasses - 1].Name, u"Class %1"_s.arg(MaxClasses - 1));
    const QStringList refused = log.filter(u"class list full (255 classes): Class "_s);
    ASSERT_EQ(refused.size(), Extra) << log.join(u'\n').toStdString();
    EXPECT_TRUE(refused[0].startsWith(u"*** Error in $E record"_s)) << refused[0].toStdString();
    EXPECT_TRUE(refused[0].endsWith(u"Class 255"_s)) << refused[0].toStdString();

    // The lower-case name finds "Class 7" at index 7, so a lookup that ignores case comes before
    // the bound is applied. The log does not grow.
    process({"9999", "9999", "Bea Cole", "1", "1", "class 7"});
    EXPECT_EQ(model.LiveCompetitors[model.LiveCompetitors.length() - 1].ClassIndex, 7);
    EXPECT_EQ(log.size(), Extra);
}

TEST_F(EntryRecordTest, KeysAndGatesOfTheRow)
{
    // An empty number changes nothing.
    process({"", "64", "Ann Arbor", "1", "1", "IC"});
    EXPECT_EQ(model.LiveCompetitors.length(), 0);
    EXPECT_TRUE(rows.rows.empty());

    // Another known transponder under the same number is another car.
    process({"7", "64", "Ann Arbor", "1", "1", "IC", ""});
    process({"7", "65", "Ben Brook", "", "1", "GT", ""});
    ASSERT_EQ(model.LiveCompetitors.length(), 2);
    // Transponders are read as hexadecimal: the field "65" is 101 in decimal.
    EXPECT_EQ(car(1).TransponderID, 0x65);
    EXPECT_EQ(car(1).StartPosition, 0); // an empty start position is left
    EXPECT_EQ(rows.rows[1].StartPosition, std::nullopt);
    EXPECT_EQ(model.ClassList.length(), 2);

    gear.session().DatabaseLogging = false;
    process({"7", "64", "Cy Crane", "1", "1", "IC", ""});
    // Switching the logging off holds back only the row and the driver change; the car itself is
    // still updated.
    EXPECT_EQ(car().Driver, u"Cy Crane"_s);
    EXPECT_EQ(rows.rows.size(), 2u);
    // These two are from Ann Arbor and Ben Brook, the first drivers of the two cars.
    EXPECT_EQ(changes.size(), 2u); // not applied while rows are off

    gear.session().DatabaseLogging = true;
    rows.failing = true;
    process({"7", "64", "Dee Dale", "1", "1", "IC", ""});
    EXPECT_EQ(changes.size(), 3u); // a row that fails does not keep the change back
    // The failed write leaves one log line, and the exception does not get out of ProcessEntry.
    EXPECT_EQ(log.size(), 1);
}

} // namespace
