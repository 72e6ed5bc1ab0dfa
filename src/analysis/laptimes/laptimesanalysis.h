#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace vantrel {

class SessionModel;

// The lap-times window's analysis: every shown car's laps side by side (one column per car, one
// row per lap, per slice of session time or per rank of lap time), each lap cell its time or speed
// followed by the lap-state letters, with the per-car averages and the best-lap and AVERAGE
// rankings above. Pure function of the model; the caller holds InputLock while it runs and hands
// the result to the window, which paints without the lock.

// The check marks of the window's option items that the analysis reads.
struct LapTimesChecks
{
    bool ShowAll = true;
    bool ShowAverages = true;
    bool SectionAnalysis = false;
    bool VsLaps = true;
    bool TimeOfDay = false;
    bool SortByLapTimes = false;
    bool ShowSpeed = false;
    bool Hundredths = false; // 1/100th (s.nn)
    bool TowFilter = false;
    bool HighlightTow = false;
    bool HighlightP2PLaps = false;
    bool StintAverages = false;
    bool ExcludeSlowLaps = false;
    bool ExcludeShortStint = false;
};

// The window's own values that steer the analysis.
struct LapTimesState
{
    int32_t LapsToAverage = 0; // N of the best-laps average, used while AverageFraction <= 0
    double AverageFraction = 1.0; // fraction of the leader's laps to average
    int32_t MinStintLaps = 0;
    int32_t SelectedSection = -1; // index into SectionList for Section Analysis, -1 none
    int32_t ReportDigits = 4; // decimals of the NON-TOW and TOW DELTA rows under 1/100th
};

// One car's figures, as the rankings read them. Times in time units.
struct AverageTimesRow
{
    QString Nr;
    QString Name;
    int64_t BestTime = 0;
    int64_t NonTow = 0;
    int64_t AverageTime = 0; // green average, 0 without a green lap
    int64_t TotalTime = 0; // green total
    int64_t YellowTime = 0;
    int32_t ValidLaps = 0; // green laps
    int32_t YellowLaps = 0;
    int64_t AverageTopTimes = 0; // average of the counted best laps, 0 when none was counted
};

struct LapTimesGrid
{
    int32_t RowCount = 0;
    int32_t ColumnCount = 0;
    // Row-major cell texts; column 0 holds the row titles, row 0 the ranks.
    std::vector<QString> Cells;
    // Alongside Cells: the number of the lap a lap cell shows (its row's lap under Vs. Laps, the
    // ranked lap under Sort By LapTimes), 0 for other cells. Invalidate Lap and the hint use it.
    std::vector<int32_t> CellLaps;

    int32_t HeaderRow = 1;
    int32_t FirstLapRow = 2;
    bool TowRows = false; // rows 5 and 6 (NON-TOW, TOW DELTA) are present
    int32_t LapsToAverage = 0; // N as this run used it
    QString LapsToAverageCaption;
    // The run found nothing to show with Show All off and checked it: the window checks the item.
    bool ShowAllChecked = false;
    // The slow-lap bound after this run; it rises to 1.5 ideal laps when it was below the ideal
    // lap. The window writes it back to the model.
    int32_t MaxLapTime = 0;
    // The shown cars in column order.
    std::vector<AverageTimesRow> AverageTimes;

    const QString &cell(int32_t row, int32_t column) const
    {
        return Cells[size_t(row) * size_t(ColumnCount) + size_t(column)];
    }
    QString &cell(int32_t row, int32_t column)
    {
        return Cells[size_t(row) * size_t(ColumnCount) + size_t(column)];
    }
    int32_t lapAt(int32_t row, int32_t column) const
    {
        return CellLaps[size_t(row) * size_t(ColumnCount) + size_t(column)];
    }
};

// Builds the whole grid from ViewCompetitors, ViewScoreboard and ViewSessionInfo. Each run starts
// from empty cells and an empty ranking table, so a car no longer shown leaves the rankings.
LapTimesGrid UpdateLapTimes(
    const SessionModel &model, const LapTimesChecks &checks, const LapTimesState &state);

// The hint for the cell at row, column: "#" + number + " (Lap " + L + ") - " + the lap's driver
// (or the car's driver names when the lap has none) for a cell showing lap L, else "#" + number +
// " - " + the car's driver names; FASTTIME cells name the car's fast lap. Empty (hints off) for
// the title column and for a cell whose car is not in ViewCompetitors.
QString LapTimesHint(const SessionModel &model, const LapTimesGrid &grid, bool showAverages,
    int32_t row, int32_t column);

// The window caption: "F3 - Lap Times" or "F3 - Section Analysis" docked; floating with the
// session code, the elapsed time and " METRIC" when metric.
QString LapTimesCaption(const SessionModel &model, const LapTimesChecks &checks,
    const QString &selectedSectionName, bool docked);

} // namespace vantrel
