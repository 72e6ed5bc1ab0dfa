#pragma once

#include "model/trackpolyline.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace vantrel {

// The values behind the map menu's commands: what an answer to one of their prompts stores and
// the circle of Circle Track. The window asks and applies (Hide Car and Unstick Cars through the
// model's routines, model/carselection.h); these only compute.

// A whole number or a decimal typed into a prompt, blanks around it allowed; nothing for other
// text and for values that are not finite.
std::optional<int32_t> WholeNumberAnswer(const QString &answer);
std::optional<double> DecimalAnswer(const QString &answer);
// A decimal as the prompts offer it: the shortest text that reads back as the same value.
QString DecimalText(double value);

// Car transparency: the percentage offered for an alpha, and the alpha a percentage stores,
// kept within 25 (so a car never vanishes) and 255.
int32_t CarTransparencyPercent(int32_t alpha);
int32_t CarAlphaForPercent(double percent);
inline constexpr int32_t MinimumCarAlpha = 25;

// Window transparency: the percentage offered for the window's opacity (0 - 255), and the
// opacity an answer stores, with blending only strictly between transparent and opaque. An
// answer outside 0 - 100 or not a number stores nothing.
struct WindowOpacity
{
    int32_t alpha = 255;
    bool blending = false;
};
int32_t WindowTransparencyPercent(int32_t alpha);
std::optional<WindowOpacity> WindowOpacityForAnswer(const QString &answer);

// The double click on the map: the next multiple of 45 degrees after the whole degrees of angle.
double NextQuarterAngle(double angle);

// Hide Car's answer: blanks and commas separate car numbers; empty entries are dropped.
QStringList HideCarNumbers(const QString &answer);

// Circle Track. The length asked when the track has none: miles, or kilometres when the session
// is metric; an answer that is not a number stores 1 mile.
double CircleTrackLengthAnswer(const QString &answer, bool metric);
// The longest circle built: one point per metre, at most 100,000 points.
inline constexpr double MaxCircleTrackMiles = 62.137;
// Builds the circle (radius R = length / 2 pi, one point per whole metre, starting at (-R, 0)
// and turning anticlockwise in map units) and its pit lane at 0.8 R. False, with both lists
// left alone, for a length of 0 or less or above MaxCircleTrackMiles.
bool BuildCircleTrack(double lengthMiles, TTrackPolyline &track, TTrackPolyline &pit);

} // namespace vantrel
