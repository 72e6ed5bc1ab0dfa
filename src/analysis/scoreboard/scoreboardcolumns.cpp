/*
 * Builds the lists of column codes a scoreboard shows and edits the set the column editor works
 * on. Stored columns come from the window's own settings section or, when that does not exist,
 * from one shared section. The automatic path starts from the current codes, lets a column file
 * replace them, and turns to the built-in sets only when fewer than three columns remain. The
 * editing functions keep codes, widths and the "Nr" index in step, so an index returned by an
 * insert can go straight to the field change, which removes the new column again when no valid
 * code is chosen.
 */
#include "analysis/scoreboard/scoreboardcolumns.h"

#include "common/textutils.h"

#include "platform/inifile.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The most columns a settings file may ask for; the manual set grows with the track's sections.
constexpr int32_t MaxStoredBoardColumns = 200;
constexpr int32_t DefaultBoardColumnWidth = 64;

const QString BoardFallbackSection = u"SessionResults"_s;

QString boardTitleKey(int32_t i)
{
    return u"ColumnTitle_"_s + QString::number(i);
}

QString boardWidthKey(int32_t i)
{
    return u"ColumnWidth_"_s + QString::number(i);
}

} // namespace

bool IsSplitBoard(const ScoreboardSessionKind &kind)
{
    return kind.RunType == u"Q"_s && kind.Series == u"CORVO"_s && !kind.IsOval;
}

QString ScoreboardSection(int32_t tag)
{
    return u"TimingWindow_"_s + QString::number(tag);
}

QStringList ManualDefaultColumns(bool deltaPercentage)
{
    return {u"CK"_s, u"P"_s, u"Nr"_s, u"Name"_s, u"FastTime"_s,
        deltaPercentage ? u"Delta %"_s : u"Gap"_s, u"FL"_s, u"Laps"_s, u"LapTime"_s,
        u"\u00b1 FLT"_s, u"PTS"_s, u"PTime"_s, u"\u00b1 PT"_s, u"ElapsedTime"_s, u"Diff"_s,
        u"Gap2Us"_s, u"Pits"_s, u"LSP"_s, u"Status"_s, u"BestSpeed"_s, u"LastSpeed"_s};
}

QStringList ManualColumnTitles(
    const IniFile &ini, int32_t tag, int32_t sSections, bool deltaPercentage)
{
    // Two sections give 12 columns, twelve give 42, and 65 would give 201, which is held to 200.
    const int32_t start = sSections > 1 ? std::min(3 * sSections + 6, MaxStoredBoardColumns) : 19;
    // The defaults fill cells 0 to 20 whatever the count, so a stored count above the start
    // still finds them.
    QStringList headers = ManualDefaultColumns(deltaPercentage);
    QString section = ScoreboardSection(tag);
    if (!ini.sectionExists(section))
        section = BoardFallbackSection;
    // A negative stored count becomes 0 and so yields no columns, whereas ReadScoreboardColumnKeys
    // falls back to the current count.
    const int32_t count
        = std::clamp(ini.readInteger(section, u"ColCount"_s, start), 0, MaxStoredBoardColumns);
    QStringList titles;
    for (int32_t i = 0; i < count; ++i) {
        // Cells from 21 on have no default, so with a count of 42 those without a stored title
        // come out empty and are dropped below.
        const QString fallback = i < headers.size() ? headers[i] : QString();
        const QString title = ini.readString(section, boardTitleKey(i), fallback);
        // Dropping closes the gap: after the first empty title, a column's place in the result is
        // lower than the i of its key.
        if (title.isEmpty())
            continue;
        titles.append(title == u"TOD"_s ? u"ElapsedTime"_s : title);
    }
    return titles;
}

QStringList AutomaticColumns(const ScoreboardSessionKind &kind, const QStringList &current)
{
    if (IsSplitBoard(kind)) {
        const bool byPosition = kind.SessionCode == u"CQ01"_s || kind.SessionCode == u"CQ02"_s;
        const QStringList set = {byPosition ? u"P"_s : u"QRank"_s, u"Nr"_s, u"Name"_s,
            u"FastTime"_s, u"LapTime"_s, u"Tire"_s, u"Laps"_s};
        QStringList columns = current;
        // Only places that already exist are overwritten: five current columns take the first five
        // codes, an eighth keeps its own code, and an empty list stays empty.
        for (qsizetype i = 0; i < columns.size() && i < set.size(); ++i)
            columns[i] = set[i];
        return columns;
    }
    if (kind.RunType == u"R"_s) {
        QStringList set = {u"P"_s, u"Nr"_s, u"Name"_s, u"Laps"_s, u"Diff"_s, u"Gap"_s,
            kind.IsOval ? u"LastSpeed"_s : u"LapTime"_s, u"Pits"_s, u"LSP"_s, u"P2P"_s};
        if (!kind.IsOval)
            set.append(u"Tire"_s);
        set.append(u"Status"_s);
        return set;
    }
    if (kind.RunType == u"Q"_s && kind.IsOval) {
        QStringList set
            = {u"QRank"_s, u"Nr"_s, u"Name"_s, u"QTotal"_s, u"Diff SPD"_s, u"QLaps"_s, u"QWU"_s};
        // Seven codes before the laps and "QStatus" after them leave 50 - 8 = 42 places for lap
        // columns. A lap count of 0 still gives "QL1" and "QL2".
        const int32_t laps = std::clamp(kind.QualifyingLapCount, 2, MaxScoreboardColumns - 8);
        for (int32_t n = 1; n <= laps; ++n)
            set.append(u"QL"_s + QString::number(n));
        set.append(u"QStatus"_s);
        return set;
    }
    // Oval sessions other than "R" and "Q" get here. The set after it also serves road-course "Q"
    // sessions outside the split board.
    if (kind.IsOval)
        return {u"P"_s, u"Nr"_s, u"Name"_s, u"BestSpeed"_s, u"FL"_s, u"Diff SPD"_s, u"Gap SPD"_s,
            u"Laps"_s, u"LastSpeed"_s, u"BestTime"_s, u"LapTime"_s, u"Status"_s};
    return {u"P"_s, u"Nr"_s, u"Name"_s, u"FastTime"_s, u"FL"_s, u"Diff"_s, u"Gap"_s, u"Laps"_s,
        u"LapTime"_s, u"BestSpeed"_s, u"LastSpeed"_s, u"Status"_s};
}

QStringList AutoDisplayColumns(const ScoreboardSessionKind &kind, const QStringList &current,
    const std::optional<QStringList> &fileLines)
{
    QStringList columns = current;
    if (IsSplitBoard(kind)) {
        // Exactly five columns result: longer sets are cut and two codes gain three empty ones.
        // Without file lines the split board therefore always passes the count test below.
        columns = columns.mid(0, 5);
        while (columns.size() < 5)
            columns.append(QString());
    }
    if (fileLines) {
        columns.clear();
        for (const QString &line : *fileLines) {
            if (line.trimmed().isEmpty() || columns.size() >= MaxScoreboardColumns)
                break;
            columns.append(line);
        }
    }
    if (columns.size() < 3)
        columns = AutomaticColumns(kind, columns);
    return columns;
}

ScoreboardColumnKeys ReadScoreboardColumnKeys(
    const IniFile &ini, const QString &section, const ScoreboardColumnKeys &current)
{
    const QString s = ini.sectionExists(section) ? section : BoardFallbackSection;
    ScoreboardColumnKeys keys;
    int32_t count = ini.readInteger(s, u"ColCount"_s, int32_t(current.Titles.size()));
    if (count < 0)
        count = int32_t(current.Titles.size());
    count = std::min(count, MaxStoredBoardColumns);
    for (int32_t i = 0; i < count; ++i) {
        // value(i) gives an empty string past the end of the list, where operator[] would be out
        // of range. Empty titles are kept here, so Titles and Widths stay paired by index.
        const QString title = ini.readString(s, boardTitleKey(i), current.Titles.value(i));
        keys.Titles.append(title == u"LastTime"_s ? u"LapTime"_s : title);
        const int32_t width = size_t(i) < current.Widths.size() ? current.Widths[size_t(i)]
                                                                 : DefaultBoardColumnWidth;
        keys.Widths.push_back(ini.readInteger(s, boardWidthKey(i), width));
    }
    // A missing key reads as 0, the value that shows every car; current.TopRow is not consulted.
    keys.TopRow = ini.readInteger(s, u"TopRow"_s, 0);
    return keys;
}

QRect KeepBoardOnDesktop(QRect rect, const QRect &desktop)
{
    // The right-edge limit is applied last, so it wins for a rectangle wider than the desktop. On
    // a desktop from 0 with width 1000, a left of 900 and width 300 gives 700, while a width of
    // 1200 gives -200. Left plus width is used because QRect::right() is one less than that sum.
    const int left = std::min(std::max(rect.left(), desktop.left()),
        desktop.left() + desktop.width() - rect.width());
    const int top = std::min(std::max(rect.top(), desktop.top()),
        desktop.top() + desktop.height() - rect.height());
    rect.moveTo(left, top);
    return rect;
}

void LocateNrColumn(ScoreboardColumnSet &set)
{
    for (qsizetype c = 0; c < set.Codes.size(); ++c) {
        if (set.Codes[c] == u"Nr"_s)
            set.NrColumn = int32_t(c);
    }
}

namespace {

void matchBoardWidths(ScoreboardColumnSet &set)
{
    // Pads missing widths with the default and cuts surplus ones, so that an index valid for Codes
    // is also valid for the insert and erase on Widths.
    set.Widths.resize(size_t(set.Codes.size()), DefaultBoardColumnWidth);
}

} // namespace

int32_t InsertScoreboardColumn(ScoreboardColumnSet &set, int32_t clickedCol)
{
    matchBoardWidths(set);
    if (clickedCol < 0 || clickedCol >= set.Codes.size()) {
        set.Codes.append(QString());
        set.Widths.push_back(DefaultBoardColumnWidth);
        return int32_t(set.Codes.size()) - 1;
    }
    set.Codes.insert(clickedCol, QString());
    // The new column takes the width of the one it pushes right.
    set.Widths.insert(set.Widths.begin() + clickedCol, set.Widths[size_t(clickedCol)]);
    // Equality counts too, since the "Nr" column itself moves: inserting at 3 turns 3 into 4. An
    // unset -1 stays, because clickedCol is at least 0 here.
    if (set.NrColumn >= clickedCol)
        ++set.NrColumn;
    return clickedCol;
}

bool DeleteScoreboardColumn(ScoreboardColumnSet &set, int32_t clickedCol)
{
    matchBoardWidths(set);
    if (clickedCol < 0 || clickedCol >= set.Codes.size())
        return false;
    set.Codes.removeAt(clickedCol);
    set.Widths.erase(set.Widths.begin() + clickedCol);
    // Deleting column 2 turns an "Nr" index of 2 into -1 and one of 5 into 4; lower indexes stay.
    if (set.NrColumn == clickedCol)
        set.NrColumn = -1;
    else if (set.NrColumn > clickedCol)
        --set.NrColumn;
    return true;
}

void ChangeScoreboardField(
    ScoreboardColumnSet &set, int32_t clickedCol, const QString &text, const QStringList &choices)
{
    if (clickedCol < 0 || clickedCol >= set.Codes.size())
        return;
    if (text.isEmpty() || !choices.contains(text)) {
        DeleteScoreboardColumn(set, clickedCol);
        return;
    }
    set.Codes[clickedCol] = text;
    if (text == u"Nr"_s)
        set.NrColumn = clickedCol;
}

QString ScoreboardClassItemName(const QString &className)
{
    // If SanitizeName leaves "GT-3 [A]" as it is, the steps give "GT_3 [A]", "GT_3[A]" and finally
    // "mnuGT_3_A_".
    QString name = SanitizeName(className);
    name.replace(u'-', u'_');
    name.remove(u' ');
    for (const QChar c : {u'[', u']', u'='})
        name.replace(c, u'_');
    return u"mnu"_s + name;
}

} // namespace vantrel
