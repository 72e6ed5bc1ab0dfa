#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace vantrel {

class IniFile;
struct TimeCardData;

// Which time-card grid columns show and how wide, the sort a title click asks for, and the
// window placement a settings section gives. Pure functions of the values handed in; the window
// calls them on the main thread and measures texts in its grid font.

// The column checks of the card's menu, and what the fill learnt of the laps.
struct TimeCardColumnOptions
{
    bool TrackSections = true; // mnuTrackSections, the only one checked at first
    bool TrackTrapSections = false;
    bool PitSections = false;
    bool LogicalSections = false;
    bool IntermediateSections = false;
    bool CustomSections = false;
    bool Weather = false;
    bool Engine = false;
    bool Team = false;
    bool HasPushToPass = false;
    bool HasAltTires = false;
    // The decimals the session's times are shown with: a sample text with fewer digits after
    // its point gets as many as that, so the texts fit their columns.
    int32_t Decimals = 3;
};

// Measures a sample text in the grid font, in pixels.
using TimeCardTextWidth = std::function<int32_t(const QString &)>;

// Whether a section column of that kind ("S", "SP", "T", ...) shows under the checks: "P" only
// with Pit Sections; "S" (without "P") with Track Sections; "L" (without "P") with Logical
// Sections; "T", "I" and "C" with their own items.
bool TimeCardSectionShown(const QString &kind, const TimeCardColumnOptions &options);

// The width of a column after Reset Columns: 0 hides it. sectionKind is the kind of the track
// section the field names, none for any other field.
int32_t TimeCardColumnWidth(const QString &field, const std::optional<QString> &sectionKind,
    const TimeCardColumnOptions &options, const TimeCardTextWidth &textWidth);

// The width a column gets when the card creates its table, by its title; none keeps the width.
// Sample texts with a point are widened to decimals as in TimeCardColumnOptions.
std::optional<int32_t> TimeCardFirstShowWidth(
    const QString &title, const TimeCardTextWidth &textWidth, int32_t decimals = 3);

// All Sections: every section kind but Custom is checked; nothing is unchecked.
void CheckAllTimeCardSections(TimeCardColumnOptions &options);

// A saved column set no longer fits the table: it names a field the table lacks, or has fewer
// than 6 columns.
bool TimeCardColumnsNeedReset(const QStringList &gridFields, const QStringList &tableFields);

// The sort of the rows: SortField with an optional " DESC", and the previous field as the
// second key.
struct TimeCardSort
{
    QString SortField;
    QString PrevSortField;
};

// A click on the title of field: a new field sorts ascending and the old sort becomes the
// second key; the same field again flips between ascending and descending.
void SelectTimeCardSort(TimeCardSort &sort, const QString &field);

// The ORDER BY clause of the sort over the fields the rows have (quoted keys, texts without
// regard to case, the row order of the table last); elapsed-time order without a sort. A key
// that names no field is left out.
QString TimeCardOrderBy(const TimeCardSort &sort, const QStringList &fields);

// The rows the card shows, in the sort's order, within the tow filter and the comparison
// window. The query is executed; throws DatabaseError when it fails.
QSqlQuery SelectSortedTimeCardRows(
    const TimeCardData &card, const QSqlDatabase &db, const TimeCardSort &sort);

// The floating place a settings file gives a card: [F6] Left, Top, Width and Height, keys in any
// case, 0, 0, 640 x 480 where they are missing.
struct TimeCardPlacement
{
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 640;
    int32_t Height = 480;

    friend bool operator==(const TimeCardPlacement &, const TimeCardPlacement &) = default;
};
TimeCardPlacement ReadTimeCardPlacement(const IniFile &ini);

// Where a docked card goes by its saved DockSite: "pgMain", the dock host's "pgPageControl",
// anything else the main window's pgMaster.
enum class TimeCardDockSite : uint8_t { Main, DockHost, Master };
TimeCardDockSite TimeCardDockSiteOf(const QString &dockSite);

} // namespace vantrel
