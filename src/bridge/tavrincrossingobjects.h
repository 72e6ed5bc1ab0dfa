#pragma once

#include "bridge/bridgedispatcher.h"
#include "model/competitorregistry.h"
#include "model/feedrecords.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace vantrel {

class SessionModel;
class TavrinModule;

// The members of a LineCrossing object that its crossing record takes; nullopt for an absent
// member.
struct TavrinCrossingMembers
{
    QString CarNo;
    std::optional<QString> ElapsedTime; // a time text
    std::optional<int64_t> LineCrossingTimeTicks; // 100-ns ticks since 1970
    std::optional<int32_t> LineCrossingType;
    std::optional<int32_t> TrackState;
    std::optional<int32_t> LapCount;
    std::optional<int64_t> LiveGapAhead; // 100-ns ticks
    std::optional<bool> IsInPit;
    std::optional<int32_t> ResultId;
    std::optional<int32_t> LeaderLap;
};

// The crossing record of the members at the timing line timeLine: elapsed time and time of
// day in model units, source letter ("A", "M", "P", else "U"), track status letter, crossing
// status ("P" in the pit, else "T"), lap (LapCount + 1, the lap in progress), gap on track (the
// gap ahead below 2147483647 ticks, else 0) and date-time. Throws OverflowError for a time
// outside the 64-bit range, std::invalid_argument for an elapsed time that does not read.
TCrossingInfo TavrinCrossingRecord(
    const TavrinCrossingMembers &members, const QString &timeLine, int32_t timeUnit);

// What ApplyTavrinCrossing did.
struct TavrinCrossingOutcome
{
    int32_t compID = -1; // the car, found or added; -1 without a car number
    int32_t line = -1; // the crossing's timing line; -1 when the track has no such line
    bool newest = false; // the car's newest crossing: its position values moved
    bool repeated = false; // already in its line's log: nothing filed again
};

// Files one crossing of the active run. The car is found or added first; a crossing at a line
// the track does not have changes nothing else. Otherwise the car takes its ResultId; a
// crossing newer than the car's last moves the car (last line, gap on track, status, time into
// the lap, and at the control or pit control line its lap start, elapsed time and time of day);
// then, unless the line's log already holds it (same car and elapsed time), the crossing goes
// into the slot of its line in lap record Lap and into its line's log at its place in time,
// counting passes in a race. Caller holds InputLock.
//
// Each step is its own: onFailure(step) is called when one throws ("Update Competitor",
// "update LapTimes", "update LineCrossing"), and the next goes on; outcome is filled as far
// as it got.
void ApplyTavrinCrossing(SessionModel &model, const QString &carNo, const TCrossingInfo &crossing,
    std::optional<int32_t> resultId, const CarSettingsFolders &folders,
    TavrinCrossingOutcome &outcome, const std::function<void(const QString &step)> &onFailure);

// Puts crossing into the log of its line, LineCrossingList[line], counting passes in a race, as
// the feed's crossing record does (InsertLineCrossing, with the crossing's own lap and time of
// day). Throws FeedRecordError for a line outside the track.
void InsertTavrinCrossing(
    SessionModel &model, int32_t compID, int32_t line, const TCrossingInfo &crossing);

// The handler of LineCrossing objects, both thread forms: the LineCrossing row (with an Id,
// whatever its run), the crossing of the active run filed in the model, its LineCrossingLog row
// while database logging is on, the model's crossing computations and the "$L" record for a
// car's newest crossing, and the count of every object.
void ProcessLINECROSSING(TavrinModule &module, TavrinHandlerContext &context, const QString &json);

} // namespace vantrel
