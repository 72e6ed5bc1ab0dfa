#pragma once

#include "feed/qualifyingrecord.h"

#include <QByteArray>

#include <cstdint>

namespace vantrel {

class TTimeGear;

// The overall record ($O): one car's overall result in any session. Runs on
// the thread that decodes, under InputLock.

// Decodes one $O record (the whole line, field 1 included): brings its layout
// into the standard one, finds or adds the car by number and transponder,
// takes its qualifying and laps blocks, gaps (outside races), position,
// stops, names, makers, points, push-to-pass, tyre, passes and speeds, and
// places it in the overall, qualifying and best-time orders. Push-to-pass and
// tyre values only replace those of telemetry older than two minutes. It
// writes no rows. Numbers follow the protocol version's rule unless decimal.
// Whatever happens, the session's total of passes is summed again.
//
// Returns 100 + the car's index; -1 for a record skipped in the "Corvo"
// qualifying sessions or without a car number. Throws for a record that fails
// before the car is placed (a number that does not parse, a position or lap
// beyond the feed limits); what earlier steps stored stays.
int32_t ProcessOverall(TTimeGear &gear, const QByteArray &record, const StandingRecordHooks &hooks);

// Registers ProcessOverall as the decoder's handler of kind "O". Call on the
// thread that owns the decoder while no decoding runs.
void registerOverallHandler(TTimeGear &gear, StandingRecordHooks hooks);

} // namespace vantrel
