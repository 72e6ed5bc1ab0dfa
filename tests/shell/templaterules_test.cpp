/*
 * Checks the rules for display templates, INI files that carry column layouts, colours, limits,
 * points and map paths: which file a menu item means, what a load takes from it, and what a save
 * replaces or leaves alone. The INI content is built in memory and file existence is answered by
 * lambdas, so no template has to exist on disk. Load tests pass the current columns or settings
 * beside the file, because a missing key may keep the current value, take a default or be reset,
 * depending on the key. Save tests start from a file with foreign and outdated keys and look at
 * what remains.
 */
#include "shell/templaterules.h"

#include "platform/inifile.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

IniFile iniOf(const char *text)
{
    IniFile ini;
    ini.setText(QString::fromUtf8(text));
    return ini;
}

// The columns share one width, so a different width in a result must have come from the file.
std::vector<GridColumn> templateColumnsOf(const QStringList &titles, int32_t width = 50)
{
    std::vector<GridColumn> columns;
    for (const QString &title : titles)
        columns.push_back({title, width});
    return columns;
}

QStringList templateTitlesOf(const std::vector<GridColumn> &columns)
{
    QStringList titles;
    for (const GridColumn &column : columns)
        titles.append(column.Title);
    return titles;
}

struct ItemCase
{
    const char *item;
    const char *file;
    const char *runType;
};

class TemplateItems : public testing::TestWithParam<ItemCase>
{
};

// The item's mnu prefix is dropped and the rest goes before the extension after an underscore:
// /data/vantrel.ini with mnuRaceOval gives /data/vantrel_RaceOval.ini.
TEST_P(TemplateItems, NameTheFileBesideTheSettingsAndTheRunType)
{
    const ItemCase &c = GetParam();
    const QString item = QString::fromUtf8(c.item);
    EXPECT_EQ(TemplateFileFor(u"/data/vantrel.ini"_s, item), QString::fromUtf8(c.file));
    EXPECT_EQ(TemplateRunType(item), QString::fromUtf8(c.runType));
}

INSTANTIATE_TEST_SUITE_P(Layout, TemplateItems,
    testing::Values(ItemCase {"mnuRaceOval", "/data/vantrel_RaceOval.ini", "R"},
        ItemCase {"mnuRaceRoad", "/data/vantrel_RaceRoad.ini", "R"},
        ItemCase {"mnuPracticeOval", "/data/vantrel_PracticeOval.ini", "P"},
        ItemCase {"mnuPracticeRoad", "/data/vantrel_PracticeRoad.ini", "P"},
        ItemCase {"mnuQualifyingOval", "/data/vantrel_QualifyingOval.ini", "Q"},
        ItemCase {"mnuQualifyingRoad", "/data/vantrel_QualifyingRoad.ini", "Q"},
        // Load only preselects this name in its dialog and sets no run type.
        ItemCase {"mnuLoadTemplate", "/data/vantrel_LoadTemplate.ini", ""}));

// One call and its outcome: sender, item, checked and lastLoaded go in, while file, ask and
// runType are expected back. The name just labels a failure.
struct ChoiceCase
{
    const char *name;
    TemplateSender sender;
    const char *item;
    bool checked;
    const char *lastLoaded;
    const char *file;
    bool ask;
    const char *runType;
};

class LoadChoice : public testing::TestWithParam<ChoiceCase>
{
};

TEST_P(LoadChoice, FollowsTheSender)
{
    const ChoiceCase &c = GetParam();
    const TemplateLoadChoice choice = ChooseLoadTemplate(c.sender, QString::fromUtf8(c.item),
        c.checked, u"/d/v.ini"_s, QString::fromUtf8(c.lastLoaded));
    EXPECT_EQ(choice.fileName, QString::fromUtf8(c.file)) << c.name;
    EXPECT_EQ(choice.askUser, c.ask) << c.name;
    EXPECT_EQ(choice.runType, QString::fromUtf8(c.runType)) << c.name;
}

// The main window takes the settings file itself even though /x.ini was loaded last. A session
// item leads to its own file whether checked or not, but gives a run type just when checked. The
// sender Other repeats the last loaded file and asks the user when there is none.
INSTANTIATE_TEST_SUITE_P(Senders, LoadChoice,
    testing::Values(ChoiceCase {"start-up", TemplateSender::MainWindow, "", false, "/x.ini",
                        "/d/v.ini", false, ""},
        ChoiceCase {"clicked item", TemplateSender::SessionItem, "mnuQualifyingRoad", true, "",
            "/d/v_QualifyingRoad.ini", false, "Q"},
        // The feed may pass an item it has not checked: the run type stays the feed's.
        ChoiceCase {"unchecked item", TemplateSender::SessionItem, "mnuRaceOval", false, "",
            "/d/v_RaceOval.ini", false, ""},
        ChoiceCase {"load item", TemplateSender::LoadItem, "mnuLoadTemplate", false, "/x.ini",
            "/d/v_LoadTemplate.ini", true, ""},
        ChoiceCase {"again", TemplateSender::Other, "", false, "/x.ini", "/x.ini", false, ""},
        ChoiceCase {"nothing loaded yet", TemplateSender::Other, "", false, "", "", true, ""}));

TEST(TemplateFiles, MissingTemplateFallsBackAndPresetFollowsTheCheckedOrder)
{
    // Just the RaceRoad template exists, so asking for RaceOval falls back to the settings file
    // and asking for RaceRoad is granted.
    const QSet<QString> present {u"/d/v_RaceRoad.ini"_s};
    const auto exists = [&present](const QString &name) { return present.contains(name); };
    EXPECT_EQ(ExistingTemplateOr(u"/d/v_RaceOval.ini"_s, u"/d/v.ini"_s, exists), u"/d/v.ini"_s);
    EXPECT_EQ(
        ExistingTemplateOr(u"/d/v_RaceRoad.ini"_s, u"/d/v.ini"_s, exists), u"/d/v_RaceRoad.ini"_s);

    EXPECT_EQ(PresetTemplateFile({}, u"/d/v.ini"_s), u"/d/v.ini"_s);
    // Oval before road, race before practice before qualifying.
    EXPECT_EQ(PresetTemplateFile({u"mnuPracticeRoad"_s, u"mnuQualifyingOval"_s}, u"/d/v.ini"_s),
        u"/d/v_QualifyingOval.ini"_s);
}

TEST(TemplateResultsColumnsRead, WithoutAWidthForColumnZeroTheDefaultColumnsApply)
{
    // Column 0 has a title but no width, and that alone rejects the stored layout; the width given
    // for column 1 does not rescue it. The number column passed in, 3, comes back unchanged.
    const IniFile ini = iniOf("[SessionResults]\nColumnTitle_0=Pos\nColumnWidth_1=40\n");
    const TemplateResultsColumns read
        = ReadTemplateResultsColumns(ini, templateColumnsOf({u"A"_s, u"B"_s}), 3);
    EXPECT_TRUE(read.useDefault);
    EXPECT_EQ(read.numberColumn, 3);
}

TEST(TemplateResultsColumnsRead, EmptyTitlesAreDroppedAndTheGridKeepsFiveColumns)
{
    // Column 1 has a width but an empty title and is dropped. Column 4 has no keys and column 5 no
    // width, and Gap does not reach the result. The title LastTime is read as LapTime.
    const IniFile ini = iniOf("[SessionResults]\n"
                              "ColumnTitle_0=Pos\nColumnWidth_0=30\n"
                              "ColumnTitle_1=\nColumnWidth_1=40\n"
                              "ColumnTitle_2=Nr\nColumnWidth_2=25\n"
                              "ColumnTitle_3=LastTime\nColumnWidth_3=70\n"
                              "ColumnTitle_5=Gap\n");
    // Width 11 occurs nowhere in the file, so 25 and 70 below can be told from the current
    // columns. The three kept columns take places 0 to 2, which is why the filling starts at c3
    // and not at c0.
    const std::vector<GridColumn> current
        = templateColumnsOf({u"c0"_s, u"c1"_s, u"c2"_s, u"c3"_s, u"c4"_s, u"c5"_s}, 11);
    const TemplateResultsColumns read = ReadTemplateResultsColumns(ini, current, 0);
    EXPECT_FALSE(read.useDefault);
    // Kept: old 0, 2 and 3; then the current columns 3 and 4 fill up to five.
    EXPECT_EQ(
        templateTitlesOf(read.columns), (QStringList {u"Pos"_s, u"Nr"_s, u"LapTime"_s, u"c3"_s, u"c4"_s}));
    EXPECT_EQ(read.columns[1].Width, 25);
    EXPECT_EQ(read.columns[2].Width, 70);
    // Nr was stored as column 2 and moves to place 1 once the empty column before it is gone.
    EXPECT_EQ(read.numberColumn, 1); // the kept column's place, not the stored number
}

TEST(TemplateResultsColumnsRead, MissingTitlesAndWidthsTakeTheCurrentColumn)
{
    // Neither title is stored, and the second width is not a number. Column 0 therefore becomes
    // Pos with the file's 33, and column 1 becomes Car with the current 12.
    const IniFile ini = iniOf("[SessionResults]\nColumnWidth_0=33\nColumnWidth_1=x\n");
    const TemplateResultsColumns read
        = ReadTemplateResultsColumns(ini, templateColumnsOf({u"Pos"_s, u"Car"_s}, 12), -1);
    // A lower bound is enough here, but it must hold before the first two columns are indexed.
    ASSERT_GE(read.columns.size(), 2u);
    EXPECT_EQ(read.columns[0].Title, u"Pos"_s);
    EXPECT_EQ(read.columns[0].Width, 33);
    EXPECT_EQ(read.columns[1].Title, u"Car"_s);
    EXPECT_EQ(read.columns[1].Width, 12);
}

TEST(TemplateLiveSectionsRead, SevenColumnsLeaveTwelveAndLapsReadsAsLap)
{
    // Writes columns 0 to 6 with widths 20 to 26. The result is padded to twelve, so column 6 has
    // width 26 and column 7 is the first without a title.
    IniFile ini;
    for (int n = 0; n < 7; ++n) {
        ini.writeInteger(u"LiveSections"_s, u"ColumnWidth_"_s + QString::number(n), 20 + n);
        ini.writeString(u"LiveSections"_s, u"ColumnTitle_"_s + QString::number(n),
            n == 0 ? u"Laps"_s : u"S"_s + QString::number(n));
    }
    const std::vector<GridColumn> columns = ReadTemplateLiveSectionsColumns(ini, {});
    ASSERT_EQ(columns.size(), 12u);
    EXPECT_EQ(columns[0].Title, u"Lap"_s);
    EXPECT_EQ(columns[6].Width, 26);
    EXPECT_TRUE(columns[7].Title.isEmpty());
}

TEST(PointsTable, AnUnbrokenRunFromPositionOne)
{
    // Entry n holds the points of Pn, with 0 in the unused entry 0 and another 0 closing the
    // table. P3 is missing, so reading ends there and P4=30 is not taken; an empty file leaves
    // just the two zeros.
    const std::vector<int32_t> table = ReadPointsTable(iniOf("[Points]\nP1=50\nP2=40\nP4=30\n"));
    EXPECT_EQ(table, (std::vector<int32_t> {0, 50, 40, 0}));
    EXPECT_EQ(ReadPointsTable(IniFile()), (std::vector<int32_t> {0, 0}));
}

TEST(TemplateValuesRead, StartUpAloneReadsColoursAndLimits)
{
    const IniFile ini = iniOf("[Colors]\nTitle=7\n[Layout]\nRowsToShade=0\nTopHeight=222\n"
                              "[SessionResults]\nMaxTrackTime=5\nHoldTime=1.5\n"
                              "[Application]\nRowSpace=3\n");
    // 99 and 4 differ from the file's 7 and 0, so they reveal whether a load after start-up
    // overwrites them.
    ProgramSettings later;
    later.Colors.Title = 99;
    later.RowsToShade = 4;
    TemplateExtras laterExtras;
    ReadTemplateValues(ini, false, 10, later, laterExtras);
    EXPECT_EQ(later.Colors.Title, 99);
    EXPECT_EQ(later.RowsToShade, 4);
    EXPECT_EQ(later.TopHeight, 222);
    EXPECT_DOUBLE_EQ(later.HoldTime, 1.5);
    EXPECT_EQ(laterExtras.RowSpace, 3);

    ProgramSettings startup;
    TemplateExtras extras;
    ReadTemplateValues(ini, true, 10, startup, extras);
    EXPECT_EQ(startup.Colors.Title, 7);
    EXPECT_EQ(startup.Colors.Highlight, 42495); // missing: the key table's default
    EXPECT_EQ(startup.RowsToShade, 1); // below 1 becomes 1
    // The stored 5 is taken as it is; the time unit, 10 here, scales the default used for the
    // missing MaxLapTime.
    EXPECT_EQ(startup.MaxTrackTime, 5);
    EXPECT_EQ(startup.MaxLapTime, 1200000); // 120000 x the time unit
}

TEST(TemplateValuesRead, EveryLoadSetsTheLapTimeRemainingThreshold)
{
    ProgramSettings settings;
    TemplateExtras extras;
    // The flag is false, so the threshold is read outside start-up as well. The same settings
    // object serves both loads, so a leftover 5000 would show.
    ReadTemplateValues(iniOf("[SessionResults]\nLTRThreshold=5000\n"), false, 1, settings, extras);
    EXPECT_DOUBLE_EQ(settings.LTRThreshold, 5000.0);
    // A template without the key goes back to a tenth of a lap, not the value before.
    ReadTemplateValues(iniOf("[SessionResults]\nHoldTime=2\n"), false, 1, settings, extras);
    EXPECT_DOUBLE_EQ(settings.LTRThreshold, 0.1);
}

TEST(TemplateSave, KeepsKeysItDoesNotOwnAndDropsStaleColumns)
{
    // The file begins with values the save must not touch, a column 0 to overwrite, and columns 5
    // and 20 that lie beyond the new layouts of two columns and one.
    IniFile ini = iniOf("[SessionResults]\nMaxTrackTime=999\nLTRThreshold=0.3\n"
                        "ColumnTitle_0=Old\nColumnWidth_0=1\nColumnTitle_5=Stale\nColumnWidth_5=9\n"
                        "[LiveSections]\nColumnTitle_20=Stale\nColumnWidth_20=9\nFontName=Keep\n");
    ProgramSettings s;
    s.ResultsColumns = templateColumnsOf({u"Pos"_s, u"Nr"_s}, 30);
    s.LiveSectionsColumns = templateColumnsOf({u"Lap"_s}, 15);
    s.HoldTime = 2.5;
    WriteTemplateValues(ini, s, TemplateExtras {});
    WriteTemplateLayout(ini, s, TemplateExtras {}, false);

    EXPECT_EQ(ini.readInteger(u"SessionResults"_s, u"MaxTrackTime"_s, 0), 999);
    EXPECT_DOUBLE_EQ(ini.readFloat(u"SessionResults"_s, u"LTRThreshold"_s, 0), 0.3);
    EXPECT_EQ(ini.readString(u"SessionResults"_s, u"ColumnTitle_1"_s, {}), u"Nr"_s);
    EXPECT_FALSE(ini.valueExists(u"SessionResults"_s, u"ColumnTitle_5"_s));
    EXPECT_FALSE(ini.valueExists(u"LiveSections"_s, u"ColumnWidth_20"_s));
    EXPECT_EQ(ini.readString(u"LiveSections"_s, u"FontName"_s, {}), u"Keep"_s); // not closing
    EXPECT_DOUBLE_EQ(ini.readFloat(u"SessionResults"_s, u"HoldTime"_s, 0), 2.5);
    // The save creates this key in a section the file did not have, while DiffThreshold is not
    // added.
    EXPECT_TRUE(ini.valueExists(u"Telemetry"_s, u"BrakeThreshold"_s));
    EXPECT_FALSE(ini.valueExists(u"SessionResults"_s, u"DiffThreshold"_s));

    // With the last argument true the layout also writes the live sections font, so Keep gives way
    // to Mono.
    s.LiveSectionsFont.Name = u"Mono"_s;
    WriteTemplateLayout(ini, s, TemplateExtras {}, true);
    EXPECT_EQ(ini.readString(u"LiveSections"_s, u"FontName"_s, {}), u"Mono"_s);
}

TEST(TemplateMapFiles, FallBackFolderAndBareName)
{
    // The folder is listed with its closing slash because that is the form the lookup uses. /gone
    // is not present, so the fallback /maps becomes /maps/, and C:\old\oval.csv is cut to oval.csv
    // and found there.
    const QSet<QString> present {u"/maps/"_s, u"/maps/oval.csv"_s};
    const auto exists = [&present](const QString &name) { return present.contains(name); };
    const IniFile ini = iniOf("[TrackMap]\nPath=/gone\nfilename=C:\\old\\oval.csv\n");
    const MapFiles files = ReadTemplateMapFiles(ini, {u"/cur/"_s, QString()}, u"/maps"_s, exists);
    EXPECT_EQ(files.folder, u"/maps/"_s);
    EXPECT_EQ(files.file, u"/maps/oval.csv"_s);

    // A current file that exists stays.
    const MapFiles kept = ReadTemplateMapFiles(
        iniOf("[TrackMap]\nPath=/maps\n"), {u"/cur/"_s, u"/maps/oval.csv"_s}, u"/x"_s, exists);
    EXPECT_EQ(kept.file, u"/maps/oval.csv"_s);
}

} // namespace
} // namespace vantrel
