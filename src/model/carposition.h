#pragma once

#include "common/units.h"
#include "model/orders.h"

#include <cstdint>

namespace vantrel {

class SessionModel;
struct TCompetitorInfo;

// Dead reckoning of the cars on a live track map: between timing-line crossings each car's
// distance into the lap is advanced at an estimated speed, kept inside the section, pit lane or
// lap where the car must be, and held behind the car ahead. Headless; the map window calls it on
// the main thread while it holds InputLock, and the writes go to the car records of the view.

// What the estimate needs of the map window: its options, the spacings it measured in metres
// (text widths divided by the map's scale) and the sizes of the polylines it draws on.
struct CarPositionOptions
{
    double CautionSpeed = 50; // mph
    double TimeFactor = 1; // the replay's playback speed, else 1
    bool HidePitCars = false;
    bool FreeFlow = false;
    bool PitEntryOrder = false;
    bool Spacing = false;
    bool SideBySide = false;
    double MinSpacing = 0; // metres
    double SpacingXX = 0; // metres the text "XX" covers on the map
    double SpacingXXX = 0; // metres the text "XXX" covers on the map
    int64_t TrackScreenPointCount = 0; // one point per metre of lap
    int64_t PitScreenPointCount = 0; // one point per metre of pit lane
    int64_t TrackPointCount = 0; // the map file's track polyline
};

// Speeds are metres per millisecond.
constexpr double MaxMapSpeed = 0.134112; // 300 mph

// The time factor every map shares: the playback speed, where 0 or less means 1.
double MapTimeFactor(double playbackSpeed);

// The factor of every live map, set by the replay as its playback speed changes (1 while no
// replay plays). Any thread may set it; the maps read it at each refresh.
void SetMapPlaybackSpeed(double playbackSpeed);
double SharedMapTimeFactor();

// Advances car (a record of model.ViewCompetitors) to nowMs (a monotonic clock) and returns the
// distance from which the caller subtracts its spacing to get the next car's limit. limit is the
// distance the marker may not pass; 0 or less holds nothing. The first call for a car only
// stamps the time. May throw RangeError on an inconsistent model; the pass catches it.
double UpdateCarTrackPosition(SessionModel &model, TCompetitorInfo &car,
    const CarPositionOptions &options, double nowMs, double limit);

// The position pass over one order (entries 1 to the last): pit-lane cars hold each other back
// in the pit lane, a car that just left the pit lane holds nobody and is held by nobody, and
// every other car is held behind the car before it, minus the spacing while "Spacing" is on.
// A car whose estimate fails is skipped in the pit lane and put at 0 on track.
void UpdateCarPositions(SessionModel &model, const TArrayOfScoreboard &order,
    const CarPositionOptions &options, double nowMs);

// What drawing the map's cars settles about a car of ViewCompetitors (index; a bad index throws
// RangeError):
// - an "Active" car of an oval's qualifying ("Q" or "I") with a qualifying status other than
//   "Qualifying", whose last time lies more than 60 s behind the session clock, is "In Pit";
void RetireOvalQualifier(SessionModel &model, int32_t index);
// - a car seen in the pit lane may no longer pass round under caution (Byte381 cleared).
void EndPassAround(SessionModel &model, int32_t index);

} // namespace vantrel
