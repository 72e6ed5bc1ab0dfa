#pragma once

#include "model/competitorregistry.h"

#include <QByteArray>

#include <functional>

namespace vantrel {

class TTimeGear;

// The telemetry record ($P): the latest sample of one car. The handler keeps
// the sample's tyre text and push-to-pass values in the car's current
// telemetry sample, copies them into the car's own tyre and push-to-pass
// fields and marks the section the car is in as one where push-to-pass was
// used. Runs on the thread that decodes, under InputLock, against the
// decoder's (live) session; the decoder drops $P records while a backlog
// waits.

struct TelemetryHooks
{
    // The local date-time now, in days since 1899-12-30. Empty: the system clock.
    std::function<double()> now;
    // Where FindOrAddCompetitor would look for settings files (it never adds here).
    std::function<CarSettingsFolders()> carSettingsFolders;
};

// Decodes one $P record (the whole line) into the decoder's session. The
// record is split at every separator, empty fields kept; its field count
// decides where the tyre and push-to-pass values stand. A record of 3 fields
// or fewer, or for an unknown car, changes nothing. A tyre-change lap that is
// not a decimal number is skipped, the rest of the record is applied, and then
// the record fails (throws) so that the decoder counts it as failed.
void ProcessTelemetry(TTimeGear &gear, const QByteArray &record, const TelemetryHooks &hooks);

// Registers the $P handler with the decoder, bound to its session. Call on the
// thread that owns the decoder while no decoding runs.
void registerTelemetry(TTimeGear &gear, TelemetryHooks hooks);

} // namespace vantrel
