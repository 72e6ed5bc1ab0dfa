#include "session/livesession.h"

#include "common/dbtools.h"
#include "common/textutils.h"
#include "feed/displaytexts.h"
#include "feed/feedlimits.h"
#include "feed/livesessionevents.h"
#include "model/sessioninfotables.h"
#include "model/timelineremap.h"
#include "model/tracklookups.h"
#include "model/trackmodel.h"
#include "platform/win1252.h"
#include "session/trackdefinition.h"
#include "store/sessionschema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Characters of a session database's name before its suffix; event names are free text.
constexpr qsizetype MaxDatabaseBaseLength = 120;

// The live grid's fixed columns; each section adds a time and a delta column.
constexpr int LiveFixedColumns = 12;

const QString SessionInfoTable = u"SessionInfo"_s;

// The code a new run under an unchanged session code has until a record brings the code again.
const QString NewRunCode = u"new"_s;

bool sameFile(const QString &a, const QString &b)
{
    return !a.isEmpty() && !b.isEmpty()
        && QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// The file holds no row of code outside SessionInfo (false when it cannot be read).
bool holdsOnlyHeaderOf(const QSqlDatabase &db, const QString &code)
{
    for (const TableDef &def : sessionTableDefs()) {
        if (def.name == SessionInfoTable)
            continue;
        QSqlQuery query(db);
        query.prepare(u"SELECT 1 FROM %1 WHERE \"SessionCode\" = ? LIMIT 1"_s.arg(
            QuoteSqlIdentifier(def.name)));
        query.addBindValue(code);
        if (!query.exec() || query.next())
            return false;
    }
    return true;
}

bool holdsHeaderOf(const QSqlDatabase &db, const QString &code)
{
    QSqlQuery query(db);
    query.prepare(u"SELECT 1 FROM %1 WHERE \"SessionCode\" = ? LIMIT 1"_s.arg(
        QuoteSqlIdentifier(SessionInfoTable)));
    query.addBindValue(code);
    return query.exec() && query.next();
}

// The header row that the session's first record wrote into a file not yet named after it (the
// record is decoded before the session checks run, and the header before the track names the
// file): the SessionInfo rows of that code, when the file holds nothing else of it. Empty when
// it does, or cannot be read.
QList<QSqlRecord> strayHeaderRows(const QSqlDatabase &db, const QString &code)
{
    if (code.isEmpty() || !holdsOnlyHeaderOf(db, code))
        return {};
    QList<QSqlRecord> rows;
    QSqlQuery query(db);
    query.prepare(u"SELECT * FROM %1 WHERE \"SessionCode\" = ? ORDER BY \"IDX\""_s.arg(
        QuoteSqlIdentifier(SessionInfoTable)));
    query.addBindValue(code);
    if (!query.exec())
        return {};
    while (query.next())
        rows.append(query.record());
    return rows;
}

void insertRows(const QSqlDatabase &db, const QList<QSqlRecord> &rows)
{
    for (const QSqlRecord &row : rows) {
        QStringList names;
        QStringList marks;
        for (int c = 0; c < row.count(); ++c) {
            if (row.fieldName(c).compare(u"IDX"_s, Qt::CaseInsensitive) == 0)
                continue;
            names << QuoteSqlIdentifier(row.fieldName(c));
            marks << u"?"_s;
        }
        QSqlQuery insert(db);
        insert.prepare(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
            QuoteSqlIdentifier(SessionInfoTable), names.join(u", "_s), marks.join(u", "_s)));
        for (int c = 0; c < row.count(); ++c) {
            if (row.fieldName(c).compare(u"IDX"_s, Qt::CaseInsensitive) != 0)
                insert.addBindValue(row.value(c));
        }
        if (!insert.exec())
            throw DatabaseError(insert.lastError().text().toStdString());
    }
}

// Runs work on a connection of its own to a closed file; `unopened` when the file cannot be
// opened.
template <typename Work>
bool onOwnConnection(
    const QString &file, const QString &name, const QString &options, bool unopened, Work &&work)
{
    bool result = unopened;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(file);
        db.setConnectOptions(options);
        if (db.open()) {
            result = work(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// Takes the rows out of a closed session file.
bool deleteHeaderRows(const QString &file, const QString &code)
{
    return onOwnConnection(file, u"vantrel-header-move"_s, u"QSQLITE_BUSY_TIMEOUT=5000"_s, false,
        [&code](QSqlDatabase &db) {
            QSqlQuery query(db);
            query.prepare(u"DELETE FROM %1 WHERE \"SessionCode\" = ?"_s.arg(
                QuoteSqlIdentifier(SessionInfoTable)));
            query.addBindValue(code);
            return query.exec();
        });
}

// A closed file holds a row of some session (true when it cannot be read: it is left alone).
// Read-only by default; a check that writing may follow opens the file for writing, so that its
// write-ahead files go when the check's connection closes.
bool fileHoldsSession(const QString &file,
    const QString &options = u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"_s)
{
    if (!QFileInfo::exists(file))
        return false;
    return onOwnConnection(file, u"vantrel-holding-check"_s, options, true, [](QSqlDatabase &db) {
            const QStringList tables = db.tables();
            for (const TableDef &def : sessionTableDefs()) {
                if (!tables.contains(def.name))
                    continue;
                QSqlQuery query(db);
                if (!query.exec(u"SELECT 1 FROM %1 LIMIT 1"_s.arg(QuoteSqlIdentifier(def.name)))
                    || query.next())
                    return true;
            }
            return false;
        });
}

// Empties every session table of a file the open database has left.
bool emptySessionFile(const QString &file)
{
    return onOwnConnection(file, u"vantrel-holding-empty"_s, u"QSQLITE_BUSY_TIMEOUT=5000"_s,
        false, [](QSqlDatabase &db) {
            bool done = db.transaction();
            const QStringList tables = db.tables();
            for (const TableDef &def : sessionTableDefs()) {
                if (!done || !tables.contains(def.name))
                    continue;
                QSqlQuery query(db);
                done = query.exec(u"DELETE FROM %1"_s.arg(QuoteSqlIdentifier(def.name)));
            }
            return done ? db.commit() : (db.rollback(), false);
        });
}

} // namespace

QString SessionDatabaseFileName(
    const QString &folder, const QString &eventName, const QString &sessionCode, bool replay)
{
    QString base = SanitizeName(eventName + u'_' + sessionCode);
    base.truncate(MaxDatabaseBaseLength);
    // A leading dot would hide the file, and ".." would leave the folder.
    for (qsizetype i = 0; i < base.size() && base.at(i) == u'.'; ++i)
        base[i] = u'_';
    return QDir(folder).filePath(base + (replay ? u"_replay.db"_s : u".db"_s));
}

void LiveSession::setTrackDefinitionHooks(TrackDefinitionHooks hooks)
{
    m_trackHooks = std::make_unique<TrackDefinitionHooks>(std::move(hooks));
}

bool LiveSession::ProcessTrackRecord(const QString &text)
{
    QString record = text;
    while (record.endsWith(u'\n') || record.endsWith(u'\r'))
        record.chop(1);
    if (record.size() > MaxPartialRecordBytes) {
        log(u"*** ProcessTrackRecord: the track record is too long; it was not applied"_s);
        return false;
    }
    if (record.contains(u'\n') || record.contains(u'\r')) {
        log(u"*** ProcessTrackRecord: a track record is one line; the text was not applied"_s);
        return false;
    }
    InputBusyScope busy(m_processor.inputBusy());
    if (!busy) {
        log(u"*** ProcessTrackRecord: the feed is being decoded; the record was not applied"_s);
        return false;
    }
    const QMutexLocker lock(&m_input.InputLock);
    TimeGearSettings &settings = m_decoder.Settings;
    const bool wasOn = settings.switchOn(TimeGearSettings::SwitchT);
    if (!wasOn)
        log(u"ProcessTrackRecord: \"$T - Track Information\" is off; this record is applied"_s);
    settings.setSwitch(TimeGearSettings::SwitchT, true);
    QByteArray buffer = encodeWindows1252(record) + "\r\n";
    RecordResult result {RecordResult::Kind::Rejected};
    try {
        result = m_decoder.ProcessRecord(buffer);
    } catch (const std::exception &error) {
        log(u"*** ProcessTrackRecord: "_s + QString::fromUtf8(error.what()));
    }
    settings.setSwitch(TimeGearSettings::SwitchT, wasOn);
    return result.kind != RecordResult::Kind::Rejected
        && result.kind != RecordResult::Kind::Incomplete;
}

bool LiveSession::replayOpen()
{
    if (m_events.replayStatus().FileOpen)
        return true;
    return m_trackHooks && m_trackHooks->replayRemoteShown && m_trackHooks->replayRemoteShown();
}

bool LiveSession::defaultDatabaseOpen() const
{
    const QString open = m_database.fileName();
    if (open.isEmpty())
        return false;
    if (sameFile(open, m_holdingFile))
        return true;
    if (!m_defaultDatabaseFile.isEmpty()
        && QFileInfo(open).absoluteFilePath()
            == QFileInfo(m_defaultDatabaseFile).absoluteFilePath())
        return true;
    return QFileInfo(open).fileName() == m_names.programName + u".db"_s;
}

std::optional<ImportDatabaseMove> LiveSession::nameImportDatabase()
{
    const QString open = m_database.fileName();
    if (open.isEmpty() || m_database.inMemory() || !m_database.isOpen())
        return std::nullopt;
    const bool programFile = defaultDatabaseOpen();
    if (!programFile && QFileInfo(open).fileName() != u"database.db"_s)
        return std::nullopt;
    QString folder = m_database.databaseFolder();
    if (folder.isEmpty())
        folder = QFileInfo(open).absolutePath();
    ImportDatabaseMove move = MoveImportDatabase(m_database, m_model.LiveSessionInfo, folder);
    if (move.moved && programFile) {
        // The program's file held the imported session only until it had a file of its own: a
        // copy left behind would be a second file of the same session.
        m_holdingFile.clear();
        emptyLeftProgramFile(open);
    }
    return move;
}

void LiveSession::emptyLeftProgramFile(const QString &file)
{
    if (file.isEmpty() || sameFile(file, m_database.fileName()))
        return;
    if (sameFile(file, m_holdingFile))
        m_holdingFile.clear();
    if (!emptySessionFile(file))
        log(u"*** The session is also left in "_s + file);
    else
        dropLeftHoldingFile(file);
}

void LiveSession::dropLeftHoldingFile(const QString &file)
{
    // The program's own file stays for the next start; a numbered one beside it that its session
    // left empty would be a file of nothing.
    if (file.isEmpty() || sameFile(file, m_defaultDatabaseFile) || sameFile(file, m_holdingFile)
        || sameFile(file, m_database.fileName()) || fileHoldsSession(file))
        return;
    // Only the numbered names the program gives its holding files ("<program>_2.db").
    const QString base = QFileInfo(file).completeBaseName();
    const QString prefix = m_names.programName + u'_';
    if (!base.startsWith(prefix) || base.size() == prefix.size())
        return;
    for (qsizetype i = prefix.size(); i < base.size(); ++i) {
        if (!base.at(i).isDigit())
            return;
    }
    for (const QString &suffix : {u"-wal"_s, u"-shm"_s, QString()}) {
        if (QFileInfo::exists(file + suffix) && !QFile::remove(file + suffix))
            log(u"*** The empty session database "_s + file + suffix + u" could not be removed"_s);
    }
}

void LiveSession::dropEmptyWaitingDatabase()
{
    const QString file = m_defaultDatabaseFile;
    if (file.isEmpty() || sameFile(file, m_database.fileName())
        || fileHoldsSession(file, u"QSQLITE_BUSY_TIMEOUT=5000"_s))
        return;
    for (const QString &suffix : {u"-wal"_s, u"-shm"_s, QString()}) {
        if (QFileInfo::exists(file + suffix) && !QFile::remove(file + suffix))
            log(u"*** The empty session database "_s + file + suffix + u" could not be removed"_s);
    }
}

void LiveSession::checkControlLines()
{
    const TrackDefinitionHooks &hooks = *m_trackHooks;
    TTrackData &track = m_model.TrackData;
    // A map made for a pit-lane qualifying layout names its own lines: they stay.
    const bool keepNames = m_model.TrackMapFile.contains(u"_PQ"_s);
    bool missing = false;
    if (FindOrAddTimeLine(m_model, track.ControlLine, false) < 0) {
        const QString name = track.ControlLine;
        if (!keepNames) {
            track.ControlLine = u"SF"_s;
            track.StartLine = u"SF"_s;
        }
        m_events.setCaption(u"Warning: SF Track line ("_s + name
            + u") not found, changing to default SF. Please check SF settings."_s);
        missing = true;
    }
    if (FindOrAddTimeLine(m_model, track.PitControlLine, false) < 0) {
        const QString name = track.PitControlLine;
        if (!keepNames) {
            track.PitControlLine = u"SFP"_s;
            if (FindOrAddTimeLine(m_model, track.PitControlLine, false) < 0)
                track.PitControlLine = track.ControlLine;
        }
        m_events.setCaption(u"Warning: SF Pit line ("_s + name
            + u") not found, changing to default SFP. Please check SFP settings."_s);
        missing = true;
    }
    if (!missing)
        return;
    if (hooks.SaveTrackDefinition)
        hooks.SaveTrackDefinition();
    TrackModelContext context;
    context.trackIniFile = trackIniFileName(m_model.TrackMapFile);
    context.dataFolder = folders().dataFolder;
    KeepingLineTablesByName(m_model, [&] { BuildTrackModel(m_model, true, context); });
    if (hooks.refillTrackEditor)
        hooks.refillTrackEditor();
}

void LiveSession::layOutLiveSections()
{
    const TrackDefinitionHooks *hooks = m_trackHooks.get();
    const TTrackData &track = m_model.TrackData;
    const TSessionInfo &info = m_model.LiveSessionInfo;
    const int columns = 2 * int(track.SectionList.length()) + LiveFixedColumns;
    const int current
        = hooks && hooks->liveColumnCount ? hooks->liveColumnCount() : LiveFixedColumns;
    if (info.SessionCode.isEmpty() || info.SessionCode == u"new"_s
        || track.LSections + track.SPSections < 1 || current == columns)
        return;

    if (hooks && hooks->setLiveColumnCount)
        hooks->setLiveColumnCount(columns);
    if (hooks && hooks->primaryMapExists && hooks->primaryMapExists())
        checkControlLines();
    if (hooks) {
        if (hooks->resetOnNewSession && hooks->resetOnNewSession()) {
            if (hooks->setLiveColumnCount)
                hooks->setLiveColumnCount(
                    std::max(2 * track.Sections + LiveFixedColumns, LiveFixedColumns));
            if (hooks->SetupLiveSectionsColumns)
                hooks->SetupLiveSectionsColumns(true);
            if (hooks->SizeLiveSectionsColumns)
                hooks->SizeLiveSectionsColumns();
        } else if (hooks->LoadLiveSectionsColumns) {
            hooks->LoadLiveSectionsColumns();
        }
        if (hooks->SetupLiveSectionsColumns)
            hooks->SetupLiveSectionsColumns(false);
    }
    const QString caption
        = SessionCaption(m_names.programTitle, track.Venue, info.RunName, info.SessionCode, false);
    m_events.setCaption(ReplayMarkedCaption(caption, replayOpen()));
}

QString LiveSession::eventDatabaseFile(const TSessionInfo &session, bool replay) const
{
    return SessionDatabaseFileName(
        sessionFileFolder(true), session.EventName, session.SessionCode, replay);
}

void LiveSession::openEventDatabase(const TSessionInfo &session, bool newSession)
{
    QString file = eventDatabaseFile(session, false);
    bool replayFile = false;
    if (replayOpen() && QFileInfo::exists(file)) {
        // The replay keeps its rows beside the live session's, never in them; its own file is
        // made again from the log, so it starts empty.
        file = eventDatabaseFile(session, true);
        replayFile = true;
    } else if (newSession && QFileInfo::exists(file)) {
        // A file of that name holds an earlier session (or this code's earlier run): it is
        // left alone, and the new session takes a free name beside it.
        const QString free = UniqueFilePath(file);
        if (free.isEmpty())
            throw DatabaseError("no free file name beside the session database");
        file = free;
    }
    OpenSessionDatabase(m_database, file, replayFile, m_database.inMemory());
    reportRefusedEmptying();
}

void LiveSession::moveHeaderRows(const QString &code, const QString &previousFile,
    bool previousInMemory, QList<QSqlRecord> header, const QString &headerCode)
{
    if (header.isEmpty() || !m_database.isOpen())
        return;
    const QString from = headerCode.isEmpty() ? code : headerCode;
    for (QSqlRecord &row : header)
        row.setValue(u"SessionCode"_s, code);
    // A session picked up again keeps the header its own file holds.
    if (!holdsHeaderOf(m_database.connection(), code)) {
        try {
            insertRows(m_database.connection(), header);
        } catch (const std::exception &e) {
            log(u"*** The header of session "_s + code + u" stays in "_s + previousFile + u": "_s
                + QString::fromUtf8(e.what()));
            return;
        }
    }
    if (!previousInMemory && !deleteHeaderRows(previousFile, from))
        log(u"*** The header of session "_s + code + u" is also left in "_s + previousFile);
}

void LiveSession::openHoldingDatabase(const QString &code)
{
    const QString previousFile = m_database.fileName();
    const bool previousInMemory = m_database.inMemory();
    QList<QSqlRecord> header;
    // The open file holds the session of code: New Session from the menu, whose header is the
    // session before's and names nothing of the next.
    bool ownSession = true;
    if (m_database.isOpen() && !code.isEmpty()) {
        // A new run under the old code is named "new" until its next record brings the code
        // again: "new" names no file, so its rows wait as a session from the menu does.
        ownSession = code == NewRunCode || !holdsOnlyHeaderOf(m_database.connection(), code);
        header = strayHeaderRows(m_database.connection(), code);
    }
    const QString leftHolding = m_holdingFile;
    if (!ownSession) {
        // The feed's record that started the session brought its code and header (the reset
        // header keeps its event): they name its file.
        TSessionInfo session = m_model.LiveSessionInfo;
        session.SessionCode = code;
        openEventDatabase(session, true);
        m_holdingFile.clear();
        m_trackDatabaseFile = m_database.fileName();
        moveHeaderRows(code, previousFile, previousInMemory, header);
        if (sameFile(previousFile, leftHolding))
            dropLeftHoldingFile(previousFile);
        return;
    }
    // The program's file, once its session went on into a file of its own (or it never held
    // one), takes the next session; a file that still holds a session is never emptied.
    QString file = m_defaultDatabaseFile.isEmpty()
        ? QDir(sessionFileFolder(false)).filePath(m_names.programName + u".db"_s)
        : m_defaultDatabaseFile;
    // A holding file that nothing was written to takes the next session again, rather than a
    // new empty file beside it.
    if (sameFile(previousFile, leftHolding) && !previousInMemory && !fileHoldsSession(previousFile))
        file = previousFile;
    else if (sameFile(file, previousFile) || fileHoldsSession(file))
        file = UniqueFilePath(file);
    if (file.isEmpty())
        throw DatabaseError("no free file name beside the program's database");
    OpenSessionDatabase(m_database, file, true, m_database.inMemory());
    reportRefusedEmptying();
    m_holdingFile = m_database.fileName();
    m_trackDatabaseFile = m_holdingFile;
    moveHeaderRows(code, previousFile, previousInMemory, header);
    if (sameFile(previousFile, leftHolding))
        dropLeftHoldingFile(previousFile);
}

void LiveSession::switchSessionDatabase(bool emptyTables)
{
    const TSessionInfo &session = m_model.LiveSessionInfo;
    m_trackDatabaseFile = eventDatabaseFile(session, false);
    // Only the session's own header names its file: until it brought its event and its code,
    // the rows wait in the program's file.
    if (!defaultDatabaseOpen() || session.EventName.isEmpty() || session.SessionCode == NewRunCode)
        return;
    const QString previousFile = m_database.fileName();
    const bool previousInMemory = m_database.inMemory();
    QList<QSqlRecord> header;
    QString headerCode;
    if (m_database.isOpen()) {
        header = strayHeaderRows(m_database.connection(), session.SessionCode);
        // The header of a new run under the old code was written as "new": it is this session's.
        if (header.isEmpty() && session.SessionCode != NewRunCode) {
            header = strayHeaderRows(m_database.connection(), NewRunCode);
            headerCode = NewRunCode;
        }
    }
    // Without a new session this is the session picked up again (a restart): its file keeps
    // its rows. A session that waited in the holding file came after New Session or a change of
    // session: it is a new one, and never goes on in the file of an earlier session.
    const QString leftHolding = m_holdingFile;
    openEventDatabase(session, emptyTables || sameFile(previousFile, leftHolding));
    if (sameFile(previousFile, m_database.fileName()))
        return;
    m_holdingFile.clear();
    moveHeaderRows(session.SessionCode, previousFile, previousInMemory, header, headerCode);
    if (sameFile(previousFile, leftHolding))
        dropLeftHoldingFile(previousFile);
}

void LiveSession::UpdateTrackDefinition(bool emptyTables)
{
    const QMutexLocker lock(&m_input.InputLock);
    TTrackData &track = m_model.TrackData;
    TSessionInfo &info = m_model.LiveSessionInfo;
    if (track.CustomDefined)
        return;
    if (info.SessionCode.isEmpty() && info.Series != u"Series"_s)
        info.SessionCode = info.Series + u'_' + info.RunName;

    layOutLiveSections();
    switchSessionDatabase(emptyTables);

    if (m_database.isOpen()) {
        // The header is written again with the next track record; a failure here loses nothing
        // the session needs now.
        try {
            QSqlDatabase db = m_database.connection();
            SaveSessionInfo(m_model, db, trackIniFileName(m_model.TrackMapFile));
        } catch (const std::exception &error) {
            log(u"*** Error in SaveSessionInfo: "_s + QString::fromUtf8(error.what()));
        }
    }
    if (m_trackHooks && m_trackHooks->requestMapFixUp)
        m_trackHooks->requestMapFixUp();
}

void LiveSession::updateTrackDefinition(bool emptyTables)
{
    UpdateTrackDefinition(emptyTables);
}

} // namespace vantrel
