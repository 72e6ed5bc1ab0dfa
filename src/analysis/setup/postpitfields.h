#pragma once

#include <QString>

#include <optional>

namespace vantrel {

// How the post-pit-car window orders the team car list and works out its fuel calculator.
// Pure functions; texts in the default QLocale's format. Any thread.

// The team car list after car was typed into the Team Car box: car first, then the list
// without its first occurrence of car. The main window's list normalisation removes the comma
// that an empty list leaves at the end.
QString MoveTeamCarFirst(const QString &teamCarNumbers, const QString &car);

// One row of the fuel calculator (green or yellow): economy, fuel per lap and laps per tank as
// the boxes show them (litres, L/100 km and litres per lap in metric display; gallons, mpg and
// gallons per lap otherwise), fixed with 3 decimals.
struct FuelRowTexts
{
    QString Economy;
    QString PerLap;
    QString PerTank;
};
enum class FuelRowBox : uint8_t { Economy, PerLap, PerTank };
// The row after its box was left with value (as shown), on a tank of capacity (as shown) and a
// lap of lengthMiles. Nothing when the row cannot follow from them: an economy or per-lap
// value of 0 or less, a per-tank value, capacity or track length of 0 or less (each would
// divide by zero).
std::optional<FuelRowTexts> FuelCalculatorRow(
    FuelRowBox box, double value, double capacity, double lengthMiles, bool metric);

// The note shown when a metric green economy is left: the box's text, its value in mpg.
QString MetricEconomyNote(const QString &text, double litresPer100Km);

// A fuel figure as the calculator shows it: fixed with 3 decimals.
QString FuelCalculatorText(double value);

} // namespace vantrel
