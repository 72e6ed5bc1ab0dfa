#pragma once

#include <QtGlobal>

namespace vantrel {

// What the input processing and the display refresh need to know of the replay of a session
// log: the replay's menu state and its file position. The replay fills it on the main thread.
struct ReplayStatus
{
    bool FileOpen = false; // a replay file is loaded (Close File and Play enabled)
    bool Playing = false; // the play loop runs (the Play item reads "Pause")
    qint64 FileSize = 0; // in the replay file's own units
    qint64 Position = 0;
    double PlaybackSpeed = 1.0;

    // The catch-up speed: a loaded, non-empty file at speed exactly 99, at which only decoding
    // and the session panel run.
    bool fastReplay() const { return FileOpen && FileSize > 0 && PlaybackSpeed == 99.0; }
};

} // namespace vantrel
