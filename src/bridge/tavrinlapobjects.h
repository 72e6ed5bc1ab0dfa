#pragma once

#include "bridge/bridgedispatcher.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

class SessionModel;
class TavrinModule;
struct CompletedLapRow;

// The members of a Lap object that its lap record and bridge row take (the Id apart); nullopt
// for an absent member. A nested object (Telemetry, Diff, Gap) that failed to read is absent as a
// whole.
struct TavrinLapMembers
{
    std::optional<double> ResultId;
    std::optional<QString> ElapsedTime; // a time text
    std::optional<int64_t> EntryTime; // 100-ns ticks since 1970
    std::optional<int32_t> LapTime; // microseconds
    std::optional<double> LapSpeed;
    std::optional<int32_t> LeaderLap;
    std::optional<bool> Pit;
    std::optional<int32_t> FlagState;
    std::optional<int32_t> TrackState;
    std::optional<bool> Manual;
    std::optional<bool> TowLap;
    std::optional<int32_t> LapState;
    std::optional<int32_t> TireType;
    std::optional<int64_t> StintLap;

    struct Telemetry
    {
        std::optional<int64_t> OvertakeRemaining;
        std::optional<int64_t> TireType; // replaces the top-level one
    };
    struct Distance
    {
        std::optional<int32_t> Time; // microseconds
        std::optional<int32_t> Laps;
    };
    std::optional<Telemetry> telemetry;
    std::optional<Distance> Diff; // to the leader
    std::optional<Distance> Gap; // to the car ahead
};

// The tyre text of a bridge tyre code: "Primary", "Alternate", "Wets", "Unknown"; nullopt for
// any other code (the lap keeps its text).
std::optional<QString> TavrinTireTypeText(int64_t code);

// A gap text: "<laps>L" when laps is above 0, else the time (microseconds) in seconds with the
// session's decimals and the locale's separator, an empty text for a time of 0 (the leader's);
// nullopt when neither is given.
std::optional<QString> TavrinGapText(const TavrinLapMembers::Distance &distance, int32_t decimals);

// Fills lap record `lap` of the car numbered carNo (found or added) from the members present,
// growing its LapList with empty records up to the lap; then, unless the car has more laps, the
// car takes the lap as its latest. compID is set as soon as the car is found, so the caller's
// later steps run also when a member fails to fit (which throws after the car's update). A lap
// outside 0 .. MaxFeedLaps, or a car number that finds no car, throws before anything changes;
// a lap that would grow the list past the session's reach or its lap records (RequireSessionLap)
// throws SessionReachError once the car is found, its list unchanged. Caller holds InputLock.
void ApplyTavrinLap(SessionModel &model, const QString &carNo, int64_t lap,
    const TavrinLapMembers &members, int32_t &compID);

// The per-lap computations of a car after its lap: the rolling "LAP" section, the lap chart's
// order of the lap and the laps to go. Nothing runs when the track has no "LAP" section. Caller
// holds InputLock.
void ComputeTavrinLap(SessionModel &model, int32_t compID, int32_t lap);

// The end of a bulk transfer of laps: the lap chart grown to the last lap sent and every lap of
// it ordered once, then the rolling section and laps to go of each car that received laps (cars
// no longer in the field are passed over). Nothing runs when the track has no "LAP" section. Caller
// holds InputLock.
void FinishTavrinLapTransfer(SessionModel &model, const QStringList &cars);

// The SessionLog row of a car's lap record, with the Lap row's gaps (microseconds), pit flag and
// leader lap. Caller holds InputLock.
struct TavrinLapRowValues
{
    int32_t DiffTime = 0;
    int32_t DiffLaps = 0;
    int32_t GapTime = 0;
    int32_t GapLaps = 0;
    bool Pit = false;
    std::optional<int32_t> LeaderLap;
};
CompletedLapRow TavrinSessionLogRow(const SessionModel &model, int32_t compID, int32_t lap,
    const TavrinLapRowValues &row, const QDateTime &now);

// The handler of Lap objects, both thread forms: the lap record of the active run from the
// members, the Lap row (with an Id), the lap's SessionLog row while database logging is on, the
// computations outside a bulk transfer of laps, and the count of every object.
void ProcessLAP(TavrinModule &module, TavrinHandlerContext &context, const QString &json);

// A comment line ended the bulk transfer of laps: runs FinishTavrinLapTransfer over the cars
// that received laps during it, on the dispatching thread.
void TavrinLapsSent(TavrinModule &module);

} // namespace vantrel
