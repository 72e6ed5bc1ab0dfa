#pragma once

#include "analysis/livesections/livesectionsrow.h"
#include "common/celltable.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace vantrel {

class SessionModel;
struct TSessionInfo;

// The fastest-splits grid above the live sections: a reference lap (the session's best sections
// or P1's laps) against the team car's optimal and best laps, section by section, and the team
// car's lap in progress in the last row. Worked out by the live-sections refresh under InputLock
// from the live model; nothing here touches a widget. Through model routines the fill resolves
// the team car (TeamCarIndex, TeamCarInfo), pads its lists and may rebuild the session bests.

// The checks of the fastest-splits and live-sections popups and the values the fill reads.
struct FastestSplitsOptions
{
    bool VsSessionOptimal = true; // mnuvsOptimal; unchecked means mnuvsP1Optimal
    bool ShowLoss = false; // mnuShowLoss
    bool FLTAsPercentage = false; // mnuFLTAsPercentage
    bool HideDeltas = true; // mnuHideDeltas
    bool OnlyDeltas = false; // mnuOnlyDeltas
    // The reference of the last row's deltas; only BestLap, BestSplits and P1Lap apply here.
    LiveDeltaReference Delta = LiveDeltaReference::BestLap;
    bool ExcludeOtherClasses = true; // mnuExcludeOtherClasses
    bool ShowMinutes = true;
    int32_t LiveSectionDigits = 4;
    // Below 5 a share of P1's best lap, from 5 on a lap time in seconds.
    double DiffThreshold = 1.05;
};

// The values of one column: the references O and B, the team car's times C and E with their
// ranks G and H and loss totals L and M, the length behind them in miles and the live value.
// Times are in session time units, 0 for none.
struct SplitColumnValues
{
    int64_t O = 0;
    int64_t B = 0;
    int64_t C = 0;
    int64_t E = 0;
    double Length = 0;
    int32_t G = 0;
    int32_t H = 0;
    int64_t L = 0;
    int64_t M = 0;
    int64_t Live = 0;
};

// Rows 1 to 7 of one column (index 0 is row 1); an empty text is an empty cell.
using SplitColumnRows = std::array<QString, 7>;

// The cells of one time or speed column. speedForm: the column shows speeds (it still shows
// times when the length is 0). liveTitle: the same column's title in the live-sections grid,
// which decides whether row 7 is a delta. session gives TimeUnit, Decimals and Metric.
SplitColumnRows FillSplitColumn(const SplitColumnValues &values, bool speedForm,
    const QString &liveTitle, const FastestSplitsOptions &options, const TSessionInfo &session);

// The grid's rows under the titles: row 1 the reference optimal lap ... row 7 the live car.
inline constexpr int32_t FastestSplitsDataRows = 7;

struct FastestSplitsInput
{
    // The fastest-splits grid's titles and widths and the live-sections grid's titles, column
    // by column (the two grids share their columns).
    QStringList Titles;
    std::vector<int32_t> Widths;
    QStringList LiveTitles;
    FastestSplitsOptions Options;
};

// Writes rows 1 to 7 of cells (data row 0 is grid row 1) from the live model; cells no rule
// writes keep their text (the fixed labels of the layout). A failure throws and leaves the
// cells written so far. The caller holds InputLock.
void updateFastestSplits(SessionModel &model, CellTable &cells, const FastestSplitsInput &input);

} // namespace vantrel
