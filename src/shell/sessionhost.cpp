/*
 * Owns the model, the decoder, the feed drivers, the input thread, the session log and the session
 * database, and controls when each is created and released. Create calls build an object once and
 * hand back the same one afterwards. Model data shared with the intake is read and written under
 * InputLock. At shutdown, parsing and intake stop before the objects they use are released, and
 * background archiving is waited for, since it writes to the program log held here.
 */
#include "shell/sessionhost.h"

#include "common/textutils.h"
#include "feed/inputthread.h"
#include "feed/logarchive.h"
#include "platform/datafolder.h"
#include "feed/timegear.h"
#include "model/defaultlap.h"
#include "model/trackmodel.h"
#include "platform/inifile.h"
#include "platform/win1252.h"
#include "shell/databasearchive.h"
#include "store/snapshotfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThreadPool>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Bytes of a snapshot file name (UTF-8), extension included.
constexpr qsizetype MaxSnapshotNameBytes = 200;

QString capNameBytes(QString base, const QString &extension)
{
    // The limit counts UTF-8 bytes but characters are dropped from the end of the base, so the
    // extension survives. With ".bin", 100 letters of two bytes each make 204 bytes; two are
    // dropped, leaving 98 letters and exactly 200 bytes.
    while (!base.isEmpty() && (base + extension).toUtf8().size() > MaxSnapshotNameBytes)
        base.chop(1);
    return base + extension;
}

} // namespace

SessionHost::SessionHost(
    const QString &programTitle, const QString &versionText, const QString &programName)
    : m_programTitle(programTitle)
    , m_versionText(versionText)
    , m_programName(programName)
    , m_database(programName)
{ }

SessionHost::~SessionHost()
{
    // Parsing and intake are stopped before the thread and its log are destroyed.
    stopParsing();
    stopIntake();
    releaseIntake();
    // A closed log may still be zipping or uploading; it writes to the program log.
    QThreadPool::globalInstance()->waitForDone();
}

// Builds the decoder on the first call, together with the record handlers that work on it and on
// the session database; later calls return the same decoder until freeDecoder drops it.
TTimeGear &SessionHost::createDecoder()
{
    if (!m_decoder) {
        m_decoder = std::make_unique<TTimeGear>(m_model);
        m_decoder->setProgramLog([this](const QString &line) { m_programLog.write(line); });
        RecordHandlerSetup setup;
        // The handlers get functions rather than values, so a track map, data folder or lap
        // setting changed later is picked up at the next call.
        setup.trackModelContext = [this] {
            TrackModelContext context;
            context.trackIniFile = trackIniFileName(m_model.TrackMapFile);
            context.dataFolder = m_dataFolder;
            return context;
        };
        setup.lapSettings = [this] { return m_lapSettings; };
        setup.teamCars = [this] { return m_lapSettings.TeamCars; };
        m_recordHandlers = std::make_unique<RecordHandlers>(*m_decoder, m_database, setup);
    }
    return *m_decoder;
}

bool SessionHost::sessionUnsaved() const
{
    // While feed drivers exist, their change tracker holds the flag; the member stands in before
    // they are created and after they are gone.
    return m_drivers ? m_drivers->changes().sessionUnsaved() : m_sessionUnsaved;
}

void SessionHost::setSessionUnsaved(bool unsaved)
{
    // Both copies are written, so the value is right whether or not the drivers exist.
    m_sessionUnsaved = unsaved;
    if (m_drivers)
        m_drivers->changes().setSessionUnsaved(unsaved);
}

FeedDrivers &SessionHost::createFeedDrivers(FeedDrivers::Hooks hooks)
{
    // Hooks count only on the call that creates the drivers; on later calls they are ignored.
    if (!m_drivers) {
        m_drivers
            = std::make_unique<FeedDrivers>(m_model, m_input, createDecoder(), std::move(hooks));
        // Hands over a flag set before the drivers existed, which their tracker would otherwise
        // not know.
        m_drivers->changes().setSessionUnsaved(m_sessionUnsaved);
    }
    return *m_drivers;
}

void SessionHost::stopParsing()
{
    if (m_drivers)
        m_drivers->stop();
}

void SessionHost::freeDecoder()
{
    // The drivers were built on the decoder, so they go first, and their unsaved flag is saved in
    // the member before they are destroyed.
    if (m_drivers) {
        m_sessionUnsaved = m_drivers->changes().sessionUnsaved();
        m_drivers.reset();
    }
    if (!m_decoder)
        return;
    // The lock keeps code that takes InputLock out while the decoder is torn down. The record
    // handlers refer to the decoder and are therefore released before it.
    const QMutexLocker lock(&m_input.InputLock);
    m_decoder->FreeCheckBoxes();
    m_recordHandlers.reset();
    m_decoder.reset();
}

void SessionHost::setLogFolders(const QString &logFolder, const QString &dataFolder)
{
    m_logFolder = logFolder;
    m_dataFolder = dataFolder;
}

SessionHost::DatabaseStart SessionHost::startSessionDatabase(
    const QString &databaseFolder, const QString &dataFolder, bool inMemory, const QDateTime &now)
{
    DatabaseStart result;
    // A second call returns an empty result and touches nothing. The mark is set before the work
    // starts, so a start that fails is not repeated either.
    if (m_databaseStarted)
        return result;
    m_databaseStarted = true;

    m_database.setDatabaseFolder(databaseFolder);
    m_database.setDataFolder(dataFolder);
    QString file = QDir(databaseFolder).filePath(m_programName + u".db"_s);
    // The previous file is archived before the database is opened under the same name.
    const DatabaseArchiveResult archive = ArchiveSessionDatabase(file, now);
    result.archivePath = archive.archivePath;
    if (archive.failed) {
        // Emptying a file we could not move would lose the previous session: use one of our own.
        result.archiveFailed = true;
        m_programLog.write(u"*** Session database "_s + file
            + u" could not be archived; this run uses its own file"_s);
        // The process id keeps the fallback apart from the usual file: for a program name of
        // "Timing" and process 4321 it is "Timing_4321.db".
        file = QDir(databaseFolder)
                   .filePath(m_programName + u"_"_s
                       + QString::number(QCoreApplication::applicationPid()) + u".db"_s);
    }
    OpenSessionDatabase(m_database, file, true, inMemory);
    result.opened = m_database.isOpen();
    return result;
}

QString SessionHost::sessionDatabaseFile() const
{
    return m_database.fileName();
}

std::unique_ptr<TInputThread> SessionHost::makeInputThread(const QString &settingsFile)
{
    // The session log is created once and reused by later input threads, so the folders must be
    // set through setLogFolders before the first thread is made.
    if (!m_sessionLog) {
        m_sessionLog = std::make_unique<SessionLog>(
            m_logFolder, m_dataFolder, m_programTitle, m_versionText);
        m_sessionLog->setProgramLog([this](const QString &line) { m_programLog.write(line); });
    }
    InputThreadHooks hooks;
    hooks.sessionInfo = [this] { return sessionLogInfo(); };
    hooks.programLog = [this](const QString &line) { m_programLog.write(line); };
    return std::make_unique<TInputThread>(
        InputThreadSettings::read(IniFile(settingsFile)), *m_sessionLog, m_input, hooks);
}

void SessionHost::createInputThread(const QString &settingsFile)
{
    // An existing thread stays, and settingsFile is then not read.
    if (!m_inputThread)
        m_inputThread = makeInputThread(settingsFile);
}

void SessionHost::connectTimingScoring(bool checked, bool fromMenu, const QString &settingsFile,
    const QString &saveFile, const AskServer &askServer)
{
    ConnectToTimingScoringHooks hooks;
    // The thread is made through this hook when the connect code asks for it. settingsFile is
    // captured by value, while saveFile goes along separately as the hooks' own settings file.
    hooks.createThread = [this, settingsFile] { return makeInputThread(settingsFile); };
    hooks.askServer = askServer;
    hooks.settingsFile = saveFile;
    ConnectToTimingScoring(m_inputThread, m_input, checked, fromMenu, hooks);
}

bool SessionHost::inputSocketClosed() const
{
    // Having no input thread counts as closed.
    return !m_inputThread || !m_inputThread->socketConnected();
}

// Copies the settings into the model and lap settings under one lock, so code holding InputLock
// sees the old set or the new one, not a mixture. The session filter goes straight to the decoder,
// so it takes effect only when createDecoder has run before.
void SessionHost::applySettings(
    const ProgramSettings &s, bool towFilter, bool hideInactive, bool metric)
{
    const QMutexLocker lock(&m_input.InputLock);
    m_lapSettings.MaxTrackTime = s.MaxTrackTime;
    m_lapSettings.Digits = s.ResultsDigits;
    m_lapSettings.TeamCars = s.TeamCars;
    m_model.FuelCapacity = s.FuelCapacity;
    m_model.MaxLapTime = s.MaxLapTime;
    m_model.UseSectionTime = s.UseSectionTime;
    m_model.TowThreshold = s.TowThreshold;
    m_model.MinimumPitStopTime = s.MinimumTime;
    m_model.LiveSectionsDigits = s.LiveSectionsDigits;
    m_model.TowFilter = towFilter;
    m_model.HideInactive = hideInactive;
    m_model.LiveSessionInfo.Metric = metric;
    m_model.LiveSessionInfo.WarningTheshold = s.WarningTheshold;
    m_model.LiveSessionInfo.AlertTheshold = s.AlertTheshold;
    // The filter is held as 8-bit text, like the session codes it is compared with.
    if (m_decoder)
        m_decoder->setSessionFilter(encodeWindows1252(s.SessionFilter));
}

void SessionHost::stopIntake()
{
    if (m_inputThread)
        m_inputThread->stop();
}

void SessionHost::releaseIntake()
{
    // The thread was built on the session log and must be gone before the log is.
    m_inputThread.reset();
    m_sessionLog.reset();
}

bool SessionHost::sessionNeedsSave() const
{
    const QMutexLocker lock(&m_input.InputLock);
    // A session without competitors needs no saving, even when it is marked unsaved.
    return !m_model.LiveCompetitors.isEmpty() && sessionUnsaved();
}

SessionHost::SnapshotSave SessionHost::saveSessionOnClose(
    const QString &dataFolder, QString *savedFile)
{
    // The lock is held from the test to the end of the save, so the file and the flag describe the
    // same state. The test is made again here because the lock was free since sessionNeedsSave
    // answered.
    const QMutexLocker lock(&m_input.InputLock);
    if (m_model.LiveCompetitors.isEmpty() || !sessionUnsaved())
        return SnapshotSave::NotNeeded;
    const QString folder = QFileInfo(m_database.fileName()).absolutePath();
    // The snapshot goes next to the session database; dataFolder is the fallback when that gives
    // no folder.
    const QString file = AutomaticSnapshotFileName(
        m_model.LiveSessionInfo, m_model.TrackData, folder.isEmpty() ? dataFolder : folder);
    QString error;
    if (!SaveSnapshotFile(m_model, file, &error)) {
        m_programLog.write(u"*** Session NOT Saved "_s + file + u": "_s + error);
        return SnapshotSave::Failed;
    }
    // Cleared only after the file was written, so a failed save leaves the session marked unsaved.
    // The caller's savedFile is likewise set on success alone.
    setSessionUnsaved(false);
    if (savedFile)
        *savedFile = file;
    SaveDefaultLap(m_model, dataFolder);
    return SnapshotSave::Saved;
}

void SessionHost::closeDatabases()
{
    m_database.releaseThreadConnections();
}

void SessionHost::releaseCarObjects()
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

void SessionHost::closeSessionLog()
{
    if (!m_sessionLog)
        return;
    // An empty result means there is no closed log to archive, and nothing is queued.
    const QString closed = m_sessionLog->CloseSession(
        sessionLogInfo(), !inputSocketClosed(), [this] { SaveDefaultLap(m_model, m_dataFolder); });
    if (closed.isEmpty())
        return;
    // Zipping and the upload take their time: they run off the main thread, and their
    // announcements go to the program log.
    const QString settingsBase = SettingsBasePath();
    // The task gets copies of the strings and a plain pointer to the program log. That pointer
    // stays valid because the destructor waits for the thread pool before the members are
    // destroyed.
    const QString dataFolder = m_dataFolder;
    ProgramLog *log = &m_programLog;
    QThreadPool::globalInstance()->start([closed, settingsBase, dataFolder, log] {
        ArchiveClosedLog(closed, QString(), settingsBase, dataFolder,
            [log](const QString &text) { log->write(text); });
    });
}

SessionLogInfo SessionHost::sessionLogInfo() const
{
    // The fields are copied under the lock, so the caller can use the result after it is released.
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
    // The run name is preferred and the session code replaces it when empty: "Spring", "Oval" and
    // "Race" join to "Spring_Oval_Race", and with no run name and code "R1" to "Spring_Oval_R1".
    name += session.RunName.isEmpty() ? session.SessionCode : session.RunName;
    // The length cap comes after SanitizeName, so it holds for the name actually used.
    return QDir(folder).filePath(capNameBytes(SanitizeName(name), u".bin"_s));
}

} // namespace vantrel
