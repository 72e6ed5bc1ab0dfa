#pragma once

#include "analysis/trackmap/analysisdata.h"
#include "analysis/trackmap/analysismaps.h"
#include "analysis/trackmap/mapgeometry.h"
#include "analysis/trackmap/sectiondeltas.h"
#include "analysis/trackmap/trackdefinition.h"
#include "model/feedrecords.h"
#include "platform/tcolor.h"

#include <QLine>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vantrel {

class SessionModel;

// The static layer of a map window: pit lane, track, name tags, timing-line
// marks with their labels and temperatures, the start/finish mark and the
// custom labels, built as plain values from the session model and the window's
// screen polylines. BuildMapLayer runs on the main thread under InputLock and
// makes the few model writes of a pass (see there); the layer is painted after
// the lock is released.

// The fonts a layer text is set in; the window owns the fonts themselves.
enum class MapFontRole : uint8_t { Map, Temperature, Custom, CustomLabel };

// Width and height of text in a font of the window. customLabel is the label's
// index for MapFontRole::CustomLabel (a label with its own font), else -1.
using MapTextExtent
    = std::function<QSize(const QString &text, MapFontRole font, int32_t customLabel)>;

enum class LayerDisplayType : uint8_t {
    Default,
    VsBestLap,
    VsBestSplits,
    VsBestRollingLap,
    Compare2Laps,
    Telemetry
};

// Which analysis colouring the track was asked for.
enum class MapAnalysis : uint8_t {
    None,
    Summary,
    BestLap,
    BestSplits,
    BestRollingLap,
    CompareLaps
};

// The label control of a custom label, as the window has it.
struct MapLabelControl
{
    QRect rect;
    TColor color = 0;
    bool transparent = true;
};

struct MapLayerOptions
{
    int32_t SmoothFactor = 10; // thinning step in points; below 1 counts as 1
    int32_t TrackWidth = 0; // pixels
    TColor TrackColor = 0;
    TColor BGColor = 0;
    TColor LabelColor = 0;
    TColor Caution = 0;
    TColor PitColor = 0;
    TColor MapFontColor = 0;
    TColor TemperatureFontColor = 0;
    TColor CustomFontColor = 0;
    // The drawing area inside the target. Left and top shift every stroke
    // only when one of them is above 0.
    int32_t AreaLeft = 0;
    int32_t AreaTop = 0;
    int32_t AreaWidth = 0;
    int32_t AreaHeight = 0;
    // Drawing into a caller's image (the spreadsheet export): the image is not
    // cleared and the stroke width is scaled by ratio of the text heights of
    // "X" on the window and on the refresh buffer.
    bool CallerTarget = false;
    double CallerWidthRatio = 1;

    // Option items.
    LayerDisplayType DisplayType = LayerDisplayType::Default;
    bool SummaryFormat = false;
    bool TelemetryCarSpeed = false;
    bool TelemetryGear = false;
    bool TelemetryThrottle = false;
    bool TelemetryBrake = false;
    bool CircleTrack = false;
    bool TrackFlag = false;
    bool SectionLabels = false;
    bool HideSpeedTraps = false;
    bool StandardSections = false;
    bool CustomSections = false;
    bool IntermediateSections = false;
    bool TimeLineLabels = true;
    bool FlipTimelineLabels = false;
    bool TrackTemperatures = true;
    bool ShowCustomLabels = true;
    bool TrapSpeeds = false;
    bool UseAlternateSectionNames = false;

    // Compare 2 Laps: the cars ("P1", "X" or a number) and their laps, the
    // laps the last comparison chose (named in the caption when this one
    // finds none), and whether the window is docked.
    QString RegNr1;
    QString RegNr2;
    QString CompareLap1;
    QString CompareLap2;
    TLapTimes CompareLapTimes1;
    TLapTimes CompareLapTimes2;
    bool Docked = false;

    // The analysis maps: the choice of laps reads Analysis, the colouring and
    // the labels AnalysisStyle (its sections, track width, smoothing, colours and
    // drawing area are taken from the fields above). AnalysisLabels are the window's label
    // controls by index; without them the analysis types draw the default map.
    AnalysisMapOptions Analysis;
    AnalysisMapStyle AnalysisStyle;
    SectionLabelStates *AnalysisLabels = nullptr;

    // How far either side of the track and pit-lane lines a car marker reaches, in pixels: the
    // line labels and temperatures keep out of that band, as they keep clear of each other, the
    // name tags, the timing-line marks and the start/finish mark. 0: no band.
    int32_t MarkerReach = 0;

    MapTransform Transform; // the window's, for label places in map units
    const std::vector<TLabelLocations> *CustomLabels = nullptr;
    std::vector<MapLabelControl> CustomLabelControls; // by label index; may be shorter
    MapTextExtent TextExtent; // none: every text measures 0 x 0
};

// One band: the points in drawing pixels, the colour and the full band width
// (0 or less: a hairline).
struct MapStroke
{
    std::vector<QPoint> points;
    TColor color = 0;
    double width = 0;
};

// A filled box with a text: the name tags of traps and sections, and the
// coloured label controls of custom labels (no text).
struct MapTag
{
    QString text;
    QRect box;
    TColor fill = 0;
    TColor textColor = 0;
};

// A text drawn with its top-left corner at topLeft.
struct MapText
{
    QString text;
    QPoint topLeft;
    MapFontRole font = MapFontRole::Map;
    int32_t customLabel = -1;
    TColor color = 0;
};

struct MapLayer
{
    bool clearBackground = false;
    TColor background = 0;
    std::vector<MapStroke> strokes; // in painting order: pit lane, then track
    std::vector<MapTag> tags;
    std::vector<QLine> ticks; // timing-line marks, LabelColor
    TColor tickColor = 0;
    std::vector<MapText> texts; // line names, temperatures, custom labels
    std::vector<QLine> startFinish; // red
    // Where each custom label's caption stands, by label index (empty: not drawn), so the
    // window can tell which label the mouse is on.
    std::vector<QRect> customLabelRects;
    MapAnalysis analysis = MapAnalysis::None;
    TLapTimes compareLap1; // the laps the comparison chose
    TLapTimes compareLap2;
    TLapTimes compareDifference; // lap 1 minus lap 2, valid comparisons only
    // The analysis labels and tables, painted over the strokes; their section
    // strokes are in strokes after the pit lane.
    std::optional<SectionDeltasDrawing> deltas;
    std::optional<AnalysisDataDrawing> tables;
    QStringList messages; // message boxes the analysis asks for, in order
    bool uncheckCompare2Cars = false;
    std::optional<int32_t> trackWidth; // the window's new TrackWidth
    std::optional<QString> caption; // nullopt: the caption stays
    bool trackDrawn = false;
    QStringList log; // for the program log; none of these stops the pass
};

// The two laps of Compare 2 Laps, read from ViewCompetitors.
struct CompareLapsChoice
{
    bool valid = false;
    int32_t car1 = -1;
    int32_t car2 = -1;
    TLapTimes lap1;
    TLapTimes lap2;
};

// The car index of regNr: the overall leader for "P1" or "X" while the
// standings hold a car, else the car of that number, -1 when there is none.
int32_t CompareCarIndex(SessionModel &model, const QString &regNr);

// Chooses the laps: "BL" best, "OPT" optimal (the session's optimal for car
// "X"), "RL" best rolling, "CL" the lap in progress, "LL" the last completed
// lap, or a lap number. Invalid when a lap text is empty, a car index is
// outside ViewCompetitors or the lap does not exist. Caller holds InputLock.
CompareLapsChoice ChooseCompareLaps(SessionModel &model, const QString &regNr1,
    const QString &regNr2, const QString &lap1, const QString &lap2);

// Keeps every stepth point of screen, first included: the pit lane's last
// entry is replaced by the polyline's last point, the track's is appended.
std::vector<QPoint> ThinPitLane(const std::vector<QPoint> &screen, int32_t step);
std::vector<QPoint> ThinTrack(const std::vector<QPoint> &screen, int32_t step);

// The band width a stroke of colour and width gets: the width itself for the
// track and pit colours or a width above 0, else a 5-pixel band.
double StrokeBandWidth(TColor color, int32_t width, const MapLayerOptions &options);

// Track and pit-lane colours by the status letters.
TColor TrackStatusColor(
    const QString &trackStatus, const QString &prevTrackStatus, const MapLayerOptions &options);
TColor PitLaneColor(char16_t pitLaneStatus, const MapLayerOptions &options);

// A track temperature as the map shows it, in degrees Celsius or Fahrenheit.
QString TrackTemperatureText(double celsius, bool metric);

// What the labels of a map keep clear of: boxes (name tags, labels placed before) and lines
// with the band either side of them that is taken, reach pixels wide (0: the line's own pixels).
// A band's owner is the timing line it marks, -1 for none.
struct MapTakenSpace
{
    struct Band
    {
        QLine line;
        int32_t reach = 0;
        int32_t owner = -1;
    };
    std::vector<QRect> boxes;
    std::vector<Band> bands;
};

// The top-left corner a label of box takes. Its own place when that covers none of taken (the
// bands of owner left out: a line's name stands at the end of its own mark); else the nearest
// free spot up to 40 pixels away that lies wholly inside area (empty: anywhere); with no free
// spot, the spot that covers the fewest of taken, its own place before any other.
QPoint FreeLabelPlace(
    const QRect &box, const MapTakenSpace &taken, const QRect &area, int32_t owner = -1);

// Builds the layer. The caller holds InputLock. Model writes: a TimeUnit
// below 1 of the view becomes 1; a shown temperature label without a place gets
// a free one (see MapTakenSpace); with Trap Speeds a trap section without one, get their place; Compare
// 2 Laps and the analysis types rank the sections; the analysis labels store
// the map places of new labels (and the summary the distances of a section
// without a known end). Nothing is built when screenTrack is empty.
MapLayer BuildMapLayer(SessionModel &model, const std::vector<QPoint> &screenTrack,
    const std::vector<QPoint> &screenPit, const MapLayerOptions &options);

// The state of a window's drawing passes and one pass through it: begin()
// says what the pass does; the busy flag is cleared on every way out.
struct MapPassState
{
    bool DrawingMap = false;
    bool RedrawBackground = true;
    bool HasLayer = false;
    int32_t LayerWidth = 0;
};

enum class MapPassStep : uint8_t {
    Nothing, // no track points
    NoImage, // nothing to draw on: caption "No where to draw."
    Busy, // a pass is running
    Cached, // copy the cached layer
    Full // build and paint the layer
};

class MapDrawingPass
{
public:
    explicit MapDrawingPass(MapPassState &state);
    ~MapDrawingPass();
    MapDrawingPass(const MapDrawingPass &) = delete;
    MapDrawingPass &operator=(const MapDrawingPass &) = delete;

    MapPassStep begin(bool hasTrackPoints, bool hasImage);
    // A full pass ended: the layer exists and is current.
    void finish(int32_t layerWidth);

private:
    MapPassState &m_state;
    bool m_owner = false;
};

} // namespace vantrel
