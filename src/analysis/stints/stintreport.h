#pragma once

#include "store/tabledefinition.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

class SessionModel;

// The stint report's rows: one per stint of the chosen cars, taken from the live competitors
// (never the replay view), and the work table the report's grid shows them from (a temporary
// table on the main thread's session connection). The builders read and complete the live
// stints, so the caller holds InputLock.

// Which cars the report lists: the popup's two include items and the program's team-car list.
struct StintReportChoice
{
    bool IncludeFollowCars = false; // mnuIncludeFollowCars
    bool IncludeAllCars = false; // mnuIncludeAllCars
    QString TeamCars; // comma-separated, the team car first
};

// The car numbers whose stints a refresh lists, in order: the team-car list with Include Follow
// Cars, else the team car's number (none when no team car is set); with Include All Cars every
// live car, in array order, whose number begins neither with "E" nor with "SC" and that has a
// class name. Empty texts between commas name no car.
QStringList StintReportCars(const SessionModel &model, const StintReportChoice &choice);

// One row of the work table; an empty optional is a null field. Seconds are the session's
// elapsed seconds, times of day date-time values (days).
struct StintReportRow
{
    QString Car;
    QString Driver;
    double TOD_IN = 0;
    std::optional<double> TOD_OUT;
    double Elapsed_IN = 0;
    double Elapsed_OUT = 0;
    int32_t Lap_IN = 0;
    int32_t Lap_OUT = 0;
    int32_t InRank = 0;
    std::optional<int32_t> OutRank;
    std::optional<int32_t> Laps;
    double Average = 0;
    int32_t GL = 0;
    double GLapTime = 0;
    int32_t YL = 0;
    double YLapTime = 0;
    int32_t FL = 0;
    double FLapTime = 0;
    double Duration = 0;
    int32_t StintIndex = 0; // the stint's place in its car's list (not a field)
};

// The rows of a refresh, keyed by car and stint index, so two stints of one car that start on
// one lap stay two rows. A number no live car has is skipped; no car is ever added. Completes
// the stints' missing times of day first (CompleteStintTimesOfDay). The caller holds InputLock.
std::vector<StintReportRow> StintReportRows(SessionModel &model, const StintReportChoice &choice);

// The work table's name for this process: its decimal process id followed by "_DriveTimes".
QString StintReportTableName();

// The work table's fields in order: "Car" ... "Duration", "TimeInWindow".
QStringList StintReportFields();

// The work table: the fields with their kinds and sizes, and the indexes "Driver", "Lap"
// (Lap_IN), "ElapsedTime" (Elapsed_IN) and "TOD" (TOD_IN); temporary, left on "Lap".
TableDef StintReportTableDef(const QString &name);

// Replaces every row of the table (made first when the connection has none) with rows, in
// order, every value bound; "TimeInWindow" is -1. Throws DatabaseError.
void WriteStintReportTable(
    const QSqlDatabase &db, const QString &table, const std::vector<StintReportRow> &rows);

} // namespace vantrel
