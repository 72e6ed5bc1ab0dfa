#pragma once

#include "analysis/results/gridstyle.h"
#include "common/celltable.h"
#include "platform/tcolor.h"

#include <QString>

#include <cstdint>

namespace vantrel {

struct TCompetitorInfo;

// The live-sections painter's rules: how a data cell of the live-sections grid looks, from its
// column title, its text with the fill's marks, its row and the row's car. Worked out in the
// refresh that wrote the texts, so a repaint after scrolling shows the same cells. Pure; the
// caller holds InputLock while it passes model records.

struct LiveStyleOptions
{
    GridStyleOptions Grid;
    TColor SessionBestColor = 0x00FF00;
    TColor PersonalBestColor = 0xE6E0B0;
    TColor LappedCarColor = 0xC0C0C0;
    TColor FlashColor = 0x0000FF; // [Colors] Flash
    bool Race = false; // run type "R" of the live session
};

// The team car as the pit-window flash reads it.
struct LiveTeamCarFacts
{
    QString Status;
    int32_t FuelWindowLap = 0; // the last lap its fuel reaches; 0 unknown
    int64_t LastPitLap = 0;
    int32_t Laps = 0;
};

// The flash is due: the team car is running in a race with at most one lap of fuel left.
bool LiveFuelWindowFlash(const LiveTeamCarFacts &team, bool race);

// The row's look before any column rule: the shade band (gridRow 1 is the first data row), the
// team-car list, the flash (flashOn: the flash colour shows on this refresh) and car-colour rows.
// car is the row's car in the view's field, or null.
CellStyle LiveRowStyle(const LiveStyleOptions &options, int32_t gridRow, const QString &carNumber,
    const TCompetitorInfo *car, bool flashOn);

// The whole cell: the row's look, then the marks and column rules, the contrast, the alignment.
// The telemetry state of the row's car has no source in the model yet; telemetryState carries it.
CellStyle LiveCellStyle(const LiveStyleOptions &options, const CellStyle &row, const QString &title,
    const QString &text, const TCompetitorInfo *car, int32_t telemetryState = 0);

} // namespace vantrel
