#pragma once

#include "model/sectionlog.h"
#include "model/sessionmodel.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace vantrel {

// The stint operations of the session store that the crossing processing
// calls at the control and pit lines. The store wires them; an empty member
// skips its call. Arguments of -1 (-1.0 for times of day) stand for the car's
// current value.
struct StintHooks
{
    // Closes an open stint, appends a new one and returns its index.
    std::function<int32_t(SessionModel &model, TCompetitorInfo &car, int32_t startTime,
        int32_t startLap, double startTimeOfDay, int32_t startRank)>
        StartStint;
    // Ends a stint (stintIndex -1: the last one).
    std::function<void(SessionModel &model, TCompetitorInfo &car, int32_t endTime, int32_t endLap,
        double endTimeOfDay, int32_t endRank, int32_t stintIndex)>
        CloseStint;
    // Records the driver of a stint (empty name: the car's current driver).
    std::function<void(SessionModel &model, TCompetitorInfo &car, const QString &driverName,
        int32_t stintIndex, int32_t time, int32_t lap, int32_t rank, double timeOfDay)>
        SetStintDriver;
};

// What the crossing processing needs beyond the model: the stint operations,
// the SectionLog writer (on the parse pass's connection, so its rows join that
// pass's transaction) and the decoder's status text, which shows the car
// number when a row cannot be written. Empty members skip their step.
struct SectionCrossingHooks
{
    StintHooks stints;
    SectionLogWriter appendSectionLogRow;
    std::function<void(const QString &text)> setFeedStatusText;
};

// Applies one timing-line crossing of car to every section (other than "LAP")
// that starts or ends at the crossing's line: a start opens the section entry
// of the car's lap, an end completes the entry of the nearest lap that saw the
// start (times of day; a negative difference gets one day added), keeps the
// pit-lane passages, fuel and last pit lap, the car's and the session's best
// sections, the rolling averages and one SectionLog row per completed passage
// (while DatabaseLogging is on). A line that ends one section and starts the
// next does both. Then the stint bookkeeping of the control, pit-in and
// pit-out lines runs. The crossing is taken by value: it usually lies in the
// car's own lap records, which this call may grow.
//
// Throws OverflowError, before anything is changed, when the crossing's time of
// day, elapsed time or gap does not fit the 32-bit section fields. Failures to
// write a SectionLog row are not passed on.
void RecordSectionCrossing(SessionModel &model, TCompetitorInfo &car, TCrossingInfo crossing,
    const SectionCrossingHooks &hooks);

// A crossing of the pit-lane section's start line, once the session runs and under green, red
// or yellow, opens the car's passage of the crossing's lap (or takes it again): the stop's lap
// and its running pit time read it while the car is in the lane, and the section's time at the
// lane's end completes it. Any other crossing changes nothing. The bridge's crossings, whose
// section times arrive on their own, call it alone; the feed's open it in
// RecordSectionCrossing. Throws OverflowError when the time of day or gap leaves 32 bits.
void OpenPitLanePassage(SessionModel &model, TCompetitorInfo &car, const TCrossingInfo &crossing);

// The stint bookkeeping of one timing-line crossing, the car's newest: the control line records
// the current driver of the car's stint, the pit-in line ends the stint unless the car's track
// status is "K" or "C", and the pit-out line opens the next one. The feed's crossings
// run it through RecordSectionCrossing; the bridge's, whose section times arrive on their own,
// call it alone. Throws OverflowError when the crossing's elapsed time leaves 32 bits.
void UpdateCrossingStints(SessionModel &model, TCompetitorInfo &car, const TCrossingInfo &crossing,
    const StintHooks &stints);

} // namespace vantrel
