/*
 * Reads a typed refresh interval and moves a GPS reference by one arrow key press. The two
 * functions share no state: the first hands back a value or nothing, the second changes the
 * caller's reference in place and tells by its result whether it did.
 */
#include "analysis/setup/mapsetupfields.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace vantrel {

std::optional<int32_t> MapRefreshIntervalFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // Rounding comes before the range check, so 2147483647.4 still fits while 2147483647.5 becomes
    // 2147483648 and is refused. Converting a double outside the int32_t range would be undefined
    // behaviour.
    const double rounded = std::nearbyint(value);
    if (rounded < double(std::numeric_limits<int32_t>::min())
        || rounded > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int32_t(rounded);
}

bool StepGpsReference(GpsReference &gps, GpsEdit edit, int key, bool shift)
{
    const double step = shift ? 10 : 1;
    // Qt::Key_Left .. Qt::Key_Down; kept as numbers so the library stays free of Gui headers.
    constexpr int Left = 0x01000012;
    constexpr int Up = 0x01000013;
    constexpr int Right = 0x01000014;
    constexpr int Down = 0x01000015;
    const auto move = [key](double &horizontal, double &vertical, double amount,
                          bool sideways) {
        if (sideways && key == Left)
            horizontal -= amount;
        else if (sideways && key == Right)
            horizontal += amount;
        else if (key == Up)
            vertical += amount;
        else if (key == Down)
            vertical -= amount;
        else
            return false;
        return true;
    };
    switch (edit) {
    case GpsEdit::RotationAdjustment:
        // One field fills both places, and with sideways false Left and Right fall through to
        // false; only Up and Down turn it.
        return move(gps.GPSRotation, gps.GPSRotation, step / 100, false);
    case GpsEdit::LongitudeScale:
    case GpsEdit::LatitudeScale:
        // The key picks the axis, not the focused edit: Up in the longitude edit still changes the
        // latitude scale.
        return move(gps.LongitudeScale, gps.LatitudeScale, step * 100, true);
    case GpsEdit::SFLongitude:
    case GpsEdit::SFLatitude:
        return move(gps.SFLongitude, gps.SFLatitude, step / 1000000, true);
    case GpsEdit::MapRotation:
        return false;
    }
    return false;
}

} // namespace vantrel
