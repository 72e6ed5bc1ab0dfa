/*
 * Edits the list of free-text labels a map window owns and converts points between the screen and
 * GPS degrees. The list functions change the caller's vector in place and get their texts through
 * a prompt callback. The two conversions share one LabelGpsFrame and refuse one whose scales
 * cannot be divided by.
 */
#include "analysis/trackmap/customlabels.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

int32_t AddCustomLabels(
    std::vector<TLabelLocations> &labels, const LabelFontDefaults &font, const LabelTextPrompt &ask)
{
    const auto before = int32_t(labels.size());
    const std::optional<QString> answer = ask(u"Add Custom Labels"_s,
        u"Number of labels to add ("_s + QString::number(before) + u"+)"_s, u"1"_s);
    if (!answer)
        return 0;
    bool ok = false;
    int32_t count = answer->trimmed().toInt(&ok);
    if (!ok)
        count = 1;
    // The inner max keeps the upper limit from going below 0, which std::clamp requires, even if
    // the list is already over the maximum. A negative answer adds nothing.
    count = std::clamp(count, 0, std::max(0, MaxDefinitionListLength - before));
    for (int32_t i = 0; i < count; ++i) {
        const QString number = QString::number(labels.size() + 1);
        TLabelLocations label;
        // Cancelling a caption box does not stop the loop; that label takes its number as caption.
        // With 4 labels present, the first new one is "5".
        label.Caption = ask(u"Custom Label "_s + number, u"Label"_s, number).value_or(number);
        label.HasFont = true;
        label.FontName = font.name;
        label.FontSize = font.size;
        label.FontColor = font.color;
        label.FontStyle = font.style;
        labels.push_back(std::move(label));
    }
    return count;
}

bool EditCustomLabel(
    std::vector<TLabelLocations> &labels, int32_t index, const LabelTextPrompt &ask)
{
    if (index < 0 || size_t(index) >= labels.size())
        return false;
    // This reference is held while the box is open, so ask must not add or remove labels in the
    // same list.
    TLabelLocations &label = labels[size_t(index)];
    const std::optional<QString> caption
        = ask(u"Custom Label "_s + QString::number(index + 1), u"Label"_s, label.Caption);
    if (!caption)
        return false;
    label.Caption = *caption;
    return true;
}

bool DeleteCustomLabel(std::vector<TLabelLocations> &labels, int32_t index)
{
    if (index < 0 || size_t(index) >= labels.size())
        return false;
    labels.erase(labels.begin() + index);
    return true;
}

QPoint LabelCentre(const QRect &label)
{
    return {label.left() + label.width() / 2, label.top() + label.height() / 2};
}

bool GpsFrameUsable(const LabelGpsFrame &frame)
{
    // The products are tested, not the single factors, because they are the divisors in
    // ScreenToGps and can overflow or reach zero by themselves.
    const double x = frame.gps.LongitudeScale * frame.mapScale;
    const double y = frame.gps.LatitudeScale * frame.mapScale;
    return std::isfinite(x) && std::isfinite(y) && x != 0 && y != 0;
}

std::optional<QPointF> ScreenToGps(const LabelGpsFrame &frame, const QPoint &screen)
{
    if (!GpsFrameUsable(frame))
        return std::nullopt;
    const double longitude
        = double(screen.x() - frame.start.x()) / (frame.gps.LongitudeScale * frame.mapScale)
        + frame.gps.SFLongitude;
    // Latitude is subtracted because screen y grows downward. With a combined scale of 2000, a
    // point 200 pixels below start lies 0.1 degrees under SFLatitude.
    const double latitude = frame.gps.SFLatitude
        - double(screen.y() - frame.start.y()) / (frame.gps.LatitudeScale * frame.mapScale);
    return QPointF(longitude, latitude);
}

std::optional<QPoint> GpsToScreen(const LabelGpsFrame &frame, double longitude, double latitude)
{
    if (!GpsFrameUsable(frame))
        return std::nullopt;
    // The offset is truncated before start is added, so rounding goes toward the start point: an
    // offset of -2.7 from 100 gives 98, not 97.
    const double x = std::trunc((longitude - frame.gps.SFLongitude) * frame.gps.LongitudeScale
                         * frame.mapScale)
        + frame.start.x();
    const double y
        = std::trunc((frame.gps.SFLatitude - latitude) * frame.gps.LatitudeScale * frame.mapScale)
        + frame.start.y();
    constexpr double limit = std::numeric_limits<int32_t>::max();
    // This must come before the casts, since converting a double outside the int32_t range is
    // undefined.
    if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > limit || std::abs(y) > limit)
        return std::nullopt;
    return QPoint(int32_t(x), int32_t(y));
}

} // namespace vantrel
