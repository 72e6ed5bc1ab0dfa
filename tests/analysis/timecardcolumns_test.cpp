/*
 * Checks how a time card's columns get their widths, how its sections are switched on, how title
 * clicks build the sort order, when saved columns are reset, and where the window is placed and
 * docked. The functions under test are called directly, with a text measure of fixed width per
 * character, so the expected pixel counts depend on no font. The two width tables are
 * parameterized suites, which run once per row. The sort steps build on each other, since every
 * click changes the same sort object.
 */
#include "analysis/timecard/timecardcolumns.h"
#include "platform/inifile.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Six pixels per character: "000.0000" is 48 + 10, "00:00:00.000" 72 + 10, "000" 18 + 10.
int32_t sixPerCharacter(const QString &text)
{
    return int32_t(text.size()) * 6;
}

// Takes a plain function pointer, so the lambdas passed in must capture nothing; their auto
// parameter is deduced from this signature. The result starts from the defaults, so a case spells
// out only the options it changes.
TimeCardColumnOptions with(void (*set)(TimeCardColumnOptions &))
{
    TimeCardColumnOptions options;
    set(options);
    return options;
}

// An expected width of 0 stands for a column the given options keep hidden.
struct WidthCase
{
    const char *field;
    std::optional<const char *> kind; // the section the field names, if any
    TimeCardColumnOptions options;
    int32_t width;
};

class ColumnWidth : public testing::TestWithParam<WidthCase>
{
};

TEST_P(ColumnWidth, FollowsFieldKindAndChecks)
{
    const WidthCase &c = GetParam();
    // A case without a kind must pass nullopt, because an empty string would be a kind of its own.
    const std::optional<QString> kind
        = c.kind ? std::optional<QString>(QString::fromLatin1(*c.kind)) : std::nullopt;
    EXPECT_EQ(TimeCardColumnWidth(QString::fromLatin1(c.field), kind, c.options, &sixPerCharacter),
        c.width)
        << c.field;
}

// The cases below rely on what a default object holds: S sections are on, while pit and trap
// sections, tires, push to pass, weather and engine are off.
const TimeCardColumnOptions Defaults;

// Similar names must be told apart: LP stays at 0 with LogicalSections on, S1_OT stays at 0 where
// OT_Used gets a width, and PitSections does not bring back S1 once TrackSections is off. The
// small widths are a sample plus 10: 22 is two characters (12 + 10) and 16 is one (6 + 10).
INSTANTIATE_TEST_SUITE_P(Fields, ColumnWidth,
    testing::Values(WidthCase {"Lap", {}, Defaults, 28}, WidthCase {"Car", {}, Defaults, 28},
        WidthCase {"Flag", {}, Defaults, 28}, WidthCase {"Driver", {}, Defaults, 100},
        WidthCase {"TOD", {}, Defaults, 82}, WidthCase {"ElapsedTime", {}, Defaults, 82},
        WidthCase {"LapTime", {}, Defaults, 58}, WidthCase {"Diff", {}, Defaults, 58},
        // A section named like a fixed field is still the fixed field.
        WidthCase {"Lap", "S", with([](auto &o) { o.TrackSections = false; }), 28},
        WidthCase {"S1", "S", Defaults, 58}, WidthCase {"PI", "SP", Defaults, 0},
        WidthCase {"PI", "SP", with([](auto &o) { o.PitSections = true; }), 58},
        WidthCase {"S1", "S", with([](auto &o) {
                       o.TrackSections = false;
                       o.PitSections = true;
                   }),
            0},
        WidthCase {"T1", "T", Defaults, 0},
        WidthCase {"T1", "T", with([](auto &o) { o.TrackTrapSections = true; }), 58},
        WidthCase {"L1", "L", with([](auto &o) { o.LogicalSections = true; }), 58},
        WidthCase {"LP", "LP", with([](auto &o) { o.LogicalSections = true; }), 0},
        WidthCase {"I1", "I", with([](auto &o) { o.IntermediateSections = true; }), 58},
        WidthCase {"C1", "C", with([](auto &o) { o.CustomSections = true; }), 58},
        WidthCase {"PIT_STOPTIME", {}, Defaults, 0}, WidthCase {"OT_Remain", {}, Defaults, 0},
        WidthCase {"OT_Used", {}, with([](auto &o) { o.HasPushToPass = true; }), 22},
        WidthCase {"S1_OT", {}, with([](auto &o) { o.HasPushToPass = true; }), 0},
        WidthCase {"Tire", {}, Defaults, 0},
        WidthCase {"Tire", {}, with([](auto &o) { o.HasAltTires = true; }), 16},
        WidthCase {"Track", {}, Defaults, 0}, WidthCase {"WindDirection", {}, Defaults, 0},
        WidthCase {"WindChill", {}, with([](auto &o) { o.Weather = true; }), 58},
        WidthCase {"Engine", {}, Defaults, 0},
        WidthCase {"Engine", {}, with([](auto &o) { o.Engine = true; }), 82},
        WidthCase {"Team", {}, with([](auto &o) { o.Team = true; }), 82},
        WidthCase {"Team", {}, with([](auto &o) { o.Engine = true; }), 0}));

TEST(TimeCardSections, AllSectionsChecksEveryKindButCustom)
{
    TimeCardColumnOptions options;
    options.CustomSections = false;
    CheckAllTimeCardSections(options);
    for (const char *kind : {"S", "SP", "T", "L", "I"})
        EXPECT_TRUE(TimeCardSectionShown(QString::fromLatin1(kind), options)) << kind;
    EXPECT_FALSE(TimeCardSectionShown(u"C"_s, options));

    options.CustomSections = true;
    CheckAllTimeCardSections(options);
    EXPECT_TRUE(options.CustomSections) << "nothing is unchecked";
}

// A nullopt width says the title has no first-show width at all, as with Driver and Gap, which
// differs from a width of 0.
struct FirstShowCase
{
    const char *title;
    std::optional<int32_t> width;
};

class FirstShowWidth : public testing::TestWithParam<FirstShowCase>
{
};

TEST_P(FirstShowWidth, ByTitle)
{
    EXPECT_EQ(TimeCardFirstShowWidth(QString::fromLatin1(GetParam().title), &sixPerCharacter),
        GetParam().width)
        << GetParam().title;
}

// 52 is seven characters (42 + 10) and 40 is five (30 + 10). LeaderLap gets 58 and not the 28 of
// Lap, and LSP 58 and not the 52 of SP1, so a title that merely contains another must not take its
// width.
INSTANTIATE_TEST_SUITE_P(Titles, FirstShowWidth,
    testing::Values(FirstShowCase {"LapTime", 58}, FirstShowCase {"LSP", 58},
        FirstShowCase {"LeaderLap", 58}, FirstShowCase {"Lap", 28}, FirstShowCase {"TOD", 82},
        FirstShowCase {"ElapsedTime", 82}, FirstShowCase {"Speed", 52}, FirstShowCase {"SP1", 52},
        FirstShowCase {"Class", 40}, FirstShowCase {"Driver", std::nullopt},
        FirstShowCase {"Gap", std::nullopt}));

// With more decimals than a sample has, the sample gets them, so "1:23.4567" fits its column;
// fewer never narrows a column.
TEST(TimeCardWidths, SamplesTakeTheSessionDecimals)
{
    // LapTime at 4 decimals shows the two samples differ: after a reset eight characters still do
    // (48 + 10 = 58), while on first show nine are needed (54 + 10 = 64). At 5 decimals both grow
    // by one character, to 64 and 70. Lap and Driver have no decimals to gain and keep their
    // widths.
    struct Case
    {
        const char *field;
        int32_t decimals;
        int32_t afterReset;
        std::optional<int32_t> firstShow;
    };
    for (const Case &c :
        {Case {"LapTime", 4, 58, 64}, Case {"LapTime", 2, 58, 58}, Case {"LapTime", 5, 64, 70},
            Case {"ElapsedTime", 4, 88, 88}, Case {"TOD", 3, 82, 82}, Case {"Speed", 4, 58, 58},
            Case {"Lap", 4, 28, 28}, Case {"Driver", 4, 100, std::nullopt}}) {
        TimeCardColumnOptions options;
        options.Decimals = c.decimals;
        const QString field = QString::fromLatin1(c.field);
        EXPECT_EQ(TimeCardColumnWidth(field, std::nullopt, options, &sixPerCharacter), c.afterReset)
            << c.field << " " << c.decimals;
        EXPECT_EQ(TimeCardFirstShowWidth(field, &sixPerCharacter, c.decimals), c.firstShow)
            << c.field << " " << c.decimals;
    }
}

TEST(TimeCardSort, TitleClicksFlipThenTakeTheOldFieldAsSecondKey)
{
    const QStringList fields {u"Car"_s, u"Lap"_s, u"LapTime"_s, u"ElapsedTime"_s};
    TimeCardSort sort;
    // A sort nobody has clicked orders by elapsed time, without the NOCASE that clicked fields
    // get. The closing rowid keeps rows with equal keys in a fixed order.
    EXPECT_EQ(TimeCardOrderBy(sort, fields), u"ORDER BY \"ElapsedTime\", rowid"_s);

    struct Step
    {
        const char16_t *click;
        const char16_t *orderBy;
    };
    // A click on the current first key flips its direction and leaves the second key alone. A
    // click on another field puts that field first, ascending, and moves the old first key with
    // its direction to second place. Only two keys are kept, so the click on Car drops LapTime.
    const Step steps[] = {
        {u"LapTime", u"ORDER BY \"LapTime\" COLLATE NOCASE, rowid"},
        {u"LapTime", u"ORDER BY \"LapTime\" COLLATE NOCASE DESC, rowid"},
        {u"LapTime", u"ORDER BY \"LapTime\" COLLATE NOCASE, rowid"},
        {u"Lap", u"ORDER BY \"Lap\" COLLATE NOCASE, \"LapTime\" COLLATE NOCASE, rowid"},
        {u"Lap", u"ORDER BY \"Lap\" COLLATE NOCASE DESC, \"LapTime\" COLLATE NOCASE, rowid"},
        {u"Car", u"ORDER BY \"Car\" COLLATE NOCASE, \"Lap\" COLLATE NOCASE DESC, rowid"},
    };
    for (const Step &step : steps) {
        SelectTimeCardSort(sort, QString::fromUtf16(step.click));
        EXPECT_EQ(TimeCardOrderBy(sort, fields), QString::fromUtf16(step.orderBy))
            << QString::fromUtf16(step.click).toStdString();
    }
}

TEST(TimeCardSort, KeysTheRowsLackAreLeftOut)
{
    // A stored key holds its direction as text after the field name. Speed is missing from both
    // field lists, so Lap moves up to first key, and with neither key present only rowid remains.
    TimeCardSort sort {u"Speed DESC"_s, u"Lap"_s};
    EXPECT_EQ(TimeCardOrderBy(sort, {u"Lap"_s}), u"ORDER BY \"Lap\" COLLATE NOCASE, rowid"_s);
    EXPECT_EQ(TimeCardOrderBy(sort, {u"Car"_s}), u"ORDER BY rowid"_s);
}

TEST(TimeCardColumnsReset, WhenASavedSetDoesNotFitTheTable)
{
    const QStringList table {
        u"P"_s, u"Car"_s, u"Driver"_s, u"Lap"_s, u"LapTime"_s, u"Diff"_s, u"Gap"_s};
    // Six names that all occur in the table are just enough to keep the saved set. The last case
    // has seven, so it is the unknown S9 alone that forces the reset.
    EXPECT_FALSE(TimeCardColumnsNeedReset(table.mid(0, 6), table));
    EXPECT_TRUE(TimeCardColumnsNeedReset(table.mid(0, 5), table)) << "fewer than 6 columns";
    EXPECT_TRUE(TimeCardColumnsNeedReset(table.mid(0, 6) << u"S9"_s, table)) << "a field gone";
}

TEST(TimeCardLayout, PlacementAndDockSite)
{
    IniFile empty;
    // With nothing stored, the placement falls back to 640 by 480 at the origin.
    EXPECT_EQ(ReadTimeCardPlacement(empty), (TimeCardPlacement {0, 0, 640, 480}));

    IniFile saved;
    saved.writeInteger(u"F6"_s, u"Left"_s, 30);
    saved.writeInteger(u"F6"_s, u"Top"_s, 40);
    saved.writeInteger(u"F6"_s, u"Width"_s, 700); // as saving writes them
    saved.writeInteger(u"F6"_s, u"Height"_s, 300);
    EXPECT_EQ(ReadTimeCardPlacement(saved), (TimeCardPlacement {30, 40, 700, 300}));

    EXPECT_EQ(TimeCardDockSiteOf(u"pgMain"_s), TimeCardDockSite::Main);
    EXPECT_EQ(TimeCardDockSiteOf(u"pgPageControl"_s), TimeCardDockSite::DockHost);
    EXPECT_EQ(TimeCardDockSiteOf(u"pgMaster"_s), TimeCardDockSite::Master);
    // An unknown page name docks at the master site instead of failing.
    EXPECT_EQ(TimeCardDockSiteOf(u"pgSomewhere"_s), TimeCardDockSite::Master);
}

} // namespace
} // namespace vantrel
