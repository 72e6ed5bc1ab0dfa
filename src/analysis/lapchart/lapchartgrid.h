#pragma once

#include "common/celltable.h"
#include "platform/tcolor.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

class SessionModel;

// The lap chart grid: one column per lap of a race, one row per position, each cell the car in
// that position at the end of that lap with one-letter marks for the lap's flag, a pit lap,
// tyres, push to pass and a lapped car. The texts live on between refreshes (outside races the
// grid keeps what it shows); the styles are worked out from them and the options. The functions
// that take a SessionModel read LiveCompetitors, LiveSessionInfo and LapChartPositions, so their
// caller holds InputLock; nothing here writes the model.

// The grid's texts in grid coordinates: column 0 the positions, column k + 1 lap k; row 0 the
// titles ("P" in the corner), row p position p.
class LapChartGridText
{
public:
    static constexpr int32_t MinRows = 5;

    LapChartGridText();

    int32_t rowCount() const { return m_rows; }
    int32_t columnCount() const { return m_columns; }
    // Empty outside the grid.
    const QString &cell(int32_t column, int32_t row) const;
    void setCell(int32_t column, int32_t row, const QString &text);
    // Grows or shrinks, keeping the texts that stay inside.
    void resize(int32_t columns, int32_t rows);
    // Refresh: every row from 1 emptied and the row count back to MinRows.
    void clearRows();

private:
    int32_t m_rows = MinRows;
    int32_t m_columns = 1;
    std::vector<QString> m_cells; // row-major
};

// The menu options the marks depend on.
struct LapChartMarkOptions
{
    bool TireType = false; // "A" and "W"
    bool P2PLaps = false; // "O"
};

// The number of each car of LiveCompetitors to its index (the last one where numbers repeat), as
// the lookup without adding finds it.
using LapChartCarIndex = QHash<QString, int32_t>;
LapChartCarIndex LapChartCars(const SessionModel &model);
// The car's index in LiveCompetitors, -1 when it is not in the field. Build the map in the same
// hold of InputLock; a map that does not match the field falls back to searching it.
int32_t LapChartFindCar(
    const SessionModel &model, const LapChartCarIndex &cars, const QString &number);

// A cell's car number: the first "*", "P", "Y", "K", "R", "-", "A", "W" and "O" removed, in that
// order.
QString LapChartCellCar(const QString &text);

// Fills the grid from LapChartPositions for laps 0 to LiveSessionInfo.LeaderCurrentLap: titles,
// the car of every position with its marks (an empty cell for a car listed without that lap),
// the position numbers, and at least MinRows + 1 rows. Cars the field does not know are skipped
// and the cars below move up. Outside a race ("R") nothing changes and false is returned.
bool BuildLapChartGrid(const SessionModel &model, const LapChartMarkOptions &options,
    const LapChartCarIndex &cars, LapChartGridText &grid);

// How the cells are painted: the display settings and the window's options.
struct LapChartDrawOptions
{
    TColor Window = Colors::White;
    TColor Title = Colors::Silver;
    TColor Shaded = Colors::Silver;
    int32_t RowsToShade = 1;
    TColor TeamCarColor = 0x00A5FF;
    TColor HighlightColor = 0x00A5FF;
    TColor DefaultCarColor = 0;
    TColor PitColor = 0x00A5FF;
    TColor AlternateTireColor = 0x0000FF;
    QString TeamCarNumber; // empty: no team car
    QString TeamCars; // comma-separated
    bool CarColors = false;
    bool HighlightTeamCars = false;
    QString SelectedCar; // empty: none
};

// The look of the data cell at grid row row (1 is the leader) holding text; carColor is the
// car's CarColor when it is in the field.
CellStyle LapChartCellStyle(const QString &text, int32_t row, std::optional<TColor> carColor,
    const LapChartDrawOptions &options);

// The cell table the view shows: the grid's row 0 as titles and rows 1 on as data rows, styled.
CellTable LapChartCells(const SessionModel &model, const LapChartCarIndex &cars,
    const LapChartGridText &grid, const LapChartDrawOptions &options);

// The nine texts of the detail panel.
struct LapChartDetails
{
    QString labNr;
    QString labDriver;
    QString labLap;
    QString labLapTime;
    QString labElapsedTime;
    QString labLeader;
    QString labBehindLeader;
    QString labCarInFront;
    QString labGapBehind;

    friend bool operator==(const LapChartDetails &, const LapChartDetails &) = default;
};

// The panel after selecting grid cell (column, row): all empty for a fixed cell or an empty
// one; the car's lap column - 1 with the gaps to the leader and to the car one row up (none in
// the leader's row); none when the cell's car is not in the field (the panel stays as it is).
// A lap or position entry that is missing empties the texts that need it.
std::optional<LapChartDetails> LapChartSelectCell(const SessionModel &model,
    const LapChartCarIndex &cars, const LapChartGridText &grid, int32_t column, int32_t row);

} // namespace vantrel
