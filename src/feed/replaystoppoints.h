#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace vantrel {

struct TSessionInfo;

// Where a replay pauses (Play Until) or a jump ends (Jump To): a lap the leader is on, an elapsed
// time, a flag, or a time of day of the feed. Each point is independent of the others, is used
// once and stays set until it fires or a new answer of its kind replaces it. Held by the replay
// on the main thread.
struct ReplayStopPoints
{
    enum class Kind { Lap, Elapsed, Flag, TimeOfDay };

    int32_t StopLap = -1; // the leader's lap in progress; -1 unset
    int32_t StopElapsed = -1; // seconds; -1 unset
    int32_t StopTimeOfDay = -1; // seconds of the day; -1 unset
    QString StopFlag; // empty unset

    void unsetAll() { *this = {}; }

    // The text both prompts offer: the last set point in the order lap, elapsed, time of day,
    // flag. A time of day is shown without its "TOD=", so confirming it unchanged sets an
    // elapsed point.
    QString defaultText() const;

    // Reads an answer into the point of its kind and says which kind that was: "TOD=" anywhere
    // makes a time of day, a ":" an elapsed time, a first letter C, G, K, R or Y a flag (the text
    // as entered), anything else a lap number. Text that does not read as its kind unsets that
    // point. The other points keep their values.
    Kind readAnswer(const QString &text);
};

// One stop-point test against the live session header, in the order lap, elapsed, flag, time
// of day. Every point that fired is unset and its message ("Replay paused ... Reached in " +
// duration + ".", a lap or a flag with the race time it was found at) returned in that order; with
// firstOnly the test ends at the first. duration gives the wall-clock text the messages carry; it
// is asked only when a point fires, because the test runs after every decoded line of a jump.
QStringList TestStopPoints(ReplayStopPoints &points, const TSessionInfo &session,
    const std::function<QString()> &duration, bool firstOnly);

// A wall-clock duration as the replay's messages show it: "h:nn:ss.zzz".
QString ReplayDurationText(int64_t ms);

} // namespace vantrel
