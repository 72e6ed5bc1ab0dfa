#pragma once

#include "analysis/trackmap/comparisonchoice.h"
#include "analysis/trackmap/mapgeometry.h"
#include "analysis/trackmap/maplayer.h"
#include "analysis/trackmap/sectiondeltas.h"
#include "platform/tcolor.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

class SessionModel;

// A map drawn as a page: pit lane, the display type's outline or lap comparison, timing-line
// ticks, the start/finish frame and the custom labels, laid out as plain drawing items for a
// canvas of any resolution (a printer page, a PDF, an image). BuildMapPage runs under
// InputLock on the screen polylines the caller fitted to the page; its model writes are the
// map places of new comparison labels and the distances of a section whose end line is
// known only now. The items are painted after the lock is released.

enum class MapPageItemKind : uint8_t {
    Curve, // points: a chain of cubic Bezier segments, 3k + 1 points
    Line, // points[0] to points[1]
    Polyline, // open polyline
    Box, // box filled with color; outlined with outline in penWidth when outlined
    Text, // text with its top-left at at, on background when set
};

struct MapPageItem
{
    MapPageItemKind kind = MapPageItemKind::Curve;
    std::vector<QPoint> points;
    QRect box;
    TColor color = 0; // pen, fill or text colour
    int32_t penWidth = 0;
    bool outlined = false;
    TColor outline = 0;
    QString text;
    QPoint at;
    std::optional<TColor> background;
    MapFontRole font = MapFontRole::Map;
    int32_t customLabel = -1;
};

struct MapPageOptions
{
    // The page rectangle: every item is offset by left and top.
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t lineWidth = 1; // W: the track line on this canvas (PageLineWidth)
    int32_t TrackWidth = 5; // divisors on a page: below 1 count as 1
    int32_t SmoothFactor = 10;
    TColor TrackColor = 0; // the window's; white prints black
    TColor BGColor = 0;
    TColor LabelColor = 0;
    TColor Caution = 0;
    TColor PitLaneColor = 0;
    TColor MapFontColor = 0;
    TColor CustomFontColor = 0;
    DeltaColors deltaColors;
    int32_t ReportDigits = 4;
    bool UseAliasNames = false;

    MapPageDisplay display = MapPageDisplay::Default;
    MapPageChoiceOptions choice;
    TLapTimes keptLap1; // CompareLapTimes1, CompareLapTimes2 of the window
    TLapTimes keptLap2;
    bool Telemetry = false; // mnuDisplayTypeTelemetry: the caption names the channel
    bool TelemetryCarSpeed = false;
    bool TelemetryGear = false;
    bool TelemetryThrottle = false;
    bool TelemetryBrake = false;
    bool TrackFlag = false;
    bool SectionLabels = false;
    bool HideSpeedTraps = false;
    SectionLabelTypes sections;
    bool TimeLineLabels = false;
    bool FlipTimelineLabels = false;
    bool ShowCustomLabels = false;
    bool ShowSpeed = false;
    bool HidePercent = false;

    MapTransform Transform;
    const std::vector<TLabelLocations> *CustomLabels = nullptr;
    std::vector<MapLabelControl> CustomLabelControls; // by label index; may be shorter
    MapTextExtent TextExtent; // none: every text measures 0 x 0
};

struct MapPage
{
    bool drawn = false; // false: no track points, nothing drawn
    std::vector<MapPageItem> items; // in painting order
    std::optional<QString> caption;
    QStringList messages;
    bool uncheckCompare2Cars = false;
    std::optional<TLapTimes> compareLap1; // laps a valid Compare 2 Laps code chose
    std::optional<TLapTimes> compareLap2;
    QStringList log;
};

// W = round(trackWidth x pageXHeight / screenXHeight): the track keeps its width relative to
// text on a canvas of another resolution. A screen height below 1 leaves trackWidth.
int32_t PageLineWidth(int32_t trackWidth, int32_t pageXHeight, int32_t screenXHeight);

// The list a cubic Bezier chain draws: the last point repeated until the count is 3k + 1.
std::vector<QPoint> BezierChainPoints(std::vector<QPoint> points);

// The page's pit-lane and outline colours by the session's status letters.
TColor PagePitLaneColor(char16_t pitLaneState, const MapPageOptions &options);
TColor PageOutlineColor(
    const QString &trackStatus, const QString &previousStatus, const MapPageOptions &options);

// The open polyline of the start/finish frame, offset by the page origin.
std::vector<QPoint> StartFinishFrame(
    const std::vector<QPoint> &screenTrack, int32_t left, int32_t top);

// Builds the page. Caller holds InputLock.
MapPage BuildMapPage(SessionModel &model, const std::vector<QPoint> &screenTrack,
    const std::vector<QPoint> &screenPit, const MapPageOptions &options);

} // namespace vantrel
