#pragma once

#include "model/sessionmodel.h"

#include <QString>

#include <cstdint>

namespace vantrel {

// The rolling section averages and the pit-lane pass that a section-time
// record ($S) drives once its section time is filed. Both work on the model
// they are given and need the model lock (InputLock).

// Rolling averages of section `section` (an index of TrackData.SectionList)
// for the car, looking back from lap rollingStartLap. When the entry of that
// lap is green, the car's green average over its last LapsToAverage green
// laps on track goes into its RollingLap, and seeds GreenRollingLap where that
// entry is still empty (a value once set is kept). Otherwise the most recent
// yellow time on track goes into YellowRollingLap, which only the leader may
// overwrite once it holds a time. sectionName names a reference entry created
// here. A lap counts when its time lies between 0 and 36,000,000 (exclusive).
void UpdateSectionRecordAverages(SessionModel &model, TCompetitorInfo &car, int32_t section,
    int32_t rollingStartLap, const QString &sectionName);

// One timed pass of the car through the pit-lane section, as the section-time
// record reports it: lap is the record's lap index, tod the time of day at the
// section's end and sectionTime the time spent in the pit lane. Opens or
// updates the car's latest pit-lane passage; then, when the section is known
// (section >= 0) and the car's lap list holds lap `lap` with that section,
// keeps the lap's fuel estimate (a drive-through adds a lap of fuel, a stop of
// at least MinimumPitStopTime outside a red flag empties it) and moves
// LastPitLap on. Returns false when the section or the lap is not there: the
// record's processing ends after the passage was stored. Throws OverflowError
// when a time of day does not fit 32 bits.
bool RecordPitLanePass(SessionModel &model, TCompetitorInfo &car, int32_t section, int32_t lap,
    const QString &sectionName, int64_t tod, int32_t sectionTime);

} // namespace vantrel
