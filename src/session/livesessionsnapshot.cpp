// The live session's session files: the one place a snapshot is loaded with every rebuild step
// (Load Session and the session transfer), Load Session and Save Session.

#include "session/livesession.h"

#include "feed/inputbusyflag.h"
#include "feed/livesessionevents.h"
#include "feed/userprompts.h"
#include "model/classes.h"
#include "model/competitorcleanup.h"
#include "model/lapchart.h"
#include "model/lapdeltas.h"
#include "model/lapvalidity.h"
#include "model/linecrossinglog.h"
#include "model/listsorting.h"
#include "model/sectionbests.h"
#include "model/sessionsnapshot.h"
#include "model/sortedorders.h"
#include "model/standings.h"
#include "model/teamcar.h"
#include "model/timelineremap.h"
#include "model/trackmodel.h"
#include "session/sessioncommandtexts.h"
#include "store/snapshotfiles.h"
#include "store/stintrowwriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The end of a load or save announcement: "file (secs s) @ time", the wall-clock seconds fixed
// with three decimals.
QString fileTimeText(const QString &file, const QElapsedTimer &timer, const QDateTime &now)
{
    return file + u" ("_s + QString::number(double(timer.nsecsElapsed()) / 1e9, 'f', 3) + u"s)"_s
        + CommandTimeStamp(now);
}

QString errorText(const std::exception &failure)
{
    return QString::fromLocal8Bit(failure.what());
}

} // namespace

QDateTime LiveSession::now() const
{
    Clock clock;
    {
        const QMutexLocker lock(&m_folderMutex);
        clock = m_clock;
    }
    return clock ? clock() : QDateTime::currentDateTime();
}

QString LiveSession::sessionFileFolder(bool databaseFolderFirst) const
{
    QString folder = databaseFolderFirst ? m_database.databaseFolder() : QString();
    if (folder.isEmpty() && !m_database.fileName().isEmpty())
        folder = QFileInfo(m_database.fileName()).absolutePath();
    return folder.isEmpty() ? folders().dataFolder : folder;
}

SnapshotLoadHooks LiveSession::snapshotLoadHooks(bool saveLineCrossings)
{
    SnapshotLoadHooks hooks;
    hooks.BuildTrackModel = [this](SessionModel &model, bool recalculate) {
        TrackModelContext context;
        context.trackIniFile = trackIniFileName(model.TrackMapFile);
        context.dataFolder = folders().dataFolder;
        // The loaded lines may stand in another order than the rebuild files them in.
        KeepingLineTablesByName(model, [&] { BuildTrackModel(model, recalculate, context); });
    };
    // The loaded session gets a database of its own, so the feed that follows never mixes its
    // rows into the file of the session that ran here before.
    hooks.OpenSessionDatabase = [this](SessionModel &model) {
        // A session taken before its header came (a peer whose feed had just started) names no
        // file: it waits in the program's file, as a live session does, until its own event and
        // code arrive.
        if (model.LiveSessionInfo.EventName.isEmpty()
            || model.LiveSessionInfo.SessionCode.isEmpty()) {
            openHoldingDatabase({});
            return;
        }
        OpenSessionDatabase(m_database,
            QDir(sessionFileFolder(true)).filePath(SnapshotDatabaseFileName(model.LiveSessionInfo)),
            false, m_database.inMemory());
    };
    hooks.UpdateClassRank = [](SessionModel &model) { UpdateClassRank(model); };
    hooks.UpdateStandings = [](SessionModel &model) { UpdateStandings(model); };
    hooks.UpdateBestTimeOrder = [](SessionModel &model) { UpdateBestTimeOrder(model); };
    hooks.UpdateLapPositions
        = [](SessionModel &model, int32_t lap) { UpdateLapPositions(model, lap); };
    // The answer was given before the model lock was taken.
    hooks.Confirm = [saveLineCrossings](const QString &) { return saveLineCrossings; };
    hooks.SetCaption = [this](const QString &caption) { m_events.setCaption(caption); };
    hooks.SaveLineCrossingLog = [this](SessionModel &model) {
        if (m_database.isOpen())
            SaveLineCrossingLog(model, m_database.connection());
    };
    hooks.UpdateBestValidLaps = [](SessionModel &model) { UpdateBestValidLaps(model); };
    hooks.FindOrAddClass = [this](SessionModel &model, const QString &name) {
        return FindOrAddClass(model, name, true, folders().dataFolder);
    };
    hooks.SortLapsByTime = [](TLapTimesArray &laps) { SortLapsByTime(laps); };
    hooks.AverageLapTime = [this](const TLapTimesArray &laps, int32_t limit,
                               const QString &trackStatus, const QString &lapStatus) {
        return AverageLapTime(m_model, laps, limit, trackStatus, lapStatus);
    };
    hooks.UpdateBestSectionTimes = [](SessionModel &model, int32_t car, int32_t section) {
        if (car >= 0 && car < model.LiveCompetitors.length())
            UpdateBestSectionTimes(model, model.LiveCompetitors[car], section);
    };
    hooks.UpdateAllLapDeltas = [](SessionModel &model) { UpdateAllLapDeltas(model); };
    hooks.FindMostPositionsGained = [](SessionModel &model) {
        model.MostPositionsGainedCar = FindMostPositionsGained(model);
    };
    hooks.WriteStintsTable = [this](SessionModel &model, bool emptyFirst) {
        if (m_database.isOpen())
            WriteStintsTable(model, m_database.connection(), emptyFirst);
    };
    return hooks;
}

bool LiveSession::loadSnapshotBytes(
    const QByteArray &compressed, QString *error, bool askLineCrossings)
{
    // Asked first, without the model lock: a question runs an event loop.
    const bool saveLineCrossings
        = !askLineCrossings || m_prompts.confirm(SaveLineCrossingLogQuestion.toString());
    const QMutexLocker lock(&m_input.InputLock);
    const QString previousFile = m_database.fileName();
    bool loaded = false;
    try {
        loaded = LoadCompressedSnapshot(
            m_model, compressed, snapshotLoadHooks(saveLineCrossings), error);
        if (loaded) {
            applyTeamCar();
            m_decoder.holdIdleHeartbeat();
        }
    } catch (const std::exception &failure) {
        if (error)
            *error = errorText(failure);
    }
    // The session before stays, and so does its database: a load that failed after the loaded
    // session's file was opened goes back to the file it left, rows kept.
    if (!loaded && !previousFile.isEmpty() && m_database.fileName() != previousFile) {
        try {
            OpenSessionDatabase(m_database, previousFile, false, m_database.inMemory());
        } catch (const std::exception &failure) {
            log(u"*** Session database "_s + previousFile
                + u" not opened again after a failed load: "_s + errorText(failure));
        }
    }
    return loaded;
}

void LiveSession::applyTeamCar()
{
    const QMutexLocker lock(&m_input.InputLock);
    QString teamCars;
    {
        const QMutexLocker folderLock(&m_folderMutex);
        teamCars = m_lapSettings.TeamCars;
    }
    ResolveTeamCar(m_model, teamCars);
}

bool LiveSession::loadTelemetry(const QString &file, QString *error)
{
    QElapsedTimer timer;
    timer.start();
    QFile stream(file);
    if (!stream.open(QIODevice::ReadOnly)) {
        if (error)
            *error = stream.errorString();
        return false;
    }
    {
        const QMutexLocker lock(&m_input.InputLock);
        LoadTelemetryLog(m_model.TelemetryLog, m_model.LiveCompetitors.length(), stream);
    }
    m_announcements.AddAnnouncement(
        u"Session Telemetry Loaded "_s + fileTimeText(file, timer, now()));
    return true;
}

bool LiveSession::loadSessionStream(const QString &file, QString *error)
{
    m_events.setCaption(u"Load Session"_s);
    QElapsedTimer timer;
    timer.start();
    const QString loading = u"Session Loading "_s + file + CommandTimeStamp(now());
    m_announcements.AddAnnouncement(loading);
    QString failure;
    // Only this exact extension is a snapshot file; any other file names a rebuild of the last
    // session of the database that is open.
    if (file.endsWith(u".bin"_s, Qt::CaseSensitive)) {
        InputBusyScope busy(m_processor.inputBusy());
        QByteArray compressed;
        if (!busy)
            failure = u"the feed is being decoded"_s;
        else if (!ReadSnapshotFile(file, compressed, &failure)
            || !loadSnapshotBytes(compressed, &failure)) {
            if (failure.isEmpty())
                failure = u"the file is not a session snapshot"_s;
        }
    } else {
        const std::optional<RestoreResult> result = restoreSession(0.0);
        if (!result)
            failure = u"the feed is being decoded"_s;
        else if (!result->completed)
            failure = result->error;
    }
    if (!failure.isEmpty()) {
        m_announcements.AddAnnouncement(
            u"Session NOT Loaded "_s + fileTimeText(file, timer, now()));
        log(u"*** Session NOT Loaded "_s + file + u": "_s + failure);
        if (error)
            *error = failure;
        return false;
    }
    // The lines told of the session before are not the loaded one's: the load is the first line
    // of the session it brought.
    m_announcements.clear();
    m_announcements.AddAnnouncement(loading);
    m_announcements.AddAnnouncement(u"Session Loaded "_s + fileTimeText(file, timer, now()));
    return true;
}

QString LiveSession::automaticSnapshotFile() const
{
    const QMutexLocker lock(&m_input.InputLock);
    // A file of that name that holds another session is kept: the snapshot takes a numbered
    // name beside it.
    return SnapshotFileForSession(AutomaticSnapshotFileName(m_model.LiveSessionInfo,
                                      m_model.TrackData, sessionFileFolder(false)),
        m_model);
}

bool LiveSession::saveSessionStream(const QString &file, QString *error)
{
    if (file.isEmpty()) {
        if (error)
            *error = u"no free file name"_s;
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    QString failureText;
    SnapshotFileFailure failure = SnapshotFileFailure::None;
    {
        const QMutexLocker lock(&m_input.InputLock);
        SaveSnapshotFile(m_model, file, &failureText, &failure);
    }
    const QString tail = fileTimeText(file, timer, now());
    switch (failure) {
    case SnapshotFileFailure::None:
        m_announcements.AddAnnouncement(u"Session Saved "_s + tail);
        setSessionUnsaved(false);
        return true;
    case SnapshotFileFailure::Encoding:
        m_announcements.AddAnnouncement(u"ERROR: Session NOT Saved "_s + tail);
        break;
    case SnapshotFileFailure::Writing:
        m_announcements.AddAnnouncement(u"COMPRESS ERROR: Session NOT Saved "_s + tail);
        break;
    }
    log(u"*** Session NOT Saved "_s + file + u": "_s + failureText);
    if (error)
        *error = failureText;
    return false;
}

} // namespace vantrel
