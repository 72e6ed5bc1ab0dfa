#pragma once

#include "bridge/bridgedispatcher.h"
#include "bridge/tavrincompetitorobjects.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

class SessionModel;
class TavrinModule;
class TJsonObject;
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

// One Results object being handled: its keys, the car number of its row, the member object read
// last while its rows were written (the one the later steps' failure reports name) and the car.
struct TavrinResultsCall
{
    int32_t Id = -1;
    int32_t RunId = -1;
    QString carNo;
    TJsonObject *nested = nullptr;
    int32_t nestedIndex = -1;
    int32_t compID = -1; // the car in LiveCompetitors, -1 until it is found
    // A refresh's standing of the lap the car last completed, with that lap's total time: the
    // lap's record and row stay as the lap's crossings left them.
    bool repeatsLap = false;
};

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

// The handler of Results objects, both thread forms: the Results row of the car and run with the
// Driver and Team rows and the oval-qualifying Lap rows, for any run; then, for the active run,
// the car's standing from the row as it stands.
void ProcessRESULTS(TavrinModule &module, TavrinHandlerContext &context, const QString &json);

} // namespace vantrel
