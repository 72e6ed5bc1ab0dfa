#pragma once

#include "model/sectiontimes.h"
#include "model/sessionmodel.h"

namespace vantrel {

// Section times from the crossings stored in a car's laps: the live hand-over
// of the latest crossing, the full rebuild after the sections were redefined,
// and the section a car is in. Callers hold the model lock (InputLock).

// With rebuild false, hands the crossing of the car's last line
// (Telemetry.LastLineIndex) on its CurrentLap to RecordSectionCrossing; nothing
// when either index lies outside its list. With rebuild true, recomputes every
// section entry of every lap from the stored crossings' elapsed times (a
// section ending at the control line takes its closing crossing from the next
// lap's list; a lap without both crossings keeps its entry; on lap 1 a missing
// start counts as 0), then the car's OptimalLap, its ideal lap and BestLap
// (a copy of lap FastLap). The rebuild writes no SectionLog row, moves no
// session best, rolling average or stint and leaves NewSplitFlag alone.
// Throws what RecordSectionCrossing throws, and OverflowError when a stored
// value does not fit a 32-bit section field.
void UpdateSectionsFromCrossings(SessionModel &model, TCompetitorInfo &car, bool rebuild,
    const SectionCrossingHooks &hooks = {});

// The setup dialog's regeneration: rebuilds the sections of every car of
// LiveCompetitors. A car whose rebuild fails is left as far as it got, a line
// goes to the diagnostic log, and the other cars are still rebuilt.
void RegenerateSectionTImes(SessionModel &model);
// The same for count cars from index first, so that a caller can let go of the lock between
// slices of the field.
void RegenerateSectionTImes(SessionModel &model, int64_t first, int64_t count);

// Sets the car's Telemetry.CurrentSectionIndex (and LastLineIndex) from the
// name of the last line it crossed. A line that only ends a section moves the
// car's last line back to that section's start line, its LastLineElapsed to
// the time it entered that section, and the current section to the one that
// starts there without ending at the crossed line. Without a last line the
// current section becomes the index of the timing line named like
// PitLaneSection (-1 when there is none).
void UpdateCurrentSection(SessionModel &model, TCompetitorInfo &car);

} // namespace vantrel
