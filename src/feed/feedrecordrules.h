#pragma once

#include "model/feedrecords.h"
#include "model/sessioninfo.h"

#include <QString>

#include <cstdint>

namespace vantrel {

// Rules of the lap, section-time and crossing records that every handler
// writing them shares: how a car's lap array grows, which copies of a lap take
// lists of their own, and how the records' clock fields are derived from the
// session header. Stateless; the caller holds InputLock for model data.

// A lap arriving for a car: grows the lap array (never shrinks it) to lap + 1
// elements when the lap lies beyond its end. Laps skipped over stay zero
// (holes); only the arriving lap gets its SectionTimes sized to sectionCount
// and its Crossings to lineCount. Returns true when the lap was added. Lap and
// counts are checked against the feed limits first (FeedRecordError).
bool AddArrivingLap(TLapTimesArray &laps, int32_t lap, int32_t sectionCount, int32_t lineCount);

// A copy of a lap shares its SectionTimes and Crossings with the source; the
// copies that are written on their own (the rolling lap's sections, lap 0 when
// lap 1 is moved into it) take private lists with this.
void TakeOwnLists(TLapTimes &lap, bool sectionTimes, bool crossings);

// Status letter of the "LAP" section entry that summarises a lap: "T" for
// "Active", "P" for "In Pit", "U" for anything else.
QString LapSectionStatus(const QString &lapStatus);

// Push-to-pass used on the lap: the previous lap's PushToPass minus this lap's
// when that is positive (P2PUsed set), else 0 (P2PUsed cleared).
void SetPushToPassUsed(TLapTimes &lap, int32_t previousPushToPass);

// Time of day (time units) at which a lap ended: elapsed + StartTime + TODOffset.
int64_t LapTimeOfDay(const TSessionInfo &session, int64_t elapsed);

// Time of day of a crossing: StartTime + elapsed + TODOffset when elapsed is
// above 0, otherwise the session's last feed time of day.
int64_t CrossingTimeOfDay(const TSessionInfo &session, int64_t elapsed);

// Calendar date-time of a crossing (days since 1899-12-30):
// StartDate + (StartTime + elapsed) / (86,400,000 x TimeUnit).
double CrossingDateTime(const TSessionInfo &session, int64_t elapsed);

// Clock fields of a section time written from a $S record: TOD as given,
// StartTOD = TOD - SectionTime and EndTOD = TOD, both in 32 bits
// (OverflowError when they do not fit).
void SetSectionClock(TSectionTimes &section, int64_t tod);

} // namespace vantrel
