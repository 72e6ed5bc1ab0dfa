#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>

namespace vantrel {

// What the replay does after it has handed one line to the parse loop, by playback speed. The
// play loop keeps a pace reference instant; the decision says whether to go straight on to the
// next line, to let the user interface run once, or to wait. Pure; any thread.
struct ReplayPace
{
    enum class Step {
        NextLine, // read the next line at once
        Yield, // let the user interface run once, then go on
        Wait, // let it run for waitMs, then go on
    };

    Step step = Step::NextLine;
    int32_t waitMs = 0;
    bool testStops = false; // run the stop-point test (after the wait)
    bool resetReference = false; // the pace reference becomes now (after the wait)
    bool showProgress = false; // the catch-up speed writes its progress into the menu caption

    bool operator==(const ReplayPace &) const = default;
};

// The buffered input beyond which a paced replay waits for the parse worker to catch up.
constexpr qsizetype ReplayBacklogBytes = 32000;

// The decision after one line. msSinceReference: wall-clock time since the pace reference;
// markerLine: the line contains the pace marker anywhere; bufferBytes: what waits in the input
// buffer. Speed 99 is the catch-up speed; at 20 and below the replay is paced on marker lines so
// that one heartbeat second of the log takes 1 / speed seconds.
ReplayPace PaceAfterLine(
    double speed, double msSinceReference, bool markerLine, qsizetype bufferBytes);

// The text whose lines pace the replay: "$X" when the heartbeat kind is switched off and the
// series heartbeat kind on, else "$H".
QByteArray ReplayPaceMarker(bool heartbeatOn, bool seriesHeartbeatOn);

// Milliseconds of a steady clock (never set back), which the replay and its remote pace by.
int64_t ReplayClockMs();

} // namespace vantrel
