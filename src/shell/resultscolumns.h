#pragma once

#include "shell/programsettings.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

// The column sets of the main window's results and live-sections grids and the commands that
// edit them. A results column is its title text, a column code that the results refresh looks
// up; the live-sections grid has fixed columns followed by a time and a delta column per track
// section. Everything here works on plain column lists so the commands can be tested without a
// window; the window applies the lists to its views. Main thread.

// The codes the column editor offers, in the order it lists them.
const QStringList &ResultFieldCodes();

// The editor's list: the codes in table order, or sorted when the sort item is checked.
QStringList FieldListItems(bool sorted);

// The results columns and the column that holds the car number (the one titled "Nr", -1 none).
struct ResultsColumnSet
{
    std::vector<GridColumn> columns;
    int32_t CarNumberColumn = -1;

    int32_t count() const { return int32_t(columns.size()); }
    QString title(int32_t column) const;
    // The first column with that title, -1 when none.
    int32_t find(const QString &title) const;
};

// Edit Column: remembers the "Nr" column when that is the column being edited.
void BeginEditColumn(ResultsColumnSet &set, int32_t column);

// Leaving the column editor with text for the column: an empty text deletes the column; a text
// the list holds (without regard to case) takes the list's spelling; any other text is kept as
// typed. Nothing happens for a column below 0.
void ChangeResultsField(ResultsColumnSet &set, int32_t column, const QString &text);

// Insert Column: one more column; with popupColumn below 0 the new last column, otherwise the
// columns from popupColumn on move one place right (the "Nr" column and the car-number column
// with them) and popupColumn gets an empty title. Returns the column to edit next.
int32_t InsertColumn(ResultsColumnSet &set, int32_t popupColumn, int32_t newWidth);

// Delete Column: the columns right of popupColumn move one place left and the last goes. The
// car-number column follows "Nr"; deleting "Nr" itself leaves no car-number column.
void DeleteColumn(ResultsColumnSet &set, int32_t popupColumn);

// Moves column from to position to (the setup window's left and right buttons); the columns
// between shift one place and the car-number column follows "Nr". Out-of-range positions change
// nothing.
void MoveColumn(ResultsColumnSet &set, int32_t from, int32_t to);

// The setup window's resync: every column with an empty title goes (a column left empty by the
// editor), while at least two columns remain; a grid of one column stays as it is. True when a
// column went.
bool DropUntitledColumns(ResultsColumnSet &set);

// What the live-sections grid knows of a track section.
struct LiveSection
{
    QString Name;
    QString Alias;
    QString Type; // letters of its kinds: S, T, L, P, I, C
};

// The check items that choose which section columns show.
struct SectionColumnOptions
{
    bool SnTn = true; // track sections
    bool SpeedSections = false;
    bool Ln = false; // logical sections
    bool Pn = false; // pit sections
    bool In = false; // intermediates
    bool CustomSections = false;
    bool AllAsSpeed = false; // new time columns show speeds
    bool OnlyDeltas = false;
    bool HideDeltas = true;
};

// Whether a section of that type shows its time and its delta column.
bool SectionTimeColumnShown(
    const QString &name, const QString &type, const SectionColumnOptions &o);
bool SectionDeltaColumnShown(const QString &type, const SectionColumnOptions &o);

// Index of the section a live-sections title names: by name (the title upper-cased), then by
// alias; -1 when none.
int32_t FindLiveSection(const std::vector<LiveSection> &sections, const QString &name);

// Reset Section Columns: removes every column whose title (less its first "*" and then a leading
// "D") names a track section, keeping "Lap" and every other column, then appends a time and a
// delta column per section, sized sampleWidth + 5 or 0 by the kind rules.
void ResetSectionColumns(std::vector<GridColumn> &columns, const std::vector<LiveSection> &sections,
    const SectionColumnOptions &options, int32_t sampleWidth);

// Show Column as Speed for a title: the new title, or nullopt when the column cannot switch
// (fixed columns, speed sections, "D" titles that name no section).
std::optional<QString> ToggleSpeedTitle(
    const QString &title, const std::vector<LiveSection> &sections);

// The caption of the Show Column as Speed item over a column with that title.
QString ShowAsSpeedCaption(const QString &title);

// The caption of Freeze Columns with that many frozen columns.
QString FreezeColumnsCaption(int32_t frozen);

} // namespace vantrel
