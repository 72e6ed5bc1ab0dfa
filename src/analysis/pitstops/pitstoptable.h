#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <vector>

namespace vantrel {

class SessionModel;

// The pit stop analysis's table: one row per pit-lane passage of the cars of interest (in-lap,
// pit-lane and out-lap times, their total, the time lost against a base lap, the laps around
// the stop, ranks, the stint before it and the section times of the stop's laps), and one row
// per car at the chequered flag. Built from the live model only; the caller holds InputLock.
// Plain values; any thread.

// The table's fixed fields in their order; the section fields follow "TOD" and "Tire" and come
// before "Engine".
namespace PitStopField {
enum : int {
    P,
    Car,
    Driver,
    Stop,
    Lap,
    BaseLap,
    InLap,
    PitLane,
    OutLap,
    Total,
    Average,
    TimeLost,
    PitMinus4,
    PitMinus3,
    PitMinus2,
    PitMinus1,
    PitPlus1,
    PitPlus2,
    PitPlus3,
    PitPlus4,
    Flag,
    InRank,
    OutRank,
    ElapsedTime,
    GapOnTrack,
    LSP,
    GL,
    YL,
    FuelUsed,
    FuelEconomy,
    TOD,
    Tire,
    SectionsStart, // "IN-" fields of every section, then "OUT-" fields, then Engine
};
}

enum class PitStopFieldKind { Text, Integer, Float };

// The options of the window's menu that the build reads.
struct PitStopOptions
{
    bool ShowAll = false; // "Show All Cars"
    bool TimeLostVsLeader = false; // "Timelost vs. Leader"
    bool AddPitStopAtChecker = true; // "Add Pit Stop At Checker"
    bool ShowPrePitLaptimes = true; // "Show Pre Pit Laptimes"
    bool ShowPostPitLaptimes = true; // "Show Post Pit Laptimes"
    bool Floating = false; // the window has no parent: the caption lists the cars
    QString TeamCars; // the team car list, the user's own car first
};

// The layout of the table's columns for a track: the field names (section fields addressed by
// their section's index, "IN-0", "OUT-0", ...), the titles (section fields "IN-" + the section's
// name, or its alias when asked), the kind of each field and, per field, the index of its
// section (-1 for the fixed fields).
struct PitStopColumns
{
    QStringList fields;
    QStringList titles;
    std::vector<PitStopFieldKind> kinds;
    std::vector<int32_t> sections;
    int32_t sectionCount = 0;

    int32_t engine() const { return PitStopField::SectionsStart + 2 * sectionCount; }
    int32_t inSection(int32_t section) const { return PitStopField::SectionsStart + section; }
    int32_t outSection(int32_t section) const
    {
        return PitStopField::SectionsStart + sectionCount + section;
    }
    int32_t fieldIndex(const QString &field) const; // any letter case; -1 when none
};

PitStopColumns PitStopTableColumns(const SessionModel &model, bool aliases = false);

// One row: the values in the columns' order; a null value is an empty field.
using PitStopRow = QVariantList;

struct PitStopTable
{
    PitStopColumns columns;
    std::vector<PitStopRow> rows; // in the order of their elapsed times (empty ones first)
    QString caption; // "Pit Stops " and, floating with only some cars, their numbers
    // What could not be read (a missing lap, lap-chart row or leader): the fields that needed it
    // stay empty, the rest of the table is built.
    QStringList problems;
};

// Whether the pit lane shares the start/finish line: the totals take one base lap, the average
// is the total; otherwise two base laps and half the total.
bool PitLaneSharesStartFinish(const SessionModel &model);

// Builds the table over previous (rows of an earlier build of the same columns, kept: a row of a
// car and lap found again is updated field by field, unless its Pit+4 is already filled), then
// works out Total, Average and TimeLost. Reads LiveCompetitors, LiveSessionInfo, TrackData and
// the lap chart; changes nothing.
PitStopTable BuildPitStopTable(
    const SessionModel &model, const PitStopOptions &options, PitStopTable previous = {});

// TimeLost of a row from its Total and base lap by the layout's formula; null when either is
// missing or not above 0.
QVariant PitStopTimeLost(const QVariant &total, const QVariant &baseLap, bool sharedLine);

} // namespace vantrel
