#pragma once

#include "common/celltable.h"
#include "platform/tcolor.h"

#include <QString>

#include <cstdint>

namespace vantrel {

struct TCompetitorInfo;

// The scoreboard's drawing rules that need no car: the header labels and sort marks, the
// shading bands and the colours of the tyre and status cells. Pure functions; any thread.

// The header label of a column code: "OR" and "QRank" read "P", "QLaps" "NL", and "QTotal"
// "Avg. SPD" while speeds are shown; any other code reads as itself.
QString ScoreboardHeaderLabel(const QString &code, bool showSpeed);

enum class ScoreboardSortMark : uint8_t { None, Ascending, Descending };

// The mark of a header by its code (not its label) and the board's index name: "POS" takes the
// marks of "P".
ScoreboardSortMark ScoreboardSortMarkOf(const QString &code, const QString &sortIndexName);

// Whether grid row (1 = the first car row) lies in a shaded band of rowsToShade rows (bands
// from row 1 plain, shaded, plain, ...; a count below 1 counts as 1).
bool ScoreboardRowShaded(int32_t gridRow, int32_t rowsToShade);

struct ScoreboardCellColors
{
    TColor Background;
    TColor Font;
};

// A tyre cell by its first letter: "A" on the alternate-tyre colour, "P" white on black, "W"
// white on blue, any other black on white.
ScoreboardCellColors ScoreboardTireColors(const QString &text, TColor alternateTire);

// A status cell: "In Pit" white on red, "Active" the window's text colour, any other silver, on
// the row's background.
ScoreboardCellColors ScoreboardStatusColors(
    const QString &text, TColor rowBackground, TColor windowText);

// The colour of a car's last crossing by the first letter of its track status: "G" lime, "Y"
// yellow, "R" red, "C" black, "K" black (lime for the gained-position arrow), "U" white, any other
// or none lime.
TColor TrackStatusColor(const QString &trackStatus, bool arrow);

// A title cell: its label, the title colours and the sort mark of the board's index.
CellStyle ScoreboardHeaderStyle(
    const QString &code, const QString &sortIndexName, bool showSpeed, TColor title, TColor text);

// What the car-dependent row rules read of the program's settings.
struct ScoreboardCarLook
{
    QString TeamCars; // comma-separated car numbers
    TColor Highlight = 0x00A5FF;
    TColor TeamCar = 0x00A5FF;
    TColor DefaultCarColor = 0x008000;
};

// The row a cell lies in.
struct ScoreboardRowFacts
{
    TColor Band; // the shading band's colour (shaded colour or the grid's own)
    bool Shaded = false;
    // Auto display mode in road-course qualifying of "CORVO": advancement colours apply.
    bool Advancement = false;
    QString SessionCode;
    // Oval qualifying and the row's number is the car on track.
    bool OnTrack = false;
    QString NrText; // the trimmed text of the row's "Nr" cell
    TColor WindowText = Colors::Black;
};

// Whether a car advances from road-course qualifying by the session code: "CQ01" by rank below
// 7, "CQ02" the first twelve by qualifying position, "CQ03" the first six, all three with a fast
// time; "CQ04" the first six with or without one. Other codes: never.
bool ScoreboardAdvancing(const QString &sessionCode, const TCompetitorInfo &car);

// A row's background and text colour: the band, then for a known car the advancement colour,
// the highlight (a listed car or a first name beginning "*"), the team car colour and the car's
// own colours; the car on track in oval qualifying is yellow. car is null for a row without one.
ScoreboardCellColors ScoreboardRowColors(
    const ScoreboardRowFacts &row, const TCompetitorInfo *car, const ScoreboardCarLook &look);

// The session a position cell's symbol is judged against.
struct ScoreboardSymbolFacts
{
    QString RunType;
    int64_t LeaderElapsed = -1; // the race leader's elapsed time; below 0 when there is none
    double SessionSeconds = 0; // the session's elapsed seconds
    int32_t TimeUnit = 1;
    double CrossingHighlightTime = 50000; // time units
};

// The symbol of a car's position cell: in a race the crossing circle (the arrow when gained)
// for cars that crossed since the leader, else a silver square when the next crossing is over
// half a lap overdue, black when a whole lap; outside races the circle or arrow while the last
// crossing is younger than the highlight time. A car in the pit adds the blue "P" circle.
void ScoreboardPositionSymbol(
    CellStyle &style, const TCompetitorInfo &car, const ScoreboardSymbolFacts &facts, bool gained);

// A car's push-to-pass as its latest telemetry sample reports it: in use, the count shown while
// in use (the sample's event value, rounded) and the time remaining (seconds).
struct ScoreboardPushToPass
{
    bool P2PActive = false;
    int32_t P2PCount = 0;
    double P2PRemaining = 0;
};
ScoreboardPushToPass ScoreboardPushToPassOf(const TCompetitorInfo &car);

// A data cell by its column's code: colours from the row's, then the column rule (tyre, status,
// laps down, name, engine logo, push-to-pass, position text without its "*"). car is null for a
// row without a known car: the position and push-to-pass cells then show their text only.
CellStyle ScoreboardCellStyle(const QString &code, const QString &text,
    const ScoreboardCellColors &row, const TCompetitorInfo *car, TColor alternateTire,
    TColor windowText);

} // namespace vantrel
