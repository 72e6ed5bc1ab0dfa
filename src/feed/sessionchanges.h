#pragma once

#include "feed/replaystatus.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace vantrel {

class AnnouncementLines;
class SessionModel;
class UserPrompts;
struct FeedInput;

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
    bool operator==(const SessionFacts &) const = default;
};

// The main-window check items the checks read.
struct SessionChangeOptions
{
    bool CombineQ = false; // mnuCombineQ
    bool IgnoreNewSessionPrompt = false; // mnuIgnoreNewSessionPrompt
    bool AutoTemplate = true; // mnuAutoTemplate
};

// What the checks need of the program. Empty hooks are skipped. All run on the main thread with
// InputLock held, except the four around the new-session question (pauseReplay,
// hideWindowsForPrompt, restoreWindowsAfterPrompt, resumeReplay), which run without it.
struct SessionChangeHooks
{
    std::function<ReplayStatus()> replayStatus; // a loaded file means: ask before clearing
    std::function<void()> pauseReplay;
    std::function<void()> resumeReplay; // must not run the play loop inside this call
    // Minimises the visible stay-on-top track maps and the main window, then brings the main
    // window back to the front, so the question is not hidden behind a map.
    std::function<void()> hideWindowsForPrompt;
    // The main window becomes a normal window again; the maps come back only after a Yes.
    std::function<void(bool restoreMaps)> restoreWindowsAfterPrompt;
    std::function<void()> ClearData; // called while the input-busy flag is held
    std::function<void(const QString &)> writeSessionLog; // a comment line; failures ignored
    std::function<void(const QString &)> programLog; // one line, flushed
    std::function<void()> CloseSession; // ends the session log (stamp off)
    std::function<void()> NewSessionLog; // opens the new session's log when the intake exists
    std::function<bool(DisplayTemplate)> templateChecked;
    std::function<void(DisplayTemplate)> LoadTemplate;
    // Rebuilds the track definition; throws on failure.
    std::function<void(bool sessionCleared)> UpdateTrackDefinition;
    std::function<void()> requestMapRefresh; // the primary track map's refresh request
    std::function<void()> markScoreboardsTrackChanged;
    std::function<void()> refreshTrackEditor; // when the setup dialog shows its track editor
    std::function<void(const QString &)> setCaption; // the main window's caption
    std::function<QDateTime()> clock; // local time of log lines; tests pin it
};

struct SessionCheckOutcome
{
    bool refused = false; // the user kept the previous session: InputBuffer was emptied
    bool failed = false; // the track definition could not be rebuilt
};

// The checks the parse loop runs after every record (on the main thread, also for the parse
// worker's batches): a new session code (clear the old data, close and open session logs, or
// ask first while a replay file is loaded), the automatic display template, a changed track
// definition, the unsaved-session flag and the end of a session. Owned by the input processing.
// Call run() without InputLock held: it takes the lock itself and releases it while it asks.
class SessionChanges
{
public:
    SessionChanges(SessionModel &model, FeedInput &input, AnnouncementLines &announcements,
        UserPrompts &prompts, SessionChangeHooks hooks);

    void setOptions(const SessionChangeOptions &options) { m_options = options; }
    const SessionChangeOptions &options() const { return m_options; }

    // Set when a session runs (track status "G..." or "Y..."); saving the session clears it,
    // closing the program asks about it.
    bool sessionUnsaved() const { return m_sessionUnsaved; }
    void setSessionUnsaved(bool unsaved) { m_sessionUnsaved = unsaved; }

    SessionCheckOutcome run(SessionCheckState &previous);

private:
    void resetForCombinedQualifying();
    bool confirmNewSession(const QString &code, const QString &previousCode);
    void closeSessionLog(const QString &previousStatus, const QString &programLogPrefix);
    void autoTemplate(SessionCheckState &previous);
    void trackDefinition(SessionCheckState &previous, SessionCheckOutcome &outcome);
    QString finishedText(const QString &status) const;
    void log(const QString &line) const;
    QDateTime now() const;

    SessionModel &m_model;
    FeedInput &m_input;
    AnnouncementLines &m_announcements;
    UserPrompts &m_prompts;
    SessionChangeHooks m_hooks;
    SessionChangeOptions m_options;
    bool m_sessionUnsaved = false;
};

} // namespace vantrel
