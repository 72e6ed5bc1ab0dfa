/*
 * Turns clicks, drags, keys and the track status into values for a map window. A click goes
 * through FindPoint to a line index, BeginLabelDrag copies that line and gives the copy a starting
 * place, and DragLabel then moves the copy and the model's line together on every mouse move.
 * Label places are kept in map units while clicks and deltas are in screen pixels, so DragLabel
 * needs the MapTransform in both directions. FindPoint, DragLabel and FlagPicturePath can change
 * the model; the other routines leave it alone.
 */
#include "analysis/trackmap/maphittest.h"

#include "common/textutils.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "model/trackmapedits.h"
#include "platform/checked.h"

#include <QDir>
#include <QtCore/qnamespace.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

namespace vantrel {

namespace {

constexpr int32_t FirstTolerance = 5;
constexpr int32_t LastTolerance = 19;

// The GPS read-out's number: fixed with ten decimals, rounded to twelve
// significant digits.
QString gpsNumber(double value)
{
    const double magnitude = std::fabs(value);
    // Values below 1 count as one integer digit, which also keeps log10 away from zero. 123.456
    // has three, so it gets nine decimals and one padding zero; a two-digit value gets all ten
    // decimals.
    const int intDigits = magnitude >= 1 ? int(std::floor(std::log10(magnitude))) + 1 : 1;
    const int decimals = std::clamp(12 - intDigits, 0, 10);
    QString text = QString::number(value, 'f', decimals);
    // With no decimals the 'f' format writes no point either, so the point is added before the
    // zeros.
    if (decimals < 10)
        text += (decimals == 0 ? QStringLiteral(".") : QString()) + QString(10 - decimals, u'0');
    return text;
}

} // namespace

double MapLengthOf(const SessionModel &model)
{
    const TTrackPolyline &points = model.TrackPoints;
    return points.isEmpty() ? 0 : points[points.high()].Distance;
}

int32_t FindPoint(SessionModel &model, const std::vector<QPoint> &screenTrack,
    const MapTransform &transform, double mapLength, const QPoint &click, QStringList *errors)
{
    const DynArray<TTimeLine> &lines = model.TrackData.TimeLines;
    for (int32_t t = FirstTolerance; t <= LastTolerance; ++t) {
        for (int64_t i = 0; i < lines.length(); ++i) {
            try {
                // Must run before the distance is read: a distance it sets to -1 fails the d > -1
                // test below.
                BoundTimeLineDistance(model, i);
                const TTimeLine &line = lines[i];
                const double d = line.LapDistance;
                // Written as a negated whole so that a NaN distance, for which the comparisons are
                // false, is skipped too.
                if (!(d > -1 && d < mapLength && std::nearbyint(d) < double(screenTrack.size())))
                    continue;
                const QPoint p = line.TempLocation_X != 0 || line.TempLocation_Y != 0
                    ? MapPointToScreen(transform, QPoint(line.TempLocation_X, line.TempLocation_Y))
                    : screenTrack[static_cast<size_t>(std::nearbyint(d))];
                // Both axes must be within t, so the area is a square. A label 7 pixels right and
                // 3 below the click is missed at tolerance 5 and 6 and hit at 7.
                if (std::abs(click.x() - p.x()) <= t && std::abs(click.y() - p.y()) <= t)
                    return static_cast<int32_t>(i);
            } catch (const std::exception &) {
                if (errors)
                    *errors << QStringLiteral("FindPoint error:") + QString::number(i);
            }
        }
    }
    return -1;
}

TTimeLine BeginLabelDrag(const SessionModel &model, int32_t line)
{
    TTimeLine selected = model.TrackData.TimeLines[line];
    if (selected.TempLocation_X == 0 && selected.TempLocation_Y == 0) {
        // A place of (0, 0) means none is stored. The rounded lap distance is then used directly
        // as the element index of the map polyline.
        const TTrackArray &p = model.TrackPoints[roundTo<int64_t>(selected.LapDistance)];
        selected.TempLocation_X = roundTo<int32_t>(p.X);
        selected.TempLocation_Y = roundTo<int32_t>(p.Y);
    }
    return selected;
}

bool DragLabel(
    SessionModel &model, TTimeLine &selected, const MapTransform &transform, const QPoint &delta)
{
    // The delta is added in screen space and the sum turned back into map units, so the label
    // follows the mouse whatever the map's angle and scale.
    const QPoint screen
        = MapPointToScreen(transform, QPoint(selected.TempLocation_X, selected.TempLocation_Y))
        + delta;
    const QPoint place = ScreenToMap(transform, screen);
    selected.TempLocation_X = place.x();
    selected.TempLocation_Y = place.y();
    return SetTimeLineLabelPlace(model, selected.Name, place.x(), place.y());
}

bool ApplyMapDrag(MapView &view, const QPoint &delta, const MapDragModifiers &modifiers)
{
    bool refit = false;
    if (modifiers.ctrl) {
        // Moving right by 20 pixels takes 2 degrees off and moving down by 20 adds 2, so equal
        // moves right and down cancel out.
        view.Angle = view.Angle - delta.x() / 10.0 + delta.y() / 10.0;
        refit = true;
    }
    if (modifiers.shift && !modifiers.autoResize) {
        view.Scale = std::clamp(
            view.Scale - delta.x() / 1000.0 + delta.y() / 1000.0, MinMapScale, MaxMapScale);
        refit = true;
    }
    if (modifiers.alt && !modifiers.autoResize) {
        // The sum is formed in 64 bits so that it cannot overflow before it is narrowed.
        view.OffsetX = checkedNarrow<int32_t>(int64_t(view.OffsetX) + delta.x());
        view.OffsetY = checkedNarrow<int32_t>(int64_t(view.OffsetY) - delta.y());
        refit = true;
    }
    return refit;
}

std::optional<QPoint> MouseUpPan(
    const QPoint &last, const QPoint &release, const MapDragModifiers &modifiers)
{
    if (last == QPoint(-1, -1) || !modifiers.alt || modifiers.ctrl || modifiers.autoResize)
        return std::nullopt;
    // From (100, 100) to (110, 95) gives (10, 5): y is negated here, the same sign with which
    // ApplyMapDrag changes OffsetY.
    return QPoint(release.x() - last.x(), -(release.y() - last.y()));
}

QString GpsReadout(const QPoint &click, const QPoint &firstPoint, double angleDegrees,
    double mapScale, const GpsReference &gps)
{
    // The angle arrives in degrees and GPSRotation in radians, so only the angle is converted.
    const QPoint c = RotatePointXY(click.x(), click.y(),
        angleDegrees * std::numbers::pi / 180 - gps.GPSRotation, firstPoint.x(), firstPoint.y());
    const QString na = QStringLiteral("N/A");
    const QString longitude = gps.LongitudeScale == 0 || mapScale == 0
        ? na
        : gpsNumber((c.x() - firstPoint.x()) / gps.LongitudeScale / mapScale + gps.SFLongitude);
    // Subtracted where longitude is added, because screen y grows downwards. Each axis tests its
    // own scale, so one can read N/A while the other shows a number.
    const QString latitude = gps.LatitudeScale == 0 || mapScale == 0
        ? na
        : gpsNumber(gps.SFLatitude - (c.y() - firstPoint.y()) / gps.LatitudeScale / mapScale);
    return QStringLiteral("Longitude:") + longitude + QStringLiteral(" Latitude:") + latitude;
}

MapKeyAction MapKeyFor(int key, bool ctrl, bool alt)
{
    if (ctrl && alt && key == Qt::Key_G)
        return MapKeyAction::ToggleGPSAllCars;
    if (ctrl && key == Qt::Key_H)
        return MapKeyAction::HideCar;
    if (ctrl && key == Qt::Key_S)
        return MapKeyAction::SideBySide;
    // Alt+G asks for Ctrl to be up, so it cannot also match Ctrl+Alt+G. H and S ignore Alt, and T
    // ignores Ctrl.
    if (alt && !ctrl && key == Qt::Key_G)
        return MapKeyAction::ToggleGPS;
    if (alt && key == Qt::Key_T)
        return MapKeyAction::ToggleHighlightTeamCars;
    return MapKeyAction::None;
}

bool RefreshHeld(bool holdRefresh, int64_t holdTimeMs, int64_t nowMs)
{
    // Held from 1000 ms, a refresh at 1249 still waits and one at 1250 goes ahead.
    return holdRefresh && nowMs - holdTimeMs < ResizeHoldMs;
}

QString FlagPictureFile(const QString &trackStatus)
{
    const QChar letter = trackStatus.isEmpty() ? QChar() : trackStatus.at(0);
    switch (letter.unicode()) {
    case u'G':
        return QStringLiteral("images/flag_green.png");
    case u'Y':
        return QStringLiteral("images/flag_yellow.png");
    case u'R':
        return QStringLiteral("images/flag_red.png");
    case u'W':
        return QStringLiteral("images/flag_white.png");
    case u'C':
    case u'K':
        return QStringLiteral("images/flag_checker.png");
    default:
        return QStringLiteral("images/flag_unflagged.png");
    }
}

QString FlagPicturePath(SessionModel &model, const QString &dataFolder)
{
    QString &status = model.ViewSessionInfo.TrackStatus;
    if (status.isEmpty())
        status = QStringLiteral("U");
    return QDir(dataFolder).filePath(FlagPictureFile(status));
}

FlagPlacement PlaceFlag(
    bool enabled, bool pictureExists, bool centre, const QSize &parent, const QSize &picture)
{
    if (!enabled || !pictureExists)
        return {};
    if (!centre)
        return {true, QPoint()};
    // A picture larger than its parent gets a negative corner and hangs over evenly: widths 100
    // and 140 give x = -20.
    return {true,
        QPoint((parent.width() - picture.width()) / 2, (parent.height() - picture.height()) / 2)};
}

} // namespace vantrel
