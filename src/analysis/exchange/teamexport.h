#pragma once

#include "analysis/exchange/cellops.h"
#include "common/colorutils.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace vantrel {

class SessionModel;

// The nineteen fields of the team live export, in the order one lap row writes them.
enum class TeamField {
    Lap,
    Driver,
    LapTime,
    TrackStatus,
    TOD,
    TopSpeed,
    ElapsedTime,
    Position,
    Status,
    PitStatus,
    PitInTime,
    PitOutTime,
    LapsDown,
    DiffOnTrack,
    P2P,
    Tire,
    GapBehind,
    Diff,
    GapAhead,
};
constexpr int TeamFieldCount = 19;

// One field or summary cell of the page: its box, its sheet drop-down's text and its cell text.
struct TeamExportCell
{
    bool on = false;
    QString sheet;
    QString cell;
};

// The page's choices as the window read them, and the sheet names its drop-downs list.
struct TeamExportOptions
{
    std::array<TeamExportCell, TeamFieldCount> fields;
    QStringList sheetNames; // the drop-downs' items, in workbook order
    bool title = true;
    bool initials = false;
    bool lapTimeMinutes = true;
    bool elapsedTimeMinutes = true;
    bool colorCells = true;
    bool byClass = false;
    TColor titleColor = 12632256;
    TColor alternateTireColor = 0;
    // Summary cells.
    TeamExportCell teamAverage;
    TeamExportCell teamLaps;
    TeamExportCell p1Average;
    TeamExportCell p1Laps;
    QString p1UpdateInterval = QStringLiteral("1");

    TeamExportCell &field(TeamField f) { return fields[size_t(f)]; }
    const TeamExportCell &field(TeamField f) const { return fields[size_t(f)]; }
};

// What a lap-chart gap rule asks to be written.
struct TeamGapOutcome
{
    enum class Kind { Nothing, Number, Text };
    Kind kind = Kind::Nothing;
    double seconds = 0;
    QString text;
    bool note = false; // the progress caption is shown

    bool operator==(const TeamGapOutcome &) const = default;
};

// The four lap-chart rules for lap n of the team car (an entry of its LapList).
TeamGapOutcome DiffOnTrackValue(const SessionModel &model, int32_t n);
TeamGapOutcome GapBehindValue(const SessionModel &model, int32_t n, bool byClass);
TeamGapOutcome DiffValue(const SessionModel &model, int32_t n, bool byClass);
TeamGapOutcome GapAheadValue(const SessionModel &model, int32_t n, bool byClass);

// The sheet a drop-down's text names among the listed names (letter case ignored), in the
// workbook's spelling; empty when it names none, and the field is skipped.
QString TeamExportSheet(const TeamExportOptions &options, const QString &dropDownText);

// What one lap row built: whether it wrote anything and whether a rule asked for the caption.
struct TeamLapRow
{
    bool written = false; // false: no team car, no such lap or no lap time; nothing was added
    bool note = false;
};

// The cells of lap `lap` of the team car, appended to `out` field by field. Reads the model
// (InputLock held by the caller). Gap Ahead's rewrite of the previous lap's cell is added as
// an operation the workbook layer applies only over an empty or "-" cell.
TeamLapRow UpdateLap(
    const SessionModel &model, const TeamExportOptions &options, int32_t lap, CellOperations &out);

// The titles above the enabled fields, each filled with the title colour and a readable font.
// Nothing without "Title" or a team car.
void LiveTitles(const SessionModel &model, const TeamExportOptions &options, CellOperations &out);

// The summary step: the team car's average and laps, and the leader's every M laps counted
// from lastLapP1Updated.
void TeamExportSummary(const SessionModel &model, const TeamExportOptions &options,
    int32_t lastLapP1Updated, CellOperations &out);

// An interval typed in a box: a whole number of at least 1, else 1.
int32_t TeamExportInterval(const QString &text);

// The laps the tick writes: from lastLapUpdated + 1 to the team car's laps when the laps since
// the last written one are a multiple of the interval, else none (first > last).
struct TeamLapSpan
{
    int32_t first = 1;
    int32_t last = 0;
};
TeamLapSpan TeamExportLapsDue(int32_t teamLaps, int32_t lastLapUpdated, const QString &interval);

// "Populate CELLS": the cell texts of fields 1 to 18 columns right of the Lap cell, on its
// row, in the page's order (Lap, Driver, Lap Time, ... Pit Out Time).
QStringList TeamExportPopulatedCells(const QString &lapCell);

} // namespace vantrel
