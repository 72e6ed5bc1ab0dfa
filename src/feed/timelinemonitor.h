#pragma once

#include <cstdint>

namespace vantrel {

class SessionModel;
class TTimeGear;
struct TimeGearSettings;

// The timeline monitor: decides, line by line, whether each timing line of
// the track has been crossed since a given time of day, stops timing the
// sections of lines that keep missing and bridges a failed line with a joined
// section. Runs on the thread that decodes (under InputLock) or, for the
// "Validate Timelines" command, on the main thread while no decoding runs.

// Does nothing while the "Monitor Timelines" switch is off, without timing
// lines, or for T < 1 (T: a time of day in time units). Every line but the
// last is looked at: one whose newest crossing (LastCrossing) is not earlier
// than T is reliable again (Active, MissCount 0) and re-enables each of its
// sections whose both lines are reliable, a type "X" becoming "S" again; any
// other line counts a miss, and past the miss limit (more than
// MissCountThreshold, or more than max(2 x (cars - 1), 20) misses) it is
// unreliable: when it was reliable, its sections stop being timed and those of
// a type containing "S" become "X". When anything changed, every unreliable
// line that stands for itself on the track (TrackLine equal to its Name) and
// that no section bridges yet gets a joined section from the nearest reliable
// main-track line before it to the nearest one after it (the first line when
// there is none), and Sections is set to the section count. A gap counts as
// bridged by a section from the one line to the other whose name begins with
// "S" or ends with "+" (a joined section), so it is joined once.
void MonitorTimelines(SessionModel &model, const TimeGearSettings &settings, int32_t T);

// The same on the decoder's session and settings.
void MonitorTimelines(TTimeGear &gear, int32_t T);

} // namespace vantrel
