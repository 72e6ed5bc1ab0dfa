#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace vantrel {

class SessionModel;

// Building the track's timing model from its section list: lap distances of
// sections and timing lines, section kinds, the order of both lists along the
// lap, speed traps, the pit lane, the special-line indexes, then the default
// lap, map positions and the competitors' section tables. Runs on the thread
// that holds the model lock; it reorders SectionList, TrapSections and
// TimeLines, so every track index held elsewhere is stale afterwards. The
// tables the model indexes by line or section follow their names through it
// (KeepingLineTablesByName, which it opens when its caller has not).

// What a rebuild needs beyond the model: the files it reads, and optional
// replacements for the two per-car section routines it runs after a reorder
// (left empty, the model's own UpdateCurrentSection and UpdateBestSectionTimes
// run). An empty file name reads as an empty file.
struct TrackModelContext
{
    // Track definition INI beside the track map (trackIniFileName): aliases,
    // map label positions and custom sections.
    QString trackIniFile;
    // Folder of the track's default lap file (defaultLapFileName).
    QString dataFolder;
    // Replaces UpdateCurrentSection for a car.
    std::function<void(SessionModel &, int32_t competitorIndex)> UpdateCurrentSection;
    // Replaces UpdateBestSectionTimes for a car; section -1 means all sections.
    std::function<void(SessionModel &, int32_t competitorIndex, int32_t section)>
        UpdateBestSectionTimes;
};

// The track definition INI of a track map file: its extension replaced by
// ".ini" (appended when the name has none). Empty stays empty.
QString trackIniFileName(const QString &trackMapFile);

// Rebuilds the timing model of model.TrackData. With Recalculate set, the
// distances derived from the sections overwrite the lines' distances, except
// where a line lies within the sections' rounding (an inch per section) of its
// derived place: it keeps its own, exact distance. Otherwise only lines of
// unknown (negative) distance take derived values.
// An empty section list only fixes a zero time unit and empties TrapSections.
// A track length that is not a positive finite number of miles (or whose lap
// time at 250 mph does not fit the time width) leaves the model untouched,
// writes a line to the diagnostic log and returns false. Arithmetic overflow
// in the reference times throws OverflowError.
bool BuildTrackModel(SessionModel &model, bool Recalculate, const TrackModelContext &context);

} // namespace vantrel
