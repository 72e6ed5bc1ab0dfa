#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

class IniFile;

// The scoreboard's column sets: the manual set from the settings file, the automatic sets per
// session kind, the column keys of a window section and the column editor's steps. Pure
// functions over plain values; any thread.

// What the automatic sets read of the live session and its track.
struct ScoreboardSessionKind
{
    QString RunType;
    QString Series;
    QString SessionCode;
    bool IsOval = false;
    int32_t QualifyingLapCount = 0;
    int32_t SSections = 0;
};

// Road-course qualifying of the "CORVO" series: two half-width grids under a strip panel.
bool IsSplitBoard(const ScoreboardSessionKind &kind);

// The settings section of scoreboard n.
QString ScoreboardSection(int32_t tag);

// The column codes of the manual default set, columns 0 to 20.
QStringList ManualDefaultColumns(bool deltaPercentage);

// The manual set-up's columns: the default set over a grid of 3 x SSections + 6 columns (19 with
// one section or none), then "ColCount" and each "ColumnTitle_" + i of the window's section, or
// of "SessionResults" while the settings hold no such section. An empty title drops its column;
// a missing key keeps that column's default; "TOD" becomes "ElapsedTime".
QStringList ManualColumnTitles(
    const IniFile &ini, int32_t tag, int32_t sSections, bool deltaPercentage);

// The automatic set of the session kind. The split-board set keeps the column count of current.
QStringList AutomaticColumns(const ScoreboardSessionKind &kind, const QStringList &current);

// The automatic display mode's columns: those of the column file when one exists (its leading
// codes up to the first blank line), else current; fewer than three give the automatic set.
QStringList AutoDisplayColumns(const ScoreboardSessionKind &kind, const QStringList &current,
    const std::optional<QStringList> &fileLines);

// The column titles and widths the loader reads.
struct ScoreboardColumnKeys
{
    QStringList Titles;
    std::vector<int32_t> Widths;
    int32_t TopRow = 0;
};

// "ColCount", "ColumnTitle_" + i, "ColumnWidth_" + i and "TopRow" of section, or of
// "SessionResults" while section does not exist; missing keys keep current. A stored "LastTime"
// reads as "LapTime". The count is bounded to what a grid takes; a negative one keeps current.
ScoreboardColumnKeys ReadScoreboardColumnKeys(
    const IniFile &ini, const QString &section, const ScoreboardColumnKeys &current);

// The loader's placement rule: the rectangle moved onto the desktop where it fits, its right
// or bottom edge kept on it where it does not.
QRect KeepBoardOnDesktop(QRect rect, const QRect &desktop);

// The most columns a board or a column file holds.
constexpr int32_t MaxScoreboardColumns = 50;

// The column set the editor works on: codes and widths side by side, and the "Nr" column.
struct ScoreboardColumnSet
{
    QStringList Codes;
    std::vector<int32_t> Widths;
    int32_t NrColumn = -1;
};

// The last column titled "Nr"; NrColumn stays when there is none.
void LocateNrColumn(ScoreboardColumnSet &set);

// Insert Column: a new empty column at clickedCol (the columns from there move right), or at
// the end when clickedCol is below 0. Returns the column to edit.
int32_t InsertScoreboardColumn(ScoreboardColumnSet &set, int32_t clickedCol);

// Delete Column at clickedCol; the columns to its right move left. False for no such column.
bool DeleteScoreboardColumn(ScoreboardColumnSet &set, int32_t clickedCol);

// The editor's choice for clickedCol: a code of choices is stored, anything else (an empty
// text too) deletes the column.
void ChangeScoreboardField(
    ScoreboardColumnSet &set, int32_t clickedCol, const QString &text, const QStringList &choices);

// The item name of a class in the classes submenu: "mnu" + the sanitised class name with every
// "-" as "_" and no blanks, and "[", "]" and "=" (not allowed in settings keys) as "_".
QString ScoreboardClassItemName(const QString &className);

} // namespace vantrel
