#pragma once

#include "analysis/pitstops/pitwindowsaxis.h"
#include "common/celltable.h"
#include "platform/tcolor.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace vantrel {

class SessionModel;
struct TCompetitorInfo;

// The pit windows' refresh: per shown car one row of the stop table (position, number, name,
// total pit time, fuel left, next stop and stops required, then each stop newest first) and the
// items of the pit-window picture beside it in lap terms (stint bars, stop markers, windows,
// position markers). Runs under InputLock over the displayed field; the window paints the
// cells and items afterwards without the lock.

// The popup's options the refresh reads.
struct PitWindowsOptions
{
    bool DrawAllPitStops = true;
    bool DrawTireType = true;
    bool DrawDriver = false;
    bool DrawPitLap = false;
    bool IncludeStintlength = true;
    bool ShowAllCars = true;
    bool UseIndividualMaxLaps = true;
    bool ShadeRows = true;
    bool FullName = true;
    bool CarColorRows = false;
    bool ZoomIn = false;
};

// Program settings and colours (stored colour values).
struct PitWindowsSettings
{
    QString TeamCars; // comma-separated, the own car first
    TColor TeamCarColor = 42495;
    TColor HighlightColor = 42495;
    TColor ShadedColor = 12632256;
    TColor TitleColor = 12632256;
    TColor FormColor = Colors::White; // the grid's and the picture's background
    TColor FontColor = Colors::Black;
    int32_t RowsToShade = 1;
    int32_t GrowFont = 0;
    int32_t PitStopDigits = 4;
    double DefaultFuelCapacity = 18.5;
};

// A car's fuel figures loaded when its green economy is 0 (the setup dialog's reader, or a
// test's own figures).
using FuelEconomySource = std::function<TCompetitorInfo(const TCompetitorInfo &car)>;

enum class PitItemKind : uint8_t {
    WindowBar, // the laps in which a stop can be made; StartLap .. EndLap
    StintBar, // a stint from StartLap, StintLength laps, with its stop marker when finished
    PositionMarker, // the car at CurrentLap
};

// One element of a car's row in the picture.
struct PitWindowItem
{
    int32_t Row = 0; // data row of the table (0 = the first row under the titles)
    PitItemKind Kind = PitItemKind::WindowBar;
    QString RegNr;
    int32_t StartLap = 0;
    int32_t EndLap = 0;
    int32_t CurrentLap = -1;
    int32_t StintLength = 0;
    bool Refuel = false;
    QString TireType; // "P", "A", "W" or empty
    TColor Brush = Colors::White; // window bar: the team, highlight or form colour
    // Position marker: the status colour, its label (empty for "PPS"), and the projected
    // finish lap (0 for none).
    TColor MarkerColor = Colors::Silver;
    QString MarkerText;
    int32_t FinishLap = 0;
    // Stint bar: whether the stint ended at a stop (a marker is drawn) and the marker's text.
    bool StopMarker = false;
    QString StopText;
    // Stint bar in the driver mode: the driver's place in the car's list (-1: no driver bar).
    int32_t DriverIndex = -1;
};

struct PitWindowsPicture
{
    PitAxisInputs Axis;
    // Laps whose leader ran under yellow (index = lap), for the header band in a race.
    std::vector<bool> CautionLaps;
    std::vector<PitWindowItem> Items;
};

// What the table keeps between refreshes: rows are only added and emptied.
struct PitWindowsTable
{
    CellTable Cells {0, 8};
};

struct PitWindowsResult
{
    bool CheckShowAllCars = false; // no car was shown: the next refresh shows them all
    PitWindowsPicture Picture;
};

// The titles of the stop table's columns: "", "Nr", "Name", "Total", "Fuel", "Next(#Rq)",
// "Stop N", "Pit Time", then "Stop -<k>" and "Pit Time" for each older stop.
QString PitStopTitle(int32_t column);

// One refresh (UpdatePitStops): fills table over the displayed field and returns the picture.
// Without a track length (a session whose track is not known yet, or imported from reports that
// give none) the cars, their stops and their fuel are listed, but no next stop, window or tank
// count, which are all counted in laps of the track. Writes into the model only through the model's pit-window routines: a car's loaded fuel
// figures, its next stop lap (GreenFlagStops), its fuel windows when empty, and the displayed
// race laps of a race run long. Call with InputLock held.
PitWindowsResult UpdatePitStops(SessionModel &model, PitWindowsTable &table,
    const PitWindowsOptions &options, const PitWindowsSettings &settings,
    const FuelEconomySource &fuelEconomy);

// The fuel in a car as the Fuel cell shows it ("11.1 g", "42.1 L"); empty without figures.
QString FuelInCarText(const TCompetitorInfo &car, bool metric);

} // namespace vantrel
