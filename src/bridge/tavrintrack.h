#pragma once

#include <QString>

#include <functional>

class QSqlDatabase;

namespace vantrel {

class LiveSessionEvents;
class SessionModel;
struct TrackModelContext;

// Rebuilds the session's track model from the timing layout in the bridge database on db:
// the active track solution gives the track length and the lap-counter loops, the loops become
// the timing lines, the "Track" and "Pits" sequences give the sections of the lap and of the
// pit lane in segment order, and the solution's other sections follow (kind "T" when their
// speed is used). The map is checked against the new control lines through
// events.validateTrackMap, and the timing model rebuilt with context. A layout without
// sequences changes only the length and the timing lines; one without sequences and sections
// gets the two default sections "S01" and "LAP". Loop, segment and section rows beyond the
// track model's bounds are left out, each through log. Every id is bound. Main thread, with
// InputLock held; throws DatabaseError when a query fails, the model kept as far as written.
void DefineTrack(const QSqlDatabase &db, SessionModel &model, LiveSessionEvents &events,
    const TrackModelContext &context, const std::function<void(const QString &)> &log = {});

} // namespace vantrel
