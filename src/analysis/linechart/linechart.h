#pragma once

#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace vantrel {

class SessionModel;

// One LineCrossingLog row as placement takes it. leaderLap is -1 when the row has none.
struct LineChartCrossing
{
    QString timeLine;
    QString number;
    int64_t elapsedTime = 0;
    int32_t lap = 0;
    QString trackStatus;
    QString crossingStatus;
    int64_t tod = 0;
    int32_t leaderLap = -1;
};

// One results-grid cell: its text (the car number and its marker letters, what CSV, print
// and copies take) and, for a crossing, the car number it stands for. Commands and the
// highlight read the number, so a car called "R5" is never taken for "5" marked red.
struct LineChartText
{
    QString text;
    QString number;
};

// One row of the lap index: the lap padded to three characters and the time of day.
struct LineChartIndexRow
{
    QString lap;
    QString tod;
};

// The line chart: every timing-line crossing of the session placed into lap groups of line
// columns (LapDetailList of the model), and the texts of its two grids. Column c >= 1 of the
// results grid is group (c - 1) / N, line (c - 1) % N for N timing lines; row 0 holds the group
// labels, row 1 the line names, row r >= 2 the crossing at list index r - 2. The window owns
// one; its routines run on the main thread with InputLock held and read the session database
// on that thread's connection.
class LineChart
{
public:
    LineChart();

    // --- Placement ---
    // Relabels the index and appends a lap group unless stamp is not later than the newest
    // group's (a local date-time, in days).
    void AddLapGroup(SessionModel &model, double stamp);
    // Places one crossing. Throws on a fault (an index out of range, a car without a record
    // where a race rule needs its position); the lists stay as far as they were changed.
    void AddCrossing(SessionModel &model, const LineChartCrossing &crossing);

    // --- Loading ---
    // The text of the incremental query for rows above lastIdx.
    static QString CrossingQueryText(int32_t lastIdx);
    // Reads the rows above LineChartLastIdx and places them, then rewrites the visible
    // columns. Nothing in a race before the overall standings name a leader. A row with a null
    // in a required column or a failing placement is dropped; its IDX still counts as read.
    // False when the query could not run (the next load tries again).
    bool LoadCrossings(SessionModel &model, const QSqlDatabase &db);
    // The full reset of Refresh: the model's lap groups and counters and the results grid.
    // The race leader, the last track status, the highlight and the index texts stay.
    void Reset(SessionModel &model);
    // Rewrites the texts of columns leftCol .. leftCol + visibleColumns from the lap groups.
    void RewriteVisibleColumns(const SessionModel &model);

    // --- The grids ---
    int32_t columnCount() const { return int32_t(m_columns.size()); }
    int32_t rowCount() const { return m_rowCount; }
    const LineChartText &cell(int32_t column, int32_t row) const;
    // Hidden: a blank line name, a pit-lane line shown in its track line's column, or a line
    // of unknown distance when its group was appended.
    bool columnHidden(int32_t column) const;
    // The columns whose texts changed since the last call, each once; all is set instead after
    // a reset or a new lap group, when every column counts as changed.
    std::vector<int32_t> takeChangedColumns(bool &all);
    // Row 0 is the title row ("LAP", "TOD"); rows 1.. the groups.
    const std::vector<LineChartIndexRow> &indexRows() const { return m_index; }
    int32_t indexRowCount() const { return m_indexRowCount; }

    // The view: the first scrolled column and how many columns fit. The window sets the
    // visible count before a load and reads leftCol after it.
    int32_t leftCol = 1;
    int32_t visibleColumns = 8;

    // Texts the placement rules leave for the caption ("Lap Leader", "error. 3", ...); empty
    // until one of them fires.
    QString caption;
    QString RaceLeader;
    QString LastTrackStatus;
    // The local date-time a new group is stamped with; tests give a still clock.
    std::function<double()> clock;
    // Where dropped rows are reported (the program log).
    std::function<void(const QString &text)> log;

private:
    void appendGroup(SessionModel &model);
    void ensureRows(int32_t row);
    void setText(int32_t column, int32_t row, const QString &text, const QString &number = {});
    void labelGroup(const SessionModel &model, int32_t group);
    void relabelIndex(const SessionModel &model);
    QString cellText(const SessionModel &model, const LineChartCrossing &crossing, int32_t group,
        int32_t line) const;

    std::vector<std::vector<LineChartText>> m_columns;
    std::vector<bool> m_hidden;
    std::vector<bool> m_changedFlags;
    std::vector<int32_t> m_changed;
    bool m_allChanged = true;
    int32_t m_rowCount = 18;
    std::vector<LineChartIndexRow> m_index;
    int32_t m_indexRowCount = 2;
};

// Whether timing line index is shown in no column of its own: its trimmed name is blank or its
// TrackLine is another line.
bool LineChartLineHidden(const SessionModel &model, int32_t line);

} // namespace vantrel
