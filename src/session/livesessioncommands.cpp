// The main window's whole-session commands and race-control corrections, on the live session so
// that the program and the tests run the same steps.

#include "session/livesession.h"

#include "common/dbtools.h"
#include "feed/inputthread.h"
#include "feed/timelinemonitor.h"
#include "model/racecontrol.h"
#include "platform/win1252.h"
#include "session/sessioncommandtexts.h"
#include "store/timecardtable.h"

#include <QMutexLocker>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace vantrel {

bool LiveSession::newSession()
{
    InputBusyScope busy(m_processor.inputBusy());
    if (!busy)
        return false;
    newSession(InputBusyScope::AlreadySet {});
    return true;
}

void LiveSession::newSession(InputBusyScope::AlreadySet)
{
    const QMutexLocker lock(&m_input.InputLock);
    clearData();
    m_decoder.holdIdleHeartbeat();
}

std::optional<LiveSession::NewDatabaseResult> LiveSession::newDatabase(const QDateTime &now)
{
    InputBusyScope busy(m_processor.inputBusy());
    if (!busy)
        return std::nullopt;
    NewDatabaseResult result;
    const QString file = m_database.fileName();
    if (file.isEmpty())
        return result;
    // The old rows are copied aside and the file emptied in place, rather than the file moved:
    // a parse worker's connection stays open on the file between its passes, and a moved file
    // would take that connection (and the write-ahead log it keeps by name) with it.
    const QString archive = NewDatabaseArchiveName(file, now);
    bool kept = false;
    try {
        CopyDatabaseTo(archive, m_database.connection());
        kept = true;
    } catch (const std::exception &e) {
        log(u"*** New Database: the session database could not be kept as "_s + archive + u": "_s
            + QString::fromUtf8(e.what()));
    }
    result.archive = kept ? archive : QString();
    OpenSessionDatabase(m_database, kept ? file : archive, true, m_database.inMemory());
    reportRefusedEmptying();
    result.file = m_database.fileName();
    result.done = true;
    return result;
}

LiveSession::CommandResult LiveSession::copyDatabase(const QString &fileName, QString *error)
{
    InputBusyScope busy(m_processor.inputBusy());
    if (!busy)
        return CommandResult::Busy;
    try {
        if (!m_database.isOpen())
            throw DatabaseError("no session database is open");
        CopyDatabaseTo(fileName, m_database.connection());
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return CommandResult::Failed;
    }
    return CommandResult::Done;
}

void LiveSession::newLogFile()
{
    if (!m_inputThread || !m_sessionLog)
        return;
    const QMutexLocker lock(&m_input.InputLock);
    if (m_sessionLog->isOpen()) {
        const TSessionInfo &info = m_model.LiveSessionInfo;
        m_sessionLog->writeComment(NewLogFileCloseLine(info.EventName, info.SessionCode,
            info.TrackStatus, m_names.programTitle, m_names.versionText, now()));
        // Closed as at a session's end while connected: renamed, zipped and uploaded.
        closeSessionLog(true);
    }
    newSessionLog({});
}

void LiveSession::insertMessage(const QString &text)
{
    if (!m_inputThread || !m_sessionLog || !m_sessionLog->isOpen())
        return;
    m_sessionLog->writeComment(InsertMessageLine(text, now()));
}

void LiveSession::newTrack()
{
    const QMutexLocker lock(&m_input.InputLock);
    // "X" matches no track record, and timeline records wait for the next one.
    m_model.TrackData.LastTrackRecord = u"X"_s;
    m_model.TrackData.LastTimelineRecord.clear();
}

bool LiveSession::newWeather()
{
    const QSqlDatabase db = m_database.weatherConnection();
    if (!db.isValid() || !db.isOpen())
        return false;
    QSqlQuery query(db);
    return query.exec(u"DELETE FROM \"Weather\""_s);
}

void LiveSession::buildTimeCardTable()
{
    const QMutexLocker lock(&m_input.InputLock);
    if (!m_database.isOpen())
        throw DatabaseError("no session database is open");
    BuildTimeCardTable(m_model, m_database.connection());
}

void LiveSession::setSessionFilter(const QString &filter)
{
    const QMutexLocker lock(&m_input.InputLock);
    m_decoder.setSessionFilter(encodeWindows1252(filter));
}

void LiveSession::setTrackStatus(const QString &status)
{
    const QMutexLocker lock(&m_input.InputLock);
    m_model.LiveSessionInfo.TrackStatus = status;
}

std::optional<int64_t> LiveSession::recalculatePasses(const PassesProgress &progress)
{
    const QMutexLocker lock(&m_input.InputLock);
    return RecalculatePasses(m_model, m_database.openConnection(), progress);
}

void LiveSession::populateLapData()
{
    const QMutexLocker lock(&m_input.InputLock);
    PopulateLapData(m_model, m_database.openConnection());
}

void LiveSession::validateTimelines(bool on)
{
    const QMutexLocker lock(&m_input.InputLock);
    m_decoder.Settings.setSwitch(TimeGearSettings::SwitchMonitorTimelines, on);
    for (const int32_t time : TimelineCheckTimes(m_model))
        MonitorTimelines(m_decoder, time);
}

} // namespace vantrel
