#pragma once

#include "common/celltable.h"
#include "platform/tcolor.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vantrel {

class SessionModel;

// The timeline audit's work tables: one table of crossings per watched timing line, filled
// incrementally from the session model's crossing lists. Plain data, main thread; the functions
// that read the model expect the caller to hold InputLock.

// The columns of a timeline table, in grid order.
const QStringList &TimeLineFields();
enum class TimeLineColumn { TOD, ElapsedTime, SectionTime, Car, Lap, Line, Delta, Flag };

// One crossing as the audit lists it. Times are in time units.
struct TimeLineRow
{
    int64_t TOD = 0; // elapsed + StartTime + TODOffset
    int64_t ElapsedTime = 0;
    std::optional<int32_t> SectionTime; // none when the section log has no row
    QString Car;
    int32_t Lap = 0;
    QString Line;
    std::optional<int64_t> Delta; // none for the line's first crossing
    QString Flag;
};

// The crossings of one line in insertion order, with a lookup by car and elapsed time so a
// crossing already entered is never entered twice.
class TimeLineTable
{
public:
    const std::vector<TimeLineRow> &rows() const { return m_rows; }
    bool contains(const QString &car, int64_t elapsed) const;
    void append(TimeLineRow row);
    void clear();

private:
    std::vector<TimeLineRow> m_rows;
    QHash<QString, QHash<int64_t, int32_t>> m_index; // car -> elapsed -> row
};

// Every work table made so far, by line name. Two monitors of one line share its table; a
// table lives as long as this store, whether or not a monitor still shows it.
class TimeLineTables
{
public:
    std::shared_ptr<TimeLineTable> find(const QString &line) const;
    // The table of that line, made empty when absent.
    std::shared_ptr<TimeLineTable> create(const QString &line);

private:
    std::map<QString, std::shared_ptr<TimeLineTable>> m_tables;
};

// The text a monitor waiting for its line shows and is named by.
inline const QString TimeLineWaiting = QStringLiteral("Tn");

// What a monitor knows of its line, apart from its widgets.
struct TimeLineMonitorState
{
    QString LineName = TimeLineWaiting;
    QString SectionName; // the section that ends at the line, looked up in the section log
    int32_t LastIndex = 0; // index in the line's crossing list of the last crossing processed
    std::shared_ptr<TimeLineTable> Table;
};

// Chooses line for a monitor: LastIndex 0, the table of that name, the section that ends there
// (the first named "L..."; for a table made now, or while there are no crossings at all, the
// first named "S..." where there is one). While there are no crossings a table that exists is
// emptied.
void SelectTimeLine(const SessionModel &model, TimeLineTables &tables,
    TimeLineMonitorState &monitor, const QString &line);

// Brings every monitor's table up to date from the crossing lists: the crossings from each
// monitor's LastIndex on, one row per crossing not yet in its table (no row for a "U" status,
// but the next Delta is measured from it). db looks up the section times in SectionLog; an
// invalid one leaves them empty. Returns, per monitor, whether its line was found (a monitor
// whose line is unknown or has no crossing list is left as it was). Nothing happens while the
// model has no crossing list. Caller holds InputLock.
std::vector<bool> RefreshTimeLineMonitors(const SessionModel &model, const QSqlDatabase &db,
    std::span<TimeLineMonitorState *const> monitors);

// Empties the table of every timing line of the track when any monitor has a table. With
// restart (a new session) every monitor also starts again at its line's first crossing.
void ClearTimeLineTables(const SessionModel &model, const TimeLineTables &tables,
    std::span<TimeLineMonitorState *const> monitors, bool restart);

// Whether "Team Car Only" shows a row.
bool TimeLineRowShown(const TimeLineRow &row, bool teamCarOnly, const QString &teamCar);

// The first of the elapsed times (in view order, sorted) at or after elapsed, else the last; -1
// when there is none.
int32_t TimeLineAlignRow(const std::vector<int64_t> &elapsedInOrder, int64_t elapsed);

// The caption after a double click: "Time Line Audit: #5 at 5:00.000 [TOD: ...]"; the time of
// day is elapsed + StartTime, without the TOD offset.
QString TimeLineAuditCaption(
    const QString &car, int64_t elapsed, int64_t startTime, int64_t timeUnit);

struct TimeLineCellOptions
{
    int64_t TimeUnit = 1;
    QString SelectedCar; // its rows are painted in TeamCarColor
    TColor TeamCarColor = Colors::Yellow;
};

// The cell of one column of a row: times as compact texts with three decimals, right-aligned;
// the rest centred; the flag on its colour, pit lines in red; empty values drawn as nothing.
GridCell TimeLineCell(
    const TimeLineRow &row, TimeLineColumn column, const TimeLineCellOptions &options);
// The cells of the table's rows from firstRow on, appended to cells (which must have the eight
// columns, or no rows).
void AppendTimeLineCells(const TimeLineTable &table, int32_t firstRow,
    const TimeLineCellOptions &options, CellTable &cells);

} // namespace vantrel
