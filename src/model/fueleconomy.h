#pragma once

#include "model/competitorregistry.h"
#include "model/sessionmodel.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

class IniFile;

// A car's fuel model: green and yellow economy (mpg), tank capacity (US gallons), the laps by
// which it must stop (FuelWindows) and per lap the fuel used since its last stop (FuelUsed).
// "FuelEconomy.ini" in the data folder holds the defaults ("FuelEconomy") and each car's own
// figures ("Car_<number>"). The model always works in miles, gallons and mpg; metric displays
// convert at their edges. Callers hold InputLock where a car of the model is involved.

// mpg to litres per 100 km and back: the same division both ways.
inline constexpr double MpgLitresPer100Km = 235.21458432752723;
double MpgToLitresPer100Km(double value);

// The built-in defaults of the car model.
inline constexpr double DefaultFuelGreen = 3.25;
inline constexpr double DefaultFuelYellow = 7.0;
inline constexpr int32_t DefaultFuelPaceLaps = 2;

// A number of "FuelEconomy.ini": written with "." but also read with a decimal comma, as older
// files hold them; anything else (or no key) gives defaultValue.
double ReadFuelNumber(
    const IniFile &ini, const QString &section, const QString &key, double defaultValue);

// The car's green, yellow and capacity from its own section, then "FuelEconomy", then the
// built-in defaults and defaultCapacity. Car creation and getFuelEconomy both read this way.
void ReadCarFuelFigures(const IniFile &ini, TCompetitorInfo &car, double defaultCapacity);

// A car's fuel model read from "FuelEconomy.ini" in dataFolder, its pit-window laps counted back
// from the live session's RaceLaps and its lap fuel brought up to date (reading form). The car is
// a copy: its lap list still shares the model's buffer, so call with InputLock held. A live
// session without a track length returns the car unchanged.
TCompetitorInfo getFuelEconomy(
    const SessionModel &model, TCompetitorInfo car, const QString &dataFolder);

// The pit-window laps from the race laps alone (the race's last lap): empty without race laps,
// or when the capacity or green economy is not above 0.
void RebuildPitWindowLaps(const TSessionInfo &session, TCompetitorInfo &car);

// The lap fuel (LapList[].FuelUsed) after a read of the car's figures (Reading) or a save of the
// panel (Saving). Both recount the current stint from the last stop when the current lap's fuel
// is 0 or above the capacity; Reading leaves a car on its pit lap alone but zeroes a count above
// the capacity there. A car without laps gets the pace-lap fuel. Economies of 0 or less leave the
// lap fuel as it is: it cannot be counted.
enum class LapFuelForm { Reading, Saving };
void RefreshLapFuel(const TSessionInfo &session, TCompetitorInfo &car, LapFuelForm form);

// The fuel count (FuelUsed) of completed lap n as its lap record sets it (lap 0 keeps its own): a
// refuelling stop (a pit lap whose crossing of the pit-in line, pitInLine, was not under red)
// empties it; any other lap adds its use to lap n - 1's count, at the green economy when the lap
// ran under a racing flag ("G", "W" or "K") as lap 1 or after a green lap, else at the yellow
// one. An economy of 0 leaves the count as it is. The caller has checked that lap n is listed.
void CountLapFuel(
    TCompetitorInfo &car, int64_t n, const QString &flag, double trackLength, int32_t pitInLine);

// Every completed lap's fuel count of every car counted again from its laps in order, as their
// lap records counted it: a restored session, whose stored laps keep no fuel, shows the fuel
// the live session showed.
void RecountLapFuel(SessionModel &model);

// The Pit Stops tab's show step: cars with a green or yellow economy of exactly 0 take the given
// defaults, and the live session's pace laps, when 0, take paceLaps.
void FillFuelDefaults(SessionModel &model, double green, double yellow, int32_t paceLaps);

// What the Pit Stops tab's save stores: the panel's values in the model's units, and each grid
// row's car with its economies. Rows stop at the first green or yellow cell that is no number
// (Complete false): the rows before it are still stored, the file is not written.
struct FuelSaveRow
{
    int32_t Row = 0; // data row, from 0: the car at that index when its number matches
    QString Car;
    double Green = 0; // mpg
    double Yellow = 0;
};
struct FuelPanelSave
{
    // The "FuelEconomy" economy keys as typed; empty: written as the numbers below.
    QString GreenKey;
    QString YellowKey;
    double Green = 0; // mpg
    double Yellow = 0;
    double TrackLength = 0; // miles
    double Capacity = 0; // US gallons
    int32_t RaceLaps = 0;
    int32_t PaceLaps = 0;
    double Duration = 0; // seconds
    std::vector<FuelSaveRow> Rows;
    bool Complete = true;
};

// The save into the live session, its cars and ini ("FuelEconomy.ini" in memory; the caller
// writes it when save.Complete): the session's track length, race and pace laps and scheduled
// duration; per row the car (added when new) with both economies, the capacity, its file keys,
// its pit-window laps (with a track length and race laps) and its lap fuel (saving form).
void StoreFuelPanel(SessionModel &model, const FuelPanelSave &save, IniFile &ini,
    const CarSettingsFolders &folders);

// One line of an imported fuel economy CSV file. Values not above 0 were not given (a missing
// column or cell, or a text that is no number); economies are in mpg, the capacity in gallons.
struct FuelImportLine
{
    QString Car; // trimmed; a line without one takes the car of the line before
    std::optional<QString> Driver; // the file has a driver column
    QString ClassName;
    double Green = -1;
    double Yellow = -1;
    double Capacity = -1;
};

// The import into the live field and ini: each line's car (added when new) takes the values
// given, keeps the rest, takes the driver and class only when it has none; the economies given
// are written to the car's section. A car the full field cannot take is passed over.
void StoreFuelImport(SessionModel &model, const std::vector<FuelImportLine> &lines, IniFile &ini,
    const CarSettingsFolders &folders);

// Laps a tank of capacity lasts at economy over a lap of length, truncated; 0 when the figures
// are missing or absurd.
int32_t TankLaps(double capacity, double economy, double length);

// The lap by which the car must stop next, from its green economy, its capacity and the fuel its
// lap list says it used since its last stop; none without a green economy or without its
// current lap in the list. The value of the car's GreenFlagStops, worked out the same way for
// every session whatever windows are open.
std::optional<int32_t> NextStopLap(const TCompetitorInfo &car, double trackLength);

// The pit windows' writes into the displayed field, each under InputLock.
// A car whose fuel figures were missing takes the record getFuelEconomy returned.
void StoreFuelFigures(SessionModel &model, int32_t competitorIndex, const TCompetitorInfo &car);
// The lap by which the car must stop next.
void SetGreenFlagStops(SessionModel &model, int32_t competitorIndex, int32_t lap);
// A race running past its scheduled laps under green, yellow or red stretches the displayed
// race laps to the lap a car is on (laps from 6000 on are taken as faults and left alone).
void ExtendViewRaceLaps(SessionModel &model, int32_t currentLap);

} // namespace vantrel
