#pragma once

#include "feed/announcementlines.h"
#include "feed/inputprocessor.h"
#include "feed/sessionchanges.h"
#include "feed/userprompts.h"

#include <QString>

#include <functional>
#include <memory>

namespace vantrel {

class SessionModel;
class TTimeGear;
struct FeedInput;

// The parse loop of the live feed as the program runs it: the announcement lines, the session
// checks and the input processing around the live decoder, with the questions of the checks put
// to the user through the shell's question handler. The live session (SessionHost) owns it once
// the decoder exists; the main window's parse timer ticks it. Main thread, without InputLock.
class FeedDrivers
{
public:
    struct Hooks
    {
        std::function<void(const QString &)> programLog; // thread-safe
        std::function<void(const QString &)> setCaption;
        std::function<void(const QString &)> writeSessionLog; // a comment line of the raw log
        std::function<void()> NewSessionLog; // the new session's raw log, when the intake exists
        std::function<bool(DisplayTemplate)> templateChecked;
        std::function<void(DisplayTemplate)> LoadTemplate;
        std::function<void()> ClearData; // New Session's model side; the checks hold the lock
        std::function<void()> CloseSession; // ends the session's raw log
        // One transaction per parse pass on the decoding thread's connection.
        std::function<std::unique_ptr<ParsePass>()> beginParsePass;
        std::function<void()> workerThreadEnding; // the worker releases its connection
    };

    FeedDrivers(SessionModel &model, FeedInput &input, TTimeGear &decoder, Hooks hooks);
    ~FeedDrivers(); // joins the parse worker
    FeedDrivers(const FeedDrivers &) = delete;
    FeedDrivers &operator=(const FeedDrivers &) = delete;

    AnnouncementLines &announcements() { return m_announcements; }
    SessionChanges &changes() { return *m_changes; }
    InputProcessor &processor() { return *m_processor; }

    void setOptions(const ParseOptions &parse, const SessionChangeOptions &changes);
    // One tick of the parse timer.
    void ProcessInputTimer();
    // Joins the parse worker (closing).
    void stop();

private:
    class Prompts : public UserPrompts
    {
    public:
        bool confirm(const QString &text) override;
    };

    AnnouncementLines m_announcements;
    Prompts m_prompts;
    std::unique_ptr<SessionChanges> m_changes;
    std::unique_ptr<InputProcessor> m_processor;
};

} // namespace vantrel
