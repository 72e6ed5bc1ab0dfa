#pragma once

#include "analysis/trackmap/mapgeometry.h"
#include "model/trackdata.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

class SessionModel;

// What a map window's mouse, keys and flag picture work out: which timing-line
// label a click hits, where a dragged label goes, how a drag turns, zooms or
// pans the map, the GPS read-out, the key table and the flag picture. The
// routines taking a SessionModel run on the main thread under InputLock.

// The lap distance of the map's last point; 0 for an empty map.
double MapLengthOf(const SessionModel &model);

// The timing line whose label lies within a growing square around (x, y):
// tolerance 5 first, then one pass per pixel up to 19; in a pass the earlier
// line wins. A line is a candidate when its distance lies on the screen track
// and inside the map length; its label sits at its stored place, else on the
// track. A distance above 2147483647 is set to -1 first. Returns -1 for no hit;
// lines whose test fails are named in errors.
int32_t FindPoint(SessionModel &model, const std::vector<QPoint> &screenTrack,
    const MapTransform &transform, double mapLength, const QPoint &click,
    QStringList *errors = nullptr);

// Mouse-down on a label: a copy of the line, whose place, when it has none, is
// its point on the map polyline, so the first drag stores a place.
TTimeLine BeginLabelDrag(const SessionModel &model, int32_t line);

// Moves the dragged label by delta screen pixels and gives the line of the same
// name its new place (SetTimeLineLabelPlace). False when no such line exists
// any more.
bool DragLabel(
    SessionModel &model, TTimeLine &selected, const MapTransform &transform, const QPoint &delta);

// A drag with the mouse: Ctrl turns (10 pixels a degree), Shift zooms and Alt
// pans while "Auto resize" is off.
struct MapDragModifiers
{
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool autoResize = false;
};

constexpr double MinMapScale = 0.001;
constexpr double MaxMapScale = 1000;

struct MapView
{
    double Angle = 0; // degrees
    double Scale = 1;
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
};

// The view after a mouse move by delta; refit is true when the track must be
// fitted again (it was turned, zoomed or panned).
bool ApplyMapDrag(MapView &view, const QPoint &delta, const MapDragModifiers &modifiers);

// Mouse-up: the pan that ends an Alt drag since the last recorded position.
// Nothing without a recorded press (both -1), after a turn, or while
// "Auto resize" keeps the map fitted.
std::optional<QPoint> MouseUpPan(
    const QPoint &last, const QPoint &release, const MapDragModifiers &modifiers);

// The GPS read-out of a click: the point turned about the first screen point
// by the map's angle less gpsRotation, then scaled to degrees from the
// reference. A value that would divide by a zero scale reads "N/A".
struct GpsReference
{
    double SFLongitude = 0;
    double SFLatitude = 0;
    double LongitudeScale = 0; // map units per degree
    double LatitudeScale = 0;
    double GPSRotation = 0; // radians
};
QString GpsReadout(const QPoint &click, const QPoint &firstPoint, double angleDegrees,
    double mapScale, const GpsReference &gps);

// The key table of the map image.
enum class MapKeyAction : uint8_t {
    None,
    ToggleGPSAllCars, // Ctrl+Alt+G: mnuGPSAllCars
    HideCar, // Ctrl+H: mnuHideCar
    SideBySide, // Ctrl+S: mnuSideBySide
    ToggleGPS, // Alt+G: mnuGPS
    ToggleHighlightTeamCars // Alt+T: mnuHighlightTeamCars
};
MapKeyAction MapKeyFor(int key, bool ctrl, bool alt);

// Refreshes pause this long after the map image was resized.
constexpr int64_t ResizeHoldMs = 250;
bool RefreshHeld(bool holdRefresh, int64_t holdTimeMs, int64_t nowMs);

// The flag picture of a track status, relative to the data folder.
QString FlagPictureFile(const QString &trackStatus);

// The flag picture's path for the view's track status; an empty status
// becomes "U" (unflagged) first.
QString FlagPicturePath(SessionModel &model, const QString &dataFolder);

// Whether and where the flag is shown: hidden when the option is off or the
// picture is missing; at the top left, or centred in the parent.
struct FlagPlacement
{
    bool visible = false;
    QPoint topLeft;
};
FlagPlacement PlaceFlag(
    bool enabled, bool pictureExists, bool centre, const QSize &parent, const QSize &picture);

} // namespace vantrel
