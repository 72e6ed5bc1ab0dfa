/*
 * Maps track coordinates to window pixels and back, and uses this to draw polylines and place
 * labels. FitTrackToArea derives reference point, scale and offsets for a given angle; the
 * conversions then depend on that transform, so it has to be fitted before they are used. Map
 * points are rounded to whole units, rotated about the reference, scaled, shifted and flipped
 * vertically, and ScreenToMap undoes these steps in reverse order. The remaining functions choose
 * which labels appear, find their anchors and maintain the list of custom labels.
 */
#include "analysis/trackmap/mapgeometry.h"

#include "common/textutils.h"
#include "common/units.h"
#include "model/trackdata.h"
#include "platform/checked.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {


QPoint roundedPoint(const TTrackArray &point)
{
    return QPoint(roundTo<int32_t>(point.X), roundTo<int32_t>(point.Y));
}

QPoint rotated(const MapTransform &transform, const QPoint &point)
{
    return RotatePointXY(point.x(), point.y(), transform.Angle * MapDegreesToRadians,
        transform.Reference.x(), transform.Reference.y());
}

// Starts inside out, so the first point sets all four sides and a box without points has a
// negative width. The 64-bit fields keep maxX - minX from overflowing for far-apart int32_t
// coordinates.
struct Bounds
{
    int64_t minX = std::numeric_limits<int32_t>::max();
    int64_t maxX = -std::numeric_limits<int32_t>::max();
    int64_t minY = std::numeric_limits<int32_t>::max();
    int64_t maxY = -std::numeric_limits<int32_t>::max();

    void add(const QPoint &p)
    {
        minX = std::min<int64_t>(minX, p.x());
        maxX = std::max<int64_t>(maxX, p.x());
        minY = std::min<int64_t>(minY, p.y());
        maxY = std::max<int64_t>(maxY, p.y());
    }
};

} // namespace

MapPolylines SelectMapPolylines(const TTrackPolyline &trackPoints, const TTrackPolyline &pitPoints,
    const TTrackPolyline &circleTrackPoints, const TTrackPolyline &circlePitPoints,
    bool circleTrack)
{
    if (circleTrack)
        return {&circleTrackPoints, &circlePitPoints};
    return {&trackPoints, &pitPoints};
}

QPoint MapReferencePoint(const TTrackPolyline &polyline)
{
    return polyline.isEmpty() ? QPoint() : roundedPoint(polyline[0]);
}

QPoint MapPointToScreen(const MapTransform &transform, const QPoint &point)
{
    // With angle 0, scale 0.5 and offsets 10 and -300, the map point (100, 200) lands at x = 50 +
    // 10 = 60 and y = -(100 - 300) = 200. The sums are 64-bit and narrowed only at the end.
    const QPoint r = rotated(transform, point);
    const int64_t x = int64_t(roundTo<int32_t>(r.x() * transform.Scale)) + transform.OffsetX;
    const int64_t y = -(int64_t(roundTo<int32_t>(r.y() * transform.Scale)) + transform.OffsetY);
    return QPoint(checkedNarrow<int32_t>(x), checkedNarrow<int32_t>(y));
}

QPoint MapToScreen(const MapTransform &transform, const TTrackArray &point)
{
    return MapPointToScreen(transform, roundedPoint(point));
}

// The inverse of MapPointToScreen, exact only up to rounding. Scale must not be 0. Rotating back
// about the same Reference works because the forward rotation leaves that point in place.
QPoint ScreenToMap(const MapTransform &transform, const QPoint &screen)
{
    const int32_t mx = roundTo<int32_t>((double(screen.x()) - transform.OffsetX) / transform.Scale);
    const int32_t my
        = roundTo<int32_t>(-(double(screen.y()) + transform.OffsetY) / transform.Scale);
    return RotatePointXY(mx, my, -transform.Angle * MapDegreesToRadians, transform.Reference.x(),
        transform.Reference.y());
}

bool FitTrackToArea(MapTransform &transform, const TTrackPolyline &track, const TTrackPolyline &pit,
    const MapFitArea &area)
{
    // Must come before the loop, since rotated() turns about the Reference. The Angle is taken as
    // the caller set it.
    transform.Reference = MapReferencePoint(track);
    Bounds box;
    for (const TTrackPolyline *polyline : {&track, &pit}) {
        for (const TTrackArray &point : *polyline)
            box.add(rotated(transform, roundedPoint(point)));
    }
    const int64_t w = box.maxX - box.minX;
    const int64_t h = box.maxY - box.minY;
    // True for two empty lists and for points that all lie on one horizontal or vertical line,
    // where the divisions below would have no usable size.
    if (w <= 0 || h <= 0)
        return false;

    const double W = area.width;
    const double H = area.height;
    // The smaller ratio wins so that both directions fit. On screen, an area of 1050 x 550 and a
    // box of 1000 x 500 give 0.9 and 0.85, so 0.85 is used.
    const double scale = area.printing
        ? std::min(W * 0.9 / double(w), (H - 2.0 * area.printTextHeight) * 0.9 / double(h))
        : std::min((W - 50) * 0.9 / double(w), (H - 50) * 0.85 / double(h));

    // An area no larger than the screen margins would give a zero or mirrored
    // scale, and the inverse divides by it: keep the last usable transform.
    if (!(scale > 0))
        return false;

    // Each step is rounded on its own, as the drawing always has been: the
    // pixel positions of stored labels depend on it.
    const int64_t offsetX = -int64_t(roundTo<int32_t>(double(box.minX) * scale))
        + int64_t(roundTo<int32_t>(W - double(w) * scale)) / 2
        - int64_t(truncTo<int32_t>(W * 0.025));
    // Uses maxY because the flip puts the largest map y at the top. For that example with maxY =
    // 500 the offset is -425 - 62 - 13 = -500, so the top of the track appears at y = 75 and its
    // bottom at 500.
    const int64_t offsetY = -int64_t(roundTo<int32_t>(double(box.maxY) * scale))
        - int64_t(roundTo<int32_t>(H - double(h) * scale)) / 2
        - int64_t(truncTo<int32_t>(H * 0.025));
    transform.OffsetX = checkedNarrow<int32_t>(offsetX);
    transform.OffsetY = checkedNarrow<int32_t>(offsetY);
    transform.Scale = scale;
    return true;
}

std::vector<QPoint> ScreenPolyline(
    const MapTransform &transform, const TTrackPolyline &polyline, bool reversed)
{
    const int64_t n = polyline.length();
    std::vector<QPoint> screen(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        // Reversing changes only the slot a point is stored in: of 5 points, the first goes to
        // index 4.
        const int64_t at = reversed ? n - 1 - i : i;
        screen[static_cast<size_t>(at)] = MapToScreen(transform, polyline[i]);
    }
    return screen;
}

bool WantsSectionLabel(const QString &sectionType, const SectionLabelTypes &types)
{
    // A type may hold several letters; one letter whose option is on is enough. Upper case only.
    return (types.standard && sectionType.contains(u'S'))
        || (types.custom && sectionType.contains(u'C'))
        || (types.intermediate && sectionType.contains(u'I'));
}

bool WantsSpeedTrapLabel(const QString &name)
{
    return !name.isEmpty() && !name.startsWith(u'P');
}

int64_t SectionLabelMetre(const TSectionData &section, double trackLengthMiles)
{
    // An end of 0 stands for the finish line and is replaced by the full track length. Length is
    // in miles, the result in metres: an end of 1000.7 and a length of 300.5 m give e = 1000, s =
    // 699 and the middle 699 + 150 = 849.
    int64_t e = truncTo<int64_t>(section.EndDistance);
    if (e == 0)
        e = truncTo<int64_t>(trackLengthMiles * MetresPerMile);
    const int64_t s = truncTo<int64_t>(double(e) - section.Length * MetresPerMile);
    return s + (e - s) / 2;
}

std::optional<QPoint> SectionLabelAnchor(const std::vector<QPoint> &screenTrack, int64_t metre)
{
    if (screenTrack.empty())
        return std::nullopt;
    const auto n = static_cast<int64_t>(screenTrack.size());
    // The metre serves directly as index, which assumes one point per metre. With 10 points,
    // metres 1 to 8 use their own point; 0, negative values and 9 or more use the last one.
    if (metre >= 1 && metre < n - 1)
        return screenTrack[static_cast<size_t>(metre)];
    return screenTrack.back();
}

QPoint CentredLabelTopLeft(const QPoint &point, const QSize &textSize)
{
    return QPoint(point.x() - textSize.width() / 2, point.y() - textSize.height() / 2);
}

QPoint PlaceSectionLabel(
    TSectionData &section, const MapTransform &transform, const QPoint &topLeft)
{
    // Both coordinates must be non-zero to count as stored; a 0 in either one makes the label be
    // placed anew.
    if (section.MapX != 0 && section.MapY != 0)
        return MapPointToScreen(transform, QPoint(section.MapX, section.MapY));
    // Storing map coordinates lets the label follow later changes of angle and scale. The first
    // call returns topLeft itself rather than converting back, which could shift it by rounding.
    const QPoint stored = ScreenToMap(transform, topLeft);
    section.MapX = stored.x();
    section.MapY = stored.y();
    return topLeft;
}

// Confirming empties the list; declining asks for a new count and resizes the list to it. An
// unreadable or out-of-range answer keeps currentCount. Returns the resulting number of labels.
int32_t ClearCustomLabels(std::vector<TLabelLocations> &labels, int32_t currentCount,
    const LabelFontDefaults &customFont, const CustomLabelPrompts &prompts)
{
    int32_t count = 0;
    if (!prompts.confirmClearAll(
            u"Clear all custom labels? This will delete all custom labels. No to change the "
            u"number of custom labels without deleting all existing labels."_s)) {
        count = currentCount;
        const QString answer = prompts.askText(u"Set Number of Custom Labels"_s,
            u"Enter number of custom labels"_s, QString::number(currentCount));
        bool ok = false;
        const int value = answer.trimmed().toInt(&ok);
        // The count sizes the label list and the window's controls: a negative
        // or huge answer is treated like any other unreadable one.
        if (ok && value >= 0 && value <= MaxDefinitionListLength)
            count = value;
    }
    // currentCount comes from the caller unchecked, so the limit is applied to it here as well.
    count = std::clamp(count, 0, MaxDefinitionListLength);

    // Shrinking drops labels from the end; those kept are unchanged.
    if (labels.size() > static_cast<size_t>(count))
        labels.resize(static_cast<size_t>(count));
    // Asks for a caption per added label, offering its 1-based number: going from 3 to 5 asks for
    // labels 4 and 5.
    while (labels.size() < static_cast<size_t>(count)) {
        const QString number = QString::number(labels.size() + 1);
        TLabelLocations label;
        label.Caption = prompts.askText(u"Custom Label "_s + number, u"Label"_s, number);
        label.HasFont = true;
        label.FontName = customFont.name;
        label.FontSize = customFont.size;
        label.FontColor = customFont.color;
        label.FontStyle = customFont.style;
        labels.push_back(std::move(label));
    }
    return count;
}

// Gives one label its own font and leaves its caption alone. An index outside the list changes
// nothing and returns false.
bool SetIndividualCustomFont(
    std::vector<TLabelLocations> &labels, int32_t selected, const LabelFontDefaults &font)
{
    if (selected < 0 || static_cast<size_t>(selected) >= labels.size())
        return false;
    TLabelLocations &label = labels[static_cast<size_t>(selected)];
    label.HasFont = true;
    label.FontName = font.name;
    label.FontSize = font.size;
    label.FontColor = font.color;
    label.FontStyle = font.style;
    return true;
}

} // namespace vantrel
