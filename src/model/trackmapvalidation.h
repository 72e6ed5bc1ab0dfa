#pragma once

#include <QString>

#include <cstdint>

namespace vantrel {

class SessionModel;
struct TrackModelContext;

// What a realignment of the map did, for the map windows to act on: every map
// rescales after it, and the message (when not empty) is shown to the user.
struct TrackMapValidation
{
    bool trackRotated = false;
    bool pitRotated = false;
    // "Track Control Line (<name>) not found." or "Error validating track"; empty
    // when neither happened.
    QString message;
    bool rebuilt = false; // BuildTrackModel succeeded
    bool rescaleMaps = true;
};

// Makes the map polylines start at the given track and pit control lines and
// rebuilds the timing model: a control line that differs from the one in force
// and is known among the timing lines rotates TrackPoints by its lap distance
// (and PitPoints likewise for the pit control line), moves the point distances
// with it and empties the timing lines; then the model is rebuilt (the crossings
// already filed follow their lines by name) and the track marked as laid out
// against its lines (LastTrackRecord "X"). An unknown pit
// control line is skipped silently. Runs where the decoder runs, under
// InputLock; the caller hands the result to the map windows on the main thread.
TrackMapValidation ValidateTrackMap(SessionModel &model, const QString &controlLine,
    const QString &pitControlLine, const TrackModelContext &context);

} // namespace vantrel
