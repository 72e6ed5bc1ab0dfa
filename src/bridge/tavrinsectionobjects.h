#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

class SessionModel;
struct SectionLogRow;
struct TCompetitorInfo;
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

// The SectionLog row of the car's section time that ends at timing line `line` at elapsed, as
// the section time writes it once the crossing of its end line is filed: nullopt when the car
// holds no such time. A section time can come before that crossing (a refresh answered while
// live crossings were on their way); the crossing then brings the row to what it would hold.
// Caller holds InputLock.
std::optional<SectionLogRow> TavrinSectionRowEndedBy(
    SessionModel &model, const TCompetitorInfo &car, int32_t line, int64_t elapsed);
// The dispatcher's hook at the end of a bulk transfer of section times: the recomputations
// under InputLock, on the calling thread.
void FinishTavrinSectionTimes(TavrinModule &module);

void ProcessSECTIONTIME(TavrinModule &module, TavrinHandlerContext &context, const QString &json);
void ProcessTelemetry(TavrinModule &module, TavrinHandlerContext &context, const QString &json);
void ProcessPitStop(TavrinModule &module, TavrinHandlerContext &context, const QString &json);
void ProcessRacePass(TavrinModule &module, TavrinHandlerContext &context, const QString &json);

} // namespace vantrel
