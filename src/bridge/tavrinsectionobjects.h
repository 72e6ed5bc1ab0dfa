#pragma once

#include <QString>

#include <cstdint>

namespace vantrel {

class SessionModel;
class TavrinModule;
struct TavrinHandlerContext;

// The bridge's per-car timing details: SectionTime objects fill the cars' section records,
// pit-lane passages and fuel, the session's SectionLog and the "$S" feed line; telemetry objects
// the cars' current telemetry, the "$P" feed line and the Telemetry tables; PitStop and RacePass
// objects are kept in the bridge database only. The handlers serve both thread forms and run on
// the thread of the dispatch pass; their model steps hold InputLock.

// The track-status letter of a flag-state code; any code without a letter leaves current.
QString TavrinSectionTrackStatus(int32_t flagState, const QString &current);

// The recomputations a bulk transfer of section times held back, for every car: its best
// sections, the session's best sections, then every lap delta. Caller holds InputLock.
void RecomputeTavrinSectionStats(SessionModel &model);
// The dispatcher's hook at the end of a bulk transfer of section times: the recomputations
// under InputLock, on the calling thread.
void FinishTavrinSectionTimes(TavrinModule &module);

void ProcessSECTIONTIME(TavrinModule &module, TavrinHandlerContext &context, const QString &json);
void ProcessTelemetry(TavrinModule &module, TavrinHandlerContext &context, const QString &json);
void ProcessPitStop(TavrinModule &module, TavrinHandlerContext &context, const QString &json);
void ProcessRacePass(TavrinModule &module, TavrinHandlerContext &context, const QString &json);

} // namespace vantrel
