#pragma once

#include "common/celltable.h"
#include "platform/tcolor.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

// How the lap-times grid paints its cells, and how its commands read what the user typed. The
// painting rules turn a cell's text and place into colours and alignment: the lap-state letters
// in a lap cell become colours and are stripped from the drawn text. Pure functions; any thread.

class SessionModel;
struct LapTimesGrid;

struct LapTimesPalette
{
    TColor Title = Colors::Silver; // TitleColor
    TColor Shaded = Colors::Silver; // ShadedColor
    TColor Window = Colors::White; // the window's colour
    TColor Font = Colors::Black; // the grid font's colour
    TColor Team = Colors::Yellow; // TeamColor
    TColor Highlight = Colors::Lime; // HighlightColor: follow cars
    TColor AlternateTire = Colors::Red;
    TColor TowLap = Colors::Gray; // TowLapColor
    int32_t RowsToShade = 1;
};

// Where the cell lies in the grid and the options that change its painting.
struct LapTimesPaintOptions
{
    bool ShowAverages = true;
    bool IsOval = false;
    bool HighlightTow = false;
    bool CarColorRows = false;
    int32_t HeaderRow = 5;
    int32_t FirstLapRow = 8;
    QString TeamCarList; // team car first, then follow cars, comma-separated
    TColor DefaultCarColor = Colors::Green;
};

// The column's car as the painting needs it; Found false when the header holds no known car.
struct LapTimesCarPaint
{
    bool Found = false;
    QString Number;
    TColor CarColor = 0;
    TColor PenColor = 0;
};

// The style of one cell: text its stored text, rowTitle the text in column 0 of its row.
CellStyle LapTimesCellStyle(const QString &text, int32_t row, int32_t column,
    const QString &rowTitle, const LapTimesCarPaint &car, const LapTimesPalette &palette,
    const LapTimesPaintOptions &options);

// Every cell of the grid with its style, the columns' cars looked up in ViewCompetitors; HeaderRow
// and FirstLapRow come from the grid, IsOval from the track. Runs in the refresh under InputLock,
// so painting reads no model.
CellTable LapTimesCells(const LapTimesGrid &grid, const SessionModel &model,
    const LapTimesPalette &palette, LapTimesPaintOptions options);

// The text with the lap-state letters removed, as copies without marks show it.
QString StripLapLetters(const QString &text);

// Laps To Average: what the prompt offers and what an answer makes of the two values.
struct LapsToAverageValues
{
    int32_t LapsToAverage = 0;
    double AverageFraction = 1.0;
};
QString LapsToAverageDefault(const LapsToAverageValues &values);
// "25%" sets the fraction 0.25; "12" sets the fraction 0 and 12 laps; an answer that is no number
// sets the fraction 0 and keeps the laps ("x%" keeps both).
LapsToAverageValues ParseLapsToAverage(const QString &answer, LapsToAverageValues values);

// Exclude Slow Laps: the slowest lap time (time units) an answer in seconds stands for; none when
// it is no number, negative or beyond 32 bits.
std::optional<int32_t> ParseMaxLapTime(const QString &answer, int32_t timeUnit);
// MaxLapTime in seconds, as the prompt offers it and the item's caption shows it.
QString MaxLapTimeText(int32_t maxLapTime, int32_t timeUnit, int32_t decimals);
QString ExcludeSlowLapsCaption(int32_t maxLapTime, int32_t timeUnit, int32_t decimals);

// Exclude Short Stint: the minimum stint laps of an answer; none when it is no whole number.
std::optional<int32_t> ParseMinStintLaps(const QString &answer);
QString ExcludeShortStintCaption(int32_t minStintLaps);

} // namespace vantrel
