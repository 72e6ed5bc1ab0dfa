/*
 * Turns a typed time, a bar position or a timer tick into a target in the model's time units and
 * rebuilds the replay copy there. Each input copies what it needs from the model under the input
 * lock, releases it and computes the target; SetReplayElapsedTime then takes the lock again for
 * the rebuild. The outcome is left in plain fields, such as the panels, bar position and button
 * colour, for the window to show. Calls that return to the live data also hold the lock.
 */
#include "feed/replayremote.h"

#include "common/timetext.h"
#include "feed/replaypacing.h"
#include "model/replayrebuild.h"
#include "model/sessionmodel.h"

#include <QMutexLocker>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int32_t Lime = 0x00FF00;
constexpr int32_t Red = 0x0000FF;

// Truncated toward zero; nullopt when it does not fit the 32-bit target.
std::optional<int64_t> truncatedTarget(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Truncating before the range test lets 2147483647.6 through as 2147483647, while anything a
    // whole unit beyond is refused.
    const double t = std::trunc(value);
    if (t < double(std::numeric_limits<int32_t>::min())
        || t > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int64_t(t);
}

} // namespace

ReplayRemoteControl::ReplayRemoteControl(SessionModel &model, ModelLock &inputLock, Hooks hooks)
    : m_model(model)
    , m_inputLock(inputLock)
    , m_hooks(std::move(hooks))
    , m_liveButtonColor(Lime)
{ }

int64_t ReplayRemoteControl::nowMs() const
{
    return m_hooks.clockMs ? m_hooks.clockMs() : ReplayClockMs();
}

QString ReplayRemoteControl::wallClock() const
{
    return m_hooks.wallClockText ? m_hooks.wallClockText()
                                 : QTime::currentTime().toString(u"h:mm:ss.zzz"_s);
}

// Units per millisecond, at least 1, so that a model value of 0 neither turns targets into 0 nor
// divides by zero. It reads the model without locking: the caller holds m_inputLock.
int32_t ReplayRemoteControl::timeUnit() const
{
    return std::max(m_model.LiveSessionInfo.TimeUnit, 1);
}

bool ReplayRemoteControl::replayShown() const
{
    const QMutexLocker lock(&m_inputLock);
    return m_model.ReplayState.Active != 0;
}

QString ReplayRemoteControl::goToDefault() const
{
    const QMutexLocker lock(&m_inputLock);
    return SecondsToTimeText(
        m_model.ReplayState.SessionInfo.ElapsedSeconds, true, m_model.LiveSessionInfo.Decimals);
}

bool ReplayRemoteControl::goTo(const QString &answer)
{
    int32_t unit;
    {
        const QMutexLocker lock(&m_inputLock);
        unit = timeUnit();
    }
    const std::optional<int64_t> target
        = truncatedTarget(TimeTextToSeconds(answer) * 1000.0 * double(unit));
    if (!target) {
        {
            const QMutexLocker lock(&m_inputLock);
            ShowLiveData(m_model);
        }
        m_panels[1] = u"Invalid Time:"_s + answer;
        return false;
    }
    SetReplayElapsedTime(Caller::GoToButton, *target);
    return true;
}

void ReplayRemoteControl::positionChanged(int position, bool byUser)
{
    // SetReplayElapsedTime moves the bar position itself; without this test, showing that move
    // could start another rebuild.
    if (!byUser)
        return;
    m_position = position;
    double liveElapsed;
    int32_t unit;
    {
        const QMutexLocker lock(&m_inputLock);
        liveElapsed = m_model.LiveSessionInfo.ElapsedSeconds;
        unit = timeUnit();
    }
    // The bar spans the live session so far: position 50 of 100 with 600 s elapsed and unit 1
    // gives 300000.
    const std::optional<int64_t> target = truncatedTarget(
        double(position) / double(m_positionMaximum) * liveElapsed * 1000.0 * double(unit));
    if (target)
        SetReplayElapsedTime(Caller::PositionBar, *target);
}

void ReplayRemoteControl::timerTick()
{
    double replayElapsed;
    int32_t unit;
    {
        const QMutexLocker lock(&m_inputLock);
        replayElapsed = m_model.ReplayState.SessionInfo.ElapsedSeconds;
        unit = timeUnit();
    }
    // Each tick steps on from the replay copy's own time by the interval times the speed: at 10 s,
    // speed 5 and unit 1 the target is 10500. A negative speed steps back, and speed 0 rebuilds at
    // the same time.
    const std::optional<int64_t> target = truncatedTarget(
        (replayElapsed * 1000.0 + double(TimerInterval) * double(m_speedPosition)) * double(unit));
    if (target)
        SetReplayElapsedTime(Caller::ReplayTimer, *target);
}

void ReplayRemoteControl::SetReplayElapsedTime(Caller caller, int64_t target)
{
    const int64_t started = nowMs();
    double liveElapsed = 0;
    int32_t unit = 1;
    QStringList missing;
    {
        const QMutexLocker lock(&m_inputLock);
        unit = timeUnit();
        liveElapsed = m_model.LiveSessionInfo.ElapsedSeconds;
        try {
            // When the rebuild throws, the views go back to the live data under the same lock, and
            // panel 0 and the bar keep their former values.
            missing = RebuildReplayState(m_model, int32_t(target)).carsWithoutCrossing;
        } catch (const std::exception &e) {
            ShowLiveData(m_model);
            m_panels[1] = QString::fromUtf8(e.what());
            return;
        }
    }
    // Stepping back near the start can give a negative target, such as 1 s at speed -50: 1000 -
    // 5000 = -4000. The bar and panels then stay as they were.
    if (target < 0)
        return;
    if (!missing.isEmpty())
        m_panels[1]
            = u"No Line Crossing Found for Car #"_s + missing.last() + u" @ "_s + wallClock();
    // A user's own bar position is not recomputed, since truncation could shift it. The test for
    // elapsed time above 0 keeps the division valid.
    if (caller != Caller::PositionBar && liveElapsed > 0) {
        const double fraction = double(target) / (liveElapsed * 1000.0 * double(unit));
        m_position = int(std::trunc(fraction * double(m_positionMaximum)));
    }
    m_panels[0] = SecondsToTimeText(double(target) / 1000.0 / double(unit), true, 0);
    const int64_t took = nowMs() - started;
    if (took > 10)
        m_panels[1] = u"Took "_s + QString::number(took) + u" ms at "_s + wallClock();
}

void ReplayRemoteControl::live()
{
    // The timer stops first, as a later tick would rebuild the replay copy again.
    m_timerRunning = false;
    {
        const QMutexLocker lock(&m_inputLock);
        ShowLiveData(m_model);
    }
    m_liveButtonColor = Lime;
}

void ReplayRemoteControl::togglePlay()
{
    m_timerRunning = !m_timerRunning;
}

void ReplayRemoteControl::speedBarChanged(int position)
{
    m_speedPosition = std::clamp(position, SpeedMinimum, SpeedMaximum);
    m_speedText = QString::number(m_speedPosition);
}

void ReplayRemoteControl::speedEditChanged(const QString &text)
{
    m_speedText = text;
    // The text stays as typed, but an empty field, "0" or a text that is no number keeps the last
    // speed, so half-typed input does not disturb playback. "80" stays in the field while the
    // speed becomes 50.
    if (text.isEmpty() || text == u"0"_s)
        return;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (ok)
        m_speedPosition = std::clamp(value, SpeedMinimum, SpeedMaximum);
}

void ReplayRemoteControl::statusTick()
{
    if (!replayShown()) {
        m_liveButtonColor = Lime;
        return;
    }
    m_liveButtonColor = Red;
    if (m_hooks.refreshReplayWindows)
        m_hooks.refreshReplayWindows();
}

} // namespace vantrel
