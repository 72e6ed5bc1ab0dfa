/*
 * Keeps the column list that both grids share: it rebuilds titles from the track, switches them
 * between time and speed names, sets widths, restores saved columns and derives the fastest-splits
 * layout. Titles serve as keys throughout, so a renamed title must be changed in every list and
 * comparison that uses it. Set-up works by position and leaves each existing width where it is;
 * sizing then drops untitled columns and applies widths by title, so it belongs after set-up. The
 * functions keep no state between calls beyond constant title lists.
 */
#include "analysis/livesections/livesectionscolumns.h"

#include "model/sessionmodel.h"
#include "platform/inifile.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString LiveSections = u"LiveSections"_s;
const QString Reports = u"Reports"_s;
const QString Digits = u"Digits"_s;

// Must equal the length of the fixed title list, because the section titles are written from this
// index on.
constexpr int32_t FixedColumnCount = 12;

// Titles that keep their name whatever Show as Speed says.
bool keepsSpeedTitle(const QString &title)
{
    // "Proj." is not listed, so it does become "Proj.*" in speed mode.
    static const QStringList titles {u"P"_s, u"P+"_s, u"Nr"_s, u"Name"_s, u"FL"_s, u"Lap"_s,
        u"Gap"_s, u"\u00b1 FLT"_s, u"\u00b1 P1"_s, u"\u00b1 P6"_s, u"Speed"_s, u"Gear"_s,
        u"Throttle"_s, u"MaxSpeed"_s, u"MaxRPM"_s, u"RPM"_s, u"Brake"_s};
    return titles.contains(title);
}

// Goes through the starred form first, so a second pass changes nothing: "Time" becomes "Time*"
// and then "LapSpeed", and "LapSpeed" takes the same path back to itself. A section "S1" becomes
// "S1*" and stays so.
QString speedTitle(const QString &title)
{
    QString t = title;
    if (t == u"LapSpeed"_s)
        t = u"Time*"_s;
    else if (t == u"FastSpeed"_s)
        t = u"FastTime*"_s;
    if (!t.contains(u'*'))
        t += u'*';
    if (t == u"Time*"_s)
        return u"LapSpeed"_s;
    if (t == u"FastTime*"_s)
        return u"FastSpeed"_s;
    return t;
}

// Undoes speedTitle: "LapSpeed" gives "Time" and "S1*" gives "S1". A title that is already a time
// title comes back unchanged.
QString timeTitle(const QString &title)
{
    if (title == u"LapSpeed"_s)
        return u"Time"_s;
    if (title == u"FastSpeed"_s)
        return u"FastTime"_s;
    QString t = title;
    if (const qsizetype star = t.indexOf(u'*'); star >= 0)
        t.remove(star, 1);
    return t;
}

void relabel(LiveColumns &columns, const LiveLayoutTrack &track, bool showAsSpeed)
{
    for (LiveColumn &column : columns) {
        const QString &title = column.Title;
        // An untitled column is left for the sizing to drop; a "*" would keep it alive.
        if (title.isEmpty() || keepsSpeedTitle(title))
            continue;
        if (const int32_t section = FindLiveTrackSection(track.Sections, title);
            section >= 0 && track.Sections[size_t(section)].Type.contains(u'T'))
            continue; // a speed trap shows a speed already
        if (showAsSpeed) {
            // The D test keeps the delta columns written by the set-up under their own names in
            // speed mode.
            if (title == u"Pace"_s || title == u"STOPTIME"_s || title.startsWith(u'D'))
                continue;
            column.Title = speedTitle(title);
        } else {
            column.Title = timeTitle(title);
        }
    }
}

// A column of width 0 does not count, even when its title matches.
bool visibleTitle(const LiveColumns &columns, const QString &title)
{
    return std::any_of(columns.begin(), columns.end(),
        [&title](const LiveColumn &c) { return c.Width > 0 && c.Title == title; });
}

} // namespace

LiveLayoutTrack LiveLayoutTrackOf(const SessionModel &model)
{
    // The strings are copied into plain structs, so the layout functions can work without touching
    // the model again.
    LiveLayoutTrack track;
    const DynArray<TSectionData> &list = model.TrackData.SectionList;
    for (int64_t i = 0; i < list.length(); ++i)
        track.Sections.push_back({list[i].Name, list[i].Alias, list[i].SectionType});
    track.Venue = model.TrackData.Venue;
    track.OvalLayout = model.TrackData.IsOval;
    track.RunType = model.LiveSessionInfo.RunType;
    return track;
}

// All names are tried before any alias, so a title that is one section's name and another's alias
// finds the first. Only a to z are raised: "s1" finds the name "S1", while an alias must match
// exactly.
int32_t FindLiveTrackSection(const std::vector<LiveTrackSection> &sections, const QString &title)
{
    QString upper = title;
    for (QChar &c : upper) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    for (size_t i = 0; i < sections.size(); ++i) {
        if (sections[i].Name == upper)
            return int32_t(i);
    }
    // Stops an empty title from matching a section that has no alias.
    if (title.isEmpty())
        return -1;
    for (size_t i = 0; i < sections.size(); ++i) {
        if (sections[i].Alias == title)
            return int32_t(i);
    }
    return -1;
}

const QStringList &LiveSectionsFixedTitleList()
{
    // The order matters: the set-up writes these titles to positions 0 to 11.
    static const QStringList titles {u"P"_s, u"Nr"_s, u"Name"_s, u"Time"_s, u"Proj."_s, u"P+"_s,
        u"\u00b1 FLT"_s, u"Gap"_s, u"FL"_s, u"FastTime"_s, u"Lap"_s, u"\u00b1 P1"_s};
    return titles;
}

int32_t FindLiveColumn(const LiveColumns &columns, const QString &title)
{
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].Title == title)
            return int32_t(i);
    }
    return -1;
}

QString LiveSampleTimeText(int32_t digits)
{
    switch (digits) {
    case 0:
        return u"0:00"_s;
    case 1:
        return u"0:00.0"_s;
    case 2:
        return u"0:00.00"_s;
    case 3:
        return u"0:00.000"_s;
    default:
        return u"0:00.0000"_s;
    }
}

void SetupLiveSectionsColumns(LiveColumns &columns, const LiveLayoutTrack &track,
    const LiveLayoutOptions &options, LiveLayoutSender sender)
{
    // Other senders keep the titles they have and only go through the relabelling at the end.
    if (sender == LiveLayoutSender::Application || sender == LiveLayoutSender::ResetColumns) {
        const int32_t sectionCount = int32_t(track.Sections.size());
        // New columns are untitled and take the default width; columns that remain keep title and
        // width.
        const auto resize = [&columns, &options](size_t count) {
            columns.resize(count, LiveColumn {QString(), options.DefaultWidth});
        };
        // Only grows the list: three sections need at least 2 * 3 + 12 = 18 columns.
        resize(std::max(columns.size(), size_t(2 * sectionCount + FixedColumnCount)));
        const QStringList &fixed = LiveSectionsFixedTitleList();
        for (qsizetype i = 0; i < fixed.size(); ++i)
            columns[size_t(i)].Title = fixed.at(i);
        size_t next = FixedColumnCount;
        const bool qualifyingTotal
            = options.QualifyingOval || (track.OvalLayout && track.RunType == u"Q"_s);
        if (qualifyingTotal)
            resize(columns.size() + 1);
        // Cuts a longer list back to the basic size, including the column just added for the
        // total; the writer below grows it again when needed.
        if (options.ResetOnNewSession)
            resize(size_t(2 * sectionCount + FixedColumnCount));
        // Replaces the title at the next position but not the width there, so a position hidden
        // with width 0 stays hidden under its new title.
        const auto write = [&columns, &next, &resize](const QString &title) {
            if (next >= columns.size())
                resize(next + 1);
            columns[next++].Title = title;
        };
        if (qualifyingTotal)
            write(u"QTotal+"_s);
        // Each section takes two neighbouring positions, for example "S1" and "DS1".
        for (const LiveTrackSection &section : track.Sections) {
            write(section.Name);
            write(u'D' + section.Name);
        }
        // A section whose column sits at a hidden position would have no visible time column.
        for (const LiveTrackSection &section : track.Sections) {
            // Compares plain section names, so it has to run before the relabelling adds any "*".
            if (!visibleTitle(columns, section.Name))
                write(section.Name);
        }
        write(u"Rolling"_s);
        // Removes positions no title was written to. Without the reset option they stay, with
        // their earlier titles.
        if (options.ResetOnNewSession)
            columns.resize(next);
    }
    // Runs for every sender, because switching the speed option alone must rename the existing
    // columns.
    relabel(columns, track, options.ShowAsSpeed);
}

void SizeLiveSectionsColumns(LiveColumns &columns, const LiveLayoutTrack &track,
    const LiveLayoutOptions &options, LiveLayoutSender sender, const LiveTextWidth &textWidth,
    int32_t digits)
{
    const int32_t sampleWidth = textWidth(LiveSampleTimeText(digits)) + 5;
    // Basic fields only hides the time columns with width 0. When that command switches the option
    // off they return at the sample width; for other senders the present width stays, so a hidden
    // column remains hidden.
    const auto timeRule = [&](int32_t width) {
        if (options.BasicFieldsOnly)
            return 0;
        return sender == LiveLayoutSender::BasicFieldsOnly ? sampleWidth : width;
    };
    const int32_t lapWidth = textWidth(u"000"_s) + 10;
    size_t i = 0;
    // The last remaining column is never removed, even when untitled; the loop ends there without
    // sizing it.
    while (i < columns.size() && columns.size() > 1) {
        LiveColumn &column = columns[i];
        // Comes before the title rules below, which then override this width for the columns they
        // name.
        if (sender == LiveLayoutSender::ResetColumns)
            column.Width = std::max(textWidth(column.Title) + 5, sampleWidth);
        const QString &title = column.Title;
        if (title.isEmpty()) {
            // Only the titles move left; each width stays at its position, so the last goes.
            for (size_t j = i; j + 1 < columns.size(); ++j)
                columns[j].Title = columns[j + 1].Title;
            // Titles A, empty and B with widths 10, 20 and 30 end as A and B with widths 10 and
            // 20. The index does not advance, because the title that moved in may be empty too and
            // still needs its own width.
            columns.pop_back();
            continue;
        }
        if (title == u"STOPTIME"_s || title == u"LAP"_s)
            column.Width = 0;
        else if (title == u"Pace"_s)
            column.Width = textWidth(u"000.000"_s) + 10;
        else if (title == u"FL"_s || title == u"Lap"_s)
            column.Width = options.BasicFieldsOnly ? 0 : lapWidth;
        else if (title == u"Time"_s || title == u"FastTime"_s || title == u"LapSpeed"_s
            || title == u"FastSpeed"_s || title == u"QTotal+"_s)
            column.Width = timeRule(column.Width);
        ++i;
    }
    // Sets the first column of that title and does nothing when there is none. The lookups come
    // after the loop because dropping columns shifts positions.
    const auto setWidth = [&columns](const QString &title, int32_t width) {
        if (const int32_t n = FindLiveColumn(columns, title); n >= 0)
            columns[size_t(n)].Width = width;
    };
    const int32_t positionWidth = textWidth(u"00"_s) + 10;
    setWidth(u"P"_s, positionWidth);
    setWidth(u"P+"_s, track.RunType == u"R"_s ? 0 : positionWidth);
    setWidth(u"Nr"_s, textWidth(u"00X"_s) + 5);
    setWidth(u"Name"_s, textWidth(QString(20, u'X')) + 5);
}

bool LiveLayoutOval(const QString &templateItem, const QString &venue)
{
    // A checked template decides alone; the venue is not consulted even when it is "O".
    if (!templateItem.isEmpty())
        return templateItem.endsWith(u"Oval"_s);
    return venue == u"O"_s || venue == u"I"_s;
}

LiveSavedLayout LoadLiveSectionsColumns(LiveColumns &columns, const IniFile &ini)
{
    // The digits stay unset when the file has no key, so the caller can tell a missing value from
    // a saved 4.
    LiveSavedLayout saved;
    if (ini.valueExists(LiveSections, Digits))
        saved.LiveSectionDigits = ini.readInteger(LiveSections, Digits, 4);
    if (ini.valueExists(Reports, Digits))
        saved.ReportDigits = ini.readInteger(Reports, Digits, 4);
    for (size_t n = 0; n < columns.size(); ++n) {
        const QString number = QString::number(n);
        LiveColumn &column = columns[n];
        // The current width and title serve as defaults, so a missing key leaves the column as it
        // is. Keys count from 0, starting with "ColumnWidth_0", and the list must have its full
        // length before the call.
        column.Width = ini.readInteger(LiveSections, u"ColumnWidth_"_s + number, column.Width);
        column.Title = ini.readString(LiveSections, u"ColumnTitle_"_s + number, column.Title);
    }
    return saved;
}

// Makes one column for each live column at the same index, which lets positions found in the live
// list address the new layout. A hidden column keeps its place but has no title.
FastestSplitsColumnsLayout SyncFastestSplitsColumns(const LiveColumns &live,
    const std::vector<LiveTrackSection> &sections, const LiveLayoutOptions &options,
    const FastestSplitsFacts &facts)
{
    FastestSplitsColumnsLayout layout;
    layout.Columns.reserve(live.size());
    for (const LiveColumn &column : live) {
        LiveColumn split {QString(), column.Width};
        if (column.Width > 0) {
            split.Title = column.Title;
            QString bare = column.Title;
            if (const qsizetype star = bare.indexOf(u'*'); star >= 0)
                bare.remove(star, 1);
            // A title that names a section is taken as it stands, so a section name beginning with
            // D is not mistaken for a delta.
            const bool copied = column.Title.startsWith(u"Lap"_s)
                || column.Title.startsWith(u"Time"_s) || column.Title.startsWith(u'F')
                || column.Title.startsWith(u"Nr"_s) || FindLiveTrackSection(sections, bare) >= 0;
            if (!copied && bare.startsWith(u'D') && options.OnlyDeltas) {
                // Over a delta the row shows the section itself; "*" when the grid has no time
                // column of that name, so the section shows as a speed.
                split.Title = bare.mid(1);
                // "DS1" becomes "S1" when the live grid has a column "S1", even a hidden one, and
                // "S1*" otherwise.
                if (FindLiveColumn(live, split.Title) < 0)
                    split.Title += u'*';
            }
        }
        layout.Columns.push_back(split);
    }
    const auto text = [&layout](int32_t row, int32_t column, const QString &t) {
        layout.Texts.push_back({row, column, t});
    };
    const QString rank = options.ShowLoss ? u"Rank (% Loss)"_s : u"Rank"_s;
    if (const int32_t name = FindLiveColumn(live, u"Name"_s); name >= 0) {
        const QString rows[] {u"FASTEST"_s, u"OPTIMAL LAP"_s, facts.TeamCarDriver, rank,
            u"BEST LAP"_s, facts.TeamCarDriver, rank};
        // Entry 0 replaces the title; entries 1 to 6 go to the grid rows of the same number, and
        // row 7 gets no fixed text.
        layout.Columns[size_t(name)].Title = rows[0];
        for (int32_t r = 1; r < 7; ++r)
            text(r, name, rows[r]);
    }
    if (const int32_t p = FindLiveColumn(live, u"P"_s); p >= 0) {
        for (int32_t r = 1; r <= 6; ++r)
            text(r, p, r <= 3 ? u"SPL"_s : u"FL"_s);
    }
    // A threshold of 1.05 turns "Gap" into "105%", one of 5 or more into "Threshold", and 0 or
    // less leaves the title. Fifteen digits hide binary rounding, so 1.1 shows as "110%".
    for (LiveColumn &column : layout.Columns) {
        if (column.Title == u"\u00b1 P6"_s)
            column.Title = u"P6 Time"_s;
        else if (column.Title == u"\u00b1 P1"_s)
            column.Title = u"P1 Time"_s;
        else if (column.Title == u"Gap"_s && facts.DiffThreshold > 0)
            column.Title = facts.DiffThreshold < 5
                ? QString::number(facts.DiffThreshold * 100, 'g', 15) + u'%'
                : u"Threshold"_s;
    }
    return layout;
}

} // namespace vantrel
