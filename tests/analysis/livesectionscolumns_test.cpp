/*
 * Checks the columns of the live sections table: building and relabelling their titles, sizing
 * them, loading saved values, and deriving the fastest-splits columns from them. Most tests hand a
 * list of title and width pairs to a layout function that changes it in place, then compare the
 * whole list. The sender argument decides how far a call goes: Application and ResetColumns fill
 * an empty list, while Other works on the columns it finds. Loading comes between setup and
 * sizing, because it changes existing columns and sizing then removes those left without a title.
 */
#include "analysis/livesections/livesectionscolumns.h"

#include "platform/inifile.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Six pixels a character: widths in the cases below are worked out by hand from that.
int32_t sixPerChar(const QString &text)
{
    return int32_t(text.size()) * 6;
}

QStringList titlesOf(const LiveColumns &columns)
{
    QStringList titles;
    for (const LiveColumn &column : columns)
        titles.append(column.Title);
    return titles;
}

// The fixed titles come from the library, so cases built with this helper follow a change to that
// list. The speed and saved-title tests spell the titles out and would have to be edited by hand.
QStringList fixedThen(const QStringList &rest)
{
    return LiveSectionsFixedTitleList() + rest;
}

LiveLayoutTrack trackWith(const std::vector<LiveTrackSection> &sections, const QString &runType)
{
    LiveLayoutTrack track;
    track.Sections = sections;
    track.RunType = runType;
    return track;
}

// S1 and S3 have type S and T1 has type T, so a rule that treats the two types differently becomes
// visible: shown as speed, S1 turns into "S1*" while T1 keeps its title. The fastest-splits tests
// borrow its Sections as well.
const LiveLayoutTrack RoadPractice
    = trackWith({{u"S1"_s, {}, u"S"_s}, {u"T1"_s, {}, u"T"_s}, {u"S3"_s, {}, u"S"_s}}, u"P"_s);

// QTotal+ is expected when the QualifyingOval option is set, even for run type P, or when an oval
// track meets run type Q. The oval race and the road qualifying cases go without it, so neither
// half of the second condition is enough alone.
struct RebuildCase
{
    const char *name;
    bool qualifyingOval;
    bool ovalTrack;
    const char16_t *runType;
    bool withTotal;
};

class RebuildWithoutSections : public testing::TestWithParam<RebuildCase>
{
};

TEST_P(RebuildWithoutSections, GivesTheFixedTitlesTheTotalWhenItAppliesAndRolling)
{
    const RebuildCase &c = GetParam();
    LiveLayoutTrack track = trackWith({}, QString::fromUtf16(c.runType));
    track.OvalLayout = c.ovalTrack;
    LiveLayoutOptions options;
    options.QualifyingOval = c.qualifyingOval;
    LiveColumns columns;
    // The list starts empty and the sender is Application, which makes the call build all columns
    // rather than relabel existing ones.
    SetupLiveSectionsColumns(columns, track, options, LiveLayoutSender::Application);
    const QStringList expected
        = c.withTotal ? fixedThen({u"QTotal+"_s, u"Rolling"_s}) : fixedThen({u"Rolling"_s});
    EXPECT_EQ(titlesOf(columns), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RebuildWithoutSections,
    testing::Values(RebuildCase {"road practice", false, false, u"P", false},
        RebuildCase {"oval race", false, true, u"R", false},
        RebuildCase {"oval qualifying", false, true, u"Q", true},
        RebuildCase {"road qualifying", false, false, u"Q", false},
        RebuildCase {"qualifying oval template", true, false, u"P", true}),
    [](const auto &info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "road
        // practice" has to become "road_practice".
        std::string name = info.param.name;
        for (char &ch : name)
            ch = ch == ' ' ? '_' : ch;
        return name;
    });

TEST(LiveSectionsColumns, RebuildLaysEachSectionsTimeAndDeltaAfterTheFixedColumns)
{
    LiveColumns columns;
    // Three sections give six columns, a time title and the same title with a leading D for each,
    // and Rolling closes the list. A newly built column starts at width 45 until a sizing call
    // sets another.
    SetupLiveSectionsColumns(columns, RoadPractice, {}, LiveLayoutSender::Application);
    EXPECT_EQ(titlesOf(columns),
        fixedThen({u"S1"_s, u"DS1"_s, u"T1"_s, u"DT1"_s, u"S3"_s, u"DS3"_s, u"Rolling"_s}));
    for (const LiveColumn &column : columns)
        EXPECT_EQ(column.Width, 45) << column.Title.toStdString();
}

TEST(LiveSectionsColumns, AnOptionChangeOnlyRelabels)
{
    // The list lacks nearly all fixed and section titles, and "Custom" is no title the layout
    // knows. Sender Other must neither add the missing columns nor drop the strange one.
    LiveColumns columns {{u"P"_s, 30}, {u"Custom"_s, 12}};
    SetupLiveSectionsColumns(columns, RoadPractice, {}, LiveLayoutSender::Other);
    EXPECT_EQ(columns, (LiveColumns {{u"P"_s, 30}, {u"Custom"_s, 12}}));
}

TEST(LiveSectionsColumns, ShowAsSpeedRelabelsTimesAndTurnsBack)
{
    LiveLayoutOptions options;
    options.ShowAsSpeed = true;
    LiveColumns columns;
    // Time and FastTime turn into LapSpeed and FastSpeed, while Proj., the type S sections and
    // Rolling gain a star. The delta columns and the trap T1 keep their titles.
    SetupLiveSectionsColumns(columns, RoadPractice, options, LiveLayoutSender::ResetColumns);
    EXPECT_EQ(titlesOf(columns),
        (QStringList {u"P"_s, u"Nr"_s, u"Name"_s, u"LapSpeed"_s, u"Proj.*"_s, u"P+"_s,
            u"\u00b1 FLT"_s, u"Gap"_s, u"FL"_s, u"FastSpeed"_s, u"Lap"_s, u"\u00b1 P1"_s, u"S1*"_s,
            u"DS1"_s, u"T1"_s, u"DT1"_s, u"S3*"_s, u"DS3"_s, u"Rolling*"_s}));

    // The same list goes in again with its speed titles, so this call has to map them back to the
    // time titles instead of building them anew.
    options.ShowAsSpeed = false;
    SetupLiveSectionsColumns(columns, RoadPractice, options, LiveLayoutSender::Other);
    EXPECT_EQ(titlesOf(columns),
        fixedThen({u"S1"_s, u"DS1"_s, u"T1"_s, u"DT1"_s, u"S3"_s, u"DS3"_s, u"Rolling"_s}));
}

TEST(LiveSectionsColumns, SampleTimeByDigits)
{
    // Zero digits drop the decimal point too. Counts outside the usual range, such as 7 and -1,
    // fall back to four decimals.
    EXPECT_EQ(LiveSampleTimeText(0), u"0:00"_s);
    EXPECT_EQ(LiveSampleTimeText(3), u"0:00.000"_s);
    EXPECT_EQ(LiveSampleTimeText(4), u"0:00.0000"_s);
    EXPECT_EQ(LiveSampleTimeText(7), u"0:00.0000"_s);
    EXPECT_EQ(LiveSampleTimeText(-1), u"0:00.0000"_s);
}

// Expected width 0 hides the column, and 17 means the rule left it alone. The run type matters: P+
// gets 22 in run type P but 0 in R. BasicFieldsOnly exists both as an option and as a sender, and
// the cases combine them: the sender with the option off gives LapSpeed its 59, and with the
// option on it hides QTotal+.
struct WidthCase
{
    const char16_t *title;
    const char16_t *runType;
    bool basicFieldsOnly;
    LiveLayoutSender sender;
    int32_t expected; // starting from width 17
};

class SizeByTitle : public testing::TestWithParam<WidthCase>
{
};

TEST_P(SizeByTitle, AppliesTheWidthRule)
{
    const WidthCase &c = GetParam();
    // The title under test stands second, behind a column of no known title, so the test also sees
    // whether a neighbour is touched.
    LiveColumns columns {{u"Other"_s, 17}, {QString::fromUtf16(c.title), 17}};
    LiveLayoutOptions options;
    options.BasicFieldsOnly = c.basicFieldsOnly;
    // On ResetColumns the wider of title and sample wins. "Rolling" would need 7 * 6 + 5 = 47 and
    // gets the sample's 59, while the 19-character title gets 19 * 6 + 5 = 119.
    SizeLiveSectionsColumns(
        columns, trackWith({}, QString::fromUtf16(c.runType)), options, c.sender, sixPerChar, 7);
    EXPECT_EQ(columns.at(1).Width, c.expected) << QString::fromUtf16(c.title).toStdString();
    // ResetColumns sizes unknown titles as well, so the neighbour keeps its 17 only under the
    // other senders.
    if (c.sender != LiveLayoutSender::ResetColumns) {
        EXPECT_EQ(columns.at(0).Width, 17);
    }
}

// "0:00.0000" is 9 characters: the sample width is 54 + 5 = 59 at digits 7 as at 4.
INSTANTIATE_TEST_SUITE_P(Rules, SizeByTitle,
    testing::Values(WidthCase {u"P", u"P", false, LiveLayoutSender::Other, 22},
        WidthCase {u"P+", u"P", false, LiveLayoutSender::Other, 22},
        WidthCase {u"P+", u"R", false, LiveLayoutSender::Other, 0},
        WidthCase {u"Nr", u"R", false, LiveLayoutSender::Other, 23},
        WidthCase {u"Name", u"R", false, LiveLayoutSender::Other, 125},
        WidthCase {u"Pace", u"R", false, LiveLayoutSender::Other, 52},
        WidthCase {u"STOPTIME", u"R", false, LiveLayoutSender::Other, 0},
        WidthCase {u"LAP", u"R", false, LiveLayoutSender::Other, 0},
        WidthCase {u"FL", u"R", true, LiveLayoutSender::Other, 0},
        WidthCase {u"Lap", u"R", false, LiveLayoutSender::Other, 28},
        WidthCase {u"Time", u"R", true, LiveLayoutSender::Other, 0},
        WidthCase {u"FastTime", u"R", false, LiveLayoutSender::Other, 17},
        WidthCase {u"LapSpeed", u"R", false, LiveLayoutSender::BasicFieldsOnly, 59},
        WidthCase {u"QTotal+", u"R", true, LiveLayoutSender::BasicFieldsOnly, 0},
        WidthCase {u"Speed", u"R", true, LiveLayoutSender::Other, 17},
        WidthCase {u"Rolling", u"R", false, LiveLayoutSender::ResetColumns, 59},
        WidthCase {u"A long column title", u"R", false, LiveLayoutSender::ResetColumns, 119}));

TEST(LiveSectionsColumns, SizingDropsUntitledColumnsTitlesMoveWidthsStay)
{
    // Removing the untitled third column moves "Other" and "More" one place left, but widths
    // belong to positions: "Other" takes over the 3, "More" the 4, and the last width 5 is
    // dropped. P gets 22 afterwards by its own rule.
    LiveColumns columns {
        {u"P"_s, 1}, {u"Custom"_s, 2}, {QString(), 3}, {u"Other"_s, 4}, {u"More"_s, 5}};
    SizeLiveSectionsColumns(columns, RoadPractice, {}, LiveLayoutSender::Other, sixPerChar, 4);
    EXPECT_EQ(
        columns, (LiveColumns {{u"P"_s, 22}, {u"Custom"_s, 2}, {u"Other"_s, 3}, {u"More"_s, 4}}));
}

TEST(LiveSectionsColumns, AnEmptySavedTitleRemovesThatColumnAtTheNextSizing)
{
    LiveColumns columns;
    SetupLiveSectionsColumns(columns, trackWith({}, u"P"_s), {}, LiveLayoutSender::Application);
    IniFile ini;
    ini.writeInteger(u"LiveSections"_s, u"Digits"_s, 2);
    ini.writeInteger(u"Reports"_s, u"Digits"_s, 1);
    // Position 5, counted from 0, is P+. The key exists with an empty value, which blanks the
    // title; a missing key would leave it as it was.
    ini.writeString(u"LiveSections"_s, u"ColumnTitle_5"_s, QString());
    ini.writeInteger(u"LiveSections"_s, u"ColumnWidth_2"_s, 99);
    // The layout has 12 fixed columns and Rolling, so index 40 lies past its end and must not make
    // the list grow.
    ini.writeString(u"LiveSections"_s, u"ColumnTitle_40"_s, u"Beyond"_s);
    const LiveSavedLayout saved = LoadLiveSectionsColumns(columns, ini);
    EXPECT_EQ(saved.LiveSectionDigits, 2);
    EXPECT_EQ(saved.ReportDigits, 1);
    ASSERT_EQ(columns.size(), 13U); // the saved count is never read
    EXPECT_EQ(columns[2].Width, 99);
    EXPECT_TRUE(columns[5].Title.isEmpty());

    // Loading leaves the blank column in place, so positions still match the saved keys; this call
    // is what takes P+ out.
    SizeLiveSectionsColumns(
        columns, trackWith({}, u"P"_s), {}, LiveLayoutSender::Other, sixPerChar, 2);
    EXPECT_EQ(titlesOf(columns),
        (QStringList {u"P"_s, u"Nr"_s, u"Name"_s, u"Time"_s, u"Proj."_s, u"\u00b1 FLT"_s, u"Gap"_s,
            u"FL"_s, u"FastTime"_s, u"Lap"_s, u"\u00b1 P1"_s, u"Rolling"_s}));
}

TEST(LiveSectionsColumns, AFileWithoutTheKeysLeavesTheLayout)
{
    LiveColumns columns {{u"P"_s, 22}, {u"S1"_s, 0}};
    // A missing digits key gives an empty optional, so the caller can tell "not saved" from a
    // saved 0.
    const LiveSavedLayout saved = LoadLiveSectionsColumns(columns, IniFile());
    EXPECT_FALSE(saved.LiveSectionDigits.has_value());
    EXPECT_FALSE(saved.ReportDigits.has_value());
    EXPECT_EQ(columns, (LiveColumns {{u"P"_s, 22}, {u"S1"_s, 0}}));
}

TEST(LiveSectionsColumns, TheOvalFlagFollowsTheTemplateElseTheVenue)
{
    EXPECT_TRUE(LiveLayoutOval(u"mnuQualifyingOval"_s, u"R"_s));
    EXPECT_FALSE(LiveLayoutOval(u"mnuRaceRoad"_s, u"O"_s));
    EXPECT_TRUE(LiveLayoutOval(QString(), u"I"_s));
    EXPECT_FALSE(LiveLayoutOval(QString(), u"R"_s));
}

// With only deltas shown, the title over DS3 names the section itself, whether the live time
// column is visible or has width 0. It follows the live title, so a speed column gives "S3*".
// Without that option the delta title stays.
struct OnlyDeltasCase
{
    const char *name;
    LiveColumns live;
    bool onlyDeltas;
    const char16_t *expected; // the fastest-splits title over "DS3"
};

class FastestSplitsOverDelta : public testing::TestWithParam<OnlyDeltasCase>
{
};

TEST_P(FastestSplitsOverDelta, NamesTheSection)
{
    const OnlyDeltasCase &c = GetParam();
    LiveLayoutOptions options;
    options.OnlyDeltas = c.onlyDeltas;
    const FastestSplitsColumnsLayout layout
        = SyncFastestSplitsColumns(c.live, RoadPractice.Sections, options, {});
    const int32_t delta = FindLiveColumn(c.live, u"DS3"_s);
    // A negative index means the title was not found. The check must stop the test here, because
    // the cast to size_t below would turn it into a huge position.
    ASSERT_GE(delta, 0);
    EXPECT_EQ(layout.Columns.at(size_t(delta)).Title, QString::fromUtf16(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, FastestSplitsOverDelta,
    testing::Values(
        OnlyDeltasCase {"time_column_shown", {{u"S3"_s, 40}, {u"DS3"_s, 40}}, true, u"S3"},
        OnlyDeltasCase {"time_column_hidden", {{u"S3"_s, 0}, {u"DS3"_s, 40}}, true, u"S3"},
        OnlyDeltasCase {"speed_column", {{u"S3*"_s, 0}, {u"DS3"_s, 40}}, true, u"S3*"},
        OnlyDeltasCase {"no_only_deltas", {{u"S3"_s, 0}, {u"DS3"_s, 40}}, false, u"DS3"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LiveSectionsColumns, FastestSplitsTakeWidthsHideTitlesAndWriteTheirFixedTexts)
{
    // One visible column for each title that gets replaced, one hidden column of width 0, and one
    // section whose title passes through. The hidden column has to come back with an empty title
    // and its width kept at 0.
    const LiveColumns live {{u"P"_s, 22}, {u"Name"_s, 125}, {u"Gap"_s, 40}, {u"\u00b1 P1"_s, 40},
        {u"\u00b1 P6"_s, 0}, {u"S1"_s, 59}};
    LiveLayoutOptions options;
    options.ShowLoss = true;
    const FastestSplitsColumnsLayout layout
        = SyncFastestSplitsColumns(live, RoadPractice.Sections, options, {u"Alder"_s, 1.05});
    EXPECT_EQ(layout.Columns,
        (LiveColumns {{u"P"_s, 22}, {u"FASTEST"_s, 125}, {u"105%"_s, 40}, {u"P1 Time"_s, 40},
            {QString(), 0}, {u"S1"_s, 59}}));
    // Column 1 is Name, and a text in a column other than that lands in the second list, so a text
    // in the wrong place breaks one of the comparisons. The row number is put in front to check
    // rows and order too: rows 1 to 3 belong to the optimal lap, 4 to 6 to the best lap.
    QStringList nameColumn, pColumn;
    for (const auto &text : layout.Texts)
        (text.Column == 1 ? nameColumn : pColumn).append(QString::number(text.Row) + text.Text);
    EXPECT_EQ(nameColumn,
        (QStringList {u"1OPTIMAL LAP"_s, u"2Alder"_s, u"3Rank (% Loss)"_s, u"4BEST LAP"_s,
            u"5Alder"_s, u"6Rank (% Loss)"_s}));
    EXPECT_EQ(
        pColumn, (QStringList {u"1SPL"_s, u"2SPL"_s, u"3SPL"_s, u"4FL"_s, u"5FL"_s, u"6FL"_s}));

    // With ShowLoss the factor 1.05 was turned into the title "105%". With default options the Gap
    // column reads "Threshold" instead.
    const FastestSplitsColumnsLayout threshold
        = SyncFastestSplitsColumns(live, RoadPractice.Sections, {}, {QString(), 5.0});
    EXPECT_EQ(threshold.Columns.at(2).Title, u"Threshold"_s);
}

} // namespace
} // namespace vantrel
