/*
 * Works out what a click on an option item changes in the checks and the window state, and reads
 * the count typed for the average. ToggleFastestSplitsItem drives it: it asks through the
 * callback, has ReadAverageCountAnswer turn the text into a count, and hands the rest back in its
 * result. A cancelled question is handled as if the offered text had been accepted.
 */
#include "analysis/splitanalysis/splitcommands.h"

#include "analysis/splitanalysis/sectiontimewalk.h"

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

std::optional<double> splitReadNumber(const QString &text, QLocale locale)
{
    // The locale is a copy, so the option stays local. With group separators rejected, an English
    // "1,234" is no number and the count stays as it was.
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

QString AverageCountDefaultText(double averageCount)
{
    if (averageCount > 0 && averageCount <= 1)
        return QString::number(AverageCountTimes(averageCount * 100)) + u'%';
    return QString::number(AverageCountTimes(averageCount));
}

AverageCountAnswer ReadAverageCountAnswer(
    double averageCount, const QString &answer, const QLocale &locale)
{
    AverageCountAnswer result {averageCount, true};
    if (answer.contains(u'%')) {
        if (const std::optional<double> percent
            = splitReadNumber(QString(answer).remove(u'%'), locale))
            result.AverageCount = *percent / 100;
    } else if (const std::optional<double> count = splitReadNumber(answer, locale)) {
        result.AverageCount = *count;
    }
    // An answer of "-5" ends here as count 1 with the average off; "20%" passes as 0.2.
    if (result.AverageCount < 0) {
        result.AverageCount = 1;
        result.AverageTimes = false;
    }
    return result;
}

SplitsToggleResult ToggleFastestSplitsItem(SplitsItem sender, FastestSplitsChecks &checks,
    FastestSplitsState &state, bool ignoreInLapChecked, const QString &teamCarNumber,
    const SplitsAsk &ask, const QLocale &locale)
{
    SplitsToggleResult result;
    if (sender == SplitsItem::VsCar) {
        if (state.CompareCarNumber.isEmpty())
            state.CompareCarNumber = teamCarNumber;
        const SplitsPrompt prompt {
            u"Compare vs Specific Car"_s, u"Enter Car to compare with"_s, state.CompareCarNumber};
        state.CompareCarNumber = ask(prompt).value_or(prompt.Value);
    }
    result.IgnoreInLapSectionTimes = ignoreInLapChecked;
    result.RecomputeBestSections = sender == SplitsItem::IgnoreInLapSectionTimes;
    // The check is already flipped, so this acts on switching on; switching off leaves the other
    // check alone.
    if (sender == SplitsItem::BestRollingLap && checks.BestRollingLap)
        checks.AverageTimes = false;
    if (sender == SplitsItem::AverageTimes && checks.AverageTimes) {
        checks.BestRollingLap = false;
        const SplitsPrompt prompt {u"Average Section Times"_s,
            u"Number of top section times to use (or %)."_s,
            AverageCountDefaultText(state.AverageCount)};
        const AverageCountAnswer answer = ReadAverageCountAnswer(
            state.AverageCount, ask(prompt).value_or(prompt.Value), locale);
        state.AverageCount = answer.AverageCount;
        checks.AverageTimes = answer.AverageTimes;
    }
    // Read after the question, since a negative answer may just have switched the average off.
    result.IncludeItemsVisible = !checks.AverageTimes;
    return result;
}

} // namespace vantrel
