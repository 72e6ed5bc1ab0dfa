#pragma once

#include <QString>

namespace vantrel {

class SessionModel;
struct TrackModelContext;

// The track's reference times: the default lap file "<track>_DefaultLap.lap"
// in the data folder (section times and times to each line, overall and per
// class), the per-section times at 250 and 50 mph, and the aliases and map
// positions of the track INI. The readers are steps of BuildTrackModel; the
// writer runs when a session closes. All run under the model lock.

// The default lap file of a track: dataFolder + the track name, cleaned of
// characters a file name cannot hold and cut to a sane length, +
// "_DefaultLap.lap", so the file always stays in dataFolder. Empty when
// dataFolder is empty (no folder, no file).
QString defaultLapFileName(const QString &dataFolder, const QString &trackName);

// Sizes MinSectionTimes, the green and yellow rolling laps and every class's
// reference lap to the current sections and lines and fills them: 250 mph
// minimum times, 50 mph yellow references, green and class references from
// the default lap file (50 mph where it has none). Also takes each section's
// alias (when it has none of its own) and map position and each line's label
// position from the track INI. Nothing is written back. Throws OverflowError
// when a section is too long for its reference time to fit.
void loadSectionReferences(SessionModel &model, const TrackModelContext &context);

// After a reorder of SectionList: empties the session-best sections, then for
// every car recomputes its current section, clears its optimal-lap section
// times, moves every lap's section entries to the index of their section in
// the new order and recomputes its best sections (the context may replace
// either routine). An entry
// whose section no longer exists, or whose place another entry of the same
// section already holds, is dropped. A car whose update throws is left as the
// failed step left it and the next car goes on.
void realignCompetitorSections(SessionModel &model, const TrackModelContext &context);

// Stores a representative lap in the track's default lap file: the team car's
// best lap when it has crossings for every line, else the overall leader's
// best lap, else the green rolling lap. Section times, times to each line and
// the class leaders' values go in; other keys of the file stay. Returns false,
// with a line in the diagnostic log, when the file cannot be written (or no
// data folder is given). Throws OverflowError for times whose difference does
// not fit 64 bits.
bool SaveDefaultLap(const SessionModel &model, const QString &dataFolder);

} // namespace vantrel
