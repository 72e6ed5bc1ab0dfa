#pragma once

#include "model/competitorregistry.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

namespace vantrel {

class LapRows;
class SessionModel;
class TTimeGear;
struct TCompetitorInfo;

// The completed-lap record ($C): one car's standing at the moment it completed
// a lap. Runs on the thread that decodes, under InputLock.

// Program settings the record reads, asked for once per record so that a
// change in the setup dialog applies to the next lap.
struct CompletedLapSettings
{
    int32_t MaxTrackTime = 180000; // [SessionResults] MaxTrackTime: a slower lap was a pit stop
    int32_t Digits = 4; // [SessionResults] Digits: most decimals of the gap texts
    QString TeamCars; // [Team] TeamCars: comma-separated, the first is the team car
};

// What the record needs beyond the decoder and its model. Empty members take
// their defaults. The hooks are kept for the life of the registration.
struct CompletedLapHooks
{
    std::function<CompletedLapSettings()> settings;
    // Where a car seen for the first time finds its settings files.
    std::function<CarSettingsFolders()> carSettingsFolders;
    // Stand-ins for the model's UpdateLapsToGo(model, car, ViewSource::Live)
    // and UpdateRunningOrder(model, false, ViewSource::Live), which run when
    // these are empty.
    std::function<void(SessionModel &model, TCompetitorInfo &car)> UpdateLapsToGo;
    std::function<void(SessionModel &model)> UpdateRunningOrder;
    // Session and SessionLog rows; none are written while it is null. Not
    // owned: it must outlive the registration.
    LapRows *rows = nullptr;
    // The local date-time that stamps the rows. Empty: the system clock.
    std::function<QDateTime()> timeStamp;
};

// Decodes one $C record (the whole line, field 1 included) into the decoder's
// model: finds or adds the car, takes its standing, and for a new lap creates
// and fills the lap record, keeps the car's bests, the lap chart and the
// orders; a repeat of the car's last lap only refreshes the gaps. Then it
// places the car in the overall and best-time orders, writes the Session row
// (and the SessionLog row of a new lap, after which gear.OnLapCompleted is
// told) while gear.session().DatabaseLogging is set, and marks a car that stopped
// reporting as "(Active)" while HideInactive is on.
//
// Result: 100 + the car's index; 2 for an update record ("U") without its
// laps-led field, -1 for any other record without it (nothing changes then).
// Throws for a record that cannot be applied (a number that is not
// hexadecimal or does not fit, a lap or position beyond the feed limits, an
// index outside a list, a database failure); what earlier steps stored stays.
// An error thrown by OnLapCompleted is logged through the decoder and does not
// fail the record.
int32_t ProcessCompletedLap(
    TTimeGear &gear, const QByteArray &record, const CompletedLapHooks &hooks);

// Registers ProcessCompletedLap as the decoder's handler of kind "C". Call on
// the thread that owns the decoder while no decoding runs.
void registerCompletedLapHandler(TTimeGear &gear, CompletedLapHooks hooks);

} // namespace vantrel
