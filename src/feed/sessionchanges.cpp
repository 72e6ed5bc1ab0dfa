#include "feed/sessionchanges.h"

#include "feed/announcementlines.h"
#include "feed/feedinput.h"
#include "feed/livesessionevents.h"
#include "feed/sessionlog.h"
#include "feed/sessionsteps.h"
#include "feed/userprompts.h"
#include "model/sessionmodel.h"

#include <QMutexLocker>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

int32_t sectionSum(const TTrackData &track)
{
    return track.LSections + track.SPSections + track.SSections;
}

bool ovalVenue(const QString &venue)
{
    return venue == u"I"_s || venue == u"O"_s;
}

// "h:nn:ss.zzz", the stamp of announcements and program-log lines.
QString timeStamp(const QDateTime &now)
{
    return now.toString(u"h:mm:ss.zzz"_s);
}

} // namespace

std::optional<DisplayTemplate> AutoDisplayTemplate(const QString &runType, bool oval)
{
    if (runType.isEmpty())
        return std::nullopt;
    switch (runType.at(0).unicode()) {
    case u'P':
        return oval ? DisplayTemplate::PracticeOval : DisplayTemplate::PracticeRoad;
    case u'Q':
        return oval ? DisplayTemplate::QualifyingOval : DisplayTemplate::QualifyingRoad;
    case u'R':
        return oval ? DisplayTemplate::RaceOval : DisplayTemplate::RaceRoad;
    default:
        return std::nullopt;
    }
}

bool IsClosedTrackStatus(const QString &status)
{
    return status == u"COLD"_s || status == u"C"_s;
}

bool SessionClosesOn(const QString &previousStatus, const QString &status)
{
    return !previousStatus.isEmpty() && !IsClosedTrackStatus(previousStatus)
        && IsClosedTrackStatus(status);
}

SessionNames SessionNames::of(const TSessionInfo &info)
{
    return {info.SessionCode, info.RunName, info.RunType, info.EventName, info.EventShortName,
        info.Series, info.Title, info.Title2};
}

void SessionNames::applyTo(TSessionInfo &info) const
{
    info.SessionCode = SessionCode;
    info.RunName = RunName;
    info.RunType = RunType;
    info.EventName = EventName;
    info.EventShortName = EventShortName;
    info.Series = Series;
    info.Title = Title;
    info.Title2 = Title2;
}

SessionCheckState SessionCheckState::take(const SessionModel &model)
{
    SessionCheckState state;
    state.Names = SessionNames::of(model.LiveSessionInfo);
    state.SessionCode = model.LiveSessionInfo.SessionCode;
    state.RunType = model.LiveSessionInfo.RunType;
    state.TrackStatus = model.LiveSessionInfo.TrackStatus;
    state.TrackRecord = model.TrackData.LastTrackRecord;
    state.SectionSum = sectionSum(model.TrackData);
    state.IsOval = model.TrackData.IsOval;
    return state;
}

SessionFacts SessionFacts::of(const SessionModel &model)
{
    SessionFacts facts;
    facts.SessionCode = model.LiveSessionInfo.SessionCode;
    facts.RunType = model.LiveSessionInfo.RunType;
    facts.TrackStatus = model.LiveSessionInfo.TrackStatus;
    facts.EventName = model.LiveSessionInfo.EventName;
    facts.Venue = model.TrackData.Venue;
    facts.TrackRecord = model.TrackData.LastTrackRecord;
    facts.SectionSum = sectionSum(model.TrackData);
    facts.TrackChanged = model.TrackData.TrackChanged;
    return facts;
}

bool SessionFacts::matches(const SessionModel &model) const
{
    const TSessionInfo &info = model.LiveSessionInfo;
    const TTrackData &track = model.TrackData;
    return SessionCode == info.SessionCode && RunType == info.RunType
        && TrackStatus == info.TrackStatus && EventName == info.EventName && Venue == track.Venue
        && TrackRecord == track.LastTrackRecord && SectionSum == sectionSum(track)
        && TrackChanged == track.TrackChanged;
}

SessionChanges::SessionChanges(SessionModel &model, FeedInput &input,
    AnnouncementLines &announcements, UserPrompts &prompts, SessionSteps &steps,
    LiveSessionEvents &events)
    : m_model(model)
    , m_input(input)
    , m_announcements(announcements)
    , m_prompts(prompts)
    , m_steps(steps)
    , m_events(events)
{ }

QDateTime SessionChanges::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

void SessionChanges::log(const QString &line) const
{
    m_events.programLog(line);
}

QString SessionChanges::finishedText(const SessionNames &session, const QString &status) const
{
    return u"Session Finished - "_s + session.EventName + u" - "_s + session.RunName + u" ("_s
        + session.SessionCode + u") @"_s + now().toString(u"yyyy-MM-dd hh:mm:ss"_s) + u' ' + status
        + u" to COLD ***"_s;
}

void SessionChanges::holdSession(const QString &code)
{
    m_heldSession = code;
    m_heldAgainst = m_lastRecordCode == code ? QString() : m_lastRecordCode;
    m_heldSessionLogged = false;
}

void SessionChanges::releaseHeldSession()
{
    m_heldSession.clear();
    m_heldAgainst.clear();
    m_heldSessionLogged = false;
}

SessionCheckOutcome SessionChanges::run(SessionCheckState &previous)
{
    // Whatever the checks decide, the raw log's lines held back for the records they judged go
    // on, into the log the checks leave open (after the lock below is let go).
    const auto checked = qScopeGuard([this] { m_steps.recordsChecked(); });
    SessionCheckOutcome outcome;
    QMutexLocker lock(&m_input.InputLock);
    TSessionInfo &info = m_model.LiveSessionInfo;

    // A session put in place of the held one (a restore, a snapshot) is not held.
    if (!m_heldSession.isEmpty() && previous.SessionCode != m_heldSession)
        releaseHeldSession();

    // 1. A new session code. The first code of the day and a change away from the placeholder
    // codes "XT00" and "XT01" start nothing; nor does the code that follows "new", the mark of a
    // new run under an unchanged code: that run's session began when the mark came, and a
    // second start would throw away the track record that brought the code back.
    if (info.SessionCode != previous.SessionCode && !previous.SessionCode.isEmpty()
        && previous.SessionCode != u"XT01"_s && previous.SessionCode != u"XT00"_s
        && previous.SessionCode != u"new"_s) {
        // Only the idle records of the session live before the import are held off.
        if (!m_heldSession.isEmpty()
            && (m_events.replayStatus().FileOpen || info.SessionCode != m_heldAgainst))
            releaseHeldSession();
        if (!m_heldSession.isEmpty()) {
            // The imported session is the one the user has: the feed's other session (often
            // just the idle heartbeat of the session before) would otherwise wipe it.
            if (!m_heldSessionLogged) {
                m_heldSessionLogged = true;
                log(u"*** Records of session "_s + info.SessionCode + u" ignored @ "_s
                    + timeStamp(now()) + u": the imported session "_s + m_heldSession
                    + u" is kept until a new session is started"_s);
            }
            m_input.InputBuffer.clear();
            info.SessionCode = previous.SessionCode;
            outcome.refused = true;
            return outcome;
        }
        const bool replayLoaded = m_events.replayStatus().FileOpen;
        // Combining joins the rounds of one qualifying: a qualifying after practice (or any
        // other kind) is a session of its own, as the replayer splits it.
        if (m_options.CombineQ && info.RunType == u"Q"_s && previous.RunType == u"Q"_s) {
            resetForCombinedQualifying();
        } else if (replayLoaded) {
            const QString code = info.SessionCode;
            // Until the user answers, the windows go on naming the session they show.
            const SessionNames incoming = SessionNames::of(info);
            previous.Names.applyTo(info);
            lock.unlock();
            // "new" marks a new run that goes on under the code before.
            const bool clear = confirmNewSession(
                code == u"new"_s ? previous.SessionCode : code, previous.SessionCode);
            lock.relock();
            if (!clear) {
                m_input.InputBuffer.clear();
                info.SessionCode = previous.SessionCode;
                lock.unlock();
                m_events.restoreWindowsAfterPrompt(false);
                outcome.refused = true;
                return outcome;
            }
            incoming.applyTo(info);
            previous.SessionCleared = true;
            // Told after the clear, which empties the list of the session before.
            m_steps.clearData();
            m_announcements.AddAnnouncement(
                u"Clear Data - New Session found. "_s + timeStamp(now()));
            keepNewSession(incoming);
            lock.unlock();
            m_events.resumeReplay();
            m_events.restoreWindowsAfterPrompt(true);
            lock.relock();
        } else {
            previous.SessionCleared = true;
            // The session that finished is the one before the record that brought the new code.
            if (SessionClosesOn(previous.TrackStatus, info.TrackStatus)) {
                closeSessionLog(previous.Names, previous.TrackStatus, u"CloseSession @ "_s);
                previous.TrackStatus = info.TrackStatus;
            } else {
                log(u"*** new session without calling CloseSession @ "_s + timeStamp(now())
                    + u" - "_s + finishedText(previous.Names, previous.TrackStatus));
            }
            const SessionNames incoming = SessionNames::of(info);
            const SessionNames &names = previous.Names;
            m_steps.newSessionLog({names.EventName, m_model.TrackData.TrackName, names.RunName,
                names.Series, names.SessionCode});
            m_steps.clearData();
            m_announcements.AddAnnouncement(
                u"Clear Data - New Session found. "_s + timeStamp(now()));
            keepNewSession(incoming);
        }
    }

    // 2. Oval flag and automatic display template.
    autoTemplate(previous);

    // 3. A changed track definition.
    trackDefinition(previous, outcome);

    // 4. A session that runs has something to save.
    if (!m_sessionUnsaved
        && (info.TrackStatus.startsWith(u'G') || info.TrackStatus.startsWith(u'Y')))
        m_sessionUnsaved = true;

    // 5. The end of a session without a new code: until the next session the feed goes to the
    // between-sessions log.
    if (SessionClosesOn(previous.TrackStatus, info.TrackStatus))
        closeSessionLog(
            SessionNames::of(info), previous.TrackStatus, u"CloseSession - Session COLD @ "_s);

    // Compared with the status after the last record, not the one the loop started with, so a
    // session closes whichever tick or batch its records arrive in.
    previous.TrackStatus = info.TrackStatus;

    checkLapTimes();
    m_lastRecordCode = info.SessionCode;
    return outcome;
}

// A feed whose times are in another unit than the decoder reads (milliseconds read as 0.1 ms, or
// the other way round) shows laps ten times too short or too long: said once per session and
// track, when the first best lap is known.
void SessionChanges::checkLapTimes()
{
    const TSessionInfo &info = m_model.LiveSessionInfo;
    const TTrackData &track = m_model.TrackData;
    const QString key = info.SessionCode + u'|' + track.TrackName;
    if (key == m_lapTimesChecked || track.TrackLength <= 0 || info.TimeUnit <= 0)
        return;
    int64_t best = 0;
    for (const TCompetitorInfo &car : m_model.LiveCompetitors) {
        if (car.FastTime > 0 && (best == 0 || car.FastTime < best))
            best = car.FastTime;
    }
    if (best == 0)
        return;
    m_lapTimesChecked = key;
    const double seconds = double(best) / (1000.0 * info.TimeUnit);
    const double mph = track.TrackLength * 3600.0 / seconds;
    // Beyond what any car laps at, or slower than a lap under caution.
    constexpr double MaxMph = 300;
    constexpr double MinMph = 20;
    if (mph >= MinMph && mph <= MaxMph)
        return;
    log(u"*** Lap times implausible for %1 (%2 mi): best lap %3 s is %4 mph; the feed's time "
        "unit may not be the decoder's (%5)"_s.arg(track.TrackName,
            QString::number(track.TrackLength, 'f', 3), QString::number(seconds, 'f', 3),
            QString::number(mph, 'f', 0), info.TimeUnit == 10 ? u"0.1 ms"_s : u"ms"_s));
}

void SessionChanges::resetForCombinedQualifying()
{
    // The cars and laps of the earlier run stay; only what places a car on track goes.
    for (TCompetitorInfo &car : m_model.LiveCompetitors) {
        car.Rank = 0;
        car.Telemetry.LastLineIndex = -1;
        car.Telemetry.LastLineName.clear();
        car.LastLineElapsed = -1;
        car.LapStartElapsed = -1;
    }
    m_model.OverallScoreboard.setLength(1);
}

// Emptying the model empties the session code and the series, but the record that started the
// new session brought them: kept, so that no step before the next record makes a code up (the
// track definition names an empty code after the series and run) and the next record's code is
// no second change.
void SessionChanges::keepNewSession(const SessionNames &names)
{
    TSessionInfo &info = m_model.LiveSessionInfo;
    if (info.SessionCode.isEmpty())
        info.SessionCode = names.SessionCode;
    if (!names.Series.isEmpty())
        info.Series = names.Series;
}

bool SessionChanges::confirmNewSession(const QString &code, const QString &previousCode)
{
    m_events.pauseReplay();
    m_events.hideWindowsForPrompt();
    if (m_options.IgnoreNewSessionPrompt)
        return true;
    return m_prompts.confirm(u"New Session Starting ("_s + code
        + u"), okay to clear previous session ("_s + previousCode + u")?"_s);
}

void SessionChanges::closeSessionLog(
    const SessionNames &session, const QString &previousStatus, const QString &programLogPrefix)
{
    const QString status = m_model.LiveSessionInfo.TrackStatus;
    m_steps.writeSessionLog(u"*** "_s + finishedText(session, previousStatus));
    log(programLogPrefix + timeStamp(now()) + u" - "_s + finishedText(session, status));
    m_steps.closeSession();
    m_events.sessionClosed();
}

void SessionChanges::autoTemplate(SessionCheckState &previous)
{
    m_model.TrackData.IsOval = ovalVenue(m_model.TrackData.Venue);
    chooseTemplate(previous);
}

void SessionChanges::chooseTemplate(SessionCheckState &previous)
{
    const QMutexLocker lock(&m_input.InputLock);
    TSessionInfo &info = m_model.LiveSessionInfo;
    const TTrackData &track = m_model.TrackData;
    if (m_options.AutoTemplate
        && ((!info.RunType.isEmpty() && info.RunType != previous.RunType)
            || track.IsOval != previous.IsOval)) {
        if (track.IsOval) {
            if (info.Series == u"PRO"_s)
                info.QRunLaps = 2;
            else if (info.Series == u"CORVO"_s)
                info.QRunLaps = 4;
        }
        const std::optional<DisplayTemplate> chosen
            = AutoDisplayTemplate(info.RunType, track.IsOval);
        if (chosen && !m_events.templateChecked(*chosen))
            m_events.loadTemplate(*chosen);
    }
    previous.SessionCode = info.SessionCode;
    previous.RunType = info.RunType;
    previous.Names = SessionNames::of(info);
    // A template is chosen once per change of track kind, not after every record that follows.
    previous.IsOval = track.IsOval;
}

void SessionChanges::trackDefinition(SessionCheckState &previous, SessionCheckOutcome &outcome)
{
    const TTrackData &track = m_model.TrackData;
    // The model is complete once a rebuild has cleared TrackChanged.
    if (track.LastTrackRecord == previous.TrackRecord || m_model.LiveSessionInfo.EventName.isEmpty()
        || (sectionSum(track) == previous.SectionSum && !track.TrackChanged))
        return;
    try {
        m_steps.updateTrackDefinition(previous.SessionCleared);
        previous.TrackRecord = track.LastTrackRecord;
        previous.SectionSum = sectionSum(track);
        m_events.requestMapRefresh();
    } catch (...) {
        // Not remembered: the next record tries again.
        outcome.failed = true;
        m_events.setCaption(u"Error in UpdateTrackDefintion"_s);
        log(u"*** Error in UpdateTrackDefinition"_s);
    }
    m_events.markScoreboardsTrackChanged();
    m_events.refreshTrackEditor();
}

} // namespace vantrel
