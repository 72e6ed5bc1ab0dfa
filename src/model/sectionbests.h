#pragma once

#include "model/sessionmodel.h"

#include <cstdint>

namespace vantrel {

// Best section times and ideal laps of each car and of the session, the
// rolling section averages (each car's own and the shared green and yellow
// reference laps) and the section ranks of the field. All routines work on
// the model they are given and need the model lock (InputLock); section
// indexes are indexes of TrackData.SectionList, and an index outside that
// list changes nothing.

// Grows a reference lap (a session's or a car's rolling lap) so that it has entry index; a newly
// made entry is named after its section.
TSectionTimes &ReferenceSectionEntry(
    TLapTimes &reference, int64_t index, const QString &sectionName);

// Split sections (kind contains "S" but not "P") are the ones ideal laps add up.
bool IsSplitSection(const TSectionData &section);

// The ideal lap of a best-sections record: the sum of its split-section times,
// or 0 while any split section has no time (no entry, or a time below 1).
int64_t IdealLapTime(const SessionModel &model, const TLapTimes &bestSections);

// Recomputes the car's best time of one section from its laps 1 up to its
// CurrentLap into OptimalLap (section -1: every section), offers a changed
// best to the session bests and recomputes the car's ideal lap. Only laps that
// pass IgnoreInLapSectionTimes, TowFilter/TowThreshold and the track-status
// test count; a time of an hour or more never does. A section without a
// qualifying time gets SectionTime 0. Sets NewSplitFlag when the best changes
// (for -1: when the ideal lap changes).
void UpdateBestSectionTimes(SessionModel &model, TCompetitorInfo &car, int32_t section);

// Offers the car's OptimalLap time of the section to SessionBestSections: it
// replaces the session best only when strictly faster (an equal time leaves
// the first holder), and the session's ideal lap is recomputed.
void UpdateSessionBestSection(SessionModel &model, const TCompetitorInfo &car, int32_t section);

// Recomputes the car's rolling green average of the section into RollingLap
// from its latest timed laps (LapsToAverage of them, skipping times 1.5 times
// the current average or slower), and moves GreenRollingLap (first car with
// an average, then only the leader) or, after a yellow lap, YellowRollingLap.
void UpdateRollingSection(SessionModel &model, TCompetitorInfo &car, int32_t section);

// Ranks every car of LiveCompetitors per section and by lap time for its
// BestLap, OptimalLap and BestRollingLap: section ranks go to each entry's
// Rank, lap-time ranks to the record's Rank. A missing time ranks behind every
// time and equal times keep field order; no time is written into a record.
// The three records' section lists are first cut or grown to the track's
// section count.
void RankBestSections(SessionModel &model);

// Recalculate of the fastest-splits window: every car's best sections from its laps again, then
// the section ranks of the field.
void RecalculateBestSections(SessionModel &model);

// Sets IgnoreInLapSectionTimes; with recompute, every car's best sections are worked out again
// under the new rule. Session bests only ever improve here, so a best that came from an in-lap
// stays the session's until the next new session.
void SetIgnoreInLapSectionTimes(SessionModel &model, bool ignore, bool recompute);

} // namespace vantrel
