#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace vantrel {

class AnnouncementLines;
class LiveSessionEvents;
class SessionModel;
class SessionSteps;
class UserPrompts;
struct FeedInput;
struct TSessionInfo;

// The six display templates chosen by session type and track kind (`mnuPracticeOval` ...).
enum class DisplayTemplate {
    PracticeOval,
    QualifyingOval,
    RaceOval,
    PracticeRoad,
    QualifyingRoad,
    RaceRoad
};

// The template for a run type ("P", "Q" or "R" by its first letter) on an oval or a road course;
// none for any other letter or an empty run type.
std::optional<DisplayTemplate> AutoDisplayTemplate(const QString &runType, bool oval);

// "COLD" and "C" are one closed state: a session closes when the track status enters it from a
// known open status, once, however the status then moves between the two.
bool IsClosedTrackStatus(const QString &status);
bool SessionClosesOn(const QString &previousStatus, const QString &status);

// The texts that name a session in the window title and the scoreboards.
struct SessionNames
{
    QString SessionCode;
    QString RunName;
    QString RunType;
    QString EventName;
    QString EventShortName;
    QString Series;
    QString Title;
    QString Title2;

    static SessionNames of(const TSessionInfo &info);
    void applyTo(TSessionInfo &info) const;
};

// What the checks compare the model against: the values after the previous record. The parse
// loop takes it when it starts (under InputLock) and the checks keep it current.
struct SessionCheckState
{
    QString SessionCode;
    QString RunType;
    QString TrackStatus;
    QString TrackRecord; // TrackData.LastTrackRecord
    int32_t SectionSum = 0; // LSections + SPSections + SSections
    bool IsOval = false;
    bool SessionCleared = false; // the previous session's data was cleared in this loop
    SessionNames Names; // of the session before the batch

    static SessionCheckState take(const SessionModel &model);
};

// Every model value the checks read. The parse worker ends its batch after a record that
// changes one of them, so the checks on the main thread see each change right after its record,
// as the timer's loop does.
struct SessionFacts
{
    QString SessionCode;
    QString RunType;
    QString TrackStatus;
    QString EventName;
    QString Venue;
    QString TrackRecord;
    int32_t SectionSum = 0;
    bool TrackChanged = false;

    static SessionFacts of(const SessionModel &model);
    // Whether the model holds these facts still; asked after every record, so without copying
    // them out first.
    bool matches(const SessionModel &model) const;
    bool operator==(const SessionFacts &) const = default;
};

// The main-window check items the checks read.
struct SessionChangeOptions
{
    // mnuCombineQ: a qualifying session that follows a qualifying session keeps its cars and
    // laps in the same file; after any other kind of session it is a new session.
    bool CombineQ = false;
    bool IgnoreNewSessionPrompt = false; // mnuIgnoreNewSessionPrompt
    bool AutoTemplate = true; // mnuAutoTemplate
};

struct SessionCheckOutcome
{
    bool refused = false; // the user kept the previous session: InputBuffer was emptied
    bool failed = false; // the track definition could not be rebuilt
};

// The checks the parse loop runs after every record (on the main thread, also for the parse
// worker's batches): a new session code (clear the old data, close and open session logs, or
// ask first while a replay file is loaded), the automatic display template, a changed track
// definition, the unsaved-session flag and the end of a session. Owned by the live session.
// Call run() without InputLock held: it takes the lock itself and releases it while it asks,
// and while it calls the events that the interface states run without it.
class SessionChanges
{
public:
    SessionChanges(SessionModel &model, FeedInput &input, AnnouncementLines &announcements,
        UserPrompts &prompts, SessionSteps &steps, LiveSessionEvents &events);

    // Local time of log lines and announcements; tests pin it.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    void setOptions(const SessionChangeOptions &options) { m_options = options; }
    const SessionChangeOptions &options() const { return m_options; }

    // Set when a session runs (track status "G..." or "Y..."); saving the session clears it,
    // closing the program asks about it.
    bool sessionUnsaved() const { return m_sessionUnsaved; }
    void setSessionUnsaved(bool unsaved) { m_sessionUnsaved = unsaved; }

    SessionCheckOutcome run(SessionCheckState &previous);

    // The display template of the session's run type and track kind (TrackData.IsOval as it
    // stands), loaded with "Auto" checked when either differs from previous and the template is
    // not the checked one; previous then holds the session's code, run type and track kind.
    // The feed's checks call it after the venue has set the track kind; a bridge run, whose
    // track kind comes from its track's type, after its header is filled. Main thread; takes
    // InputLock, which the caller may hold.
    void chooseTemplate(SessionCheckState &previous);

    // An applied import puts a session of its own (its own code) into the model while the feed
    // may still send the idle records of the session it had live: those must not clear it.
    // Until the held session is cleared or replaced, a record of that session before is refused
    // as a user refuses a new session (the input emptied, the code set back), without a
    // question; any other session (a replay's, a new live one) ends the hold and goes through
    // the session-change rules. Main thread, under InputLock.
    void holdSession(const QString &code);
    void releaseHeldSession();
    QString heldSession() const { return m_heldSession; }

private:
    void resetForCombinedQualifying();
    void keepNewSession(const SessionNames &names);
    bool confirmNewSession(const QString &code, const QString &previousCode);
    void closeSessionLog(const SessionNames &session, const QString &previousStatus,
        const QString &programLogPrefix);
    void autoTemplate(SessionCheckState &previous);
    void trackDefinition(SessionCheckState &previous, SessionCheckOutcome &outcome);
    void checkLapTimes();
    QString finishedText(const SessionNames &session, const QString &status) const;
    void log(const QString &line) const;
    QDateTime now() const;

    SessionModel &m_model;
    FeedInput &m_input;
    AnnouncementLines &m_announcements;
    UserPrompts &m_prompts;
    SessionSteps &m_steps;
    LiveSessionEvents &m_events;
    std::function<QDateTime()> m_clock;
    SessionChangeOptions m_options;
    bool m_sessionUnsaved = false;
    QString m_lapTimesChecked; // session code and track whose best lap was looked at
    QString m_heldSession; // the code of an applied import's session; empty: none held
    QString m_heldAgainst; // the code of the session the feed had live when the hold began
    QString m_lastRecordCode; // the session code of the last record the checks took
    bool m_heldSessionLogged = false; // the first refused record of the hold is logged
};

} // namespace vantrel
