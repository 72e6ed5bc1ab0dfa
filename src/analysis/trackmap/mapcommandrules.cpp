/*
 * Converts prompt answers and stored settings of the map menu into each other and builds the
 * circular track. The functions keep no state; most prompts pass through DecimalAnswer, so text
 * that is no finite number is sorted out in one place. CircleTrackLengthAnswer delivers miles, the
 * unit BuildCircleTrack expects.
 */
#include "analysis/trackmap/mapcommandrules.h"

#include "common/units.h"
#include "platform/checked.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr double MetresPerKilometre = 1000.0;
constexpr double PitRadiusFactor = 0.8;

} // namespace

std::optional<int32_t> WholeNumberAnswer(const QString &answer)
{
    bool ok = false;
    const int32_t value = answer.trimmed().toInt(&ok);
    return ok ? std::optional<int32_t>(value) : std::nullopt;
}

std::optional<double> DecimalAnswer(const QString &answer)
{
    bool ok = false;
    const double value = answer.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

QString DecimalText(double value)
{
    return QString::number(value, 'g', 15);
}

int32_t CarTransparencyPercent(int32_t alpha)
{
    return roundTo<int32_t>(double(alpha) / 255.0 * 100.0);
}

int32_t CarAlphaForPercent(double percent)
{
    // Limited before rounding so that a huge percentage still fits an int32_t. 40 percent gives
    // 102; 5 percent gives 13, which is raised to 25.
    const double alpha = std::clamp(percent * 255.0 / 100.0, 0.0, 255.0);
    return std::clamp(roundTo<int32_t>(alpha), MinimumCarAlpha, 255);
}

int32_t WindowTransparencyPercent(int32_t alpha)
{
    // Integer division rounds down: alpha 254 shows as 99, and only 255 shows as 100.
    return std::clamp(alpha, 0, 255) * 100 / 255;
}

std::optional<WindowOpacity> WindowOpacityForAnswer(const QString &answer)
{
    const std::optional<double> percent = DecimalAnswer(answer);
    if (!percent || *percent < 0 || *percent > 100)
        return std::nullopt;
    WindowOpacity opacity;
    // 40 percent gives alpha 102 with blending. Answers that round to 0 or 255 both end as opaque
    // without blending.
    opacity.alpha = roundTo<int32_t>(*percent * 255.0 / 100.0);
    opacity.blending = opacity.alpha >= 1 && opacity.alpha <= 254;
    // Without blending a window shows fully opaque, whatever its alpha says.
    if (!opacity.blending)
        opacity.alpha = 255;
    return opacity;
}

double NextQuarterAngle(double angle)
{
    // fmod brings a large angle into the int32_t range; one that is not finite counts as 0. From
    // 50 the result is 90, from 45 also 90, and from 350 it is 360 % 360 = 0.
    const double whole = std::isfinite(angle) ? std::trunc(std::fmod(angle, 360.0)) : 0.0;
    const int32_t degrees = int32_t(whole);
    return double(((degrees / 45 + 1) * 45) % 360);
}

QStringList HideCarNumbers(const QString &answer)
{
    QString text = answer;
    // "12, 7" becomes "12,,7"; the empty piece between the commas is then skipped by split.
    text.replace(u' ', u',');
    QStringList numbers = text.split(u',', Qt::SkipEmptyParts);
    return numbers;
}

double CircleTrackLengthAnswer(const QString &answer, bool metric)
{
    const std::optional<double> value = DecimalAnswer(answer);
    // The fallback is already in miles, so it bypasses the metric conversion.
    if (!value)
        return 1.0;
    return metric ? *value * MetresPerKilometre / MetresPerMile : *value;
}

bool BuildCircleTrack(double lengthMiles, TTrackPolyline &track, TTrackPolyline &pit)
{
    // Written as a negation so that NaN is refused as well.
    if (!(lengthMiles > 0) || lengthMiles > MaxCircleTrackMiles)
        return false;
    const double length = lengthMiles * MetresPerMile;
    const int32_t count = roundTo<int32_t>(length);
    const double radius = length / (2 * std::numbers::pi);
    TTrackPolyline circle;
    TTrackPolyline pitCircle;
    circle.setLength(count);
    pitCircle.setLength(count);
    for (int32_t i = 0; i < count; ++i) {
        // Dividing by the exact length, not by count, keeps neighbouring points one metre of arc
        // apart. Both circles use the same angle and Distance for an index, so a pit point lies on
        // the radius of its track point.
        const double a = 2.0 * double(i) * std::numbers::pi / length;
        circle[i] = TTrackArray {double(i), -radius * std::cos(a), radius * std::sin(a)};
        pitCircle[i] = TTrackArray {double(i), -PitRadiusFactor * radius * std::cos(a),
            PitRadiusFactor * radius * std::sin(a)};
    }
    track = std::move(circle);
    pit = std::move(pitCircle);
    return true;
}

} // namespace vantrel
