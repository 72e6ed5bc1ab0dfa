#pragma once

#include "feed/announcementlines.h"
#include "feed/completedlap.h"
#include "feed/feedinput.h"
#include "feed/inputprocessor.h"
#include "feed/logarchive.h"
#include "feed/sessionchanges.h"
#include "feed/sessionlog.h"
#include "feed/sessionsteps.h"
#include "feed/timegear.h"
#include "model/competitorregistry.h"
#include "model/passes.h"
#include "model/sessionmodel.h"
#include "session/importdatabase.h"
#include "session/livecsv.h"
#include "session/windowrefresh.h"
#include "store/parsepassbatch.h"
#include "store/recordhandlers.h"
#include "store/sessiondatabase.h"
#include "store/sessionrestore.h"

#include <QDateTime>
#include <QList>
#include <QMutexLocker>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class QSqlRecord;

namespace vantrel {

class LiveSessionEvents;
struct SnapshotLoadHooks;
class RelayServer;
class SessionDatabaseLock;
class SessionTransferClient;
class TInputThread;
class UserPrompts;
struct TrackDefinitionHooks;

// The names a live session gives its files: programTitle and versionText name the raw session
// logs, programName the session database ("<programName>.db").
struct LiveSessionNames
{
    QString programTitle;
    QString versionText;
    QString programName;
};

// The program settings the model and the decoder keep, with the check states of the tow
// filter, hide-inactive and metric items.
struct LiveSessionSettings
{
    int32_t MaxTrackTime = 180000;
    int32_t ResultsDigits = 4;
    QString TeamCars;
    double FuelCapacity = 18.5;
    int32_t MaxLapTime = 120000;
    bool UseSectionTime = false;
    int32_t TowThreshold = 70000;
    int32_t MinimumTime = 0;
    int32_t LiveSectionsDigits = 4;
    int32_t WarningTheshold = 32;
    int32_t AlertTheshold = 34;
    QString SessionFilter;
    bool TowFilter = false;
    bool HideInactive = false;
    bool Metric = false;
};

// Where the session's files go. The record handlers read them on the decoding thread, so they
// are kept behind their own lock.
struct LiveSessionFolders
{
    QString logFolder; // raw session logs
    QString dataFolder; // per-car and track files; its "Logfiles" folder takes over for logs
    CarSettingsFolders carSettings; // where a car met for the first time finds its files

    // Logs, data and car files all in one folder, with no shared car folder beside it: how the
    // replayer and the tests keep a session's files together.
    static LiveSessionFolders allIn(const QString &folder)
    {
        return {folder, folder, CarSettingsFolders {folder, QString()}};
    }
};

// The live session: the session model, the feed input with InputLock, the decoder with every
// record handler, the session database, the raw session log, both parse drivers, the session
// checks, New Session and session close. The program, the replayer and the tests build it the
// same way and differ only in what they plug in: the intake (a socket thread, or lines appended
// to input()), the user prompts and the events. Made, driven and destroyed on the main thread;
// the model is read and written under InputLock.
class LiveSession : private SessionSteps
{
public:
    // prompts and events must outlive the session.
    LiveSession(LiveSessionNames names, UserPrompts &prompts, LiveSessionEvents &events);
    ~LiveSession() override; // stops parsing and the intake before anything they use goes
    LiveSession(const LiveSession &) = delete;
    LiveSession &operator=(const LiveSession &) = delete;

    SessionModel &model() { return m_model; }
    FeedInput &input() { return m_input; }
    SessionDatabase &database() { return m_database; }
    TTimeGear &decoder() { return m_decoder; }
    LiveCsv &liveCsv() { return m_liveCsv; }
    AnnouncementLines &announcements() { return m_announcements; }
    SessionChanges &changes() { return m_changes; }
    InputProcessor &processor() { return m_processor; }
    LiveSessionEvents &events() { return m_events; }
    TInputThread *inputThread() { return m_inputThread.get(); }
    SessionLog *sessionLog() { return m_sessionLog.get(); }
    // The relay of the feed to other workstations, which also serves the session snapshot.
    RelayServer &relayServer() { return *m_relayServer; }
    // The download of the session from another workstation's relay.
    SessionTransferClient &transferClient() { return *m_transferClient; }
    const LiveSessionNames &names() const { return m_names; }

    // The live session has run since its snapshot was last saved: set by the session checks,
    // cleared by a snapshot save.
    bool sessionUnsaved() const { return m_changes.sessionUnsaved(); }
    void setSessionUnsaved(bool unsaved) { m_changes.setSessionUnsaved(unsaved); }

    // The pushes to the analysis windows after laps, best laps, splits and crossings; the
    // windows register themselves in its targets.
    WindowRefresh &windowRefresh() { return m_windowRefresh; }

    // What the track-definition update reaches in the windows; set once by the program.
    void setTrackDefinitionHooks(TrackDefinitionHooks hooks);
    // Applies one track-definition record (the feed's "$T" form, one line) through the decoder,
    // even while "$T - Track Information" is off; the box keeps its state. A text holding more
    // than one line changes nothing. Main thread, without InputLock; false (logged) when the
    // record was refused or failed, or a parse pass holds the input.
    bool ProcessTrackRecord(const QString &text);
    // After a new track definition or session: completes the session code, re-lays the live
    // grid for new sections and checks the control lines (falling back to "SF" and "SFP" with a
    // caption warning), writes the caption, switches from the program's default database to the
    // event's own file (emptyTables: a new session, which never goes into a file that exists;
    // without it the same session picked up again keeps its file's rows; a replay's own file
    // beside a live one is always emptied), stores
    // the session header and asks for the map fix-up. A hand-made track is left alone. Main
    // thread (takes InputLock); throws when the track model or the database cannot be rebuilt.
    void UpdateTrackDefinition(bool emptyTables);
    // The session database file the last update chose for this event and session (the save
    // dialog's name), whether or not it was opened.
    QString trackDatabaseFile() const { return m_trackDatabaseFile; }

    // The local time of time stamps (crossings, log lines, announcements); tests pin it.
    using Clock = std::function<QDateTime()>;
    void setClock(Clock clock);
    // The clock's time, or the system's when none is set. Any thread.
    QDateTime now() const;
    // While set (a replay file is loaded, a whole log is decoded), telemetry is stamped and
    // judged fresh by the feed's own clock, the last heartbeat's date-time: the log runs faster
    // than the feed did, and the rows must be the ones the live session wrote. Any thread.
    void setFeedClock(bool on) { m_feedClock = on; }

    void setFolders(const LiveSessionFolders &folders);
    LiveSessionFolders folders() const;
    void applySettings(const LiveSessionSettings &settings);
    // The results grid's decimals (ResultsDigits), which the gap texts of the bridge's results
    // never exceed. Any thread.
    int32_t resultsDigits() const;
    // The team car list, the team car first. Any thread.
    QString teamCars() const;
    // The team car list alone (the team-car commands change nothing else).
    void setTeamCars(const QString &teamCars);
    void setOptions(const ParseOptions &parse, const SessionChangeOptions &changes);

    // Opens fileName as the session database, every table empty (a file whose tables cannot be
    // emptied is kept, and a new one beside it opened). A new session opens a file of its own.
    void openDatabase(const QString &fileName, bool inMemory);
    // Opens fileName as openDatabase does, as the file where the rows wait until a session's own
    // header names its file, as in the program's own database (the replayer's file named after
    // its log). A session that never names its file stays in it.
    void openWaitingDatabase(const QString &fileName, bool inMemory);
    // Removes the file openWaitingDatabase opened once every session it held went on into a
    // file of its own, so that it holds no row; a file that holds rows, or is the open one,
    // stays.
    void dropEmptyWaitingDatabase();
    QString sessionDatabaseFile() const { return m_database.fileName(); }

    // The program's database at start-up: the previous run's file is moved aside
    // (time-stamped, the newest few kept) and an empty one opened in databaseFolder. A file
    // that cannot be moved is kept, and this run takes its own file and says so.
    struct DatabaseStart
    {
        bool opened = false;
        QString archivePath;
        bool archiveFailed = false;
        bool inUse = false; // another running copy has the shared file: this run has its own
        QString message; // why this run took its own file; empty otherwise
    };
    DatabaseStart startProgramDatabase(
        const QString &databaseFolder, bool inMemory, const QDateTime &now);

    // One tick of the parse timer.
    void ProcessInputTimer() { m_processor.ProcessInputTimer(); }
    // Decodes everything buffered on this thread, through the same loop as the parse timer,
    // until no complete record is left or the session checks refuse a new session.
    void decodeBuffered();
    // Opened around a long run of decoding on one thread (a replayed log, a jump, the replayer):
    // the parse passes of that thread share larger transactions (ParsePassBatch) instead of one
    // each. Ending it commits, and a failure is reported as a pass's would be. The live feed
    // opens none. Nested ones join the outermost.
    class BatchedPasses
    {
    public:
        explicit BatchedPasses(LiveSession &session);
        ~BatchedPasses();
        BatchedPasses(const BatchedPasses &) = delete;
        BatchedPasses &operator=(const BatchedPasses &) = delete;

    private:
        LiveSession &m_session;
        bool m_owner = false;
    };

    // A parse pass (one transaction of rows) for a party that decodes by itself on this thread,
    // the replay's jump; null without a database.
    std::unique_ptr<ParsePass> openParsePass() { return beginParsePass(); }
    // A pass of the session's second source (the bridge), decoded on its own thread under the
    // input-busy flag, reaches the windows here, as a pass of the parse loop does: its window
    // work, a failed commit, the end of the loop. Main thread, without InputLock held.
    void finishForeignPass(const WindowWork &work, const QString &commitError)
    {
        m_processor.finishForeignPass(work, commitError);
    }
    // Ends parsing for good (closing): joins the parse worker.
    void stopParsing() { m_processor.stopWorker(); }
    // Closing, before the session is saved: the intake stops (joined), what it received is
    // decoded on this thread through the parse loop (a batch of the parse worker finished
    // first), and then parsing ends for good, so the last lines reach the session database and
    // the final snapshot. A record that never completes is left after a few tries.
    void finishInput();

    // The intake (not started) and its session log are made when there is none; the intake
    // reads its server and time-out from settingsFile.
    void createInputThread(const QString &settingsFile);
    // The connect item's command (checked: make, ask when needed and start the intake;
    // unchecked: stop and free it). askServer may change the address and port. A new intake
    // reads settingsFile; the server addresses are saved into saveFile.
    using AskServer = std::function<void(QString &address, QString &port)>;
    // Repeats the relay server's port test whenever the intake is made or its server changes.
    void setRelayServerCheck(std::function<void()> check) { m_relayServerCheck = std::move(check); }
    void connectTimingScoring(bool checked, bool fromMenu, const QString &settingsFile,
        const QString &saveFile, const AskServer &askServer);
    // True when there is no intake or its socket is not connected.
    bool inputSocketClosed() const;
    // Closing, in order: ask the intake to stop and join it (its socket is closed in its own
    // thread, writing its last marker into the still open log); then free the intake and only
    // after it the session log.
    void stopIntake();
    void releaseIntake();

    // Saves the snapshot under its automatic name (and the default lap) when cars exist and the
    // session is unsaved; a file of that name that holds another session is kept, and the
    // snapshot takes a numbered name beside it. A failure is reported to the user and the
    // program log. saving, when set, runs first when a save is needed (the closing caption).
    enum class SnapshotSave { NotNeeded, Saved, Failed };
    bool sessionNeedsSave() const;
    SnapshotSave saveSessionOnClose(
        const std::function<void()> &saving = {}, QString *savedFile = nullptr);

    // Bring the session database in line with the model at once, on the main thread's
    // connection under InputLock: the Competitors, SessionInfo and Session rows (after an
    // import), or every stint row (after the stints were edited; emptyFirst rewrites the
    // table). Nothing happens while no database is open. Throw DatabaseError.
    void writeSessionTables();
    void writeStintsTable(bool emptyFirst);
    // Restores the stored session of the open session database into the model (nothing is
    // emptied first) on the calling thread's connection, with the team cars and gap digits of the
    // settings. The input-busy flag is held throughout, so no parse pass runs; the model lock is
    // held while the model is written and let go between cars. Refused (nullopt) while a parse
    // pass or another restore holds the flag. Skipped rows and a failure go to the program log.
    std::optional<RestoreResult> restoreSession(double startDateTime,
        const std::atomic<bool> *abort = nullptr, RestoreProgressCallback progress = {});
    // A restore of another file in two steps, so that the file is switched only once no parse
    // pass can run: openForRestore takes the input-busy flag and opens fileName with its rows
    // kept (main thread); false, with nothing changed, while a parse pass holds the flag. Throws
    // DatabaseError (the flag is let go). restoreOpenedSession then restores on any thread and
    // lets go of the flag at its end.
    bool openForRestore(const QString &fileName);
    // The restore of fileName tried before anything switches: on a read-only connection of the
    // calling thread, every row of the file is read (a damaged page fails here, naming the table)
    // and the session that started at startDateTime (0: the newest) is restored into a model of
    // its own, which is then dropped. Only a completed result lets the caller replace the live
    // session; the live model, its database and the input-busy flag are left alone. Any thread.
    RestoreResult tryRestore(const QString &fileName, double startDateTime = 0,
        const std::atomic<bool> *abort = nullptr, RestoreProgressCallback progress = {});
    // The same first step for another session of the open database: takes the input-busy flag
    // and empties the field (main thread); false, with nothing changed, while it is held.
    bool beginStoredRestore();
    RestoreResult restoreOpenedSession(double startDateTime,
        const std::atomic<bool> *abort = nullptr, RestoreProgressCallback progress = {});
    // What follows a restore on the main thread: the grids and maps take the restored track, the
    // leader's laps to go are projected again, and the caption names the restored session
    // (applicationTitle first), and every window draws the restored session. A failed track
    // rebuild is reported, never thrown.
    void finishRestore(const QString &applicationTitle);

    // The main window's whole-session commands and race-control corrections. Main thread,
    // without InputLock held (each takes it). Those that change the session database or the
    // field take the input-busy flag first and are refused (false, nullopt or Busy, with nothing
    // changed) while a parse pass, a restore or a session download holds it.
    // New Session from the menu: the announcements go, then everything clearData() empties.
    // A restore and a loaded snapshot as well as this hold off the feed's idle heartbeat of the
    // session before (TTimeGear::holdIdleHeartbeat).
    bool newSession();
    // The same for a caller that holds the input-busy flag already (the bridge's run choice).
    void newSession(InputBusyScope::AlreadySet);
    // New Database: the open database is kept under its time-stamped archive name and the
    // session goes on in an empty database; when the archive cannot be written, the old file
    // stays as it is and the empty database takes the archive name. Nothing happens (done false)
    // without a database.
    struct NewDatabaseResult
    {
        bool done = false;
        QString archive; // the old session's rows; empty when they stayed in the old file
        QString file; // the database now in use
    };
    std::optional<NewDatabaseResult> newDatabase(const QDateTime &now);
    enum class CommandResult { Done, Busy, Failed };
    // Copy Database: every table into fileName (replaced only once complete).
    CommandResult copyDatabase(const QString &fileName, QString *error = nullptr);
    // Apply of a CSV import: a session still in the program's own database (or "database.db")
    // goes on in a file named after it, in the database folder (MoveImportDatabase). No value
    // when the database keeps its file, as one in memory or of another name does. Main thread.
    std::optional<ImportDatabaseMove> nameImportDatabase();
    // New Log File (only with an intake): the open log gets its closing line and is closed and
    // archived like a finished session's, then the session's log opens again.
    void newLogFile();
    // Insert Message: one comment line into the open session log; nothing without one.
    void insertMessage(const QString &text);
    // New Track: the next track record from the feed rebuilds the track model.
    void newTrack();
    // New Weather: the weather table is emptied; false when it could not be.
    bool newWeather();
    // Create TimeCard table; throws DatabaseError.
    void buildTimeCardTable();
    // The session filter, taken by the next record decoded.
    void setSessionFilter(const QString &filter);
    // Track status set by hand ("G", "Y").
    void setTrackStatus(const QString &status);
    // Recalculate Passes from the session database's crossings; the trips counted, or nullopt
    // when cancelled through progress. Throws (the counters are then as before).
    std::optional<int64_t> recalculatePasses(const PassesProgress &progress = {});
    // Populate Lap Data: lap chart and flags rebuilt. Throws DatabaseError.
    void populateLapData();
    // Validate Timelines switched: the decoder's "Monitor Timelines" switch follows, and the
    // timeline check runs for the times the session asks for.
    void validateTimelines(bool on);
    // Session files (Load Session, Save Session, the session transfer). Main thread, without
    // InputLock: the line-crossing question of a load is asked before the lock is taken.
    //
    // The one way a snapshot enters the live model: inflates compressed snapshot bytes (a ".bin"
    // file or a transfer), replaces the model and rebuilds what derives from it (track model,
    // orders, bests, a session database of its own named after the session, its stints and, on
    // request, its crossings), then applies the team car. False with error set and the model
    // untouched when the bytes are no snapshot. The caller holds the input-busy flag. Without
    // askLineCrossings the crossings are saved unasked (a load nobody asked for at the screen).
    bool loadSnapshotBytes(
        const QByteArray &compressed, QString *error = nullptr, bool askLineCrossings = true);
    // Load Session: a file whose extension is exactly ".bin" is loaded as a snapshot; any other
    // file only names the load, which rebuilds the last session of the open session database.
    // Announces "Session Loading " and "Session Loaded " (or "Session NOT Loaded ") lines. False,
    // with error set, when the load failed or a parse pass holds the input.
    bool loadSessionStream(const QString &file, QString *error = nullptr);
    // The file an automatic save writes: the automatic name in the session database's folder,
    // numbered when a file of that name holds another session; empty when no name is free.
    QString automaticSnapshotFile() const;
    // Save Session into file through a temporary file: a failed save keeps the previous file.
    // Announces "Session Saved ", "ERROR: Session NOT Saved " (the model could not be encoded)
    // or "COMPRESS ERROR: Session NOT Saved " (the file could not be written); a save clears the
    // unsaved mark. False, with error set, when nothing was saved.
    bool saveSessionStream(const QString &file, QString *error = nullptr);
    // Load Telemetry: the telemetry log of file, one entry per car of the field (a short file
    // keeps what was read), then "Session Telemetry Loaded " is announced. False, with error set,
    // only when the file cannot be opened.
    bool loadTelemetry(const QString &file, QString *error = nullptr);

    // The session and weather connections of this thread are closed.
    void closeDatabases();
    // Releases every car's owned objects (car-number images and telemetry lists).
    void releaseCarObjects();

    // Ends the session's raw log: the default lap (and, with "AutoSave CSV", the session CSV) is
    // saved, and while the intake is connected the log is renamed and archived with that CSV
    // (zipped and uploaded off the main thread).
    void closeSessionLog();
    // The fields that name a raw session log, copied under InputLock.
    SessionLogInfo sessionLogInfo() const;

private:
    void closeSessionLog(bool connected);
    std::unique_ptr<ParsePass> beginParsePass() override;
    void workerThreadEnding() override;
    void clearData() override;
    void closeSession() override;
    void newSessionLog(const SessionLogInfo &before) override;
    void writeSessionLog(const QString &text) override;
    void recordsChecked() override;
    void updateTrackDefinition(bool emptyTables) override;

    bool replayOpen();
    // The program's own database ("<programName>.db", or the file a run took in its place) is
    // the open one: only then does a track definition switch files.
    bool defaultDatabaseOpen() const;
    void layOutLiveSections();
    void checkControlLines();
    void switchSessionDatabase(bool emptyTables);
    // The event and session's own file, "<event>_<code>.db" (replay: "_replay.db"), in the
    // session files' folder.
    QString eventDatabaseFile(const TSessionInfo &session, bool replay) const;
    // Opens the file of session's event and code (a replay's own file beside a live one,
    // emptied). For a new session an existing file is left as it stands and a free name beside
    // it is taken; the same session picked up again keeps the rows of its file. Throws
    // DatabaseError.
    void openEventDatabase(const TSessionInfo &session, bool newSession);
    // New Session: the file of the session before is closed untouched. A session the feed
    // started (code is the new one, not the open file's) goes into the file its header names;
    // one started from the menu waits in the program's file, emptied (or a free name beside it,
    // while the program's file still holds a session), until its own header names its file.
    // The header row of code that the session's first record wrote goes with it. Throws
    // DatabaseError.
    void openHoldingDatabase(const QString &code);
    // The header rows of code that a file not yet named after its session held go into the
    // open file (unless it has its own) and out of previousFile. Rows written under another code
    // (headerCode, when not empty) go in as rows of code.
    void moveHeaderRows(const QString &code, const QString &previousFile, bool previousInMemory,
        QList<QSqlRecord> header, const QString &headerCode = {});
    // Removes a numbered holding file beside the program's own that the open database left and
    // that holds no row (with its write-ahead files).
    void dropLeftHoldingFile(const QString &file);
    // A file whose tables could not be emptied was left for a new one: the caption says so.
    void reportRefusedEmptying();

    std::unique_ptr<TInputThread> makeInputThread(const QString &settingsFile);
    void createSessionTransfer();
    bool writeSnapshot(QByteArray &snapshot, StreamBoundary &boundary, QString *error);
    bool loadTransferredSession(
        const QByteArray &compressed, const StreamBoundary &boundary, QString *error);
    // The relay the intake reads came back after a gap, or was first reached while its session
    // may have run for a while: the lines it sent before are not sent again, so the whole
    // session is fetched from it as Get Session does.
    void fillRelayGap(const QString &address, const QString &port, bool firstConnect);
    // The program's file a session waited in before it went on in another file: emptied, and
    // removed when it is a numbered one beside the program's own. Not the open file.
    void emptyLeftProgramFile(const QString &file);
    SnapshotLoadHooks snapshotLoadHooks(bool saveLineCrossings);
    // Makes the first of the configured team cars the team car (TeamCarIndex, TeamCarInfo), as
    // a new field needs after a load; -1 when no car has that number.
    void applyTeamCar();
    // The database folder setting (databaseFolderFirst) or else the open database file's folder,
    // else the data folder.
    QString sessionFileFolder(bool databaseFolderFirst) const;
    RecordHandlerSetup handlerSetup();
    void log(const QString &line) const;
    // A restore's options from the settings, the folders and the track map in use.
    RestoreOptions restoreOptions(
        double startDateTime, const std::atomic<bool> *abort, RestoreProgressCallback progress);

    const LiveSessionNames m_names;
    UserPrompts &m_prompts;
    LiveSessionEvents &m_events;

    mutable std::mutex m_folderMutex; // m_folders and m_lapSettings; taken for copies only
    LiveSessionFolders m_folders;
    CompletedLapSettings m_lapSettings;
    Clock m_clock;
    std::atomic<bool> m_feedClock {false};

    // Declared so that the parse loop goes before the decoder, the decoder before the model,
    // and the intake before its log.
    SessionModel m_model;
    FeedInput m_input;
    SessionDatabase m_database;
    TTimeGear m_decoder;
    LiveCsv m_liveCsv; // writes through the decoder's completed-lap event
    RecordHandlers m_recordHandlers; // registered on the decoder
    AnnouncementLines m_announcements;
    SessionChanges m_changes;
    InputProcessor m_processor;
    std::unique_ptr<SessionDatabaseLock> m_databaseLock; // held while the database is in use
    LogArchiver m_logArchiver; // zips and uploads closed logs; waits only briefly at the end
    std::unique_ptr<SessionLog> m_sessionLog;
    std::unique_ptr<TInputThread> m_inputThread;
    // Last, so they go first: the client holds the parse loop's busy flag.
    std::unique_ptr<RelayServer> m_relayServer;
    std::unique_ptr<SessionTransferClient> m_transferClient;
    std::function<void()> m_relayServerCheck;
    // What the transfer running was started for; main thread.
    enum class RelayFill { None, Gap, Joined };
    RelayFill m_relayFill = RelayFill::None;
    WindowRefresh m_windowRefresh;
    std::unique_ptr<TrackDefinitionHooks> m_trackHooks;
    QString m_defaultDatabaseFile; // the file the program's start took
    // The program's file holding a new session until its header names its own file.
    QString m_holdingFile;
    QString m_trackDatabaseFile;
    bool m_databaseStarted = false;
    // Of the open BatchedPasses, used only on its thread.
    std::unique_ptr<ParsePassBatch> m_passBatch;
    std::atomic<QThread *> m_passBatchThread {nullptr};
};

// The automatic snapshot file of a session: event name + "_", venue + "_" (each only when not
// empty) and the run name (or, without one, the session code) + ".bin", cleaned for use as a
// file name, length-capped, in folder.
QString AutomaticSnapshotFileName(
    const TSessionInfo &session, const TTrackData &track, const QString &folder);

} // namespace vantrel
