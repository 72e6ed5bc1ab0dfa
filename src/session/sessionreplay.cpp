#include "session/sessionreplay.h"

#include "common/timetext.h"
#include "feed/inputthread.h"
#include "feed/replaypacing.h"
#include "platform/modellock.h"
#include "session/livesession.h"

#include <QMutexLocker>

#include <cmath>
#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The speeds above which the track map stops animating.
constexpr double StillMapSpeed = 30.0;

// Lines of a jump between two progress reports.
constexpr int64_t JumpSliceLines = 500;

// How often playing looks again whether a jump in slices has ended.
constexpr int JumpWaitMs = 50;

} // namespace

SessionReplay::SessionReplay(LiveSession &session, SessionReplayHooks hooks, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_hooks(std::move(hooks))
{
    m_pump.setSingleShot(true);
    connect(&m_pump, &QTimer::timeout, this, [this] {
        const int next = pumpStep();
        if (next >= 0)
            schedule(next);
    });
}

SessionReplay::~SessionReplay()
{
    m_pump.stop();
    if (TInputThread *intake = m_session.inputThread()) {
        if (m_runSuspended)
            intake->resume();
        if (m_loadSuspended)
            intake->resume();
    }
}

int64_t SessionReplay::nowMs() const
{
    return m_hooks.clockMs ? m_hooks.clockMs() : ReplayClockMs();
}

void SessionReplay::changed()
{
    if (m_hooks.stateChanged)
        m_hooks.stateChanged();
}

void SessionReplay::setDatabaseWrites(bool enabled)
{
    const QMutexLocker lock(&m_session.input().InputLock);
    m_session.model().DatabaseLogging = enabled;
}

void SessionReplay::setDisableDatabase(bool checked)
{
    m_disableDatabase = checked;
    setDatabaseWrites(!checked);
}

ReplayStatus SessionReplay::status() const
{
    ReplayStatus s;
    s.FileOpen = m_file.isOpen();
    s.Playing = m_playing;
    s.FileSize = m_file.size();
    s.Position = m_file.position();
    s.PlaybackSpeed = m_speed;
    return s;
}

bool SessionReplay::load(const QString &path, QString *error)
{
    m_playing = false; // a run of the previous file ends at its next step
    if (m_file.isOpen()) {
        m_file.close();
        setDatabaseWrites(true);
        m_session.setFeedClock(false);
    }
    QString reason;
    if (!m_file.open(path, &reason)) {
        if (error)
            *error = reason;
        changed();
        return false;
    }
    m_session.setFeedClock(true);
    // A loaded file holds the intake off; the lines the server sends meanwhile wait for it.
    TInputThread *intake = m_session.inputThread();
    if (intake && !intake->isSuspended() && !m_loadSuspended) {
        intake->suspend();
        m_loadSuspended = true;
    }
    changed();
    return true;
}

// The file is gone: rows are written again and the intake that loading held off resumes.
void SessionReplay::closeFile()
{
    m_playing = false;
    setDatabaseWrites(true);
    m_file.close();
    m_session.setFeedClock(false);
    if (m_loadSuspended) {
        if (TInputThread *intake = m_session.inputThread())
            intake->resume();
        m_loadSuspended = false;
    }
}

void SessionReplay::close()
{
    closeFile();
    if (m_runActive)
        schedule(0); // the run is wound up at its next step
    changed();
}

void SessionReplay::setSpeed(double speed)
{
    m_speed = speed > 0 ? speed : 1.0;
    if (m_hooks.setTrackMapSpeed && m_playing)
        m_hooks.setTrackMapSpeed(m_speed);
}

void SessionReplay::playPause()
{
    setDatabaseWrites(!m_disableDatabase);
    if (m_playing) {
        pause();
        return;
    }
    if (!m_file.isOpen())
        return;
    m_playing = true;
    if (m_hooks.setTrackMapSpeed)
        m_hooks.setTrackMapSpeed(m_speed);
    if (m_replayStartMs < 0)
        m_replayStartMs = nowMs();
    m_referenceMs = nowMs();
    m_afterWait = false;
    if (!m_runActive)
        beginRun();
    changed();
    schedule(0);
}

void SessionReplay::pause()
{
    m_playing = false;
    if (m_hooks.setTrackMapSpeed)
        m_hooks.setTrackMapSpeed(1.0);
    if (m_runActive)
        schedule(0);
    changed();
}

void SessionReplay::beginRun()
{
    m_runActive = true;
    if (TInputThread *intake = m_session.inputThread()) {
        intake->suspend();
        m_runSuspended = true;
    }
    m_trackMapInterval = m_hooks.trackMapInterval ? m_hooks.trackMapInterval() : 0;
    if (m_speed > StillMapSpeed && m_hooks.setTrackMapTimer) {
        int interval = m_trackMapInterval;
        if (interval != 0 && 1000.0 / m_speed > interval)
            interval = int(std::nearbyint(1000.0 / m_speed));
        m_hooks.setTrackMapTimer(interval, false);
    }
}

void SessionReplay::endRun()
{
    m_runActive = false;
    m_afterWait = false;
    if (m_runSuspended) {
        if (TInputThread *intake = m_session.inputThread())
            intake->resume();
        m_runSuspended = false;
    }
    // The map animates again afterwards, even when its timer was off before the run.
    if (m_hooks.setTrackMapTimer)
        m_hooks.setTrackMapTimer(m_trackMapInterval, true);
    if (m_playing && m_file.atEnd()) {
        closeFile();
        if (m_hooks.setReplayCaption)
            m_hooks.setReplayCaption(u"Replay"_s);
        if (m_hooks.message) {
            const double seconds = double(nowMs() - m_replayStartMs) / 1000.0;
            m_hooks.message(u"Replay took: "_s + SecondsToTimeText(seconds, true, 0));
        }
    }
    m_playing = false;
    if (m_hooks.setTrackMapSpeed)
        m_hooks.setTrackMapSpeed(1.0);
    changed();
}

void SessionReplay::schedule(int ms)
{
    m_pump.start(ms);
}

void SessionReplay::decodeLine()
{
    InputProcessor &processor = m_session.processor();
    if (processor.options().UseThread)
        processor.ProcessInputTimer(); // starts the worker unless it runs
    else
        m_session.decodeBuffered();
}

bool SessionReplay::testStopPoints(int64_t referenceMs)
{
    QStringList messages;
    {
        const QMutexLocker lock(&m_session.input().InputLock);
        messages = TestStopPoints(
            m_stops, m_session.model().LiveSessionInfo,
            [&] { return ReplayDurationText(nowMs() - referenceMs); }, false);
    }
    if (messages.isEmpty())
        return false;
    if (m_playing)
        pause();
    if (m_hooks.message) {
        for (const QString &text : std::as_const(messages))
            m_hooks.message(text);
    }
    return true;
}

int SessionReplay::pumpStep()
{
    if (!m_runActive)
        return -1;
    // A jump in slices owns the file until it ends; playing goes on after it.
    if (m_jumping)
        return JumpWaitMs;
    if (m_afterWait && m_playing && m_file.isOpen()) {
        m_afterWait = false;
        m_referenceMs = nowMs();
        testStopPoints(m_referenceMs);
    }
    QByteArray marker;
    {
        // While a session snapshot is encoded on another thread the lock is held for a long
        // while: the replay waits a step instead of freezing the event loop. Nothing starts a
        // snapshot while this step runs, so the lines below never wait for one.
        const ModelTryLocker lock(m_session.input().InputLock);
        if (!lock.owns())
            return JumpWaitMs;
        const TimeGearSettings &settings = m_session.decoder().Settings;
        marker = ReplayPaceMarker(settings.switchOn(TimeGearSettings::SwitchH),
            settings.switchOn(TimeGearSettings::SwitchX));
    }
    QByteArray line;
    // The lines of one step are parse passes of their own; their rows are committed together
    // when the step hands back to the event loop.
    std::optional<LiveSession::BatchedPasses> batch(std::in_place, m_session);
    while (m_playing && m_file.isOpen() && !m_file.atEnd()) {
        if (!m_file.readLine(line))
            break;
        const QByteArray framed = line + "\r\n";
        const qint64 number = m_session.input().appendRelayed(framed);
        if (m_hooks.relayLine)
            m_hooks.relayLine(line, number);
        decodeLine();

        const ReplayPace pace = PaceAfterLine(double(m_speed), double(nowMs() - m_referenceMs),
            line.contains(marker), m_session.input().size());
        if (pace.step == ReplayPace::Step::Wait) {
            m_afterWait = true;
            return pace.waitMs;
        }
        const int64_t reference = m_referenceMs;
        if (pace.resetReference)
            m_referenceMs = nowMs();
        if (pace.showProgress && m_hooks.setReplayCaption) {
            const ReplayStatus s = status();
            const int percent = s.FileSize > 0
                ? int(std::nearbyint(100.0 * double(s.Position) / double(s.FileSize)))
                : 0;
            m_hooks.setReplayCaption(u"Replay ("_s + QString::number(s.Position) + u'/'
                + QString::number(s.FileSize) + u" - "_s + QString::number(percent) + u"%)"_s);
        }
        if (pace.testStops)
            testStopPoints(reference);
        // The catch-up speed goes back to the event loop as well, so that Pause and Close
        // File still reach a replay that runs for minutes.
        if (pace.step == ReplayPace::Step::Yield || pace.showProgress)
            return 0;
    }
    batch.reset();
    endRun();
    return -1;
}

SessionReplay::JumpResult SessionReplay::jumpTo(const QString &answer, const JumpProgress &progress)
{
    JumpResult result = beginJump(answer);
    while (result == JumpResult::Running) {
        result = jumpSlice(JumpSliceLines);
        if (result == JumpResult::Running && progress) {
            const ReplayStatus s = status();
            if (!progress(s.Position, s.FileSize))
                return cancelJump();
        }
    }
    return result;
}

SessionReplay::JumpResult SessionReplay::beginJump(const QString &answer)
{
    if (answer.isEmpty())
        return JumpResult::Done;
    if (!m_file.isOpen())
        return JumpResult::NoFile;
    // A parse pass, a restore or a download holds the input: nothing of the jump may mix in.
    if (m_jumping || m_session.processor().inputBusy().isSet())
        return JumpResult::Busy;

    {
        const QMutexLocker lock(&m_session.input().InputLock);
        TSessionInfo &info = m_session.model().LiveSessionInfo;
        // An old value must not satisfy the new target at once.
        switch (m_stops.readAnswer(answer)) {
        case ReplayStopPoints::Kind::TimeOfDay:
            info.FeedTOD = 0;
            break;
        case ReplayStopPoints::Kind::Elapsed:
            info.ElapsedSeconds = 0;
            break;
        case ReplayStopPoints::Kind::Flag:
            info.TrackStatus = u"U"_s;
            break;
        case ReplayStopPoints::Kind::Lap:
            break;
        }
        m_session.decoder().JumpActive = true;
    }
    m_jumping = true;
    m_jumpStartMs = nowMs();
    changed();
    return JumpResult::Running;
}

SessionReplay::JumpResult SessionReplay::jumpSlice(int64_t maxLines)
{
    if (!m_jumping)
        return JumpResult::Done;
    if (!m_file.isOpen())
        return endJump(true, {});
    FeedInput &input = m_session.input();
    QStringList messages;
    bool stopped = false;
    {
        // The slice's lines are decoded one at a time, each a parse pass: their rows are
        // committed together, and before the jump ends.
        const LiveSession::BatchedPasses batch(m_session);
        QByteArray line;
        for (int64_t lines = 0; lines < maxLines && !stopped; ++lines) {
            if (m_file.atEnd() || !m_file.readLine(line)) {
                stopped = true;
                break;
            }
            input.append(line + "\r\n");
            // The live session's own loop, line by line as playing does: a new session inside
            // the jumped range is checked and started, and every result reaches its windows.
            m_session.decodeBuffered();
            {
                const QMutexLocker lock(&input.InputLock);
                messages = TestStopPoints(
                    m_stops, m_session.model().LiveSessionInfo,
                    [&] { return ReplayDurationText(nowMs() - m_jumpStartMs); }, true);
            }
            stopped = !messages.isEmpty();
        }
    }
    if (stopped || m_file.atEnd())
        return endJump(false, messages);
    return JumpResult::Running;
}

SessionReplay::JumpResult SessionReplay::cancelJump()
{
    return m_jumping ? endJump(true, {}) : JumpResult::Done;
}

SessionReplay::JumpResult SessionReplay::endJump(bool cancelled, const QStringList &messages)
{
    m_jumping = false;
    {
        const QMutexLocker lock(&m_session.input().InputLock);
        m_session.decoder().JumpActive = false;
    }
    if (m_hooks.message) {
        for (const QString &text : messages)
            m_hooks.message(text);
        if (!cancelled && m_file.isOpen() && m_file.atEnd())
            m_hooks.message(u"Jump To Point not found. "_s
                + ReplayDurationText(nowMs() - m_jumpStartMs) + u'.');
    }
    changed();
    return cancelled ? JumpResult::Cancelled : JumpResult::Done;
}

} // namespace vantrel

#include "moc_sessionreplay.cpp"
