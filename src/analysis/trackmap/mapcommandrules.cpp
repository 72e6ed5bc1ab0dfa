#include "analysis/trackmap/mapcommandrules.h"

#include "model/competitorregistry.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr double MetresPerMile = 1609.344;
constexpr double MetresPerKilometre = 1000.0;
constexpr double PitRadiusFactor = 0.8;

// A status is hidden from the maps by wearing parentheses.
QString wrapped(const QString &status)
{
    return u"("_s + status + u")"_s;
}

// The view's index of the car, without adding one; -1 when the view does not hold it.
int32_t viewIndex(SessionModel &model, const QString &number)
{
    const int32_t index = FindOrAddCompetitor(model, number, -1, false);
    return index >= 0 && index < model.ViewCompetitors.length() ? index : -1;
}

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
    const double alpha = std::clamp(percent * 255.0 / 100.0, 0.0, 255.0);
    return std::clamp(roundTo<int32_t>(alpha), MinimumCarAlpha, 255);
}

int32_t WindowTransparencyPercent(int32_t alpha)
{
    return std::clamp(alpha, 0, 255) * 100 / 255;
}

std::optional<WindowOpacity> WindowOpacityForAnswer(const QString &answer)
{
    const std::optional<double> percent = DecimalAnswer(answer);
    if (!percent || *percent < 0 || *percent > 100)
        return std::nullopt;
    WindowOpacity opacity;
    opacity.alpha = roundTo<int32_t>(*percent * 255.0 / 100.0);
    opacity.blending = opacity.alpha >= 1 && opacity.alpha <= 254;
    // Without blending a window shows fully opaque, whatever its alpha says.
    if (!opacity.blending)
        opacity.alpha = 255;
    return opacity;
}

double NextQuarterAngle(double angle)
{
    const double whole = std::isfinite(angle) ? std::trunc(std::fmod(angle, 360.0)) : 0.0;
    const int32_t degrees = int32_t(whole);
    return double(((degrees / 45 + 1) * 45) % 360);
}

QStringList HideCarNumbers(const QString &answer)
{
    QString text = answer;
    text.replace(u' ', u',');
    QStringList numbers = text.split(u',', Qt::SkipEmptyParts);
    return numbers;
}

HideCarOutcome HideCar(SessionModel &model, const QString &number, const StintWriting &writing)
{
    const int32_t index = viewIndex(model, number);
    if (index < 0)
        return {};
    TCompetitorInfo &car = model.ViewCompetitors[index];
    if (car.Status == u"Active"_s) {
        try {
            CloseStint(model, car, -1, -1, -1.0, -1, -1, writing);
        } catch (const OverflowError &) {
            // A stint end that does not fit is left open; the car is still taken off the map.
        }
        car.Status = wrapped(car.Status);
        return {HideCarResult::Hidden, car.Status};
    }
    if (car.Status.compare(u"IN PIT"_s, Qt::CaseInsensitive) == 0) {
        car.Status = wrapped(car.Status);
        return {HideCarResult::Hidden, car.Status};
    }
    return {HideCarResult::AskStatus, car.Status};
}

bool ChangeCarStatus(SessionModel &model, const QString &number, const QString &status)
{
    const int32_t index = viewIndex(model, number);
    if (index < 0)
        return false;
    model.ViewCompetitors[index].Status = status.trimmed().left(MaxCarStatusLength);
    return true;
}

double CircleTrackLengthAnswer(const QString &answer, bool metric)
{
    const std::optional<double> value = DecimalAnswer(answer);
    if (!value)
        return 1.0;
    return metric ? *value * MetresPerKilometre / MetresPerMile : *value;
}

bool BuildCircleTrack(double lengthMiles, TTrackPolyline &track, TTrackPolyline &pit)
{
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
        const double a = 2.0 * double(i) * std::numbers::pi / length;
        circle[i] = TTrackArray {double(i), -radius * std::cos(a), radius * std::sin(a)};
        pitCircle[i] = TTrackArray {double(i), -PitRadiusFactor * radius * std::cos(a),
            PitRadiusFactor * radius * std::sin(a)};
    }
    track = std::move(circle);
    pit = std::move(pitCircle);
    return true;
}

void UnstickMapCars(SessionModel &model)
{
    for (int64_t i = 0; i < model.ViewCompetitors.length(); ++i)
        model.ViewCompetitors[i].LastLineElapsed = 0;
    DynArray<TTimeLine> &lines = model.TrackData.TimeLines;
    for (int64_t i = 0; i < lines.length(); ++i)
        lines[i].LastCrossing = 0;
}

} // namespace vantrel
