#pragma once

#include "model/competitorregistry.h"
#include "model/sectionlog.h"
#include "model/sessionmodel.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

namespace vantrel {

class TTimeGear;

// The section-time record ($S): one car completed one track section. The
// handler files the time in the car's lap, calibrates the session's start
// time of day from the first section ending at the control line, keeps the
// car's minimum gap, best sections, pace ratio, rolling averages, pit-lane
// passages and lap deltas, and writes the passage's SectionLog row. Runs on the
// thread that decodes, under InputLock, against the decoder's (live) session.

// What the handler needs beyond the model and the decoder.
struct SectionTimeHooks
{
    // Writes the row over the SectionLog row with the same SessionCode, Number,
    // TransponderID, Section, Lap and SectionTime, or adds it. Returns false,
    // writing nothing, when there is no table (no session database open);
    // throws when the row cannot be written. Empty: no table.
    std::function<bool(const SectionLogRow &row)> putSectionLogRow;
    // Where a car added by the record looks for its settings files. Empty:
    // CarSettingsFolders::current().
    std::function<CarSettingsFolders()> carSettingsFolders;
};

// The SectionLog row of a section time the car completed on lap: the car's status, lap status,
// gap and car ahead as it stands, and the session's track status. The elapsed time and time of
// day are the caller's. The feed's $S records and the bridge's SectionTime objects both log
// through it, so the two roads store the same values.
SectionLogRow SectionTimeLogRow(const TSessionInfo &session, const TCompetitorInfo &car,
    const QString &section, int32_t sectionTime, int32_t lap);

// Decodes one $S record (the whole line, field 1 included) into the decoder's
// session. Numbers are hexadecimal whatever the protocol version. Throws to
// end the record where a step cannot complete (a time of day or section time
// that does not read, a lap beyond the feed limits, a time that does not fit
// 32 bits); what earlier steps stored stays. A SectionLog row that cannot be
// written is skipped.
void ProcessSectionTime(TTimeGear &gear, const QByteArray &record, const SectionTimeHooks &hooks);

// Registers the $S handler with the decoder, bound to its session. Call on the
// thread that owns the decoder while no decoding runs.
void registerSectionTime(TTimeGear &gear, SectionTimeHooks hooks);

} // namespace vantrel
