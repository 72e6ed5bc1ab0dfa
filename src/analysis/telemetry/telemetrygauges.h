#pragma once

#include "platform/tcolor.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

class SessionModel;
struct TCompetitorInfo;

// Colours of the gauges beyond the basic set ($00BBGGRR).
namespace TelemetryColors {
constexpr TColor Navy = 0x800000;
constexpr TColor Teal = 0x808000;
constexpr TColor MoneyGreen = 0xC0DCC0;
constexpr TColor Orange = 0x53A9FF;
constexpr TColor LightPink = 0xF0F0FF;
} // namespace TelemetryColors

// The car number that means "follow the first active car".
bool IsAutoSwitchNumber(const QString &number);

// The first car of the overall order whose status is "Active"; -1 when none qualifies.
int32_t AutoSelectTelemetryCar(const SessionModel &model);

// The car the Up (up true) or Down key moves to from the car numbered number; -1 when the target
// place names no car.
int32_t TelemetryKeyTarget(SessionModel &model, const QString &number, bool up);

// "Telemetry - Car #7 - " and the current driver, or the car's first and last name without one.
QString TelemetryCaption(const TCompetitorInfo &car, const QString &number);

// The car a gauge window follows at one refresh, read with InputLock held. With automatic
// switching the first active car takes over: its number, and switched with its caption.
struct FollowedTelemetryCar
{
    int32_t index = -1; // in LiveCompetitors; -1: the number is not in the field (never added)
    QString number;
    bool switched = false;
    QString caption;
};
FollowedTelemetryCar FollowTelemetryCar(
    SessionModel &model, const QString &number, bool autoSwitch);

// The push-to-pass label: remaining value, and while push-to-pass is active the value in use in
// front of it.
struct PushToPassLabel
{
    QString text;
    TColor background = Colors::Black;
    TColor textColor = Colors::Lime;
};
PushToPassLabel TelemetryPushToPassLabel(const TCompetitorInfo &car);

// Everything the large telemetry window shows of a car, read from its record.
struct LargeTelemetryValues
{
    double speed = 0;
    TColor speedColor = Colors::Red; // the dial's inner circle
    double rpm = 0;
    TColor rpmColor = Colors::Red;
    TColor windowColor = Colors::Black;
    double gear = 0;
    double steering = 0; // the needle's value, -1 to 1
    int32_t brake = 0;
    int32_t throttle = 0;
    PushToPassLabel pushToPass;
};
LargeTelemetryValues LargeTelemetryGauges(const TCompetitorInfo &car);

// Everything the small telemetry display shows of a car.
struct SmallTelemetryValues
{
    double speed = 0;
    TColor speedBackground = Colors::Red;
    TColor speedPen = Colors::Yellow;
    double rpm = 0;
    TColor rpmBackground = Colors::Red;
    TColor rpmPen = Colors::Yellow;
    QString gear;
    int32_t steering = 0; // -100 to 100
    int32_t brake = 0;
    int32_t throttle = 0;
    PushToPassLabel pushToPass;
};
SmallTelemetryValues SmallTelemetryGauges(const TCompetitorInfo &car);

// The small display's background after a refresh: the colour it takes, or none when it keeps
// its own (blue, navy and black are set only when the window has another colour; red always).
std::optional<TColor> SmallTelemetryWindowColor(
    const QString &status, double speedShown, TColor current);

// The window's transparency after an answer to "Transparency % (0-100), ...".
struct TelemetryTransparency
{
    bool transparentBackground = false;
    int32_t alpha = 255;
    bool blending = false;
};
// None for an unreadable answer or one beyond 100 %.
std::optional<TelemetryTransparency> TelemetryTransparencyFor(const QString &answer);
// The transparency offered for an alpha value, round(100 - alpha / 255 x 100).
int32_t TelemetryTransparencyPercent(int32_t alpha);

// The large window's layout from its client size and the car and push-to-pass labels' places.
struct LargeTelemetryLayout
{
    int32_t labelFontSize = 0; // of both labels
    QRect speed;
    QRect rpm;
    QRect gear;
    QRect steering;
    QRect throttle;
    QRect brake;
};
struct LargeTelemetryLayoutInput
{
    int32_t width = 0; // client
    int32_t height = 0; // client
    int32_t windowHeight = 0; // with the frame
    QRect carLabel;
    QRect pushToPassLabel;
    QRect gear; // the gear label's current place
    QRect steering;
    QRect throttle;
    QRect brake;
};
LargeTelemetryLayout LargeTelemetryGaugeLayout(const LargeTelemetryLayoutInput &input);

// The small display's layout from its client size.
struct SmallTelemetryLayout
{
    QRect car;
    QRect pushToPass;
    QRect steering;
    QRect throttle;
    QRect brake;
    QRect speed;
    QRect gear;
    QRect rpm;
    int32_t carFontSize = 0; // half of each label's height
    int32_t pushToPassFontSize = 0;
    int32_t gearFontSize = 0;
};
SmallTelemetryLayout SmallTelemetryGaugeLayout(int32_t width, int32_t height);
// The caption a resize gives the small display: "w:" + width + " h:" + height.
QString SmallTelemetrySizeCaption(int32_t windowWidth, int32_t windowHeight);

} // namespace vantrel
