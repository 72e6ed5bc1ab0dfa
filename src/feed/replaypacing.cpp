#include "feed/replaypacing.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

constexpr double CatchUpSpeed = 99.0;

ReplayPace afterQuietSpell(double msSinceReference, double spellMs, bool yield, bool progress)
{
    if (msSinceReference <= spellMs)
        return {};
    ReplayPace pace;
    pace.step = yield ? ReplayPace::Step::Yield : ReplayPace::Step::NextLine;
    pace.testStops = true;
    pace.resetReference = true;
    pace.showProgress = progress;
    return pace;
}

} // namespace

ReplayPace PaceAfterLine(
    double speed, double msSinceReference, bool markerLine, qsizetype bufferBytes)
{
    if (speed == CatchUpSpeed)
        return afterQuietSpell(msSinceReference, 5000, false, true);
    if (speed >= 50)
        return afterQuietSpell(msSinceReference, 5000, true, false);
    if (speed >= 40)
        return afterQuietSpell(msSinceReference, 1000, true, false);
    ReplayPace pace;
    pace.testStops = true;
    if (speed > 20) {
        pace.step = ReplayPace::Step::Yield;
        return pace;
    }
    if (!markerLine && bufferBytes <= ReplayBacklogBytes)
        return pace;
    // What is left of one second of the log at this speed, in steps of 10 ms; a line that
    // came a second or more after the reference is not held back.
    const double n = std::nearbyint(msSinceReference);
    const double steps = std::trunc((1000.0 - n) / speed / 10.0);
    pace.resetReference = true;
    if (steps > 0) {
        // A speed near 0 would wait for ever; a day is the longest one heartbeat is held.
        constexpr double MaxSteps = 86400.0 * 100.0;
        pace.step = ReplayPace::Step::Wait;
        pace.waitMs = int32_t(std::min(steps, MaxSteps)) * 10;
    }
    return pace;
}

QByteArray ReplayPaceMarker(bool heartbeatOn, bool seriesHeartbeatOn)
{
    return !heartbeatOn && seriesHeartbeatOn ? QByteArrayLiteral("$X") : QByteArrayLiteral("$H");
}

int64_t ReplayClockMs()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

} // namespace vantrel
