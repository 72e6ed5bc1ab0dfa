#pragma once

#include "model/sessionmodel.h"

#include <QString>

#include <cstdint>

namespace vantrel {

// Where a car stands relative to the team car (TeamCarIndex of the view), as
// the texts of the results grid's Gap2Us, TrackGap2Us, BehindUs and AheadUs
// columns. They read the view (ViewCompetitors, ViewSessionInfo) and the
// running order, so the caller has applied the view switch and holds the
// model lock (InputLock). Every text is "" while there is no team car with a
// completed lap. Times are written with the smaller of the session's decimals
// and resultsDigits (the grid's "Digits" setting), in m:ss form while
// ShowMinutes is set, else as seconds.

// In a race: the elapsed-time difference to the team car (one lap apart
// allowed for), otherwise the lap difference followed by " L" (negative for a
// car with more laps). Other sessions: the best-lap difference, "-.---"
// without a best lap of the car's own. "" when a value cannot be written.
QString GapToTeamCarText(
    const SessionModel &model, const TCompetitorInfo &car, int32_t resultsDigits);

// The gap on track to the team car: with liveGapOnTrack, the gaps on track
// summed along the running order (negative when the car runs ahead of the
// team car), storing each partial sum in TrackGapToTeamCar of the cars passed
// over; otherwise the difference of the two cars' crossings of the team car's
// last line, on the car's latest lap that has one ("" without one). "-" for the
// team car itself or when either car is not "Active".
QString TrackGapToTeamCarText(
    SessionModel &model, const TCompetitorInfo &car, bool liveGapOnTrack, int32_t resultsDigits);

// The text of TrackGapToTeamCarText without its stores, for readers that must
// leave the model as it is (the results grid's cells).
QString TrackGapToTeamCarReadOnly(const SessionModel &model, const TCompetitorInfo &car,
    bool liveGapOnTrack, int32_t resultsDigits);

// The time by which the car runs behind the team car on track, along the
// running order (the rest of the team car's lap when it runs ahead). "-" as
// for TrackGapToTeamCarText.
QString BehindTeamCarText(
    const SessionModel &model, const TCompetitorInfo &car, int32_t resultsDigits);

// The time by which the car runs ahead of the team car on track. "-" as for
// TrackGapToTeamCarText.
QString AheadOfTeamCarText(
    const SessionModel &model, const TCompetitorInfo &car, int32_t resultsDigits);

} // namespace vantrel
