#pragma once

#include "bridge/bridgedatabase.h"
#include "bridge/bridgelines.h"
#include "bridge/bridgelog.h"
#include "model/sessioninfotables.h"

#include <QDate>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace vantrel {

class IniFile;
class LiveSession;
class TavrinBridgeClient;
class TavrinBridgeWorker;
class TavrinFeedServer;

// Where the bridge module keeps its files.
struct TavrinFolders
{
    QString databaseFolder; // the day's bridge database
    QString defaultDatabaseFolder; // the one fallback when that folder cannot be used
    QString logFolder; // the traffic and debug logs
};

// The keys of section "frmTavrinModule" the module itself reads and writes; the window adds
// its layout to the same section.
struct TavrinSettings
{
    QString TavrinMainIP;
    QString TavrinTelemIP;
    int32_t TavrinReplayPause = 10;
    // Where Install fetches the bridge program's signed archive (https); none by default.
    QString TavrinBridgeArchiveURL;

    // defaultMainIP is the server-address box's text, defaultTelemIP the fixed telemetry server.
    static TavrinSettings read(
        const IniFile &ini, const QString &defaultMainIP, const QString &defaultTelemIP);
    // Writes "DatabaseFilename", "TavrinMainIP", "TavrinTelemIP" and, when set,
    // "TavrinBridgeArchiveURL".
    void write(IniFile &ini, const QString &databaseFileName) const;
};

inline constexpr char16_t TavrinSection[] = u"frmTavrinModule";

// The characters of a debug log line kept before it is cut (BridgeLogExcerpt).
inline constexpr qsizetype TavrinDebugLineLimit = 400;

// The bridge password lives in its own section of the owner-only upload configuration, never in
// the program settings or a log. Reading a missing file or key gives "".
QString ReadTavrinPassword(const QString &configFile);
// Rewrites the configuration readable by its owner only, its other sections kept, replacing
// the file only when complete. Returns false when it could not be written.
bool WriteTavrinPassword(const QString &configFile, const QString &password);

// The bridge client's module: its state shared by the window, the sockets and the worker, its
// two logs and its dated database. Made beside the live session (and after it), destroyed before
// it; created and driven on the main thread.
class TavrinModule
{
public:
    TavrinModule(LiveSession &session, TavrinFolders folders);
    ~TavrinModule();
    TavrinModule(const TavrinModule &) = delete;
    TavrinModule &operator=(const TavrinModule &) = delete;

    LiveSession &session() { return m_session; }
    const TavrinFolders &folders() const { return m_folders; }

    // Creation steps that touch files: the day's database with its tables, then both logs
    // after their banners. A database that cannot open is reported once through report; a log
    // that cannot open is left closed.
    void start(const std::function<void(const QString &file, const QString &reason)> &report,
        const QDateTime &now = QDateTime::currentDateTime());
    // Stops the worker, writes the closing banner to the traffic log and closes both logs.
    void stop(const QDateTime &now = QDateTime::currentDateTime());

    // The dispatch of the received lines and the two bridge connections, made with the module
    // and ended before anything else of it.
    TavrinBridgeWorker &worker() { return *m_worker; }
    TavrinBridgeClient &client() { return *m_client; }

    // The two re-publishing servers, closed until their boxes switch them on.
    TavrinFeedServer &MLPServer() { return *m_mlpServer; }
    TavrinFeedServer &eValoServer() { return *m_eValoServer; }
    // One feed record line (without CR LF) to every reader of the MLP feed server; nothing
    // when the server does not run or the line is empty. Any thread: from another thread the
    // bytes are posted to the main thread, in call order.
    void SendToMLPClients(const QByteArray &line);

    BridgeDatabase &database() { return m_database; }
    BridgeLog &trafficLog() { return m_trafficLog; }
    BridgeLog &debugLog() { return m_debugLog; }

    // The database that a handler writes to; invalid while the database is closed. The first
    // refusal is logged once to the debug log.
    QSqlDatabase handlerConnection(const QString &objectType);

    // The local time of log lines and progress; tests pin it. Any thread once set.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

    // Asks for the track to be defined again from the bridge rows (DefineTrack) on the main
    // thread once the rows of the current pass are committed; a request made while one waits is
    // merged with it, since the result depends only on the rows. Any thread.
    void requestDefineTrack() { m_defineTrackRequested = true; }
    bool trackDefinitionRequested() const { return m_defineTrackRequested.load(); }
    // Runs a waiting request under InputLock; a failure goes to the debug log. The end of every
    // dispatch pass calls it. Main thread, without InputLock held.
    void defineRequestedTrack();
    // The track defined from the bridge rows now (DefineTrack), under InputLock; the session
    // file's header (the track's name, short name, length and section count) and SectionInfo
    // rows then follow the track as defined, the sections numbered by their places, as the
    // feed's track definition leaves them. While the worker runs, those rows go to the
    // next dispatch pass, which writes them inside its own transaction: a write of the main
    // thread's own would wait for the pass's lock and could fail under a flood. Throws on a
    // failure. Main thread, without InputLock held.
    void defineTrack();
    // Writes the SectionInfo rows the last definition left waiting, on the calling thread's
    // session connection (inside the pass's transaction). True when rows were waiting. The
    // dispatching thread.
    bool writeQueuedSectionInfo();
    bool sectionInfoQueued();

    // The popup's "Sort Track": the track's timing model rebuilt with the distances derived from
    // its sections (BuildTrackModel, recalculating). Returns false when the model was left as
    // it was. Main thread, without InputLock held.
    bool sortTrack();

    // Module state.
    std::atomic<int64_t> incount {0};
    std::atomic<int64_t> inbytes {0};
    TavrinSettings settings;
    QMutex streamcriticalsection; // guards instream
    QString instream;
    QString tmpstream;
    // tmpstream's size, which its dispatching thread keeps current, so that the connection's
    // queue cap counts everything received and not yet handled. Any thread.
    std::atomic<qsizetype> tmpstreamSize {0};
    // Characters received and not yet handled: instream and tmpstream. Caller holds
    // streamcriticalsection.
    qsizetype queuedCharacters() const { return instream.size() + tmpstreamSize.load(); }
    QString lastTavrinmessage;
    // The dispatcher rebuilds these on its thread; the window reads copies, holding listLock.
    QMutex listLock;
    QStringList DataSetList;
    TavrinObjectTypeList ObjectTypeList;
    QString LastCollectionName;
    TavrinProgress progress;
    std::atomic<bool> mainThread {false};
    std::atomic<bool> overrideRun {false};
    // The run that feeds the session, and the event and track last copied into its header.
    std::atomic<int64_t> activeRunId {0};
    std::atomic<int64_t> activeEventId {0};
    std::atomic<int64_t> activeTrackId {0};
    // The track solution whose track the header holds; a Run object does not look it up again.
    std::atomic<int64_t> activeTrackSolutionId {0};
    std::atomic<bool> Active {false};
    // When the first bridge last sent a line (ms since the epoch, on the module's clock).
    std::atomic<qint64> LastMessageTimestamp {0};
    std::atomic<bool> connected {false}; // the first bridge connection
    std::atomic<bool> connectionExists {false};
    // The "$P" box (ckP): the telemetry handlers send their records to the MLP readers only
    // while it is set. The window keeps it in line with the box.
    std::atomic<bool> SendTelemetryRecords {false};
    // The "Log Telemetry" box (ckLogTelemetry): telemetry objects are kept in the Telemetry and
    // TelemetryLog tables only while it is set. The window keeps it in line with the box.
    std::atomic<bool> LogTelemetryRows {false};
    // Numbers the "$H" records; only grows.
    std::atomic<int64_t> HeartBeatCounter {0};
    // The numbers of the cars that received laps while a bulk transfer of laps runs, whose
    // computations wait for its end. The dispatching thread, under InputLock.
    QStringList LapTransferCars;
    // The last Results object of a refresh, by car number (its JSON text), for each car whose
    // laps that object put behind the car's: passed over while the refresh runs, so that the
    // older standings it sends first never take the car back, and taken as a live object when
    // the transfer ends, so that a correction sent only in the refresh reaches the car. A later
    // object of the car that stands drops it. At most one per car of the field. The
    // dispatching thread.
    std::map<QString, QString> PassedRefreshStandings;
    // The cars whose live Results object stood since the refresh's transfer began: the refresh's
    // standings are older than it, and none of such a car is taken when the transfer ends.
    // Emptied as a transfer begins and once its passed standings are taken. The dispatching
    // thread.
    std::set<QString> LiveStandingsInTransfer;
    // Refusals of a car that every later object of that car would repeat (a lap or rank past the
    // session's reach, a car past the field's limit), logged once per car.
    BridgeOnceLog refusals;

private:
    LiveSession &m_session;
    TavrinFolders m_folders;
    BridgeDatabase m_database;
    BridgeLog m_trafficLog;
    BridgeLog m_debugLog;
    std::atomic<bool> m_missingDatabaseLogged {false};
    std::atomic<bool> m_defineTrackRequested {false};
    QMutex m_sectionInfoLock; // guards m_queuedSectionInfo
    std::optional<SessionTrackRows> m_queuedSectionInfo;
    std::function<QDateTime()> m_clock;
    std::unique_ptr<TavrinFeedServer> m_mlpServer;
    std::unique_ptr<TavrinFeedServer> m_eValoServer;
    // Last, so that the connections and the worker go first.
    std::unique_ptr<TavrinBridgeWorker> m_worker;
    std::unique_ptr<TavrinBridgeClient> m_client;
};

} // namespace vantrel
