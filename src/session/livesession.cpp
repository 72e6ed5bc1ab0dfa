#include "session/livesession.h"

#include "common/daynumber.h"
#include "common/textutils.h"
#include "feed/completedlapfill.h"
#include "feed/inputthread.h"
#include "feed/livesessionevents.h"
#include "feed/logarchive.h"
#include "feed/relayserver.h"
#include "feed/sessiontransferclient.h"
#include "feed/userprompts.h"
#include "model/defaultlap.h"
#include "model/newsession.h"
#include "model/trackmodel.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "platform/threadhandoff.h"
#include "platform/win1252.h"
#include "session/databasearchive.h"
#include "session/trackdefinition.h"
#include "store/sessiontables.h"
#include "store/stintrowwriter.h"
#include "store/storeparsepass.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Bytes of a snapshot file name (UTF-8), extension included.
constexpr qsizetype MaxSnapshotNameBytes = 200;

// The longest the close waits for the last received lines to be decoded.
constexpr int FinishInputMs = 10000;

// The time stamp of the parse pass open on this thread, read once when the pass begins: reading
// the clock (and the zone rules behind it) for every crossing and lap cost more than the rows.
struct PassClock
{
    const LiveSession *session = nullptr;
    QDateTime stamp;
    double now = 0;
};
thread_local PassClock t_passClock;

// A pass that stamps its rows with the time it began.
class ClockedPass : public ParsePass
{
public:
    ClockedPass(std::unique_ptr<ParsePass> pass, const LiveSession *session, const QDateTime &now)
        : m_pass(std::move(pass))
        , m_outer(t_passClock)
    {
        t_passClock = {session, now, toDayNumber(now)};
    }
    ~ClockedPass() override { t_passClock = m_outer; }
    void commit() override { m_pass->commit(); }
    void finish() override { m_pass->finish(); }
    void writeHeldRows() override { m_pass->writeHeldRows(); }

private:
    std::unique_ptr<ParsePass> m_pass;
    PassClock m_outer;
};

QString capNameBytes(QString base, const QString &extension)
{
    while (!base.isEmpty() && (base + extension).toUtf8().size() > MaxSnapshotNameBytes)
        base.chop(1);
    return base + extension;
}

} // namespace

LiveSession::LiveSession(LiveSessionNames names, UserPrompts &prompts, LiveSessionEvents &events)
    : m_names(std::move(names))
    , m_prompts(prompts)
    , m_events(events)
    , m_database(m_names.programName)
    , m_decoder(m_model)
    , m_liveCsv(m_decoder, m_input.InputLock)
    , m_recordHandlers(m_decoder, m_database, handlerSetup())
    , m_changes(m_model, m_input, m_announcements, m_prompts, *this, m_events)
    , m_processor(m_decoder, m_input, m_announcements, m_changes, *this, m_events)
    , m_logArchiver([this](const QString &text) { log(text); })
    , m_windowRefresh(
          m_model, [this](const QString &text) { m_events.setCaption(text); },
          [this](const QString &text) { log(text); })
{
    m_decoder.Settings.load(IniFile());
    m_decoder.setProgramLog([this](const QString &line) { log(line); });
    m_database.setMessageHandler([this](const QString &text) { log(u"*** "_s + text); });
    m_database.setLogHandler([this](const QString &text) { log(text); });
    createSessionTransfer();
}

LiveSession::~LiveSession()
{
    m_processor.stopWorker();
    stopIntake();
    releaseIntake();
    // A log still uploading is cancelled: closing never waits long for a slow server.
    m_logArchiver.cancelAndWait();
    m_database.releaseThreadConnections();
}

void LiveSession::log(const QString &line) const
{
    m_events.programLog(line);
}

void LiveSession::writeSessionTables()
{
    const QMutexLocker lock(&m_input.InputLock);
    if (!m_database.isOpen())
        return;
    WriteSessionTables(m_model, m_database.connection(), toDayNumber(now()));
}

void LiveSession::writeStintsTable(bool emptyFirst)
{
    const QMutexLocker lock(&m_input.InputLock);
    if (m_database.isOpen())
        WriteStintsTable(m_model, m_database.connection(), emptyFirst);
}

RecordHandlerSetup LiveSession::handlerSetup()
{
    // Read on the decoding thread while the main thread may change the folders or settings:
    // each call takes a copy under the folder lock.
    RecordHandlerSetup setup;
    setup.trackModelContext = [this] {
        TrackModelContext context;
        context.trackIniFile = trackIniFileName(m_model.TrackMapFile);
        context.dataFolder = folders().dataFolder;
        return context;
    };
    // A track record supplied with the map's definition stands in for the feed's own while it
    // is set; both sides hold InputLock, so the decoding thread reads the model directly.
    setup.customTrackRecord
        = [this] { return encodeWindows1252(m_model.SuppliedTrackDefinition); };
    setup.carSettingsFolders = [this] { return folders().carSettings; };
    setup.lapSettings = [this] {
        const QMutexLocker lock(&m_folderMutex);
        return m_lapSettings;
    };
    setup.now = [this] { return t_passClock.session == this ? t_passClock.now : toDayNumber(now()); };
    setup.timeStamp = [this] { return t_passClock.session == this ? t_passClock.stamp : now(); };
    const std::function<double()> passNow = setup.now;
    // On the decoding thread under InputLock, which guards the session header it reads.
    setup.telemetryNow
        = [this, passNow] { return m_feedClock ? m_model.LiveSessionInfo.TimeOfDay : passNow(); };
    setup.weatherLogFolder = [this] { return folders().logFolder; };
    setup.applicationTitle = m_names.programTitle;
    setup.teamCars = [this] {
        const QMutexLocker lock(&m_folderMutex);
        return m_lapSettings.TeamCars;
    };
    // A clock days behind the feed is told once, from the main thread, without holding up the
    // decoding; the parse loop's object drops the call when the session goes first.
    // Reported errors reach the program log as well; the decoding thread never waits for it.
    setup.clockMismatch = [this](const QString &text) {
        postToThread(&m_processor, [this, text] { m_events.reportError(text); });
    };
    return setup;
}

void LiveSession::setClock(Clock clock)
{
    {
        const QMutexLocker lock(&m_folderMutex);
        m_clock = clock;
    }
    m_changes.setClock(clock);
    m_announcements.setClock(clock);
    m_relayServer->setClock(clock);
    m_transferClient->setClock(clock);
}

void LiveSession::setFolders(const LiveSessionFolders &folders)
{
    const QMutexLocker lock(&m_folderMutex);
    m_folders = folders;
    m_database.setDataFolder(folders.dataFolder);
    m_transferClient->setDataFolder(folders.dataFolder);
}

LiveSessionFolders LiveSession::folders() const
{
    const QMutexLocker lock(&m_folderMutex);
    return m_folders;
}

void LiveSession::setTeamCars(const QString &teamCars)
{
    const QMutexLocker lock(&m_folderMutex);
    m_lapSettings.TeamCars = teamCars;
}

int32_t LiveSession::resultsDigits() const
{
    const QMutexLocker lock(&m_folderMutex);
    return m_lapSettings.Digits;
}

QString LiveSession::teamCars() const
{
    const QMutexLocker lock(&m_folderMutex);
    return m_lapSettings.TeamCars;
}

void LiveSession::applySettings(const LiveSessionSettings &s)
{
    int32_t digitsBefore = 0;
    {
        const QMutexLocker lock(&m_folderMutex);
        m_lapSettings.MaxTrackTime = s.MaxTrackTime;
        digitsBefore = m_lapSettings.Digits;
        m_lapSettings.Digits = s.ResultsDigits;
        m_lapSettings.TeamCars = s.TeamCars;
    }
    const QMutexLocker lock(&m_input.InputLock);
    // The gaps on show take new digits now, as every other display setting does.
    RetextLapGaps(m_model, digitsBefore, s.ResultsDigits);
    m_model.FuelCapacity = s.FuelCapacity;
    m_model.MaxLapTime = s.MaxLapTime;
    m_model.UseSectionTime = s.UseSectionTime;
    m_model.TowThreshold = s.TowThreshold;
    m_model.MinimumPitStopTime = s.MinimumTime;
    m_model.LiveSectionsDigits = s.LiveSectionsDigits;
    m_model.TowFilter = s.TowFilter;
    m_model.HideInactive = s.HideInactive;
    m_model.LiveSessionInfo.Metric = s.Metric;
    m_model.LiveSessionInfo.WarningTheshold = s.WarningTheshold;
    m_model.LiveSessionInfo.AlertTheshold = s.AlertTheshold;
    // The filter is held as 8-bit text, like the session codes it is compared with.
    m_decoder.setSessionFilter(encodeWindows1252(s.SessionFilter));
}

void LiveSession::setOptions(const ParseOptions &parse, const SessionChangeOptions &changes)
{
    m_processor.setOptions(parse);
    m_changes.setOptions(changes);
}

void LiveSession::openDatabase(const QString &fileName, bool inMemory)
{
    OpenSessionDatabase(m_database, fileName, true, inMemory);
    reportRefusedEmptying();
}

void LiveSession::openWaitingDatabase(const QString &fileName, bool inMemory)
{
    openDatabase(fileName, inMemory);
    m_defaultDatabaseFile = m_database.fileName();
}

void LiveSession::reportRefusedEmptying()
{
    const QString refused = m_database.emptyingRefused();
    if (!refused.isEmpty())
        m_events.setCaption(refused);
}

LiveSession::DatabaseStart LiveSession::startProgramDatabase(
    const QString &databaseFolder, bool inMemory, const QDateTime &now)
{
    DatabaseStart result;
    if (m_databaseStarted)
        return result;
    m_databaseStarted = true;

    m_database.setDatabaseFolder(databaseFolder);
    // Emptying a file that another copy uses, or that could not be moved aside, would lose a
    // session: this run then takes a file of its own.
    SessionDatabaseClaim claim
        = ClaimSessionDatabase(QDir(databaseFolder).filePath(m_names.programName + u".db"_s), now,
            QCoreApplication::applicationPid());
    result.archivePath = claim.archive.archivePath;
    result.archiveFailed = claim.archive.failed;
    result.inUse = claim.inUse;
    result.message = claim.message;
    if (!claim.message.isEmpty())
        log(claim.message);
    m_databaseLock = std::move(claim.lock);
    m_defaultDatabaseFile = claim.file;
    openDatabase(claim.file, inMemory);
    result.opened = m_database.isOpen();
    return result;
}

void LiveSession::decodeBuffered()
{
    // Each loop ends at a refused new session or a failed track rebuild; another loop goes on
    // while it still takes records off the buffer.
    qsizetype before;
    do {
        before = m_input.size();
        try {
            m_processor.ProcessInput();
        } catch (const std::exception &e) {
            log(u"*** Error in ProcessInput: "_s + QString::fromUtf8(e.what()));
        }
    } while (m_input.size() >= 5 && m_input.size() < before);
}

void LiveSession::finishInput()
{
    stopIntake();
    // A worker batch hands its results to this thread through posted calls, and may start the
    // next: those are taken here until the worker lets go of the input and the rest is decoded.
    QDeadlineTimer deadline(FinishInputMs);
    int stuck = 0;
    while (!deadline.hasExpired() && stuck < 3) {
        QCoreApplication::sendPostedEvents(&m_processor, QEvent::MetaCall);
        if (m_processor.inputBusy().isSet()) {
            QThread::msleep(1);
            continue;
        }
        const qsizetype before = m_input.size();
        decodeBuffered();
        if (m_input.size() < 5)
            break;
        stuck = m_input.size() == before ? stuck + 1 : 0;
    }
    m_processor.stopWorker();
    QCoreApplication::sendPostedEvents(&m_processor, QEvent::MetaCall);
}

std::unique_ptr<ParsePass> LiveSession::beginParsePass()
{
    if (!m_database.isOpen())
        return nullptr;
    std::unique_ptr<ParsePass> pass;
    // Only the batch's own thread looks at it.
    if (m_passBatchThread.load() == QThread::currentThread() && m_passBatch)
        pass = m_passBatch->beginPass(m_database.connection());
    else
        pass = std::make_unique<StoreParsePass>(m_database.connection());
    return std::make_unique<ClockedPass>(std::move(pass), this, now());
}

LiveSession::BatchedPasses::BatchedPasses(LiveSession &session)
    : m_session(session)
{
    if (session.m_passBatchThread.load())
        return;
    session.m_passBatch = std::make_unique<ParsePassBatch>();
    session.m_passBatchThread = QThread::currentThread();
    m_owner = true;
}

LiveSession::BatchedPasses::~BatchedPasses()
{
    if (!m_owner)
        return;
    QString error;
    try {
        m_session.m_passBatch->commit();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    m_session.m_passBatchThread = nullptr;
    m_session.m_passBatch.reset();
    if (!error.isEmpty()) {
        m_session.log(u"*** Error in ProcessInput: parse pass not committed: "_s + error);
        m_session.m_events.reportError(
            u"The session database could not store the latest records: "_s + error);
    }
}

void LiveSession::workerThreadEnding()
{
    m_database.releaseThreadConnections();
}

void LiveSession::clearData()
{
    // Taken before the header is reset: the record that started the session brought its code.
    const QString code = m_model.LiveSessionInfo.SessionCode;
    ClearSessionData(m_model);
    m_decoder.forgetSessionSent();
    // The lines told of the session before are not the next one's.
    m_announcements.clear();
    // The imported session the parse loop kept is gone: the feed's next session is taken.
    m_changes.releaseHeldSession();
    // The finished session's file is closed as it stands; the new session's rows wait in the
    // program's file until its own header names the file they go on in, so no file is named
    // after the session before and no file that holds a session is ever emptied.
    if (!m_database.fileName().isEmpty()) {
        try {
            openHoldingDatabase(code);
        } catch (const std::exception &e) {
            log(u"*** Error opening the new session's database: "_s + QString::fromUtf8(e.what()));
        }
    }
    m_events.sessionCleared();
}

void LiveSession::closeSession()
{
    closeSessionLog();
}

void LiveSession::newSessionLog(const SessionLogInfo &before)
{
    if (m_inputThread && m_sessionLog)
        m_sessionLog->NewSession(sessionLogInfo(), before);
}

void LiveSession::writeSessionLog(const QString &text)
{
    if (m_sessionLog)
        m_sessionLog->writeComment(text);
}

void LiveSession::recordsChecked()
{
    if (m_sessionLog)
        m_sessionLog->releaseDecoded(m_input.taken());
}

std::unique_ptr<TInputThread> LiveSession::makeInputThread(const QString &settingsFile)
{
    if (!m_sessionLog) {
        const LiveSessionFolders f = folders();
        m_sessionLog = std::make_unique<SessionLog>(
            f.logFolder, f.dataFolder, m_names.programTitle, m_names.versionText);
        m_sessionLog->setProgramLog([this](const QString &line) { log(line); });
    }
    InputThreadHooks hooks;
    hooks.sessionInfo = [this] { return sessionLogInfo(); };
    hooks.programLog = [this](const QString &line) { log(line); };
    auto thread = std::make_unique<TInputThread>(
        InputThreadSettings::read(IniFile(settingsFile)), *m_sessionLog, m_input, hooks);
    QObject::connect(thread.get(), &TInputThread::lineReceived, m_relayServer.get(),
        &RelayServer::relayLiveLine);
    // A relay greets every connection with its banner. It sends no line again: the first
    // connection finds its session under way and a later one comes back after a gap, and
    // either way the lines before are fetched as the whole session.
    TInputThread *intake = thread.get();
    auto banners = std::make_shared<int>(0);
    QObject::connect(intake, &TInputThread::lineReceived, m_transferClient.get(),
        [this, intake, banners](const QByteArray &line) {
            if (line.startsWith(RelayServer::Banner.toLatin1()))
                fillRelayGap(intake->socketAddr(), intake->socketPort(), (*banners)++ == 0);
        });
    return thread;
}

void LiveSession::createInputThread(const QString &settingsFile)
{
    if (!m_inputThread)
        m_inputThread = makeInputThread(settingsFile);
}

void LiveSession::connectTimingScoring(bool checked, bool fromMenu, const QString &settingsFile,
    const QString &saveFile, const AskServer &askServer)
{
    ConnectToTimingScoringHooks hooks;
    hooks.createThread = [this, settingsFile] { return makeInputThread(settingsFile); };
    hooks.askServer = askServer;
    hooks.toggleRelayServer = m_relayServerCheck;
    hooks.settingsFile = saveFile;
    ConnectToTimingScoring(m_inputThread, checked, fromMenu, hooks);
}

bool LiveSession::inputSocketClosed() const
{
    return !m_inputThread || !m_inputThread->socketConnected();
}

void LiveSession::stopIntake()
{
    if (m_inputThread)
        m_inputThread->stop();
}

void LiveSession::releaseIntake()
{
    m_inputThread.reset();
    m_sessionLog.reset();
}

bool LiveSession::sessionNeedsSave() const
{
    const QMutexLocker lock(&m_input.InputLock);
    return !m_model.LiveCompetitors.isEmpty() && sessionUnsaved();
}

LiveSession::SnapshotSave LiveSession::saveSessionOnClose(
    const std::function<void()> &saving, QString *savedFile)
{
    if (!sessionNeedsSave())
        return SnapshotSave::NotNeeded;
    if (saving)
        saving();
    const QString file = automaticSnapshotFile();
    QString error;
    if (saveSessionStream(file, &error)) {
        if (savedFile)
            *savedFile = file;
        const QMutexLocker lock(&m_input.InputLock);
        SaveDefaultLap(m_model, folders().dataFolder);
        return SnapshotSave::Saved;
    }
    // Told without the lock held: the user sees it while the feed could go on.
    m_events.reportError(u"Session NOT Saved "_s + file + u": "_s + error);
    return SnapshotSave::Failed;
}

void LiveSession::closeDatabases()
{
    m_database.releaseThreadConnections();
}

void LiveSession::releaseCarObjects()
{
    const QMutexLocker lock(&m_input.InputLock);
    for (int64_t i = 0; i < m_model.LiveCompetitors.length(); ++i) {
        try {
            releaseOwnedObjects(m_model.LiveCompetitors[i]);
        } catch (...) {
            // One car's objects must not keep the others from being released.
        }
    }
}

void LiveSession::closeSessionLog()
{
    closeSessionLog(!inputSocketClosed());
}

void LiveSession::closeSessionLog(bool connected)
{
    if (!m_sessionLog)
        return;
    const QString dataFolder = folders().dataFolder;
    QString csvFile;
    const QString closed
        = m_sessionLog->CloseSession(sessionLogInfo(), connected, [this, dataFolder, &csvFile] {
              // Failures are announced and logged; the log is closed all the same.
              saveSessionStream(automaticSnapshotFile());
              SaveDefaultLap(m_model, dataFolder);
              csvFile = m_liveCsv.saveOnSessionClose(m_sessionLog->logFolder());
          });
    if (closed.isEmpty())
        return;
    // Zipping and the upload take their time: they run off the main thread, and their
    // announcements go to the program log.
    m_logArchiver.archive(closed, csvFile, SettingsBasePath(), dataFolder);
}

SessionLogInfo LiveSession::sessionLogInfo() const
{
    const QMutexLocker lock(&m_input.InputLock);
    SessionLogInfo info;
    info.EventName = m_model.LiveSessionInfo.EventName;
    info.TrackName = m_model.TrackData.TrackName;
    info.RunName = m_model.LiveSessionInfo.RunName;
    info.Series = m_model.LiveSessionInfo.Series;
    info.SessionCode = m_model.LiveSessionInfo.SessionCode;
    return info;
}

QString AutomaticSnapshotFileName(
    const TSessionInfo &session, const TTrackData &track, const QString &folder)
{
    QString name;
    if (!session.EventName.isEmpty())
        name += session.EventName + u'_';
    if (!track.Venue.isEmpty())
        name += track.Venue + u'_';
    name += session.RunName.isEmpty() ? session.SessionCode : session.RunName;
    return QDir(folder).filePath(capNameBytes(SanitizeName(name), u".bin"_s));
}

} // namespace vantrel
