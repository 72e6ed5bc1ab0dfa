/*
 * Holds the parts of the bridge that outlive a single object, namely its database, two feed
 * servers, worker, client and logs, and ties them to the live session. The constructor wires them
 * together, start opens the database and logs, and stop ends the worker before it closes the logs.
 * Track changes work on the model under InputLock; the section rows that result are copied out and
 * saved without that lock, through a queue when the worker is active and directly otherwise.
 */
#include "bridge/tavrinmodule.h"

#include "bridge/bridgeclient.h"
#include "bridge/bridgeworker.h"
#include "bridge/tavrinfeedserver.h"
#include "bridge/tavrinhandlers.h"
#include "bridge/tavrinservers.h"
#include "bridge/tavrintrack.h"
#include "common/dbtools.h"
#include "feed/logarchive.h"
#include "model/sessioninfotables.h"
#include "model/timelineremap.h"
#include "model/trackmodel.h"
#include "platform/inifile.h"
#include "platform/threadhandoff.h"
#include "session/livesession.h"

#include <QFile>
#include <QThread>

#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString bridgePasswordSection = u"TavrinBridge"_s;
const QString bridgePasswordKey = u"Password"_s;

} // namespace

TavrinSettings TavrinSettings::read(
    const IniFile &ini, const QString &defaultMainIP, const QString &defaultTelemIP)
{
    const QString section = QString::fromUtf16(TavrinSection);
    TavrinSettings s;
    s.TavrinMainIP = ini.readString(section, u"TavrinMainIP"_s, defaultMainIP);
    s.TavrinTelemIP = ini.readString(section, u"TavrinTelemIP"_s, defaultTelemIP);
    s.TavrinReplayPause = ini.readInteger(section, u"TavrinReplayPause"_s, 10);
    s.TavrinBridgeArchiveURL = ini.readString(section, u"TavrinBridgeArchiveURL"_s, QString());
    return s;
}

// TavrinReplayPause is not written, and an empty archive URL is skipped, so entries the ini
// already has for them stay as they are.
void TavrinSettings::write(IniFile &ini, const QString &databaseFileName) const
{
    const QString section = QString::fromUtf16(TavrinSection);
    ini.writeString(section, u"DatabaseFilename"_s, databaseFileName);
    ini.writeString(section, u"TavrinMainIP"_s, TavrinMainIP);
    ini.writeString(section, u"TavrinTelemIP"_s, TavrinTelemIP);
    if (!TavrinBridgeArchiveURL.isEmpty())
        ini.writeString(section, u"TavrinBridgeArchiveURL"_s, TavrinBridgeArchiveURL);
}

// A missing file and a missing entry both give an empty text, so the caller cannot tell them from
// an empty password.
QString ReadTavrinPassword(const QString &configFile)
{
    if (configFile.isEmpty() || !QFile::exists(configFile))
        return {};
    const IniFile ini(configFile);
    return ini.readString(bridgePasswordSection, bridgePasswordKey, QString());
}

bool WriteTavrinPassword(const QString &configFile, const QString &password)
{
    if (configFile.isEmpty())
        return false;
    // Starts from the file's present content so that its other entries survive the rewrite.
    IniFile ini = QFile::exists(configFile) ? IniFile(configFile) : IniFile();
    ini.writeString(bridgePasswordSection, bridgePasswordKey, password);
    return WriteOwnerOnlyConfig(configFile, ini);
}

TavrinModule::TavrinModule(LiveSession &session, TavrinFolders folders)
    : m_session(session)
    , m_folders(std::move(folders))
{
    m_database.setDefaultFolder(m_folders.defaultDatabaseFolder);
    m_mlpServer = std::make_unique<TavrinFeedServer>(u"MLP Server"_s, u"Kelvo MLP Server"_s);
    m_eValoServer = std::make_unique<TavrinFeedServer>(u"eValo Server"_s, u"eValo Server"_s);
    m_mlpServer->setClientConnected(
        [this](QTcpSocket *client) { MLPServerClientConnect(*this, client); });
    // Every reader gets the line again when another connects.
    m_eValoServer->setClientConnected([this](QTcpSocket *) { SendeValoTrack(*this); });
    // The server is also the context object of the connection, so the connection ends with it.
    for (TavrinFeedServer *server : {m_mlpServer.get(), m_eValoServer.get()}) {
        QObject::connect(server, &TavrinFeedServer::logLine, server,
            [this](const QString &text) { m_debugLog.writeLine(text); });
    }
    m_worker = std::make_unique<TavrinBridgeWorker>(*this, TavrinObjectHandlers(*this));
    m_client = std::make_unique<TavrinBridgeClient>(*this, *m_worker, TavrinBridgeHooks {});
    // Client and worker need each other. The client takes the worker when it is built, so the
    // worker can get its link back only now.
    m_worker->setDrainedHook([client = m_client.get()] { client->resumeReading(); });
}

TavrinModule::~TavrinModule()
{
    // Goes first because it was built on a reference to the worker.
    m_client.reset();
    m_worker.reset(); // joined before the databases its connections use
    m_database.releaseThreadConnections();
}

void TavrinModule::start(
    const std::function<void(const QString &file, const QString &reason)> &report,
    const QDateTime &now)
{
    // File name and report handler are set before the tables are created, so creation works on the
    // day's file and the handler is in place if it fails.
    m_database.setFileName(DefaultTavrinDatabaseFile(m_folders.databaseFolder, now.date()));
    m_database.setReportHandler(report);
    m_database.CreateTavrinTables();
    const QString stamp = BridgeLogStamp(now);
    m_trafficLog.open(m_folders.logFolder, u"Tavrin_"_s,
        u"--- Tavrin Bridge Client - "_s + stamp + u" ---"_s, now);
    // A refused object is logged with its text, which may be megabytes long or carry terminal
    // escapes: the debug log shows a cut, escaped excerpt of every line.
    m_debugLog.setLineLimit(TavrinDebugLineLimit);
    m_debugLog.open(
        m_folders.logFolder, u"Tavrin_Debug_"_s, u"--- Tavrin Debug - "_s + stamp + u" ---"_s, now);
}

void TavrinModule::stop(const QDateTime &now)
{
    m_worker->stop(); // its last lines reach the debug log before it closes
    m_trafficLog.writeLine(
        u"--- Tavrin Bridge Client Closing - "_s + BridgeLogStamp(now) + u" ---"_s);
    m_trafficLog.close();
    m_debugLog.close();
}

void TavrinModule::SendToMLPClients(const QByteArray &line)
{
    if (line.isEmpty())
        return;
    TavrinFeedServer *server = m_mlpServer.get();
    // Sockets may only be used on the thread they live in. On the server's thread the line goes
    // out at once; from another thread it is posted, with the bytes captured by value because the
    // caller's reference may be gone by then.
    if (QThread::currentThread() == server->thread()) {
        server->sendToAll(line);
        return;
    }
    // Posted events to one object keep their order, so the records arrive as they were made.
    postToThread(server, [server, line] { server->sendToAll(line); });
}

// Gives an invalid connection when there is no database, whether the database reported that or
// threw, so the caller has to test isValid.
QSqlDatabase TavrinModule::handlerConnection(const QString &objectType)
{
    QString reason;
    try {
        QSqlDatabase db = m_database.connection();
        if (db.isValid())
            return db;
        reason = m_database.failure();
    } catch (const DatabaseError &e) {
        reason = QString::fromStdString(e.what());
    }
    // The exchange lets exactly one caller see false, so the message appears once even if several
    // threads fail together.
    if (!m_missingDatabaseLogged.exchange(true)) {
        m_debugLog.writeLine(u"*** ERROR "_s + objectType + u": no bridge database ("_s + reason
            + u"), bridge objects are not stored"_s);
    }
    return {};
}

void TavrinModule::defineRequestedTrack()
{
    // Requests made before this point collapse into one run. The flag is cleared before the work,
    // so a request that arrives during the definition is kept for the next call.
    if (!m_defineTrackRequested.exchange(false))
        return;
    try {
        defineTrack();
    } catch (const std::exception &e) {
        m_debugLog.writeLine(u"*** ERROR DefineTrack "_s + QString::fromUtf8(e.what()));
    }
}

void TavrinModule::defineTrack()
{
    // Filled under the lock and used after it, so the slower file write does not hold up the
    // feed's input.
    SessionTrackRows rows;
    {
        const QMutexLocker lock(&m_session.input().InputLock);
        TrackModelContext context;
        context.trackIniFile = trackIniFileName(m_session.model().TrackMapFile);
        context.dataFolder = m_session.folders().dataFolder;
        DefineTrack(m_database.connection(), m_session.model(), m_session.events(), context,
            [this](const QString &line) { m_debugLog.writeLine(line); });
        rows = CurrentSessionTrackRows(m_session.model());
    }
    // Each Section object filed its row under its name as it came, numbered by where the section
    // then stood; the definition lays the sections out anew, and a restore reads the rows back
    // in their order.
    if (m_worker->isActive()) {
        {
            // Replaces rows still waiting from an earlier definition, as only the latest layout is
            // worth saving. The inner block releases the lock before the worker is woken to take
            // it.
            const QMutexLocker lock(&m_sectionInfoLock);
            m_queuedSectionInfo = std::move(rows);
        }
        m_worker->wake();
        return;
    }
    // No pass runs that could hold the session file's lock. Written without InputLock.
    const QSqlDatabase db = m_session.database().openConnection();
    if (db.isValid())
        SaveSessionTrackRows(rows, db);
}

// The answer holds only for the moment; writeQueuedSectionInfo checks again when it takes the
// rows.
bool TavrinModule::sectionInfoQueued()
{
    const QMutexLocker lock(&m_sectionInfoLock);
    return m_queuedSectionInfo.has_value();
}

// Returns whether rows were taken, not whether they were saved: a failed write is logged, the rows
// are dropped, and the result is still true.
bool TavrinModule::writeQueuedSectionInfo()
{
    std::optional<SessionTrackRows> queued;
    {
        const QMutexLocker lock(&m_sectionInfoLock);
        // Moved out under the lock and written after it, so defineTrack can queue new rows during
        // the write.
        queued = std::exchange(m_queuedSectionInfo, std::nullopt);
    }
    if (!queued)
        return false;
    try {
        const QSqlDatabase db = m_session.database().openConnection();
        if (db.isValid())
            SaveSessionTrackRows(*queued, db);
    } catch (const std::exception &e) {
        m_debugLog.writeLine(u"*** ERROR Define Track: "_s + QString::fromUtf8(e.what()));
    }
    return true;
}

// False covers both a rebuild that reports failure and one that throws. The lock lives inside the
// try, so it is already released when the error is logged.
bool TavrinModule::sortTrack()
{
    try {
        const QMutexLocker lock(&m_session.input().InputLock);
        TrackModelContext context;
        context.trackIniFile = trackIniFileName(m_session.model().TrackMapFile);
        context.dataFolder = m_session.folders().dataFolder;
        // The rebuild sorts the lines by distance; the crossings follow their lines.
        return KeepingLineTablesByName(
            m_session.model(), [&] { return BuildTrackModel(m_session.model(), true, context); });
    } catch (const std::exception &e) {
        m_debugLog.writeLine(u"*** ERROR Sort Track "_s + QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace vantrel
