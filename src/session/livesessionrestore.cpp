#include "session/livesession.h"

#include "feed/inputbusyflag.h"
#include "model/trackmodel.h"

#include <QMutexLocker>

#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

std::optional<RestoreResult> LiveSession::restoreSession(
    double startDateTime, const std::atomic<bool> *abort, RestoreProgressCallback progress)
{
    InputBusyScope busy(m_processor.inputBusy());
    if (!busy)
        return std::nullopt;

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

    RestoreResult result = RestoreSession(m_model, m_database.connection(), options);
    for (const QString &line : std::as_const(result.log))
        log(line);
    if (!result.completed)
        log(u"*** Error in RestoreSession: "_s + result.error);
    return result;
}

} // namespace vantrel
