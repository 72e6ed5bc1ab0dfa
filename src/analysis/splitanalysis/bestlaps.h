#pragma once

#include "model/feedrecords.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

class SessionModel;
struct TCompetitorInfo;

// The best-lap window's table and its computation: per car (or, from the session database,
// per car and driver) one chosen lap (the plain fast lap, the best non-tow lap or the best lap
// without push-to-pass use) with that very lap's section times, their deltas and ranks, the
// lap's context and some of the car's. The window keeps the table between computations; its
// section fields are fixed when it is built and a computation only refills the rows. The
// computation reads the model: the caller holds InputLock for the whole call.

// A missing section time of the live mode: sorts after every timed car, shows empty.
inline constexpr int64_t MissingLapSection = 3599999;

// A track section the table has fields for, where the track list had it at the build.
struct BestLapSection
{
    int32_t Position = 0; // index in TrackData.SectionList
    QString Name;
    QString Type;
    double Length = 0;
};

struct BestLapSectionValues
{
    std::optional<int64_t> Value; // the chosen lap's section time
    std::optional<int64_t> Delta; // time units, or thousandths of mph (km/h) for a speed section
    std::optional<int64_t> Rank; // SR: 1 = fastest
};

// One row; an empty optional is a field never written (Null).
struct BestLapRow
{
    int32_t IDX = 0;
    std::optional<int64_t> Rank;
    QString No;
    std::optional<QString> SessionCode;
    QString Driver;
    std::optional<int64_t> BestTime;
    std::optional<int64_t> Delta;
    std::optional<int64_t> FL;
    std::optional<int64_t> ElapsedTime;
    std::optional<int64_t> TOD;
    std::optional<int64_t> Laps;
    std::optional<int64_t> LapTime;
    std::optional<int64_t> Average;
    std::optional<int64_t> FLT; // "± FLT"
    std::optional<int64_t> PTS;
    std::optional<int64_t> PTime;
    std::optional<int64_t> PT; // "± PT"
    std::optional<QString> Engine;
    std::optional<int64_t> Tow;
    std::optional<int64_t> P2P;
    std::vector<BestLapSectionValues> Sections; // one per table section
    std::optional<QString> Tire;
    std::optional<double> Track;
    std::optional<double> Ambient;
    std::optional<double> Humidity;
    std::optional<double> Pressure;
    std::optional<double> WindSpeed;
    std::optional<QString> WindDirection;
};

struct FastestLapsTable
{
    bool Exists = false;
    QString Name; // the process id and "FastestLaps": two running copies never share it
    std::vector<BestLapSection> Sections;
    std::vector<BestLapRow> Rows; // in IDX order
};

// "4711FastestLaps" for process 4711.
QString FastestLapsTableName(qint64 processId);

// The table section of the track section at position named name; -1 when the table has none.
int32_t BestLapTableSection(const FastestLapsTable &table, int32_t position, const QString &name);

// A field by its name: "IDX", "Rank", "No", "SessionCode", "Driver", "BestTime", "Delta", "FL",
// "ElapsedTime", "TOD", "Laps", "LapTime", "Average", "± FLT", "PTS", "PTime", "± PT",
// "Engine", "Tow", "P2P", "Tire", "Track", "Ambient", "Humidity", "Pressure", "WindSpeed",
// "WindDirection", or a section field by position ("S3", "Delta3", "SR3"), letters without
// regard to case. Null for a field never written; nullopt for a name of no field.
std::optional<QVariant> BestLapField(
    const FastestLapsTable &table, const BestLapRow &row, const QString &name);

// The rows in the order of an index on sortField and, when not empty, secondField (each a field
// name, optionally followed by " DESC"): Null first ascending, texts without regard to case,
// equal keys in IDX order. nullopt when a name is no field of the table.
std::optional<std::vector<int32_t>> OrderBestLaps(
    const FastestLapsTable &table, const QString &sortField, const QString &secondField = {});

// The popup items the computation reads.
struct BestLapChecks
{
    bool ShowAll = false; // mnuShowAll
    bool ShowByDrivers = false; // mnuShowByDrivers
    bool ExcludeP2PLaps = false; // mnuExcludeP2PLaps
    bool UseDatabase = false; // mnuUseDatabase
    bool CombineQualifying = false; // mnuCombineQualifying
    bool ShowSpeed = false; // mnuShowSpeed
    bool DeltaVsBestSectionTime = false; // mnuDeltavsBestSectionTime
};

struct BestLapRun
{
    QString Caption;
    TLapTimes ReferenceLap; // the lap the deltas are taken against
    bool Rebuilt = false; // the table was built anew: the grid takes new titles
    // No row came out with Show All Cars unchecked: the run checked it (checks.ShowAll is set)
    // and ran again. The window checks the item.
    bool ShowAllChecked = false;
};

// The whole computation. rebuild: Refresh, an option change or a section the table lacks (the
// table is built anew from the track's sections); otherwise an existing table is refilled.
// floating: a docked window takes the short caption. Throws DatabaseError when the database
// mode cannot read the session database.
BestLapRun ComputeBestLaps(const SessionModel &model, const QSqlDatabase &db, BestLapChecks &checks,
    FastestLapsTable &table, bool rebuild, bool floating);

// The caption: "F4 - Best Lap Analysis", "F4 - Driver Best Lap Analysis" or with the tow filter
// "F4 - Best Non-Tow Lap Analysis (" threshold " )", then, floating and with elapsed time above
// 0, " [" session " at " elapsed "]".
QString BestLapCaption(const SessionModel &model, bool showByDrivers, bool floating);

// The lap the deltas are taken against: the best lap of the car first in the overall order
// (in a race the fastest best lap of the field, whatever the feed's best-time order says; with
// Combine Qualifying in a "Q" run the best-time P1's), the
// best-valid-lap P1's non-tow lap with the tow filter; the session's best sections when that
// lap lacks a section.
TLapTimes BestLapReference(const SessionModel &model, bool combineQualifying);

// The chosen lap of a car in the live mode: with Exclude P2P Laps the fastest lap without
// push-to-pass use (and, with the tow filter, out of the tow), else the best non-tow lap with the
// tow filter, else the fast lap. An empty lap when there is none.
TLapTimes ChosenBestLap(const SessionModel &model, const TCompetitorInfo &car, bool excludeP2P);

// What Invalidate Fast Lap offers to strike for the car at index of LiveCompetitors: with the
// tow filter its best non-tow lap, else its fast lap; none when that is no lap of the car (lap
// 0 included: there is nothing to strike).
struct FastLapStrike
{
    int32_t Lap = 0;
    QString Question;
};
std::optional<FastLapStrike> FastLapToStrike(const SessionModel &model, int32_t index);

} // namespace vantrel
