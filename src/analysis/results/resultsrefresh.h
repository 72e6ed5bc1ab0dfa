#pragma once

#include "analysis/results/overlaytexts.h"
#include "analysis/results/resultscell.h"
#include "common/celltable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace vantrel {

class SessionModel;

// The refresh of the main window's session results grid: the order of the
// rows, every row's cells, the pit-lane line and the connection warnings, all
// worked out from the session model and the window's checks at one display
// tick. The caller holds the model lock (InputLock) for the whole pass and
// hands the cell table to the grid afterwards; nothing here touches a widget.
// The pass changes the model in two places only, through the model routines of
// model/resultsrepairs.h: qualifying positions in the QRank order and a
// scoreboard entry whose car holds another rank in the overall order.

// A sub-item of the "Classes" menu.
struct ResultsClassItem
{
    QString Caption;
    bool Checked = false;
};

struct ResultsRefreshInput
{
    // The grid's column codes, as the title row holds them.
    QStringList Codes;
    ResultsColumnOptions Options;

    // Sort items; the first checked one in this order wins, the overall
    // order when none is.
    bool SortByQRankPlus = false; // mnuSortByQRankPlus
    bool SortByNonTowRank = false; // mnuSortByNTR
    bool SortByQRank = false; // mnuSortbyQRank
    int32_t QRankLap = -1; // [QRank] Lap
    bool SortScoreboard = false; // mnuSortScoreboard

    // Sub-items of "Classes" ("My Class", "All" and one per class).
    std::vector<ResultsClassItem> ClassItems;

    FeedConnectionState Connection;
    // Seconds of the time of day; the warning blinks with them.
    int32_t ClockSecond = 0;
    // The overlay texts as they stand before the refresh.
    OverlayText CarsInPit;
    OverlayText Announcements;

    // The table the grid shows now. The QRank+ order keeps its row count, and
    // without a QRank+ lap the grid stays as it is.
    const CellTable *Previous = nullptr;
};

struct ResultsRefresh
{
    // Title cells hold the codes; data row r is the grid's row r + 1. Styles
    // are left at their defaults for the style pass.
    CellTable Cells;
    // Index in ViewCompetitors of the car each data row shows, -1 for a blank row.
    std::vector<int32_t> RowCars;
    OverlayText CarsInPit;
    OverlayText Announcements;
    // The main window's caption after a failure; empty when all went well.
    QString Caption;
    // Start position minus rank of every car, ascending; only while a column
    // reads "Imp" in the overall order.
    std::vector<int32_t> PositionGains;
    // Set when the QRank+ order had no lap to rank by: uncheck the item.
    bool UncheckSortByQRankPlus = false;
    // Cars whose status is "Active" among those the order visited.
    int32_t CarsOnTrack = 0;
};

// The grid's minimum: four car rows under the title row.
constexpr int32_t MinimumResultsRows = 4;

// The whole refresh. Applies the view switch first, then orders and fills the
// rows. A failing formatter empties its cell and the rest of its row and
// names the column in the caption; other failures end the pass with the
// caption "Error in UpdateScoreboard" and what was filled so far.
ResultsRefresh RefreshSessionResults(SessionModel &model, const ResultsRefreshInput &input);

// Fills one data row of `cells` for the car at `carIndex` of ViewCompetitors:
// the number column first (the first "Nr" column, letter case ignored, else
// column 2), then every column through its resolved formatter. Grows the table
// when the row lies beyond it. A failing formatter empties that cell and every
// cell after it (the number included) and returns the caption naming it;
// otherwise returns an empty text.
QString FillResultsRow(CellTable &cells, int32_t row, const TCompetitorInfo &car,
    const std::vector<ResolvedColumn> &columns, const QStringList &codes,
    const TSessionInfo &session, const ResultsCellContext &context);

// The data row the row fill picks for a car when it is given none: with
// "Sort by QRank" and a best-time order of more than one entry, the car's
// qualifying position, or the row after the order's last position when it
// has none; otherwise its rank. Grid rows, 1 upward.
int32_t ResultsRowForCar(const SessionModel &model, const TCompetitorInfo &car, bool sortByQRank);

} // namespace vantrel
