#pragma once

#include "analysis/results/gridstyle.h"
#include "analysis/results/heatmap.h"
#include "common/celltable.h"
#include "platform/tcolor.h"

#include <cstdint>
#include <vector>

namespace vantrel {

class SessionModel;

// The colours of the session results grid, worked out in the refresh that wrote the texts so
// that painting never reads the session model. The caller holds InputLock for the whole call.

// The results grid's colour settings and checks, copied from the main window at each refresh.
struct ResultsStyleOptions
{
    GridStyleOptions Grid;
    TColor LappedCarColor = 0xC0C0C0;
    TColor SessionBestColor = 0x00FF00;
    TColor PersonalBestColor = 0xE6E0B0;
    TColor WarnColor = 0x00A5FF;
    TColor AlertColor = 0x0000FF;
    // How long a start/finish crossing marks the car's name, in time units; a value between 0
    // and 1 is a share of a lap; 0 switches the mark off.
    double HoldTime = 50000.0;
    double FuelCapacity = 18.5; // tank size, US gallons, for a car not in the live field
    TColor AlternateTireColor = 0x0000FF;
    TColor PitLaneColor = 0x00A5FF;
    bool ExcludeOtherClasses = true;
    bool HeatMap = false;
};

// What the results pass hands over besides the cell texts.
struct ResultsStyleInput
{
    // Per data row the index in ViewCompetitors of the car the pass wrote there, -1 for a row
    // no car fills. Rows past its end have no car.
    std::vector<int32_t> RowCars;
    // Every car's StartPosition minus Rank, ascending; empty unless the grid has an "Imp" column.
    std::vector<int32_t> PositionGains;
    ArrayOfHeatMap HeatMapScale;
};

// Fills the style of every title and data cell of table from its text, its column code (the
// title text) and the row's car. A cell whose style fails keeps its row's colours without text
// and is listed in the result; the other cells are styled as usual.
std::vector<CellStyleFailure> StyleResultsTable(CellTable &table, const SessionModel &model,
    const ResultsStyleInput &input, const ResultsStyleOptions &options);

} // namespace vantrel
