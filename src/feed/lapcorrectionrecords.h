#pragma once

#include "model/competitorregistry.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace vantrel {

class TTimeGear;

// The records that correct laps after the fact and the new-leader notice:
// $I marks a lap's SessionLog row invalidated, $D invalidates a lap in memory
// or marks its SessionLog row deleted, and $N is read and has no effect. Every
// number is hexadecimal whatever the protocol version. Run on the thread that
// decodes, under InputLock, against the decoder's (live) session.

// Where the records' SessionLog edits go: the session store on the decoding
// thread's connection. Each returns false, changing nothing, when there is no
// table (no session database open) and throws when its statement fails.
// Empty members: no table.
struct LapCorrectionHooks
{
    // Status "Invalidated" on the row of the lap with these key values.
    std::function<bool(const QString &sessionCode, const QString &number, int32_t elapsedTime,
        int32_t transponderId)>
        invalidateLapRow;
    // Status "DELETED" on the rows of the lap with these values (lap is the car's lap count).
    std::function<bool(
        const QString &sessionCode, const QString &number, int32_t lap, int32_t elapsedTime)>
        deleteLapRows;
    // Where FindOrAddCompetitor would look for settings files (it never adds here).
    std::function<CarSettingsFolders()> carSettingsFolders;
};

// $I: with operation letter "N", invalidates the SessionLog row of the lap
// (session code, car number, elapsed time and transponder as sent). Only while
// database writes are enabled. Every failure is swallowed: the record is
// dropped quietly.
void ProcessInvalidLap(TTimeGear &gear, const QByteArray &record, const LapCorrectionHooks &hooks);

// $D: action "I" gives lap n of the car (found by number and transponder) the
// LapStatus "Invalidated"; action "D" marks the lap's SessionLog rows
// "DELETED" while database writes are enabled. Other actions do nothing.
// Throws, to the decoder's caller, when a number it needs is not hexadecimal
// or the statement fails.
void ProcessDeleteLap(TTimeGear &gear, const QByteArray &record, const LapCorrectionHooks &hooks);

// Registers the $I, $D and $N handlers with the decoder, bound to its session.
// Call on the thread that owns the decoder while no decoding runs.
void registerLapCorrections(TTimeGear &gear, LapCorrectionHooks hooks);

} // namespace vantrel
