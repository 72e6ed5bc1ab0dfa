#pragma once

#include "analysis/pitstops/pitstoptable.h"
#include "common/celltable.h"
#include "platform/tcolor.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>

namespace vantrel {

// How the pit stop grid shows its table: which columns show and how wide, and each cell's
// colours, text and placement. Pure functions of stored values; any thread.

// The seven column options of the window's menu.
struct PitStopColumnOptions
{
    bool ShowLn = false; // "Show All Logical Sections"
    bool ShowSn = false; // "Show Physical Sections"
    bool ShowIn = false; // "Show Intermediate Sections"
    bool ShowCustomSections = false; // "Show Custom Sections"
    bool ShowPrePitLaptimes = true;
    bool ShowPostPitLaptimes = true;
    bool Engine = true;
};

// Whether the options hide the column of the field; sectionType is the type letters of the
// column's section, none for a column of no section.
bool PitStopColumnHidden(const QString &field, const std::optional<QString> &sectionType,
    const PitStopColumnOptions &options);

// The column's width in pixels (0: hidden), textWidth measuring a text in the grid's font.
int PitStopColumnWidth(const QString &field, const std::optional<QString> &sectionType,
    const PitStopColumnOptions &options, const std::function<int(const QString &)> &textWidth);

// What a cell's colours depend on besides its value, gathered at the refresh.
struct PitStopCellSettings
{
    TColor WindowColor = Colors::White; // odd rows
    TColor Shaded = Colors::Silver; // even rows
    TColor TeamCar = 42495;
    TColor Highlight = 42495;
    QString TeamCars;
    int32_t MinimumRequiredTime = 0; // time units; 0: no pit-lane colours
    int32_t PitBoxToPitOutTime = 0; // time units
    TColor AlternateTireColor = Colors::Red;
    int32_t DefaultCarColor = 0;
    bool CarColorRows = false;
    bool ShowMinutes = true;
    int32_t TimeUnit = 1;
    int32_t Decimals = 3;
};

// A car's own colours, read at the refresh; none for a car not in the live field.
struct PitStopCarColors
{
    int32_t CarColor = 0;
    int32_t PenColor = 0;
};

// One cell: row is the row's place on screen from 0, car the colours of the row's car (none
// when its Car is empty or unknown).
CellStyle PitStopCellStyle(const QString &field, PitStopFieldKind kind, const QVariant &value,
    int32_t row, const QVariant &carNumber, const std::optional<PitStopCarColors> &car,
    const PitStopCellSettings &settings);

} // namespace vantrel
