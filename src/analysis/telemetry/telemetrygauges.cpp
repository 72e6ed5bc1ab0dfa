/*
 * Works out what the large and small telemetry windows show for one car, and which car that is,
 * without drawing anything itself. FollowTelemetryCar and TelemetryKeyTarget choose a car through
 * the scoreboard and the live competitors; the gauge functions then turn that car's record into
 * values and colours, and the layout functions turn window sizes into rectangles. Results are
 * returned by value and no state is kept here, so a window has to hold on to its own number,
 * colour and transparency.
 */
#include "analysis/telemetry/telemetrygauges.h"

#include "model/competitorregistry.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A telemetry value as a whole number; values beyond the integer range or not finite read 0.
int32_t wholeValue(double v)
{
    // The limit lies below the int32_t maximum of 2147483647, so the rounded value fits the cast.
    // NaN and infinities are caught first.
    if (!std::isfinite(v) || std::fabs(v) >= 2.0e9)
        return 0;
    return static_cast<int32_t>(roundHalfEven(v));
}

QString gaugeCurrentDriver(const TCompetitorInfo &car)
{
    // Trimming makes a driver text of blanks count as empty, so TelemetryCaption falls back to the
    // first and last name.
    return car.Driver.trimmed();
}

} // namespace

bool IsAutoSwitchNumber(const QString &number)
{
    return number.isEmpty() || number == u"XX"_s;
}

int32_t AutoSelectTelemetryCar(const SessionModel &model)
{
    // Places start at 1, so slot 0 is passed over. The index is checked against LiveCompetitors
    // before it is used, as a scoreboard entry may name no car.
    for (int32_t p = 1; p < model.OverallScoreboard.length(); ++p) {
        const int32_t index = model.OverallScoreboard[p].CompetitorIndex;
        if (index >= 0 && index < model.LiveCompetitors.length()
            && model.LiveCompetitors[index].Status == u"Active"_s)
            return index;
    }
    return -1;
}

int32_t TelemetryKeyTarget(SessionModel &model, const QString &number, bool up)
{
    // The last argument keeps an unknown number from being added to the field. Such a car gets
    // rank 0, from which Up leads to the first place and Down to the last.
    const int32_t own = FindOrAddCompetitor(model, number, -1, false);
    const int32_t rank = own >= 0 ? model.LiveCompetitors[own].Rank : 0;
    const int32_t last = model.OverallScoreboard.length() - 1;
    int32_t target = 0;
    // Up and Down stop at the ends instead of wrapping. With five places, rank 3 moves to 2 or 4,
    // rank 1 stays at 1 on Up, and rank 5 stays at 5 on Down.
    if (up)
        target = rank < 2 ? 1 : rank - 1;
    else
        target = rank >= 1 && rank < last ? rank + 1 : last;
    // An empty scoreboard makes last 0 or less, so no target passes this test.
    if (target <= 0 || target > last)
        return -1;
    const int32_t index = model.OverallScoreboard[target].CompetitorIndex;
    return index >= 0 && index < model.LiveCompetitors.length() ? index : -1;
}

QString TelemetryCaption(const TCompetitorInfo &car, const QString &number)
{
    const QString driver = gaugeCurrentDriver(car);
    return u"Telemetry - Car #"_s + number + u" - "_s
        + (driver.isEmpty() ? car.FirstName + u" "_s + car.LastName : driver);
}

PushToPassLabel TelemetryPushToPassLabel(const TCompetitorInfo &car)
{
    const TTelemetryData &t = car.Telemetry;
    PushToPassLabel label;
    // With 12 in use and 88 remaining, the active label reads "12/88"; the inactive one reads "88"
    // with dark and light swapped.
    if (t.PushToPassActive) {
        label.background = Colors::Lime;
        label.textColor = Colors::Green;
        label.text = QString::number(wholeValue(t.PushToPassEvent)) + u"/"_s
            + QString::number(wholeValue(t.PushToPassRemain));
    } else {
        label.background = Colors::Black;
        label.textColor = Colors::Lime;
        label.text = QString::number(wholeValue(t.PushToPassRemain));
    }
    return label;
}

LargeTelemetryValues LargeTelemetryGauges(const TCompetitorInfo &car)
{
    const TTelemetryData &t = car.Telemetry;
    LargeTelemetryValues v;
    v.pushToPass = TelemetryPushToPassLabel(car);
    v.speed = t.Speed;
    // The limits are exclusive: exactly 200 is white, 100 is yellow and 50 is red. A NaN speed
    // fails each comparison and ends up red.
    v.speedColor = t.Speed > 200 ? Colors::Lime
        : t.Speed > 100          ? Colors::White
        : t.Speed > 50           ? Colors::Yellow
                                 : Colors::Red;
    v.rpm = t.RPM;
    v.rpmColor = t.RPM > 1000 ? Colors::Lime : Colors::Red;
    // "Active" has to match exactly, while the pit status is compared in upper case, so "In Pit"
    // also turns the window blue.
    if (car.Status == u"Active"_s)
        v.windowColor = Colors::Black;
    else if (car.Status.toUpper() == u"IN PIT"_s)
        v.windowColor = Colors::Blue;
    else
        v.windowColor = TelemetryColors::Navy;
    v.gear = t.Gear;
    // The sign is reversed for the needle; the small display does the same with its factor of
    // -100.
    v.steering = -t.Steering;
    v.brake = wholeValue(t.Brake);
    v.throttle = wholeValue(t.Throttle);
    return v;
}

SmallTelemetryValues SmallTelemetryGauges(const TCompetitorInfo &car)
{
    const TTelemetryData &t = car.Telemetry;
    SmallTelemetryValues v;
    v.pushToPass = TelemetryPushToPassLabel(car);
    v.speed = t.Speed;
    // The tests run from fastest to slowest and the first match wins, so their order must stay
    // descending. A speed of 120 gives a green background with a lime pen; 5 or less gives red
    // with yellow.
    if (t.Speed > 200) {
        v.speedBackground = Colors::Lime;
        v.speedPen = Colors::Green;
    } else if (t.Speed > 100) {
        v.speedBackground = Colors::Green;
        v.speedPen = Colors::Lime;
    } else if (t.Speed > 50) {
        v.speedBackground = Colors::Lime;
        v.speedPen = Colors::Green;
    } else if (t.Speed > 5) {
        v.speedBackground = Colors::Yellow;
        v.speedPen = Colors::Red;
    } else {
        v.speedBackground = Colors::Red;
        v.speedPen = Colors::Yellow;
    }
    v.rpm = t.RPM;
    if (t.RPM > 10000) {
        v.rpmBackground = Colors::Lime;
        v.rpmPen = Colors::Green;
    } else if (t.RPM > 1000) {
        v.rpmBackground = Colors::Green;
        v.rpmPen = Colors::Lime;
    } else {
        v.rpmBackground = Colors::Red;
        v.rpmPen = Colors::Yellow;
    }
    v.gear = QString::number(wholeValue(t.Gear));
    // Scaled before rounding, so the fraction survives: 0.25 becomes -25, where rounding first
    // would leave 0.
    const double steering = t.Steering * -100.0;
    v.steering = wholeValue(steering);
    v.brake = wholeValue(t.Brake);
    v.throttle = wholeValue(t.Throttle);
    return v;
}

std::optional<TColor> SmallTelemetryWindowColor(
    const QString &status, double speedShown, TColor current)
{
    TColor wanted = Colors::Black;
    // A car that is not active keeps its status colour however slow it is; the low-speed red
    // applies to active cars alone and is returned without looking at the current colour.
    if (status != u"Active"_s) {
        wanted = status.toUpper() == u"IN PIT"_s ? Colors::Blue : TelemetryColors::Navy;
    } else if (speedShown < 10) {
        return Colors::Red;
    }
    if (current == wanted)
        return std::nullopt;
    return wanted;
}

std::optional<TelemetryTransparency> TelemetryTransparencyFor(const QString &answer)
{
    bool ok = false;
    const double percent = answer.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(percent) || percent > 100 || percent < -100)
        return std::nullopt;
    double v = percent / 100.0;
    TelemetryTransparency t;
    // The sign is a switch, not an amount: -20 gives the same alpha as 20 but also asks for a
    // transparent background.
    if (v < 0) {
        t.transparentBackground = true;
        v = -v;
    }
    // After the sign is removed v lies between 0 and 1, so alpha stays within 0 to 255. An answer
    // of 20 takes off 51 and gives 204.
    t.alpha = 255 - static_cast<int32_t>(roundHalfEven(v * 255.0));
    // Blending starts at alpha 250: 2 % gives 250 and blends, while 1 % gives 252 and does not.
    t.blending = t.alpha <= 250;
    return t;
}

int32_t TelemetryTransparencyPercent(int32_t alpha)
{
    return static_cast<int32_t>(roundHalfEven(100.0 - alpha / 255.0 * 100.0));
}

LargeTelemetryLayout LargeTelemetryGaugeLayout(const LargeTelemetryLayoutInput &in)
{
    const int32_t w = in.width;
    const int32_t h = in.height;
    LargeTelemetryLayout out;
    out.labelFontSize = in.windowHeight / 10;
    // Both dials are squares of half the width, set against the bottom edge: a client of 800 x 600
    // puts them at 0,200 and 400,200 with sides of 400.
    const int32_t half = w / 2;
    out.speed = QRect(0, h - half, half, half);
    out.rpm = QRect(w / 2, h - half, half, half);
    out.gear = QRect((w - in.gear.width()) / 2, h - in.gear.height(), in.gear.width(),
        out.speed.height() / 4);
    const int32_t steeringTop = in.steering.top();
    // Needs out.speed to be set already, as the bars take their height from the space between the
    // steering bar's top and the top of the dials.
    const int32_t barHeight = out.speed.top() - steeringTop;
    out.steering = QRect(in.carLabel.left() + in.carLabel.width() + 2, steeringTop, w / 3,
        barHeight);
    // Placed from right to left with gaps of 5: a push-to-pass label at 700 and two bars 30 wide
    // put the throttle at 665 and the brake at 630.
    const int32_t throttleLeft = in.pushToPassLabel.left() - in.throttle.width() - 5;
    out.throttle = QRect(throttleLeft, in.throttle.top(), in.throttle.width(), barHeight);
    out.brake = QRect(
        throttleLeft - in.brake.width() - 5, in.brake.top(), in.brake.width(), barHeight);
    return out;
}

SmallTelemetryLayout SmallTelemetryGaugeLayout(int32_t width, int32_t height)
{
    // Fractions are cut toward zero, so a part is not rounded up beyond its share of the window.
    const auto part = [](double factor, int32_t size) {
        return static_cast<int32_t>(std::trunc(factor * size));
    };
    SmallTelemetryLayout out;
    // The upper 40 % holds the labels, steering and bars, the lower 60 % the dials and gear. At
    // 400 x 200 the car label is 100 x 50, push-to-pass starts at 50 and is 30 high, and the dials
    // begin at 80.
    out.car = QRect(0, 0, part(0.25, width), part(0.25, height));
    out.pushToPass = QRect(0, out.car.top() + out.car.height(), part(0.25, width),
        part(0.15, height));
    out.steering = QRect(part(0.25, width), 0, part(0.5, width), part(0.4, height));
    out.throttle = QRect(part(0.75, width), 0, part(0.125, width), part(0.4, height));
    out.brake = QRect(part(0.875, width), 0, part(0.125, width), part(0.4, height));
    out.speed = QRect(0, part(0.4, height), part(0.45, width), part(0.6, height));
    out.gear = QRect(part(0.45, width), part(0.4, height), part(0.1, width), part(0.25, height));
    out.rpm = QRect(part(0.55, width), part(0.4, height), part(0.45, width), part(0.6, height));
    out.carFontSize = out.car.height() / 2;
    out.pushToPassFontSize = out.pushToPass.height() / 2;
    out.gearFontSize = out.gear.height() / 2;
    return out;
}

QString SmallTelemetrySizeCaption(int32_t windowWidth, int32_t windowHeight)
{
    return u"w:%1 h:%2"_s.arg(windowWidth).arg(windowHeight);
}

FollowedTelemetryCar FollowTelemetryCar(
    SessionModel &model, const QString &number, bool autoSwitch)
{
    FollowedTelemetryCar followed;
    followed.number = number;
    if (autoSwitch) {
        const int32_t chosen = AutoSelectTelemetryCar(model);
        // When the chosen car is already the followed one, switched stays false and the caption
        // empty. When no car is active, the given number is kept.
        if (chosen >= 0 && model.LiveCompetitors[chosen].Number != number) {
            followed.number = model.LiveCompetitors[chosen].Number;
            followed.switched = true;
            followed.caption = TelemetryCaption(model.LiveCompetitors[chosen], followed.number);
        }
    }
    // Looked up after a possible switch, so the index belongs to the number being returned.
    followed.index = FindOrAddCompetitor(model, followed.number, -1, false);
    return followed;
}

} // namespace vantrel
