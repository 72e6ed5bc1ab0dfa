#pragma once

#include "model/sessionmodel.h"

#include <QString>

#include <cstdint>

namespace vantrel {

// Lap validity: which laps were run in another car's tow, each car's fastest
// lap that was not (its non-tow fast lap), its optimal lap and the session's
// section bests and ideal lap. Callers hold the model lock (InputLock) and
// have applied the view switch, since the recompute works on the cars of
// ViewCompetitors (live or replay).

// Recomputes for every car of ViewCompetitors each lap's MinimumGap and
// MinGapOnStraights, the car's NonTowFastTime / NonTowFastLap /
// NonTowFastLapRecord, its OptimalLap (best section times, optionally only
// out of the tow and off in-laps, never below a section's MinSectionTimes
// floor) and BestLap, then SessionBestSections and its ideal lap, and finally
// orders the field with UpdateBestValidLapOrder. A lap counts as towed when
// its MinGapOnStraights is at or below TowThreshold; among equal lap times the
// later lap wins. Sections without a time hold SectionTime 0, and an ideal
// lap is 0 while any split section has no time.
void UpdateBestValidLaps(SessionModel &model);

// The mean of the lap times of laps (element 0 included), rounded half to
// even: a lap counts when its LapTime is at least 1 and below limit (0 means
// the model's MaxLapTime; a limit of 0 there means none), and, when the
// arguments are not empty, its TrackStatus and LapStatus equal them without
// regard to case. 0 when no lap counts. Throws OverflowError when the sum
// leaves the 32-bit range.
int32_t AverageLapTime(const SessionModel &model, const TLapTimesArray &laps, int32_t limit,
    const QString &trackStatus, const QString &lapStatus);

// The licence text of a car's driver; this system keeps none, so always empty.
QString DriverLicenseText(const QString &driverName, const TCompetitorInfo &car);

} // namespace vantrel
