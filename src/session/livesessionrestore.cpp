#include "session/livesession.h"

#include "feed/displaytexts.h"
#include "feed/inputbusyflag.h"
#include "feed/livesessionevents.h"
#include "model/lapstogo.h"
#include "model/newsession.h"
#include "model/sessionmodel.h"
#include "model/trackmodel.h"
#include "store/sessiondatabase.h"
#include "store/sessionmerge.h"
#include "store/sessionrestore.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QSqlDatabase>

#include <exception>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

std::optional<RestoreResult> LiveSession::restoreSession(
    double startDateTime, const std::atomic<bool> *abort, RestoreProgressCallback progress)
{
    if (!m_processor.inputBusy().tryAcquire())
        return std::nullopt;
    return restoreOpenedSession(startDateTime, abort, std::move(progress));
}

bool LiveSession::openForRestore(const QString &fileName)
{
    InputBusyScope busy(m_processor.inputBusy());
    if (!busy)
        return false;
    // The file of the session shown restores into it; another file brings another session, and
    // so does the open file when a merge put a newer session into it.
    bool another = QFileInfo(fileName).canonicalFilePath()
        != QFileInfo(m_database.fileName()).canonicalFilePath();
    OpenSessionDatabase(m_database, fileName, false, false);
    std::optional<QString> newest;
    try {
        newest = NewestSessionCode(m_database.connection());
    } catch (const std::exception &) {
        // The restore reports the unreadable table; nothing of the session shown stays meanwhile.
    }
    {
        const QMutexLocker lock(&m_input.InputLock);
        m_decoder.holdIdleHeartbeat();
        another = another || !newest
            || (!newest->isEmpty() && *newest != m_model.LiveSessionInfo.SessionCode);
        if (another) {
            // Nothing of the session shown may stay in the model. A file without a header row
            // is restored under the code of the session shown.
            const QString code = m_model.LiveSessionInfo.SessionCode;
            ClearSessionData(m_model);
            m_decoder.forgetSessionSent();
            m_model.LiveSessionInfo.SessionCode = code;
            m_announcements.clear();
        }
    }
    busy.handOver();
    if (another)
        m_events.sessionCleared();
    return true;
}

bool LiveSession::beginStoredRestore()
{
    InputBusyScope busy(m_processor.inputBusy());
    if (!busy)
        return false;
    {
        const QMutexLocker lock(&m_input.InputLock);
        m_decoder.holdIdleHeartbeat();
        ClearCompetitors(m_model);
        // The team car's index pointed into the field that just went.
        m_model.TeamCarIndex = -1;
        m_announcements.clear();
    }
    busy.handOver();
    return true;
}

RestoreOptions LiveSession::restoreOptions(
    double startDateTime, const std::atomic<bool> *abort, RestoreProgressCallback progress)
{
    RestoreOptions options;
    options.startDateTime = startDateTime;
    options.abort = abort;
    options.progress = std::move(progress);
    options.modelLock = &m_input.InputLock;
    options.databaseFile = m_database.fileName();
    const LiveSessionFolders paths = folders();
    options.carFolders = paths.carSettings;
    options.trackContext.dataFolder = paths.dataFolder;
    {
        const QMutexLocker lock(&m_folderMutex);
        options.teamCarNumbers = m_lapSettings.TeamCars;
        options.digits = m_lapSettings.Digits;
    }
    {
        const QMutexLocker lock(&m_input.InputLock);
        options.trackContext.trackIniFile = trackIniFileName(m_model.TrackMapFile);
    }
    return options;
}

RestoreResult LiveSession::tryRestore(const QString &fileName, double startDateTime,
    const std::atomic<bool> *abort, RestoreProgressCallback progress)
{
    static std::atomic<quint64> s_serial {0};
    const QString name = u"vantrel_tryrestore_"_s + QString::number(++s_serial);
    RestoreResult result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(fileName);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (!db.open()) {
            result.error = u"the file cannot be opened"_s;
        } else if (const QString damage = SessionFileDamage(db); !damage.isEmpty()) {
            result.error = u"the file is damaged: "_s + damage;
        } else {
            RestoreOptions options = restoreOptions(startDateTime, abort, std::move(progress));
            options.databaseFile = fileName;
            options.modelLock = nullptr; // the trial model is this thread's alone
            const auto trial = std::make_unique<SessionModel>();
            result = RestoreSession(*trial, db, options);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

RestoreResult LiveSession::restoreOpenedSession(
    double startDateTime, const std::atomic<bool> *abort, RestoreProgressCallback progress)
{
    // Taken by restoreSession or openForRestore; let go on every way out.
    const InputBusyScope busy(m_processor.inputBusy(), InputBusyScope::AlreadySet {});

    const RestoreOptions options = restoreOptions(startDateTime, abort, std::move(progress));
    RestoreResult result = RestoreSession(m_model, m_database.connection(), options);
    for (const QString &line : std::as_const(result.log))
        log(line);
    if (!result.completed)
        log(u"*** Error in RestoreSession: "_s + result.error);
    return result;
}

void LiveSession::finishRestore(const QString &applicationTitle)
{
    QString failure;
    QMutexLocker lock(&m_input.InputLock);
    try {
        UpdateTrackDefinition(false);
    } catch (const std::exception &error) {
        failure = u"Track definition not rebuilt after the restore: "_s
            + QString::fromLocal8Bit(error.what());
    }
    if (m_model.OverallScoreboard.length() > 1) {
        const int32_t leader = m_model.OverallScoreboard[1].CompetitorIndex;
        if (leader >= 0 && leader < m_model.LiveCompetitors.length()) {
            try {
                UpdateLapsToGo(m_model, m_model.LiveCompetitors[leader], ViewSource::Live);
            } catch (const std::exception &error) {
                log(u"*** Laps to go not projected after the restore: "_s
                    + QString::fromLocal8Bit(error.what()));
            }
        }
    }
    const TSessionInfo &info = m_model.LiveSessionInfo;
    // Sessions timed in tenths of a millisecond carry their mark in the caption.
    m_events.setCaption(SessionCaption(applicationTitle, m_model.TrackData.Venue, info.RunName,
        info.SessionCode, info.TimeUnit != 1));
    lock.unlock();
    // The windows emptied when the file was switched; now they draw the session restored.
    m_events.sessionCleared();
    // Reported without the lock: the report may show a window.
    if (!failure.isEmpty())
        m_events.reportError(failure);
}

} // namespace vantrel
