#pragma once

#include "analysis/trackmap/mapgeometry.h"
#include "model/feedrecords.h"
#include "platform/tcolor.h"

#include <QLine>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vantrel {

class SessionModel;
struct TSectionData;

// Section-delta colouring of the analysis maps: where one lap loses time to
// another, section by section and trap by trap, as coloured strokes and
// labelled boxes. The functions run inside the map's drawing pass under
// InputLock and return plain drawing data; the window paints it after the lock
// is released. The only model writes are the map places of new labels, made
// through the model's own routine.

// The program-wide delta colours (settings section Colors).
struct DeltaColors
{
    TColor DeltaR1 = 0x0000FF; // largest loss
    TColor DeltaR2 = 0x0045FF;
    TColor DeltaR3 = 0x00A5FF;
    TColor DeltaR = 0xCBC0FF; // any other loss
    TColor DeltaG = 0x008000; // no loss
};

// Trap label boxes are this colour whatever the times.
constexpr TColor TrapLabelColor = 0x800080;
// Trap strokes when no difference lap covers the trap.
constexpr TColor TrapLossColor = 0x0000FF;
constexpr TColor TrapGainColor = 0x008000;

// Text measured in a font: the painter's numbers, handed in so that the layout
// needs no display.
struct TextMeasure
{
    std::function<int32_t(const QString &)> width;
    std::function<int32_t(const QString &)> height;
};

// The drawing area inside the window's image and the image's own size.
struct AnalysisDrawArea
{
    int32_t left = 0; // AreaLeft
    int32_t top = 0; // AreaTop
    int32_t width = 0; // AreaWidth
    int32_t height = 0; // AreaHeight
    int32_t imageWidth = 0; // the target bitmap
    int32_t imageHeight = 0;
};

// The window's options and colours an analysis map reads.
struct AnalysisMapStyle
{
    SectionLabelTypes sections;
    bool hideSpeedTraps = false; // mnuHideSpeedTraps
    bool showSpeed = false; // mnuShowSpeed
    bool hidePercent = false; // mnuHidePercent
    bool useAlternateSectionNames = false;
    int32_t reportDigits = 4; // Reports/Digits
    DeltaColors colors;
    TColor trackColor = 0;
    TColor labelColor = 0; // leader lines
    TColor leaderColor = 0; // row 0 of the analysis tables
    TColor fontColor = 0; // the target font's colour when the pass starts
    int32_t trackWidth = 0;
    int32_t smoothFactor = 1;
    AnalysisDrawArea area;
    MapTransform transform;
    TextMeasure targetText; // the map font on the target bitmap
    TextMeasure canvasText; // the window's canvas, which places new labels
};

// A label control of the window, kept by index between passes: the n-th label
// drawn by a pass uses entry n. An empty entry has no control yet.
struct SectionLabelState
{
    QPoint place; // Left, Top
    QString caption;
    TColor color = 0;
    int32_t tag = 0; // index of its section in SectionList
};
using SectionLabelStates = std::vector<std::optional<SectionLabelState>>;

// One band along the track from startMetre to endMetre.
struct SectionStroke
{
    int32_t section = 0;
    bool trap = false;
    int64_t startMetre = 0;
    int64_t endMetre = 0;
    TColor color = 0;
    int32_t width = 0; // drawn with the band rule of every track stroke
    std::vector<QPoint> points;
};

// What one label of a pass draws into the image besides its control.
struct SectionLabelDrawing
{
    int32_t label = 0; // index into SectionLabelStates
    int32_t section = 0;
    bool trap = false;
    QString labelText;
    QString deltaText;
    TColor boxColor = 0;
    TColor textColor = 0;
    bool boxed = false; // box filled at alpha 128
    QRect box;
    bool drawsText = false; // labelText at textAt, deltaText (when set) at deltaAt
    QPoint textAt;
    QPoint deltaAt;
    std::optional<QLine> leader; // in labelColor, its last pixel not drawn
};

struct SectionDeltasDrawing
{
    std::vector<SectionStroke> strokes;
    std::vector<SectionLabelDrawing> labels;
};

// Lap-distance extent of a section in whole metres: the end from EndDistance
// (0 = the lap's end), the start its length before. Wrapped, a start before the
// start/finish line moves a lap on, and an end before the start is raised to
// it. mid is halfway, rounded toward the start.
struct SectionExtent
{
    int64_t start = 0;
    int64_t end = 0;
    int64_t mid = 0;
};
SectionExtent DeltaSectionExtent(const TSectionData &section, double trackLengthMiles, bool wrap);

// The screen point at metre, or the last one when metre lies outside the
// track; (0, 0) for an empty track.
QPoint TrackPointAt(const std::vector<QPoint> &screenTrack, int64_t metre);

// Every smoothFactor-th screen point from start, closed by the exact end point.
std::vector<QPoint> SectionStrokePoints(
    const std::vector<QPoint> &screenTrack, int64_t start, int64_t end, int32_t smoothFactor);

// The colour of a section's stroke (label false) or label box (label true) for
// judged lap a, reference lap b and their difference d. d covers the track when
// it has sectionCount entries: its rank colours a loss; no loss is DeltaG when
// both laps have a time (a label always), else the track colour. Without
// covering, the section is DeltaR where b was faster, DeltaG where not, and the
// track colour where b has no time.
TColor SectionDeltaColor(const TLapTimes &a, const TLapTimes &b, const TLapTimes &d,
    int64_t section, int64_t sectionCount, TColor trackColor, const DeltaColors &colors,
    bool label);

// The colour of a trap stroke: from d when it holds the trap's section
// (DeltaR for a loss, else DeltaG), else red where b was faster and green where
// not, the track colour where b has no time.
TColor TrapDeltaColor(const TLapTimes &a, const TLapTimes &b, const TLapTimes &d, int64_t section,
    TColor trackColor, const DeltaColors &colors);

// A fixed-point number with precision 6 and decimals digits after the point.
QString DeltaNumberText(double value, int32_t decimals);

// The time of a lap's section, nullopt when its list has no such entry.
std::optional<int32_t> LapSectionTime(const TLapTimes &lap, int64_t section);

// The label control at index k, created when the list has none there: placed
// at the section's stored map place, or at newPlace, whose map point
// (screenPoint on the image) is then stored as the section's place.
SectionLabelState &EnsureSectionLabel(SessionModel &model, SectionLabelStates &labels, size_t k,
    int32_t section, TColor color, const QPoint &newPlace, const QPoint &screenPoint,
    const MapTransform &transform);

// Colours the sections and traps of the shown kinds by what judged lap a loses
// to reference lap b (d their difference) and lays out their labels: the text
// with a's rank and the loss in percent, the time or speed difference below it,
// and a leader line to the section's middle. Labels without a control get one
// in labels, placed above the section's middle (a trap's: at it) or at the
// section's stored map place; a place not stored yet is stored. A control that
// exists keeps its place, moved only to keep its box inside the image.
SectionDeltasDrawing DrawSectionDeltas(SessionModel &model, const std::vector<QPoint> &screenTrack,
    const TLapTimes &a, const TLapTimes &b, const TLapTimes &d, SectionLabelStates &labels,
    const AnalysisMapStyle &style);

} // namespace vantrel
