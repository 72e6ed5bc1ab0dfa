#pragma once

#include "model/competitorregistry.h"
#include "model/trackmodel.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace vantrel {

class SessionModel;
class TTimeGear;
struct TCompetitorInfo;

// Four small records about one car: $G files the stop times of its pit stops
// as the time of the section "STOPTIME" in the laps of the stops, $Y sets its
// live rank, $B stores seven biometric values in its current telemetry sample
// and DRIVERID names the driver now in the car (which may start a new stint).
// Run on the thread that decodes, under InputLock, against the decoder's
// (live) session. None of them adds a car.

struct CarValueHooks
{
    // Debug lines ("Stop Time: ..."). Empty: debugging is off and nothing is written.
    std::function<void(const QString &line)> debugLog;
    // The rebuild context after "STOPTIME" was added to the track. Empty: no track INI,
    // no data folder.
    std::function<TrackModelContext()> trackModelContext;
    // A new driver took the car: the session store starts a stint and gives the
    // laps since the last stop the new name. Empty: nothing more happens.
    std::function<void(SessionModel &model, TCompetitorInfo &car)> applyDriverChange;
    // Where FindOrAddCompetitor would look for settings files (it never adds here).
    std::function<CarSettingsFolders()> carSettingsFolders;
};

// The most drivers a car's driver list takes from a DRIVERID record.
inline constexpr int32_t MaxTeamDrivers = 100;

// Index of the first car of LiveCompetitors whose TransponderID equals
// transponder; -1 when none.
int32_t FindCompetitorById(const SessionModel &model, int32_t transponder);

// $G: stop times of the car's stops. Stop times below 20000 are in hundredths
// of a second and are scaled to time units (x 100). A count, lap or time that
// does not read ends the record quietly; stops filed before stay. Throws
// FeedRecordError for a stop count beyond the feed's lap limit.
void ProcessPitStopTime(TTimeGear &gear, const QByteArray &record, const CarValueHooks &hooks);

// $Y: the car's LiveRank, only when all four numbers read.
void ProcessCarValues(TTimeGear &gear, const QByteArray &record, const CarValueHooks &hooks);

// $B: up to seven values into the car's current sample; the first value that
// does not read ends the record quietly.
void ProcessBiometric(TTimeGear &gear, const QByteArray &record, const CarValueHooks &hooks);

// DRIVERID: returns 0 when the record does not contain "DRIVERID", else 1,
// also when it could not be applied (an unreadable number, a driver index
// beyond MaxTeamDrivers, an unknown transponder).
int32_t ProcessDriverId(TTimeGear &gear, const QByteArray &record, const CarValueHooks &hooks);

// Registers the four handlers with the decoder, bound to its session. Call on
// the thread that owns the decoder while no decoding runs.
void registerCarValues(TTimeGear &gear, CarValueHooks hooks);

} // namespace vantrel
