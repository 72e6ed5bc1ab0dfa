/*
 * Edits the column lists of the results and section grids, working on plain data without touching
 * a widget. A column is known by its title, which also carries meaning: a "*" marks a value shown
 * as speed, a leading "D" a section's delta. For results columns, inserting, deleting and moving
 * also keep CarNumberColumn pointing at the "Nr" column. For section columns, ResetSectionColumns
 * removes the old ones and appends a time and a delta column per section, using the two visibility
 * tests to choose their widths.
 */
#include "shell/resultscolumns.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString NumberTitle = u"Nr"_s;

bool hasKind(const QString &type, QChar kind)
{
    return type.contains(kind);
}

// A kind the section's type names: S, T and L count only without P (a pit section of that kind
// follows the pit item alone).
struct KindRule
{
    QChar letter;
    bool notInPit;
    // Points at the option that switches this kind on or off, so both visibility tests can walk
    // one table.
    bool SectionColumnOptions::*item;
};

constexpr KindRule KindRules[] = {
    {u'S', true, &SectionColumnOptions::SnTn},
    {u'T', true, &SectionColumnOptions::SpeedSections},
    {u'L', true, &SectionColumnOptions::Ln},
    {u'P', false, &SectionColumnOptions::Pn},
    {u'I', false, &SectionColumnOptions::In},
    {u'C', false, &SectionColumnOptions::CustomSections},
};

// For type "SP" the S rule fails because P is present and only the P rule holds, so the Pn option
// alone decides.
bool namesKind(const QString &type, const KindRule &rule)
{
    return hasKind(type, rule.letter) && !(rule.notInPit && hasKind(type, u'P'));
}

} // namespace

// The spelling here is the one stored in column titles; ChangeResultsField maps typed text onto it
// regardless of case.
const QStringList &ResultFieldCodes()
{
    static const QStringList codes {u"P"_s, u"Nr"_s, u"Name"_s, u"Laps"_s, u"LapTime"_s,
        u"LastSpeed"_s, u"Pace"_s, u"FL"_s, u"FastTime"_s, u"BestSpeed"_s, u"ElapsedTime"_s,
        u"Gap"_s, u"Diff"_s, u"Gap2Us"_s, u"LapsDown"_s, u"Status"_s, u"St"_s, u"Led"_s, u"MaxL"_s,
        u"L2G"_s, u"TrackGap2Us"_s, u"BehindUs"_s, u"AheadUs"_s, u"LLR"_s, u"P2P"_s, u"Tire"_s,
        u"TireLaps"_s, u"PTS"_s, u"Tow FL"_s, u"Tow LL"_s, u"NTR"_s, u"NTFLap"_s, u"NTFTime"_s,
        u"NTFSpeed"_s, u"Passes"_s, u"Pits"_s, u"LPit"_s, u"LSP"_s, u"LSP_MAX"_s, u"LSP_LAST"_s,
        u"TSP"_s, u"Outing Laps"_s, u"MSP"_s, u"ThisPit"_s, u"LastPit"_s, u"Line"_s, u"RollAvg"_s,
        u"GapOnTrack"_s, u"GapToNext"_s, u"Proj."_s, u"P+"_s, u"LP+"_s, u"Optimal"_s, u"BRollLap"_s,
        u"LTR"_s, u"Gap SPD"_s, u"Diff SPD"_s, u"QRank"_s, u"QLaps"_s, u"QWU"_s, u"QL1"_s, u"QL2"_s,
        u"QL3"_s, u"QL4"_s, u"QTotal"_s, u"QSpeed"_s, u"QLTime"_s, u"QStatus"_s, u"QAttempt"_s,
        u"QDay"_s, u"QTarget"_s, u"QTotal+"_s, u"GLSP"_s, u"TCL"_s, u"LST"_s, u"Hybrid"_s,
        u"HybridG"_s, u"Team"_s, u"Engine"_s, u"Sponsor"_s, u"Make"_s, u"CK"_s, u"TopSpeed"_s,
        u"LastTrap"_s, u"2ndFTime"_s, u"3rdFTime"_s, u"Imp"_s};
    return codes;
}

QStringList FieldListItems(bool sorted)
{
    // A copy, so sorting leaves the shared list in its own order.
    QStringList items = ResultFieldCodes();
    if (sorted)
        items.sort(Qt::CaseInsensitive);
    return items;
}

QString ResultsColumnSet::title(int32_t column) const
{
    // An index out of range gives an empty title, which lets BeginEditColumn pass any column
    // without a check.
    return column >= 0 && column < count() ? columns[size_t(column)].Title : QString();
}

// Exact, case-sensitive match; the first of several equal titles wins, and -1 means none.
int32_t ResultsColumnSet::find(const QString &wanted) const
{
    for (int32_t n = 0; n < count(); ++n) {
        if (columns[size_t(n)].Title == wanted)
            return n;
    }
    return -1;
}

void BeginEditColumn(ResultsColumnSet &set, int32_t column)
{
    if (set.title(column) == NumberTitle)
        set.CarNumberColumn = column;
}

// Empty text deletes the column. A known code is stored in its listed spelling, so "laptime"
// becomes "LapTime"; other text is kept as typed.
void ChangeResultsField(ResultsColumnSet &set, int32_t column, const QString &text)
{
    if (column < 0 || column >= set.count())
        return;
    if (text.isEmpty()) {
        DeleteColumn(set, column);
        return;
    }
    QString title = text;
    for (const QString &code : ResultFieldCodes()) {
        if (code.compare(text, Qt::CaseInsensitive) == 0) {
            title = code;
            break;
        }
    }
    set.columns[size_t(column)].Title = title;
}

// Returns the index of the new blank column. A popupColumn out of range leaves it at the end with
// newWidth; inserted further left, it keeps the width of the column it pushes aside.
int32_t InsertColumn(ResultsColumnSet &set, int32_t popupColumn, int32_t newWidth)
{
    set.columns.push_back({QString(), newWidth});
    const int32_t last = set.count() - 1;
    if (popupColumn < 0 || popupColumn > last)
        return last;
    // Runs from the end down so that each column is copied before it is overwritten: A, B, C with
    // popupColumn 1 becomes A, blank, B, C.
    for (int32_t n = last; n > popupColumn; --n) {
        set.columns[size_t(n)] = set.columns[size_t(n - 1)];
        if (set.columns[size_t(n)].Title == NumberTitle)
            set.CarNumberColumn = n;
    }
    set.columns[size_t(popupColumn)].Title.clear();
    return popupColumn;
}

void DeleteColumn(ResultsColumnSet &set, int32_t popupColumn)
{
    if (popupColumn < 0 || popupColumn >= set.count())
        return;
    if (set.columns[size_t(popupColumn)].Title == NumberTitle)
        set.CarNumberColumn = -1; // no column would hold the number any more
    // Closes the gap from the left, then drops the spare last entry. An "Nr" column to the right
    // of the gap moves down by one, and its index with it.
    for (int32_t n = popupColumn; n < set.count() - 1; ++n) {
        set.columns[size_t(n)] = set.columns[size_t(n + 1)];
        if (set.columns[size_t(n)].Title == NumberTitle)
            set.CarNumberColumn = n;
    }
    set.columns.pop_back();
}

void MoveColumn(ResultsColumnSet &set, int32_t from, int32_t to)
{
    if (from < 0 || from >= set.count() || to < 0 || to >= set.count() || from == to)
        return;
    const auto first = set.columns.begin();
    // Rotating moves one column and keeps the order of the rest: in A, B, C, D, moving 1 to 3
    // gives A, C, D, B, and moving 3 to 1 gives A, D, B, C.
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
    // Follows the rotation: the moved column takes the target index, and those it passed shift by
    // one the other way. A value of -1 matches no case and stays.
    int32_t &number = set.CarNumberColumn;
    if (number == from)
        number = to;
    else if (from < to && number > from && number <= to)
        --number;
    else if (from > to && number >= to && number < from)
        ++number;
}

bool DropUntitledColumns(ResultsColumnSet &set)
{
    bool dropped = false;
    int32_t column = 0;
    // The count check keeps at least one column, even when none has a title.
    while (column < set.count() && set.count() >= 2) {
        if (set.columns[size_t(column)].Title.isEmpty()) {
            DeleteColumn(set, column);
            dropped = true; // the next column now has this index
        } else {
            ++column;
        }
    }
    return dropped;
}

bool SectionTimeColumnShown(const QString &name, const QString &type, const SectionColumnOptions &o)
{
    if (o.OnlyDeltas || name == u"STOP"_s || name == u"LAP"_s)
        return false;
    // One enabled kind is enough here, so a type that names no kind gets no time column.
    return std::any_of(std::begin(KindRules), std::end(KindRules),
        [&](const KindRule &rule) { return namesKind(type, rule) && o.*rule.item; });
}

bool SectionDeltaColumnShown(const QString &type, const SectionColumnOptions &o)
{
    if (o.HideDeltas)
        return false;
    // The opposite rule: one disabled kind hides the delta, and a type that names no kind shows
    // it. Type "ST" with SnTn off and SpeedSections on has its time shown but its delta hidden.
    return std::none_of(std::begin(KindRules), std::end(KindRules),
        [&](const KindRule &rule) { return namesKind(type, rule) && !(o.*rule.item); });
}

// Names take precedence over aliases across the whole list. The wanted name is upper-cased before
// names are compared, while aliases must match in case too.
int32_t FindLiveSection(const std::vector<LiveSection> &sections, const QString &name)
{
    const QString upper = name.toUpper();
    for (size_t n = 0; n < sections.size(); ++n) {
        if (sections[n].Name == upper)
            return int32_t(n);
    }
    // Otherwise an empty name would match the first section that has no alias.
    if (name.isEmpty())
        return -1;
    for (size_t n = 0; n < sections.size(); ++n) {
        if (sections[n].Alias == name)
            return int32_t(n);
    }
    return -1;
}

void ResetSectionColumns(std::vector<GridColumn> &columns, const std::vector<LiveSection> &sections,
    const SectionColumnOptions &options, int32_t sampleWidth)
{
    size_t n = 0;
    // Stops at one remaining column, so the list is never emptied. An erase leaves n alone because
    // the next column moves into its place.
    while (n < columns.size() && columns.size() > 1) {
        QString name = columns[n].Title;
        // Reduces a title to its section name, so "S1*" and "DS1" both give "S1".
        if (const qsizetype star = name.indexOf(u'*'); star >= 0)
            name.remove(star, 1);
        if (name.startsWith(u'D'))
            name.remove(0, 1);
        // "Lap" is a column in its own right and has to be excluded by name, since the lookup
        // would upper-case it and could find a section called "LAP".
        if (name == u"Lap"_s || FindLiveSection(sections, name) < 0) {
            ++n;
            continue;
        }
        columns.erase(columns.begin() + qsizetype(n));
    }
    const int32_t width = sampleWidth + 5;
    for (const LiveSection &section : sections) {
        // A hidden column is still added, with width 0, so each section has its pair in the list.
        // With AllAsSpeed, S1 yields "S1*" and "DS1"; the delta title takes no star.
        const QString timeTitle = section.Name + (options.AllAsSpeed ? u"*"_s : QString());
        columns.push_back(
            {timeTitle, SectionTimeColumnShown(section.Name, section.Type, options) ? width : 0});
        columns.push_back(
            {u'D' + section.Name, SectionDeltaColumnShown(section.Type, options) ? width : 0});
    }
}

// Returns the title for the other unit, or nothing when the column cannot switch.
std::optional<QString> ToggleSpeedTitle(
    const QString &title, const std::vector<LiveSection> &sections)
{
    static const QStringList fixed {u"P"_s, u"P+"_s, u"Nr"_s, u"Name"_s, u"FL"_s, u"Lap"_s,
        u"Gap"_s, u"\u00b1 FLT"_s, u"\u00b1 P1"_s, u"\u00b1 P6"_s};
    if (fixed.contains(title))
        return std::nullopt;
    QString bare = title;
    if (const qsizetype star = bare.indexOf(u'*'); star >= 0)
        bare.remove(star, 1);
    const int32_t section = FindLiveSection(sections, bare);
    if (section >= 0 && sections[size_t(section)].Type.contains(u'T'))
        return std::nullopt;
    // A leading "D" means a delta, which has no speed form, unless a section's own name begins
    // with that letter; hence the lookup comes first.
    if (title.startsWith(u'D') && section < 0)
        return std::nullopt;

    // These columns switch between two separate titles instead of taking a star, so they must be
    // handled before the star is added or removed.
    static const std::pair<QString, QString> swaps[]
        = {{u"LapSpeed"_s, u"Time"_s}, {u"FastSpeed"_s, u"FastTime"_s}, {u"Time"_s, u"LapSpeed"_s},
            {u"FastTime"_s, u"FastSpeed"_s}};
    for (const auto &[from, to] : swaps) {
        if (title == from)
            return to;
    }
    if (const qsizetype star = title.indexOf(u'*'); star >= 0)
        return QString(title).remove(star, 1);
    return title + u'*';
}

QString ShowAsSpeedCaption(const QString &title)
{
    // The search starts at index 1, so "LapSpeed" counts as a speed column but a title that merely
    // begins with "Speed" does not.
    const bool speed = title.contains(u'*') || title.indexOf(u"Speed"_s, 1) >= 0;
    return speed ? u"Show Column As Time"_s : u"Show Column As Speed"_s;
}

QString FreezeColumnsCaption(int32_t frozen)
{
    return u"Freeze Columns ["_s + QString::number(frozen) + u']';
}

} // namespace vantrel
