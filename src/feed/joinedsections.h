#pragma once

#include <cstdint>

namespace vantrel {

class SessionModel;

// Joined sections: a section of type "C" that bridges a failed timing line,
// from the nearest reliable line before it to the nearest one after it, so
// that times across the failed line are still produced. Inserted by the
// timeline monitor on the thread that decodes, under InputLock.

// Inserts a joined section from timing line prev to timing line next
// (indexes into TrackData.TimeLines; RangeError when outside). It goes right
// after the last section that starts at prev, or at index 1 when none does,
// copies the section before it and is named after it with "+" appended; its
// length is the lap distance from prev to next, across the control line when
// next lies before prev. Every table with one entry per section gets an entry
// at the same index: MinSectionTimes (the time at 250 mph), the section times
// of every lap of every car (filled from the lap's crossings at prev and next
// when both were recorded and give a positive time, else empty), the cars'
// best, reference and qualifying laps, SessionBestSections, the leader laps,
// the rolling references and the class reference laps; lists shared by
// several lap records are opened once. Indexes of sections at or after the new
// one (out-lap, in-lap and pit-lane section, the cars' current sections) move
// up by one. Sections is left to the caller. A track without sections gets
// none. Nothing changes when the minimum time does not fit (OverflowError).
void InsertJoinedSection(SessionModel &model, int32_t prev, int32_t next);

} // namespace vantrel
