#pragma once

#include "bridge/tavrincompetitorobjects.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

class SessionModel;
struct CarSettingsFolders;

// A bridge Results row as a Results object left it, with the Driver and Team rows it points to.
// A column that holds no value is nullopt (CarNo empty). Durations are microseconds.
struct TavrinResultsRow
{
    QString CarNo;
    std::optional<int64_t> DriverId;
    std::optional<QString> Equipment;
    std::optional<int64_t> TeamId;
    std::optional<int64_t> EntrantId;
    std::optional<int64_t> StartPosition;
    std::optional<int64_t> LiveRank;
    std::optional<int64_t> Rank;
    std::optional<int64_t> Laps;
    std::optional<int64_t> LapsLed;
    std::optional<int64_t> DiffTime;
    std::optional<int64_t> DiffLaps;
    std::optional<int64_t> GapTime;
    std::optional<int64_t> GapLaps;
    std::optional<int64_t> LiveGapBehind;
    std::optional<int64_t> BestLap;
    std::optional<int64_t> BestLapTime;
    std::optional<int64_t> SecondBestLap;
    std::optional<int64_t> SecondBestLapTime;
    std::optional<int64_t> LastLapTime;
    std::optional<int64_t> TotalTime;
    std::optional<int64_t> Marker;
    std::optional<QString> Status;
    std::optional<bool> OffTrack;
    std::optional<int64_t> TotalPitStops;
    std::optional<int64_t> LastPitLap;
    std::optional<int64_t> LapsSincePit;
    std::optional<int64_t> DriverPoints;
    std::optional<int64_t> EntrantPoints;
    std::optional<int64_t> EnginePoints;
    std::optional<int64_t> NonTowTime;
    std::optional<int64_t> NonTowLap;
    std::optional<int64_t> NonTowRank;
    std::optional<int64_t> OvalQualifyingTotalTime;
    std::optional<int64_t> RacePassesTotal;
    std::optional<int64_t> RacePassesPassed;
    std::optional<int64_t> OvertakeRemaining;
    std::optional<int64_t> TireType;

    // The Driver row of DriverId and the Team row of TeamId, when the bridge database has them.
    std::optional<TavrinDriverRow> driver;
    std::optional<QString> teamName;
};

// A stored duration (microseconds) in model units, rounded half to even; nullopt when it does
// not fit 64 bits.
std::optional<int64_t> TavrinResultsModelTime(const SessionModel &model, int64_t microseconds);

// The car's tyre letter of a bridge tyre code: 0 "P", 1 "A", 2 "W", anything else "U".
QString TavrinResultsTireLetter(int64_t code);

// The first copy of a Results row into its car: the car found (or added) by number, its entry
// fields, make, driver and team, positions, laps and both gaps with their texts. compID is set
// as soon as the car is found. Throws for an empty car number (no car changes) and for a value
// that does not fit its field (the fields before it keep their new values). resultsDigits is
// the results grid's most decimals of a gap text. Caller holds InputLock.
void AssignTavrinResults1(SessionModel &model, const TavrinResultsRow &row, int32_t resultsDigits,
    const CarSettingsFolders &folders, int32_t &compID);

// The second copy into the car compID: gap on track, best and last laps, total time, status, pit
// stops, lap status, points, non-tow lap, qualifying time, passes, push-to-pass and tyre. Throws
// for compID -1 (no car changes) and for a value that does not fit its field. Caller holds
// InputLock.
void AssignTavrinResults2(SessionModel &model, const TavrinResultsRow &row, int32_t compID);

} // namespace vantrel
