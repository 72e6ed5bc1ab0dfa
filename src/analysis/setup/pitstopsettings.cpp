/*
 * Reads the pit boxes one after another, leaving at the first that fails, and words the threshold
 * error.
 */
#include "analysis/setup/pitstopsettings.h"

#include "analysis/setup/setupfields.h"

using namespace Qt::StringLiterals;

namespace vantrel {

PitTimeBoxes ReadPitTimeBoxes(const QString &pitTime, const QString &range,
    const QString &flowRate, int32_t timeUnit, bool metric)
{
    PitTimeBoxes boxes;
    boxes.PitStopTime = ReadSetupSeconds(pitTime, timeUnit);
    if (!boxes.PitStopTime)
        return boxes;
    boxes.PitStopRange = ReadSetupSeconds(range, timeUnit);
    if (!boxes.PitStopRange)
        return boxes;
    // Reached only with both times read, so a set flow rate alone proves all three boxes good,
    // which ok() relies on.
    boxes.FuelFlowRate = ReadFuelFlowRate(flowRate, metric);
    return boxes;
}

QString ThresholdErrorText(const QString &text)
{
    return u"Error setting Threshold :"_s + text + u" not a valid lap count."_s;
}

} // namespace vantrel
