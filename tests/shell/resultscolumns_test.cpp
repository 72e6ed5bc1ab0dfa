/*
 * Checks the functions that edit the columns of the results grid and build its section columns,
 * using plain column lists without a window. The editing tests make a ResultsColumnSet from
 * titles, change it by index and compare titles, widths and CarNumberColumn, the index that must
 * keep pointing at the "Nr" column while others come, go or move. The section tests hand sections
 * and options to ResetSectionColumns, which rewrites the list in place, and tables of cases pin
 * down the width rules and the switch between time and speed titles.
 */
#include "shell/resultscolumns.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Gives each column a width of 40, so a test can set one to another value and recognise it after
// an edit.
ResultsColumnSet columnsOf(const QStringList &titles)
{
    ResultsColumnSet set;
    for (const QString &title : titles)
        set.columns.push_back({title, 40});
    // The lookup searches the set's own columns, so it has to follow the loop that adds them.
    set.CarNumberColumn = set.find(u"Nr"_s);
    return set;
}

// Comparing the whole title list checks order, count and spelling at once.
QStringList titlesOf(const std::vector<GridColumn> &columns)
{
    QStringList titles;
    for (const GridColumn &column : columns)
        titles.append(column.Title);
    return titles;
}

TEST(ResultFieldList, CodesInTableOrderOrSorted)
{
    const QStringList &codes = ResultFieldCodes();
    // Adding or removing a code means changing this count too.
    ASSERT_EQ(codes.size(), 87);
    EXPECT_EQ(codes.first(), u"P"_s);
    EXPECT_EQ(codes.at(7), u"FL"_s);
    EXPECT_EQ(codes.last(), u"Imp"_s);
    // A set drops duplicates, so the sizes agree only if no code occurs twice.
    EXPECT_EQ(codes.size(), QSet<QString>(codes.begin(), codes.end()).size()) << "a code repeats";

    const QStringList sorted = FieldListItems(true);
    EXPECT_EQ(sorted.first(), u"2ndFTime"_s);
    EXPECT_EQ(sorted.last(), u"TSP"_s);
    EXPECT_EQ(FieldListItems(false), codes);
}

// What is typed over the third column of P, Nr, Laps, and the titles that must result.
struct FieldCase
{
    const char16_t *typed;
    QStringList expected;
};

class ChangeField : public testing::TestWithParam<FieldCase>
{
};

// The match ignores case and stores the list's spelling, so "gap" becomes "Gap". "S1_BEST" matches
// no code and stays as typed, and empty text removes the column.
TEST_P(ChangeField, TakesTheListSpellingKeepsUnknownTextDeletesOnEmpty)
{
    ResultsColumnSet set = columnsOf({u"P"_s, u"Nr"_s, u"Laps"_s});
    ChangeResultsField(set, 2, QString::fromUtf16(GetParam().typed));
    EXPECT_EQ(titlesOf(set.columns), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Typed, ChangeField,
    testing::Values(FieldCase {u"gap", {u"P"_s, u"Nr"_s, u"Gap"_s}},
        FieldCase {u"3RDFTIME", {u"P"_s, u"Nr"_s, u"3rdFTime"_s}},
        FieldCase {u"tow fl", {u"P"_s, u"Nr"_s, u"Tow FL"_s}},
        FieldCase {u"S1_BEST", {u"P"_s, u"Nr"_s, u"S1_BEST"_s}}, // a pattern, kept as typed
        FieldCase {u"", {u"P"_s, u"Nr"_s}}));

TEST(ResultsColumnEditing, InsertOnNumberColumnMovesItAndCarNumberColumn)
{
    ResultsColumnSet set = columnsOf({u"P"_s, u"Nr"_s, u"Name"_s});
    set.columns[1].Width = 33;
    BeginEditColumn(set, 1);
    ASSERT_EQ(set.CarNumberColumn, 1);

    // The result is the index of the new column. It takes the place of "Nr", which moves from 1 to
    // 2 and takes CarNumberColumn along; the offered width of 64 is not used, since there is a
    // column here to copy from.
    EXPECT_EQ(InsertColumn(set, 1, 64), 1);
    EXPECT_EQ(titlesOf(set.columns), (QStringList {u"P"_s, u""_s, u"Nr"_s, u"Name"_s}));
    EXPECT_EQ(set.CarNumberColumn, 2);
    // The columns moved with their widths; the new empty one keeps the width of the old one.
    EXPECT_EQ(set.columns[1].Width, 33);
    EXPECT_EQ(set.columns[2].Width, 33);
    EXPECT_EQ(set.columns[3].Width, 40);

    // Leaving the editor empty takes the new column out again.
    ChangeResultsField(set, 1, QString());
    EXPECT_EQ(titlesOf(set.columns), (QStringList {u"P"_s, u"Nr"_s, u"Name"_s}));
    // A column left of the number column went away, so the index drops from 2 back to 1.
    EXPECT_EQ(set.CarNumberColumn, 1);
}

TEST(ResultsColumnEditing, InsertOutsideTheCellsAppendsDeleteOfNumberLeavesNone)
{
    ResultsColumnSet set = columnsOf({u"Nr"_s, u"Name"_s});
    // An index of -1 appends: the new column lands at 2, the old count, and here the offered width
    // of 64 does apply.
    EXPECT_EQ(InsertColumn(set, -1, 64), 2);
    EXPECT_EQ(titlesOf(set.columns), (QStringList {u"Nr"_s, u"Name"_s, u""_s}));
    EXPECT_EQ(set.columns[2].Width, 64);

    DeleteColumn(set, -1); // outside the cells: nothing
    EXPECT_EQ(set.count(), 3);
    DeleteColumn(set, 0);
    EXPECT_EQ(titlesOf(set.columns), (QStringList {u"Name"_s, u""_s}));
    // Removing the number column itself gives -1 rather than the index of the neighbour that slid
    // into its place.
    EXPECT_EQ(set.CarNumberColumn, -1);
}

// The return value tells whether anything was dropped, so a second call on a cleaned set gives
// false.
TEST(ResultsColumnEditing, UntitledColumnsGoWhileTwoRemain)
{
    ResultsColumnSet set = columnsOf({u""_s, u""_s, u"P"_s, u"Nr"_s, u""_s, u"Name"_s});
    set.CarNumberColumn = 3;
    EXPECT_TRUE(DropUntitledColumns(set));
    EXPECT_EQ(titlesOf(set.columns), (QStringList {u"P"_s, u"Nr"_s, u"Name"_s}));
    // Two of the three untitled columns stood left of "Nr", so its index falls from 3 to 1.
    EXPECT_EQ(set.CarNumberColumn, 1);
    EXPECT_FALSE(DropUntitledColumns(set));

    ResultsColumnSet one = columnsOf({u""_s});
    EXPECT_FALSE(DropUntitledColumns(one)); // a one-column grid stays
    EXPECT_EQ(one.count(), 1);
    ResultsColumnSet two = columnsOf({u"P"_s, u""_s});
    EXPECT_TRUE(DropUntitledColumns(two));
    EXPECT_EQ(titlesOf(two.columns), QStringList {u"P"_s});
    ResultsColumnSet empty = columnsOf({u""_s, u""_s});
    EXPECT_TRUE(DropUntitledColumns(empty)); // the last one stays
    EXPECT_EQ(empty.count(), 1);
}

TEST(ResultsColumnEditing, MoveCarriesTitleWidthAndTheCarNumberColumn)
{
    // A move, the titles it must leave, and where CarNumberColumn must point afterwards, starting
    // from "Nr" at index 1.
    struct Case
    {
        int32_t from, to;
        QStringList titles;
        int32_t numberColumn;
    };
    // A move across "Nr" shifts its index by one: taking "P" from 0 to 1 puts it at 0, and
    // bringing "Gap" from 3 to 0 puts it at 2. An end outside the four columns changes nothing.
    const Case cases[] = {
        {0, 1, {u"Nr"_s, u"P"_s, u"Name"_s, u"Gap"_s}, 0}, // over the number column
        {1, 2, {u"P"_s, u"Name"_s, u"Nr"_s, u"Gap"_s}, 2}, // the number column itself
        {3, 0, {u"Gap"_s, u"P"_s, u"Nr"_s, u"Name"_s}, 2},
        {0, 0, {u"P"_s, u"Nr"_s, u"Name"_s, u"Gap"_s}, 1},
        {3, 4, {u"P"_s, u"Nr"_s, u"Name"_s, u"Gap"_s}, 1}, // beyond the last: nothing
        {-1, 0, {u"P"_s, u"Nr"_s, u"Name"_s, u"Gap"_s}, 1},
    };
    for (const Case &c : cases) {
        ResultsColumnSet set = columnsOf({u"P"_s, u"Nr"_s, u"Name"_s, u"Gap"_s});
        set.columns[3].Width = 77;
        MoveColumn(set, c.from, c.to);
        EXPECT_EQ(titlesOf(set.columns), c.titles) << c.from << "->" << c.to;
        EXPECT_EQ(set.CarNumberColumn, c.numberColumn) << c.from << "->" << c.to;
        // "Gap" is looked up by title because its index differs between the cases; the width of 77
        // must have travelled with it.
        EXPECT_EQ(set.columns[size_t(set.find(u"Gap"_s))].Width, 77);
    }
}

// One section for each kind the tests need, told apart by the letters in the last field: track,
// speed, pit, and one without a letter.
const std::vector<LiveSection> Sections {
    {u"S1"_s, {}, u"S"_s}, {u"SP1"_s, {}, u"T"_s}, {u"PIT"_s, {}, u"SP"_s}, {u"X9"_s, {}, u""_s}};

TEST(SectionColumns, ResetReplacesSectionColumnsAndKeepsTheRest)
{
    std::vector<GridColumn> columns {{u"P"_s, 20}, {u"Nr"_s, 20}, {u"Lap"_s, 20}, {u"S1"_s, 20},
        {u"S1*"_s, 20}, {u"DS1"_s, 20}, {u"Name"_s, 20}};
    SectionColumnOptions options; // track sections only, deltas hidden
    // The old S1, S1* and DS1 are taken out of the middle, and the new pair goes to the end. A
    // width of 50 gives 55 for a shown column, while a hidden one stays in the list with width 0.
    ResetSectionColumns(columns, {Sections[0]}, options, 50);
    EXPECT_EQ(
        titlesOf(columns), (QStringList {u"P"_s, u"Nr"_s, u"Lap"_s, u"Name"_s, u"S1"_s, u"DS1"_s}));
    EXPECT_EQ(columns[4].Width, 55);
    EXPECT_EQ(columns[5].Width, 0);

    options.AllAsSpeed = true;
    // A second reset on the same list replaces the pair instead of adding another, and the time
    // column now carries the speed title S1*.
    ResetSectionColumns(columns, {Sections[0]}, options, 50);
    EXPECT_EQ(titlesOf(columns),
        (QStringList {u"P"_s, u"Nr"_s, u"Lap"_s, u"Name"_s, u"S1*"_s, u"DS1"_s}));
}

TEST(SectionColumns, OnlyDeltasAndHideDeltasEmptyTheirColumns)
{
    SectionColumnOptions options;
    // With these kinds switched on, each of the four sections has its columns shown unless a delta
    // option hides them.
    options.SpeedSections = options.Pn = options.In = options.Ln = options.CustomSections = true;
    options.HideDeltas = false;
    options.OnlyDeltas = true;
    std::vector<GridColumn> columns {{u"P"_s, 20}};
    ResetSectionColumns(columns, Sections, options, 50);
    // One kept column plus a time and a delta column for each of four sections makes nine. Times
    // stand at the odd indexes 1 to 7, deltas at the even ones 2 to 8.
    ASSERT_EQ(columns.size(), 9u);
    for (size_t n = 1; n < columns.size(); n += 2) {
        EXPECT_EQ(columns[n].Width, 0) << columns[n].Title.toStdString();
        EXPECT_EQ(columns[n + 1].Width, 55) << columns[n + 1].Title.toStdString();
    }
    options.OnlyDeltas = false;
    options.HideDeltas = true;
    ResetSectionColumns(columns, Sections, options, 50);
    ASSERT_EQ(columns.size(), 9u);
    for (size_t n = 2; n < columns.size(); n += 2)
        EXPECT_EQ(columns[n].Width, 0) << columns[n].Title.toStdString();
}

// A section's name and type letters, the kinds switched on, and whether its time and delta columns
// must show.
struct KindCase
{
    const char16_t *name;
    const char16_t *type;
    bool snTn, speed, pit;
    bool timeShown, deltaShown;
};

class SectionKinds : public testing::TestWithParam<KindCase>
{
};

TEST_P(SectionKinds, WidthRules)
{
    const KindCase &c = GetParam();
    SectionColumnOptions o;
    o.SnTn = c.snTn;
    o.SpeedSections = c.speed;
    o.Pn = c.pit;
    // With deltas hidden as a whole, the rule for the single section could not be seen.
    o.HideDeltas = false;
    const QString type = QString::fromUtf16(c.type);
    // The time rule also takes the name: STOP and LAP have the same type as S1 but show no time
    // column, though they keep their delta.
    EXPECT_EQ(SectionTimeColumnShown(QString::fromUtf16(c.name), type, o), c.timeShown);
    EXPECT_EQ(SectionDeltaColumnShown(type, o), c.deltaShown);
}

INSTANTIATE_TEST_SUITE_P(Types, SectionKinds,
    testing::Values(KindCase {u"S1", u"S", true, false, false, true, true},
        KindCase {u"S1", u"S", false, false, false, false, false},
        // A pit section follows the pit item alone: S does not count with P.
        KindCase {u"PS", u"SP", true, false, false, false, false},
        KindCase {u"PS", u"SP", false, false, true, true, true},
        // One checked kind shows the time; one unchecked kind hides the delta.
        KindCase {u"ST", u"ST", true, false, false, true, false},
        // No kind letter at all: no time column, a delta column.
        KindCase {u"X9", u"", true, true, true, false, true},
        KindCase {u"STOP", u"S", true, false, false, false, true},
        KindCase {u"LAP", u"S", true, false, false, false, true}));

// A column title and the title it must switch to.
struct SpeedCase
{
    const char16_t *title;
    const char16_t *toggled; // nullptr: the column does not switch
};

class SpeedTitles : public testing::TestWithParam<SpeedCase>
{
};

TEST_P(SpeedTitles, SwitchBetweenTimeAndSpeed)
{
    const std::optional<QString> next
        = ToggleSpeedTitle(QString::fromUtf16(GetParam().title), Sections);
    if (!GetParam().toggled)
        EXPECT_FALSE(next.has_value()) << next.value_or(QString()).toStdString();
    else
        EXPECT_EQ(next, QString::fromUtf16(GetParam().toggled));
}

// Lap times switch to a title of their own, such as FastTime to FastSpeed, while sections and
// "Proj." gain or lose an asterisk. SP1 is refused because of its type in Sections, not its
// spelling.
INSTANTIATE_TEST_SUITE_P(Titles, SpeedTitles,
    testing::Values(SpeedCase {u"Time", u"LapSpeed"}, SpeedCase {u"LapSpeed", u"Time"},
        SpeedCase {u"FastTime", u"FastSpeed"}, SpeedCase {u"FastSpeed", u"FastTime"},
        SpeedCase {u"S1", u"S1*"}, SpeedCase {u"S1*", u"S1"}, SpeedCase {u"Proj.", u"Proj.*"},
        SpeedCase {u"Nr", nullptr}, SpeedCase {u"\u00b1 FLT", nullptr},
        SpeedCase {u"\u00b1 P6", nullptr}, SpeedCase {u"SP1", nullptr}, // a speed section
        SpeedCase {u"DS1", nullptr})); // a delta column

TEST(SectionColumns, CaptionsOfSpeedAndFreezeItems)
{
    // The caption names what a click would do, so a column that shows speed now offers time.
    EXPECT_EQ(ShowAsSpeedCaption(u"S1*"_s), u"Show Column As Time"_s);
    EXPECT_EQ(ShowAsSpeedCaption(u"LapSpeed"_s), u"Show Column As Time"_s);
    EXPECT_EQ(ShowAsSpeedCaption(u"Speed"_s), u"Show Column As Speed"_s); // at the first letter
    EXPECT_EQ(ShowAsSpeedCaption(u"Time"_s), u"Show Column As Speed"_s);
    EXPECT_EQ(FreezeColumnsCaption(5), u"Freeze Columns [5]"_s);
}

} // namespace
} // namespace vantrel
