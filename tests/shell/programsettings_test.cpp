/*
 * Checks how program settings are found, read, normalized and written. Most tests put ini text
 * into an in-memory IniFile, read it into a ProgramSettings and compare the fields, or write a
 * ProgramSettings and look at the resulting keys. Reading also resolves the log and database
 * folders and may create them, which is why tests of the full reader hand it a temporary data
 * folder. Column lists have their own read and write functions, tested alone and through the full
 * save.
 */
#include "shell/programsettings.h"

#include "model/teamcar.h"
#include "platform/inifile.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The base and program paths carry no extension; the lookup adds ".ini". The three steps build on
// each other, since each adds a file that changes which one is found.
TEST(ProgramSettingsFile, LookupRuleAndSaveFile)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(u"data/vantrel"_s);
    const QString program = dir.filePath(u"bin/vantrel"_s);
    QDir().mkpath(dir.filePath(u"data"_s));
    QDir().mkpath(dir.filePath(u"bin"_s));

    // Neither file: the data folder's file, which the first save creates.
    EXPECT_EQ(ProgramSettingsFile(base, program), base + u".ini"_s);
    // Only the file beside the program: it is read, but a save still goes to the data folder.
    test::WriteTextFile(dir.filePath(u"bin/vantrel.ini"_s), u"[Team]\nTeamCars=5\n"_s);
    EXPECT_EQ(ProgramSettingsFile(base, program), dir.filePath(u"bin/vantrel.ini"_s));
    EXPECT_EQ(ProgramSettingsSaveFile(base), base + u".ini"_s);
    // Once the data folder's file exists it wins.
    test::WriteTextFile(base + u".ini"_s, u"[Team]\nTeamCars=7\n"_s);
    EXPECT_EQ(ProgramSettingsFile(base, program), base + u".ini"_s);
}

// One row of the table below: a settings text and the values expected after reading it. A row that
// sets a single key still states the others, so a rule that spills over into another field is
// noticed.
struct KeyCase
{
    const char *name;
    const char *text; // the settings file
    double speed;
    const char *speedCaption;
    double fuelCapacity;
    int rowsToShade;
    const char *teamCars;
    const char *teamCaption;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of KeyCase.
// Without it a failure would print the struct as raw bytes.
void PrintTo(const KeyCase &c, std::ostream *out)
{
    *out << c.name;
}

class ReadKeys : public testing::TestWithParam<KeyCase>
{
};

// The captions are made from the values just read, not from the ini text, so a corrected value
// must show in its caption as well: a speed of 0 reads as 1.0 and gives "Speed [1x]".
TEST_P(ReadKeys, AppliesTheReadingRules)
{
    const KeyCase &c = GetParam();
    QTemporaryDir dir;
    IniFile ini;
    ini.setText(QString::fromUtf8(c.text));
    ProgramSettings settings;
    ReadProgramSettings(ini, settings, dir.path() + u'/', 1);
    // Exact comparison works for these doubles, because 1.0, 2.5 and 18.5 have exact binary forms.
    EXPECT_EQ(settings.PlaybackSpeed, c.speed);
    EXPECT_EQ(PlaybackSpeedCaption(settings.PlaybackSpeed), QString::fromUtf8(c.speedCaption));
    EXPECT_EQ(settings.FuelCapacity, c.fuelCapacity);
    EXPECT_EQ(settings.RowsToShade, c.rowsToShade);
    EXPECT_EQ(settings.TeamCars, QString::fromUtf8(c.teamCars));
    EXPECT_EQ(TeamCarCaption(settings.TeamCars), QString::fromUtf8(c.teamCaption));
}

// Values out of range fall back to the default: a speed of 0 or -2 becomes 1, and 0 shaded rows
// become 1. A fuel capacity of 2 is refused and gives 18.5, while 2.5 is kept. The function at the
// end names each test after its row, so the names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, ReadKeys,
    testing::Values(KeyCase {"Defaults", "", 1.0, "Speed [1x]", 18.5, 1, "", "Set Team Car []"},
        KeyCase {"SpeedZero", "[Playback]\nSpeed=0\n", 1.0, "Speed [1x]", 18.5, 1, "",
            "Set Team Car []"},
        KeyCase {"SpeedNegative", "[Playback]\nSpeed=-2\n", 1.0, "Speed [1x]", 18.5, 1, "",
            "Set Team Car []"},
        KeyCase {"SpeedFraction", "[Playback]\nSpeed=2.5\n", 2.5, "Speed [2.5x]", 18.5, 1, "",
            "Set Team Car []"},
        KeyCase {"FuelTwo", "[PitStops]\nFuelCapacity=2\n", 1.0, "Speed [1x]", 18.5, 1, "",
            "Set Team Car []"},
        KeyCase {"FuelTwoAndAHalf", "[PitStops]\nFuelCapacity=2.5\n", 1.0, "Speed [1x]", 2.5, 1, "",
            "Set Team Car []"},
        KeyCase {"RowsZero", "[Layout]\nRowsToShade=0\n", 1.0, "Speed [1x]", 18.5, 1, "",
            "Set Team Car []"},
        KeyCase {"RowsThree", "[Layout]\nRowsToShade=3\n", 1.0, "Speed [1x]", 18.5, 3, "",
            "Set Team Car []"},
        KeyCase {"TeamCarsBlanks", "[Team]\nTeamCars= 12, 7 ,3\n", 1.0, "Speed [1x]", 18.5, 1,
            "12,7,3", "Set Team Car [12,7,3]"}),
    [](const testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

// A missing key and a bad value are treated differently: without the key the factor is 5, but 0
// and -3 are raised to 1 instead of falling back to 5.
TEST(ReadProgramSettings, LapFactorBelowOneIsStoredAsOne)
{
    const struct
    {
        const char16_t *text;
        int32_t factor;
    } cases[] = {
        {u"", 5},
        {u"[SessionResults]\nLapFactor=0\n", 1},
        {u"[SessionResults]\nLapFactor=-3\n", 1},
        {u"[SessionResults]\nLapFactor=1\n", 1},
        {u"[SessionResults]\nLapFactor=7\n", 7},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        IniFile ini;
        ini.setText(QString::fromUtf16(c.text));
        // New for each case, so no factor is carried over from the case before.
        ProgramSettings settings;
        ReadProgramSettings(ini, settings, dir.path() + u'/', 1);
        EXPECT_EQ(settings.LapFactor, c.factor) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(NormalizeTeamCars, OnePassOverDoubleCommas)
{
    // Blanks act as separators too. "12, 7 ,3" turns into "12,,7,,3", and the doubled commas then
    // shrink to one; the blank at the front leaves no comma behind.
    EXPECT_EQ(NormalizeTeamCarList(u" 12, 7 ,3"_s), u"12,7,3"_s);
    EXPECT_EQ(NormalizeTeamCarList(u"5 9"_s), u"5,9"_s);
    // Three blanks become ",,," and one left-to-right pass leaves ",,".
    EXPECT_EQ(NormalizeTeamCarList(u"5   9"_s), u"5,,9"_s);
    // Blanks alone count as an empty list, not as a list of empty entries.
    EXPECT_EQ(NormalizeTeamCarList(u"  "_s), QString());
}

TEST(ReadResultsColumns, SkipsEmptyTitlesRenamesLastTimeAndFindsNr)
{
    IniFile ini;
    ini.setText(u"[SessionResults]\n"
                "ColumnWidth_0=30\nColumnTitle_0=Pos\n"
                "ColumnWidth_1=40\nColumnTitle_1=Nr\n"
                "ColumnWidth_2=99\nColumnTitle_2=\n"
                "ColumnWidth_3=70\nColumnTitle_3=LastTime\n"
                "ColumnWidth_4=80\nColumnTitle_4=Name\n"_s);
    // Three columns are given beforehand: entry 2 shows what an empty title leaves alone, and the
    // list has to grow to five.
    std::vector<GridColumn> columns {{u"A"_s, 10}, {u"B"_s, 11}, {u"C"_s, 12}};
    int32_t numberColumn = -1;
    ASSERT_TRUE(ReadResultsColumns(ini, columns, numberColumn, 64));
    ASSERT_EQ(columns.size(), 5U);
    EXPECT_EQ(columns[0].Title, u"Pos"_s);
    EXPECT_EQ(columns[1].Title, u"Nr"_s);
    // The file gives column 2 a width of 99 but an empty title, so the entry is skipped as a whole
    // and its width stays 12 as well.
    EXPECT_EQ(columns[2].Title, u"C"_s); // left as it was
    EXPECT_EQ(columns[2].Width, 12);
    // A title stored as "LastTime" is turned into "LapTime" while reading; the width beside it is
    // taken as it is.
    EXPECT_EQ(columns[3].Title, u"LapTime"_s);
    EXPECT_EQ(columns[3].Width, 70);
    EXPECT_EQ(columns[4].Title, u"Name"_s);
    EXPECT_EQ(columns[4].Width, 80);
    // The position of the "Nr" title, counted from 0.
    EXPECT_EQ(numberColumn, 1);

    IniFile none;
    // A width without any title is no column list: the reader returns false and the five columns
    // read before remain.
    none.setText(u"[SessionResults]\nColumnWidth_1=40\n"_s);
    EXPECT_FALSE(ReadResultsColumns(none, columns, numberColumn, 64));
    EXPECT_EQ(columns.size(), 5U);
}

TEST(WriteResultsColumns, WrittenColumnsReadBackWithoutStaleOnes)
{
    IniFile ini;
    // Column 3 lies just past the three columns written below, so overwriting alone would leave it
    // and the next read would pick it up as a fourth.
    ini.setText(u"[SessionResults]\nColumnWidth_3=30\nColumnTitle_3=Old\n"_s);
    const std::vector<GridColumn> written {{u"P"_s, 20}, {u"Nr"_s, 30}, {u"Gap"_s, 55}};
    WriteResultsColumns(ini, written);
    EXPECT_EQ(ini.readString(u"SessionResults"_s, u"ColumnTitle_2"_s, {}), u"Gap"_s);

    std::vector<GridColumn> read;
    int32_t numberColumn = -1;
    ASSERT_TRUE(ReadResultsColumns(ini, read, numberColumn, 64));
    QStringList titles;
    for (const GridColumn &column : read)
        titles.append(column.Title);
    EXPECT_EQ(titles, (QStringList {u"P"_s, u"Nr"_s, u"Gap"_s})) << "column 3 is gone";
    EXPECT_EQ(read[2].Width, 55);
    EXPECT_EQ(numberColumn, 1);
}

TEST(WriteProgramSettings, KeepsKeysTheSaveDoesNotOwnAndDropsStaleColumns)
{
    IniFile ini;
    ini.setText(u"[SessionResults]\nMaxTrackTime=250000\nLTRThreshold=3\n"
                "ColumnWidth_0=30\nColumnTitle_0=Pos\nColumnWidth_5=30\nColumnTitle_5=Old\n"_s);
    ProgramSettings settings;
    // The file has no column 1, so "LastTime" comes from here and not from the file. It is
    // therefore written back under that name; the change to "LapTime" belongs to reading.
    settings.ResultsColumns = {{u"Pos"_s, 31}, {u"LastTime"_s, 60}};
    ReadResultsColumns(ini, settings.ResultsColumns, settings.ResultsNumberColumn, 64);
    WriteProgramSettings(ini, settings);

    // These two fields were never loaded into settings, so a save that wrote them would replace
    // the file's values with whatever the struct held.
    EXPECT_EQ(ini.readInteger(u"SessionResults"_s, u"MaxTrackTime"_s, 0), 250000);
    EXPECT_EQ(ini.readInteger(u"SessionResults"_s, u"LTRThreshold"_s, 0), 3);
    EXPECT_EQ(ini.readString(u"SessionResults"_s, u"ColumnTitle_1"_s, {}), u"LastTime"_s);
    EXPECT_FALSE(ini.valueExists(u"SessionResults"_s, u"ColumnWidth_5"_s));
    EXPECT_FALSE(ini.valueExists(u"SessionResults"_s, u"ColumnTitle_5"_s));
    // The live sections have no columns yet: their saved ones stay.
    IniFile live;
    live.setText(u"[LiveSections]\nColumnWidth_0=44\nColumnTitle_0=Car\n"_s);
    WriteProgramSettings(live, ProgramSettings());
    EXPECT_EQ(live.readInteger(u"LiveSections"_s, u"ColumnWidth_0"_s, 0), 44);
}

TEST(WriteProgramSettings, RoundTripsThroughTheReader)
{
    QTemporaryDir dir;
    const QString data = dir.path() + u'/';
    ProgramSettings saved;
    saved.TeamCars = u"12,7"_s;
    saved.PlaybackSpeed = 4.0;
    saved.FuelCapacity = 22.0;
    saved.PitStopTime = 123456;
    saved.Colors.Flash = 4242;
    saved.RelayServerPort = u"9100"_s;
    saved.RelayServerAllowedClients = u"10.1.0.0/16"_s;
    saved.RelayServerMaxUnsentBytes = 1048576;
    // The folders end with a slash because the reader returns them that way; without it the
    // comparison after the round trip would fail.
    saved.LogFolder = data + u"logs/"_s;
    saved.DatabaseFolder = data + u"dbs/"_s;
    saved.ResultsColumns = {{u"Pos"_s, 30}, {u"Nr"_s, 40}};
    IniFile ini;
    WriteProgramSettings(ini, saved);
    // Written as "Time", read as "time": the same key.
    EXPECT_EQ(ini.readInteger(u"PitStops"_s, u"time"_s, 0), 123456);

    // A second object, so the values can only have come through the ini.
    ProgramSettings read;
    ReadProgramSettings(ini, read, data, 1);
    EXPECT_EQ(read.TeamCars, u"12,7"_s);
    EXPECT_EQ(read.PlaybackSpeed, 4.0);
    EXPECT_EQ(read.FuelCapacity, 22.0);
    EXPECT_EQ(read.PitStopTime, 123456);
    EXPECT_EQ(read.Colors.Flash, 4242);
    EXPECT_EQ(read.RelayServerPort, u"9100"_s);
    EXPECT_EQ(read.RelayServerAllowedClients, u"10.1.0.0/16"_s);
    EXPECT_EQ(read.RelayServerMaxUnsentBytes, 1048576);
    // A file without the key lets in the networks a crew works on, and no others.
    ProgramSettings fresh;
    ReadProgramSettings(IniFile(), fresh, data, 1);
    EXPECT_EQ(fresh.RelayServerMaxUnsentBytes, 4 * 1024 * 1024);
    // Compared as one string, so the order of the networks and the commas between them matter too.
    EXPECT_EQ(fresh.RelayServerAllowedClients,
        u"127.0.0.0/8,::1,10.0.0.0/8,172.16.0.0/12,192.168.0.0/16,169.254.0.0/16,fc00::/7,"
        "fe80::/10"_s);
    EXPECT_EQ(read.LogFolder, data + u"logs/"_s);
    EXPECT_EQ(read.DatabaseFolder, data + u"dbs/"_s);
    ASSERT_EQ(read.ResultsColumns.size(), 2U);
    // The test never sets this field in saved; the reader finds it again from the "Nr" title.
    EXPECT_EQ(read.ResultsNumberColumn, 1);
    // Made while reading, as the folder rule says.
    EXPECT_TRUE(QDir(data + u"logs"_s).exists());
}

TEST(ResolveWorkFolder, FallsBackForRelativeAndUnusableFolders)
{
    QTemporaryDir dir;
    const QString data = dir.path() + u'/';
    // Missing folders are created, nested ones included, and the result gains a closing slash.
    EXPECT_EQ(ResolveWorkFolder(data + u"a/b"_s, data, u"Logfiles"_s), data + u"a/b/"_s);
    EXPECT_TRUE(QDir(data + u"a/b"_s).exists());
    // A path from another system would land in the working folder: the fallback takes over.
    EXPECT_EQ(ResolveWorkFolder(u"C:\\Vantrel\\Logfiles\\"_s, data, u"Logfiles"_s),
        data + u"Logfiles/"_s);
    // An empty setting takes the fallback as well: the given name below the data folder.
    EXPECT_EQ(ResolveWorkFolder(QString(), data, u"Databases"_s), data + u"Databases/"_s);
    // A file where the folder should be.
    test::WriteTextFile(data + u"blocked"_s, u"x"_s);
    // The name is taken by a plain file, so no folder can be made there and the fallback is used
    // instead of reporting an error.
    EXPECT_EQ(ResolveWorkFolder(data + u"blocked"_s, data, u"Logfiles"_s), data + u"Logfiles/"_s);
}

TEST(ReadProgramSettings, MaximumTimesFollowTheTimeUnit)
{
    QTemporaryDir dir;
    IniFile ini;
    ProgramSettings settings;
    // With no keys in the file both limits are defaults, and the last argument, the time unit,
    // decides how large they are.
    ReadProgramSettings(ini, settings, dir.path() + u'/', 10);
    EXPECT_EQ(settings.MaxLapTime, 1200000);
    EXPECT_EQ(settings.MaxTrackTime, 1800000);
    ini.setText(u"[SessionResults]\nMaxTrackTime=5\n"_s);
    // The same settings object is read again, so the key must replace the 1800000 left by the
    // first read. With a unit of 1 the 5 stays 5.
    ReadProgramSettings(ini, settings, dir.path() + u'/', 1);
    EXPECT_EQ(settings.MaxTrackTime, 5);
}

TEST(ReadProgramSettings, LapTimeRemainingThresholdDefaultsToATenth)
{
    QTemporaryDir dir;
    IniFile ini;
    ProgramSettings settings;
    // A value that is neither the default nor in the file: the reader must overwrite it with 0.1,
    // not keep what it finds when the key is missing.
    settings.LTRThreshold = 7.0;
    ReadProgramSettings(ini, settings, dir.path() + u'/', 1);
    EXPECT_DOUBLE_EQ(settings.LTRThreshold, 0.1);
    ini.setText(u"[SessionResults]\nLTRThreshold=0.25\n"_s);
    ReadProgramSettings(ini, settings, dir.path() + u'/', 1);
    EXPECT_DOUBLE_EQ(settings.LTRThreshold, 0.25);
}

} // namespace
} // namespace vantrel
