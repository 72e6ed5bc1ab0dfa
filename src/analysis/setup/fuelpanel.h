#pragma once

#include "common/celltable.h"
#include "model/fueleconomy.h"
#include "platform/tcolor.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

class IniFile;

// The fuel economy panel of the setup window's Pit Stops tab: the texts its boxes and grid show,
// the checks and conversions when a box is left, what a save stores, and the grid's CSV export
// and import. The model stays in miles, US gallons and mpg; a metric display shows km, litres
// and litres per 100 km. Texts use the default QLocale's decimal separator. Pure functions; any
// thread.

// The panel's defaults where "FuelEconomy.ini" holds none.
inline constexpr double FuelPanelGreen = 3.2;
inline constexpr double FuelPanelYellow = 8.0;

// A number as the panel's boxes and grid cells are typed (the locale's format, or "."); nothing
// for any other text.
std::optional<double> ReadFuelText(const QString &text);

// An economy box or cell in mpg: the value itself, or litres per 100 km turned into mpg. A
// metric value of 0 or less cannot be turned: it gives 0 (not set).
double FuelEconomyMpg(double shown, bool metric);
// An economy in mpg as shown: "0.0" in metric display for an economy that is not set.
QString FuelEconomyText(double mpg, bool metric, int32_t precision, int32_t decimals);

// What the tab shows on its show step, from the file and the session.
struct FuelPanelShow
{
    QString EconomyUnits; // "L/100Km" or "MPG"
    QString PerLapUnits; // "L/Lap" or "g/Lap"
    QString Green;
    QString Yellow;
    QString TrackLength;
    QString Capacity;
    QString GridTitle; // the economy columns' title: "(L/100Km)" or "(mpg)"
    QString DistanceUnits; // "Km" or "Miles"
    QString CapacityUnits; // "L" or "Gallons"
    // The file's defaults, which cars without an economy take.
    double DefaultGreen = FuelPanelGreen;
    double DefaultYellow = FuelPanelYellow;
    int32_t PaceLaps = DefaultFuelPaceLaps;
};
FuelPanelShow FuelPanelShowTexts(
    const IniFile &ini, bool metric, double trackLength, double capacity);

// One car of the fuel grid, read from the field after its missing economies were filled.
struct FuelGridCar
{
    QString Number;
    QString LastName;
    QString Driver;
    QString FirstName;
    double Green = 0;
    double Yellow = 0;
    TColor CarColor = 0;
    TColor PenColor = 0;
};
// The grid: "Car", "Driver" and the green and yellow economy (the car's own file keys, else the
// car's figures), at least one row. A car whose colour differs from defaultCarColor shows its
// number in its colours; the economy columns are lime and yellow, titles included.
CellTable FuelEconomyCells(
    const std::vector<FuelGridCar> &cars, const IniFile &ini, bool metric, TColor defaultCarColor);

// The boxes a check reads and rewrites.
struct FuelPanelBoxes
{
    QString Green;
    QString Yellow;
    QString PerLapGreen;
    QString PerLapYellow;
    QString PerTankGreen;
    QString PerTankYellow;
    QString Capacity;
    QString TrackLength;
    QString TotalLaps;
    QString PaceLaps;
};

enum class FuelBox {
    Green,
    Yellow,
    PerLapGreen,
    PerLapYellow,
    PerTankGreen,
    PerTankYellow,
    Capacity,
    TrackLength,
    TotalLaps,
    PaceLaps,
    YellowLaps,
};

enum class FuelCheckOutcome {
    Done, // the boxes and values below hold; the panel is saved next
    NotNumeric, // "Value must be numeric": the focus goes back to the box left
    // Message names a track length, race-lap or pace-lap text that is no number, or a lap count
    // no race can have
    BadNumber,
    BadFigures, // an economy or capacity is no number: the focus goes to the capacity, silently
};

struct FuelCheck
{
    FuelCheckOutcome Outcome = FuelCheckOutcome::Done;
    QString Message;
    // Stored from the step that reached them on, also when a later step stops the check.
    std::optional<double> TrackLength; // miles
    std::optional<int32_t> RaceLaps;
    std::optional<int32_t> PaceLaps;
    std::optional<double> Capacity; // gallons
    // Done only.
    FuelPanelBoxes Boxes;
    std::optional<QString> StopsText;
};

// Leaving box `sender` (whose text is in boxes, or yellowLapsText for the calculator's yellow
// laps). With `changed` set, a per-lap or per-tank entry drives its economy. raceLaps and
// paceLaps are the session's before the check.
FuelCheck CheckFuelBox(FuelBox sender, const FuelPanelBoxes &boxes, const QString &yellowLapsText,
    bool metric, bool changed, int32_t raceLaps, int32_t paceLaps);

struct FuelSaveTexts
{
    FuelPanelBoxes Boxes;
    QString Duration;
    // Grid rows: car, green and yellow cells.
    std::vector<QStringList> Rows;
};
// What a save stores, read from the boxes and the grid rows (car, green and yellow cells).
// Nothing when a box the save reads is no number: then nothing is stored.
std::optional<FuelPanelSave> ReadFuelPanelSave(const FuelSaveTexts &texts, bool metric);

// The grid as a CSV file: the title row with the economy titles named for the unit
// ("GREEN(MPG)", "YELLOW(MPG)" or "Green(L/100KM)", "Yellow(L/100KM)"), then one quoted line a
// row, lines ended with CR LF.
QString FuelEconomyCsvText(const QStringList &titles, const std::vector<QStringList> &rows);

// Imported car numbers, drivers and classes are cut to this length.
inline constexpr qsizetype FuelImportTextLength = 64;

// The file's lines after its title row; lines before the first car and empty lines are
// skipped. hasHeader tells whether the file had a title row at all.
std::vector<FuelImportLine> ParseFuelEconomyCsv(const QString &text, bool *hasHeader = nullptr);

// Reset: "FuelEconomy.ini" in dataFolder becomes "FuelEconomy.bak" (replacing an older backup).
// False when there was no file or it could not be moved.
bool BackUpFuelEconomyFile(const QString &dataFolder);

} // namespace vantrel
