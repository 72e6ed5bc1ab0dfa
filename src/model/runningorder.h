#pragma once

#include "model/replayview.h"
#include "model/sectiontimes.h"
#include "model/sessionmodel.h"

#include <cstdint>

namespace vantrel {

// The running order: the order in which the cars pass a point of the circuit,
// counted from the race leader (the leader, the cars behind it on track, the
// cars ahead of it that it is about to lap, then the pit lane), with the
// gap-on-track text and the demotion of cars that stopped reporting. Callers
// hold the model lock (InputLock).
//
// TrackOrderScoreboard, PitLaneScoreboard, RunningOrderScoreboard and
// TeamCarInfo always belong to the copy the displays show (the view switch):
// their entries index that copy's field.

// Sets car.GapOnTrackText from its GapOnTrack: the time with the decimals of
// the session and of the live-sections grid (the smaller), behind a closeness
// mark: "**" under 0.1 s, "+" under 0.25 s, "*" under 0.5 s. A car that is not
// "Active", or whose last line lies beyond the track's lines, gets ""; a gap of
// 0 or less leaves the text as it was. Throws OverflowError for a time that
// cannot be written.
void FormatGapOnTrack(const SessionModel &model, TCompetitorInfo &car);

// Puts the car at its crossing furthest round the lap among crossings (one lap's crossings,
// indexed by timing line) that came before the elapsed time before: its last line and track
// line, the time it crossed, its gap on track and the track status it crossed under, as the
// feed's crossing left them. Returns that crossing, or null (the car left as it was) when the
// lap holds none before that time.
const TCrossingInfo *PlaceCarAtLastCrossing(SessionModel &model, TCompetitorInfo &car,
    const DynArray<TCrossingInfo> &crossings, int64_t before);

// Rebuilds the running order of one copy of the session: the track order of
// its cars on track (further round the lap first, then the earlier crossing),
// its pit-lane order (by timing line, or by pit-in time with mergePitLane),
// and from them the running order with each car's RunningPosition (0 when not
// placed), LapsDown (against the first car of the running order) and, before
// its first lap, CurrentLap. In a race the order starts at the leader and the
// cars ahead of it on track follow the cars behind it.
//
// The three scoreboards and TeamCarInfo are written only when source is the
// copy on view; otherwise only the cars' fields change, so the feed keeps the
// live field current while a replay is shown without putting live indexes
// into the orders the displays read. Does nothing for an empty field.
void UpdateRunningOrder(SessionModel &model, bool mergePitLane, ViewSource source);

// Competitor index (in ViewCompetitors) of the last running car of the track
// order: "Active", past a timing line whose name does not begin with "P", not
// of class "Safety", under a track status that is neither "K…" nor "C…". In a
// race the scan starts behind the car whose ProjectedPosition is 1; -1 when
// there is no such car.
int32_t FindLastCarOnLap(const SessionModel &model);

// While HideInactive is on, demotes every "Active" car of the live field that
// has not been seen for too long (three of its last or best lap times since its
// last lap; one and a half lap times on a track of fewer than three lines; a
// leader's lap time since its last line when it pitted on this lap or has no
// lap) to "(Active)", and closes its open last stint through the store's
// CloseStint at the car's elapsed time.
void MarkOverdueCars(SessionModel &model, const StintHooks &stints);

// The Hide Inactive option (the main window's item and the map's): on, and asked by that item's
// own click (markNow), the overdue cars are marked at once; otherwise the next pass marks them.
void SetHideInactive(SessionModel &model, bool hide, bool markNow, const StintHooks &stints);

} // namespace vantrel
