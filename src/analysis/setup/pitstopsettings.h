#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

// How the Pit Stops tab reads its pit time, marker range, flow rate and lap-count thresholds.
// Pure functions; texts in the default QLocale's format. Any thread.

// The three boxes that one leave stores together. Each value is read in order and the first
// text that is no number stops the reading: it and the ones after it stay unset, so the
// settings keep their values from that box on.
struct PitTimeBoxes
{
    std::optional<int32_t> PitStopTime; // time units
    std::optional<int32_t> PitStopRange; // time units
    std::optional<double> FuelFlowRate; // US gallons per second
    bool ok() const { return FuelFlowRate.has_value(); }
};

// pitTime and range are seconds (x 1000 x timeUnit, rounded, within 32 bits); flowRate is
// litres per second when metric, else gallons per second.
PitTimeBoxes ReadPitTimeBoxes(const QString &pitTime, const QString &range,
    const QString &flowRate, int32_t timeUnit, bool metric);

// The message for a warning or alert threshold that is no whole number of laps.
QString ThresholdErrorText(const QString &text);

} // namespace vantrel
