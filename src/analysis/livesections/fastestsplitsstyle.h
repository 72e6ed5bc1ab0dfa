#pragma once

#include "analysis/livesections/livesectionsrow.h"
#include "analysis/results/gridstyle.h"
#include "common/celltable.h"
#include "platform/tcolor.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

class SessionModel;
struct TSectionTimes;

// How the cells of the fastest-splits grid look: the team car's section-delta colours in rows 2,
// 3, 5 and 6, the reference rows, the gain mark of the live row and the car-number colours,
// alignment and contrast. Worked out by the live-sections refresh right after the fill, under
// InputLock, so the view paints stored styles only.

struct SplitsStyleOptions
{
    GridStyleOptions Grid;
    TColor SessionBestColor = 0x00FF00;
    TColor DeltaR1Color = 0x0000FF;
    TColor DeltaR2Color = 0x0045FF;
    TColor DeltaR3Color = 0x00A5FF;
    TColor DeltaRColor = 0xCBC0FF;
    TColor DeltaGColor = 0x008000;
    LiveDeltaReference Delta = LiveDeltaReference::BestLap; // mnuVsBL, mnuVsBS, mnuVsP1
    bool VsSessionOptimal = true; // mnuvsOptimal
};

// The colour of one entry of a difference lap: ranks 1 to 3 their own colours, any other rank
// by the sign of the difference; rank 0 (or below) none.
std::optional<TColor> SplitDeltaColor(
    const SplitsStyleOptions &options, const TSectionTimes &entry);

// Styles every data cell of the fastest-splits table (data row 0 is grid row 1). liveTitles are
// the live-sections grid's titles of the same columns.
void StyleFastestSplits(CellTable &cells, SessionModel &model, const QStringList &liveTitles,
    const SplitsStyleOptions &options);

} // namespace vantrel
