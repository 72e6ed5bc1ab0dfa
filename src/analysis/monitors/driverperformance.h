#pragma once

#include "common/celltable.h"
#include "store/tabledefinition.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

class SessionModel;
struct TCompetitorInfo;
struct WorkTableRows;

// The driver performance report: for every driver of the chosen cars the laps, the green-flag
// laps, the fastest lap and the averages of the fastest A and B laps, where A and B are lap
// counts (above 1) or fractions of the driver's laps (1 or less). Pure functions of their
// arguments, except those that take a database; the callers of those reading the model hold
// InputLock.

// One (Driver, Car) row of the report; times in seconds, 0 until enough laps exist.
struct DriverPerformanceRow
{
    QString Car;
    QString Driver;
    int32_t Laps = 0;
    int32_t GL = 0;
    double FastTime = 0;
    double Top_A = 0;
    double Top_B = 0;

    friend bool operator==(const DriverPerformanceRow &, const DriverPerformanceRow &) = default;
};

// A driver named in a car's stints.
struct DriverOfCar
{
    QString Driver;
    QString Car;
};

// The number of fastest laps a count asks for out of laps: the count rounded (halves to even)
// above 1, else that fraction of laps, rounded the same way.
int32_t ComparisonLapCount(double count, int32_t laps);

// The title of a Top column: "Top 3" for a count, "Top 25%" for a fraction.
QString ComparisonTitle(double count);

// The count's text in the laps-to-compare question: "3" or "25%".
QString ComparisonText(double count);
// An answer to that question: with "%" or "." a float ("%" removed, divided by 100 above 1),
// else a whole number; none when the text does not read.
std::optional<double> ParseComparisonCount(const QString &answer);

// The driver's row from the car's laps in fastest-first order; none when the driver has no
// timed lap. Lap times at or below 0 count in Laps (and GL when green) only.
std::optional<DriverPerformanceRow> DriverPerformanceOf(const TCompetitorInfo &car,
    const QString &driver, double countA, double countB, int64_t timeUnit);

// The rows of the drivers whose car is in the field, in the order given.
std::vector<DriverPerformanceRow> DriverPerformanceRows(const SessionModel &model,
    const std::vector<DriverOfCar> &drivers, double countA, double countB);

// The cars the report covers (BuildCarList). showAll is the "Show All Cars" check, which the
// rule checks when no car qualifies.
struct CarListChoice
{
    QString TeamCars; // comma-separated, the user's own car first
    bool ShowAll = false;
    bool ExcludeOtherClasses = true;
    QStringList CheckedClasses; // captions of the checked "Classes" items
};
QStringList DriverPerformanceCars(const SessionModel &model, CarListChoice &choice);

// The drivers of the cars' stints: every car number is a bound value, so any text is only a car
// number. Throws DatabaseError when the table cannot be read.
std::vector<DriverOfCar> ReadDriversOfCars(
    const QSqlDatabase &db, const QString &stintsTable, const QStringList &cars);

// The report's table: P, Car, Driver, Laps, GL, FastTime, Top_A, Top_B, a temporary table of
// the session connection.
QString DriverPerformanceTableName(int32_t tag);
QStringList DriverPerformanceFields();
TableDef DriverPerformanceTableDef(const QString &name);
// Writes the rows into the table, made when missing: a (Driver, Car) row already there is
// updated, never deleted. Throws DatabaseError.
void WriteDriverPerformanceTable(
    const QSqlDatabase &db, const QString &table, const std::vector<DriverPerformanceRow> &rows);

// Cell options and rules of the report's grid over the work-table grid's default cells.
struct DriverCellOptions
{
    bool ShowMinutes = true;
    int32_t Decimals = 3;
    TColor WindowColor = Colors::White;
    TColor ShadedColor = 12632256;
    TColor TeamCarColor = 42495;
    TColor HighlightColor = 42495;
    TColor FontColor = Colors::Black;
    QString TeamCars;
    bool CarColorRows = false;
    int32_t DefaultCarColor = 0;
    double CountA = 3;
    double CountB = 10;
};
// P numbers the rows; rows are banded and the team cars highlighted; floats are times. The
// caller holds InputLock (the cars' colours are read).
void DriverPerformanceCells(const SessionModel &model, const WorkTableRows &rows,
    CellTable &cells, const DriverCellOptions &options);

// The width of a column by its title, textWidth measuring a text in the grid's font.
int32_t DriverPerformanceColumnWidth(
    const QString &field, const std::function<int32_t(const QString &)> &textWidth);

} // namespace vantrel
