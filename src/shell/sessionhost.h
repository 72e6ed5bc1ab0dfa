#pragma once

#include "feed/feedinput.h"
#include "feed/sessionlog.h"
#include "model/sessionmodel.h"
#include "shell/feeddrivers.h"
#include "shell/programlog.h"
#include "shell/programsettings.h"
#include "store/recordhandlers.h"
#include "store/sessiondatabase.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace vantrel {

class TInputThread;
class TTimeGear;

// The program's live session and the objects that feed and keep it: the session model, the feed
// input with InputLock, the decoder, the intake thread with its raw session log, the session
// database and the program log. The main window owns one and drives its start and close; nothing
// here needs a display, so tests run the same steps headless. Main thread; the model is read and
// written under InputLock.
class SessionHost
{
public:
    // programTitle and versionText name the raw session logs; programName the database files.
    SessionHost(
        const QString &programTitle, const QString &versionText, const QString &programName);
    ~SessionHost(); // stops the intake before anything it uses goes
    SessionHost(const SessionHost &) = delete;
    SessionHost &operator=(const SessionHost &) = delete;

    SessionModel &model() { return m_model; }
    FeedInput &input() { return m_input; }
    SessionDatabase &database() { return m_database; }
    ProgramLog &programLog() { return m_programLog; }
    TTimeGear *decoder() { return m_decoder.get(); }
    TInputThread *inputThread() { return m_inputThread.get(); }
    SessionLog *sessionLog() { return m_sessionLog.get(); }
    QString programTitle() const { return m_programTitle; }
    QString programName() const { return m_programName; }

    // The live session has run since its snapshot was last saved: set by the session checks of
    // the parse loop, cleared by a snapshot save.
    bool sessionUnsaved() const;
    void setSessionUnsaved(bool unsaved);

    // Creates the decoder when there is none; its program-log lines go to the program log.
    TTimeGear &createDecoder();
    // The parse loop around the decoder, made once the decoder exists.
    FeedDrivers *feedDrivers() { return m_drivers.get(); }
    FeedDrivers &createFeedDrivers(FeedDrivers::Hooks hooks);
    // Joins the parse worker; the timers that start parses are stopped first (closing).
    void stopParsing();
    // Frees the parse loop, then clears the decoder's switches and frees it (program close).
    void freeDecoder();

    // Where the raw session logs go and whose "Logfiles" folder takes over when that fails.
    void setLogFolders(const QString &logFolder, const QString &dataFolder);

    // At the first call only: moves the previous session database aside (time-stamped archive)
    // and opens a new, empty one named after the program in databaseFolder. Later calls change
    // nothing, so no settings command moves, empties or reopens an open database. Returns the
    // archive step's result (empty after the first call).
    struct DatabaseStart
    {
        bool opened = false;
        QString archivePath;
        bool archiveFailed = false;
    };
    DatabaseStart startSessionDatabase(const QString &databaseFolder, const QString &dataFolder,
        bool inMemory, const QDateTime &now);
    QString sessionDatabaseFile() const;

    // Makes the intake (not started) and its session log when there is none. The intake reads
    // its server and time-out from settingsFile.
    void createInputThread(const QString &settingsFile);

    // The connect item's command (checked: make, ask when needed and start the intake;
    // unchecked: stop and free it). askServer may change the address and port; it runs only
    // when the user chose the item or when either is empty.
    // A new intake reads settingsFile; the server addresses are saved into saveFile.
    using AskServer = std::function<void(QString &address, QString &port)>;
    void connectTimingScoring(bool checked, bool fromMenu, const QString &settingsFile,
        const QString &saveFile, const AskServer &askServer);
    // True when there is no intake or its socket is not connected.
    bool inputSocketClosed() const;

    // The values of the program settings that the model and the decoder keep, with the check
    // states of the tow filter, hide-inactive and metric items.
    void applySettings(
        const ProgramSettings &settings, bool towFilter, bool hideInactive, bool metric);

    // Closing, in order: ask the intake to stop and join it (its socket is closed and freed in
    // its own thread, writing its last marker into the still open log); then free the intake and
    // only after it the session log.
    void stopIntake();
    void releaseIntake();

    // Saves the snapshot under its automatic name (and the default lap) when cars exist and the
    // session is unsaved. True when a snapshot was written; the path goes to savedFile.
    enum class SnapshotSave { NotNeeded, Saved, Failed };
    bool sessionNeedsSave() const;
    SnapshotSave saveSessionOnClose(const QString &dataFolder, QString *savedFile = nullptr);

    // The session and weather connections of this thread are closed.
    void closeDatabases();
    // Releases every car's owned objects (car-number images and telemetry lists).
    void releaseCarObjects();

    // Ends the session's raw log (the session checks call it on a closed or changed session):
    // the default lap is saved, and while the intake is connected the log is renamed and
    // archived. Main thread.
    void closeSessionLog();

    // The fields that name a raw session log, copied under InputLock.
    SessionLogInfo sessionLogInfo() const;

private:
    std::unique_ptr<TInputThread> makeInputThread(const QString &settingsFile);

    const QString m_programTitle;
    const QString m_versionText;
    const QString m_programName;
    QString m_logFolder;
    QString m_dataFolder;
    bool m_databaseStarted = false;

    // Declared so that the intake goes first and the model, the input and the log last.
    SessionModel m_model;
    FeedInput m_input;
    ProgramLog m_programLog;
    SessionDatabase m_database;
    std::unique_ptr<TTimeGear> m_decoder;
    std::unique_ptr<RecordHandlers> m_recordHandlers; // registered on the decoder: goes first
    CompletedLapSettings m_lapSettings; // copied by applySettings, read under InputLock
    std::unique_ptr<FeedDrivers> m_drivers; // uses the decoder: goes before it
    bool m_sessionUnsaved = false; // while there is no parse loop
    std::unique_ptr<SessionLog> m_sessionLog;
    std::unique_ptr<TInputThread> m_inputThread;
};

// The automatic snapshot file of a session: event name + "_", venue + "_" (each only when not
// empty) and the run name (or, without one, the session code) + ".bin", cleaned for use as a
// file name, length-capped, in folder.
QString AutomaticSnapshotFileName(
    const TSessionInfo &session, const TTrackData &track, const QString &folder);

} // namespace vantrel
