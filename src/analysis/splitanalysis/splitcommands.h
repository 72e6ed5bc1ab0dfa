#pragma once

#include "analysis/splitanalysis/splitanalysis.h"

#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

namespace vantrel {

// The rules of the fastest-splits window's option items (what a click changes besides its own
// check mark, and the two questions some items ask), as pure functions over the checks and the
// window state. The window asks through the callback, writes the checks back to its items, runs
// the model step the result names under InputLock and then recomputes with a rebuild.

// The option item that was clicked, where it matters.
enum class SplitsItem { Other, VsCar, IgnoreInLapSectionTimes, BestRollingLap, AverageTimes };

// One line of text asked from the user; the answer is none when cancelled.
struct SplitsPrompt
{
    QString Title;
    QString Prompt;
    QString Value;
};
using SplitsAsk = std::function<std::optional<QString>(const SplitsPrompt &prompt)>;

// The text "Average Section Times" offers: the share in percent ("20%") for a count above 0 and
// not above 1, else the rounded count.
QString AverageCountDefaultText(double averageCount);

// An answer to "Average Section Times": a number in the user's locale, or with "%" a percentage
// (every "%" removed). Text that is no number leaves the count as it was; a negative count
// becomes 1 and switches Average Times off.
struct AverageCountAnswer
{
    double AverageCount = 0;
    bool AverageTimes = true;
};
AverageCountAnswer ReadAverageCountAnswer(
    double averageCount, const QString &answer, const QLocale &locale = QLocale());

struct SplitsToggleResult
{
    // The model's IgnoreInLapSectionTimes takes this value on every click.
    bool IgnoreInLapSectionTimes = false;
    // The click was on Ignore In Lap Section Times: every car's best sections are worked out
    // again (SetIgnoreInLapSectionTimes, model/sectionbests.h).
    bool RecomputeBestSections = false;
    // Include Lap, Include ElapsedTime and Include TOD are shown only without Average Times.
    bool IncludeItemsVisible = true;
};

// Applies a click of an option item whose own check mark the window has already flipped:
// Vs. Car # asks for the car (offering the team car's number the first time), Best Rolling Lap
// and Average Times exclude each other, Average Times asks for its count.
// ignoreInLapChecked is the check mark of Ignore In Lap Section Times.
SplitsToggleResult ToggleFastestSplitsItem(SplitsItem sender, FastestSplitsChecks &checks,
    FastestSplitsState &state, bool ignoreInLapChecked, const QString &teamCarNumber,
    const SplitsAsk &ask, const QLocale &locale = QLocale());

} // namespace vantrel
