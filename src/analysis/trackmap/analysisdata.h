#pragma once

#include "analysis/trackmap/sectiondeltas.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

namespace vantrel {

// The summary map's section and trap tables: every shown section and trap is
// stroked by where time was lost and labelled, and under each label a table
// lists the compared laps with driver, rank and time (traps: speed). Runs
// inside the map's drawing pass under InputLock and returns plain drawing data
// for the painter. Its model writes go through the model's routines: the map
// place of a new label and the distances of a section whose end was unknown.

// The window state the tables read besides the common style.
struct AnalysisDataOptions
{
    AnalysisMapStyle style;
    bool vsBestLap = false; // mnuDisplayTypeVsBestLap
    bool vsBestSplits = false; // mnuDisplayTypeVsBestSplits
};

// One row of a table: the rectangle filled with color at alpha 128, the name
// at its top left, the rank right-aligned to rankRight, the value to
// valueRight.
struct AnalysisTableRow
{
    QRect rect;
    TColor color = 0;
    TColor textColor = 0;
    QString name;
    QString rank;
    QString value;
    int32_t rankRight = 0;
    int32_t valueRight = 0;
};

struct AnalysisTable
{
    int32_t label = 0;
    int32_t section = 0;
    bool trap = false;
    std::vector<AnalysisTableRow> rows;
};

struct AnalysisDataDrawing
{
    std::vector<SectionStroke> strokes;
    // Leader lines of every label; a trap's text is also written into the image.
    std::vector<SectionLabelDrawing> labels;
    std::vector<AnalysisTable> tables;
    QString caption; // set when a label did not match its item
    int32_t trackWidth = 0; // the window's TrackWidth after the call
};

// The caption shown when the labels of a pass do not line up with its items.
inline constexpr char16_t LabelCountMismatchCaption[]
    = u"Error drawing Analysis Data, label count does not match";

// Draws laps (laps[0] the reference row of every table, laps[1] the first
// compared lap) with difference colouring the track; a difference without a
// lap time is made from laps[0] and laps[1] again, or left empty for one lap.
// A section without a known end gets its distances from its end line and no
// label this pass, so the tables report the mismatch until the next pass.
// laps must not be empty.
AnalysisDataDrawing DrawAnalysisData(SessionModel &model, const std::vector<QPoint> &screenTrack,
    const std::vector<TLapTimes> &laps, TLapTimes difference, SectionLabelStates &labels,
    const AnalysisDataOptions &options);

} // namespace vantrel
