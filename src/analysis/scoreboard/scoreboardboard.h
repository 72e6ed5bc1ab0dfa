#pragma once

#include "analysis/scoreboard/scoreboarddraw.h"
#include "common/celltable.h"
#include "platform/tcolor.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <array>
#include <cstdint>
#include <vector>

namespace vantrel {

class SessionModel;

// What a board reads of its window: the popup's checks and the program's settings.
struct ScoreboardOptions
{
    bool AutoDisplayMode = true;
    bool ShowAll = true;
    bool ShowSpeed = false;
    // The first position shown; 0 shows every car.
    int32_t TopRow = 0;
    // With TopRow: the data rows that fit the window.
    int32_t VisibleRows = 0;
    // The main results grid's "Digits", for the team-car gap texts.
    int32_t ResultsDigits = 4;
    // Points by position, for a race's "PTS" (the display templates' points table).
    std::vector<int32_t> PointsTable;
    // The look of the cells: the title row, the shading bands, the window's colours.
    bool ShadeRows = true;
    int32_t RowsToShade = 1;
    TColor Title = 0xC0C0C0;
    TColor Shaded = 0xC0C0C0;
    TColor Window = Colors::White;
    TColor Text = Colors::Black;
    TColor AlternateTire = 0x0000FF;
    // The team and car colours of the rows; the default car colour is the model's.
    QString TeamCars;
    TColor Highlight = 0x00A5FF;
    TColor TeamCar = 0x00A5FF;
    // Time units a crossing symbol stays outside races.
    double CrossingHighlightTime = 50000;
};

// One row of the board: the values of its fields (a null value is an empty field).
struct ScoreboardRow
{
    std::array<QVariant, 96> Values;
};

// The two grids of one fill: the first grid and, on a split board, the second (right half).
// Titles are the column codes; data row 0 is grid row 1.
struct ScoreboardCells
{
    CellTable Grid1;
    CellTable Grid2;
};

// The session panel's value texts and flag picture.
struct ScoreboardPanelValues
{
    QString Session;
    QString SessionTime;
    QString TimeToGo;
    QString GreenTime;
    QString YellowTime;
    QString YellowPeriods;
    QString TimeOfDay;
    QString TotalLaps;
    QString FlagFile; // under the data folder, e.g. "images/flag_green.png"
};

// One scoreboard window's board: a row per car, kept between rebuilds and updated in place by
// its key (number, transponder and, for qualifying runs, the run id), ordered by the window's
// index and filtered by its top row. rebuild() and fill() read the session model, so the caller
// holds InputLock; the cells they give are then painted without it. Owned by its window; one
// thread at a time.
class ScoreboardBoard
{
public:
    // Empties the board (Refresh, a new session or column set).
    void clear();
    // Updates a row for every car the board shows. Returns false when the board is empty while
    // only selected cars are shown: the window then shows all cars.
    bool rebuild(const SessionModel &model, const ScoreboardOptions &options);
    // The grids' cells of the rows in board order: columns are the codes of the first grid;
    // split gives the second grid its half of the rows.
    ScoreboardCells fill(const SessionModel &model, const QStringList &columns, bool split,
        const ScoreboardOptions &options) const;
    // The panel's values of the session on view.
    static ScoreboardPanelValues panel(const SessionModel &model);

    // The index that orders the rows: a field name, with " DESC" for descending; the tie-break
    // orders rows the index finds equal.
    QString SortIndexName = QStringLiteral("P");
    QString TieBreakName;
    // The car with the greatest elapsed time at the last rebuild.
    QString OnTrackCar;

    // A double click on a header: another column orders by it with the old order as the
    // tie-break; the same column turns between ascending and descending ("POS" is "P"). A code
    // that names no field keeps the order. Returns whether the order changed.
    bool sortByHeader(const QString &headerCode);

    int32_t rowCount() const { return int32_t(m_rows.size()); }
    // The rows in board order under the top-row filter (indexes into the rows).
    std::vector<int32_t> order(int32_t topRow) const;
    // A row's field by name (null for an unknown name).
    QVariant value(int32_t row, QStringView field) const;

private:
    int32_t locate(const QString &nr, int32_t resultId, int32_t qualId, int32_t keyKind) const;

    std::vector<ScoreboardRow> m_rows;
    int64_t m_nextIdx = 1;
};

} // namespace vantrel
